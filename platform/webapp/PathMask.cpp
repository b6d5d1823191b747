#include "platform/webapp/PathMask.h"

#include <cctype>
#include <string_view>

namespace webapp {

namespace {

bool SameLetter(char a, char b)
{
    return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
}

// Iterative wildcard match: remembers the last '*' and how far it has swallowed, so no input makes
// it take more than mask length times path length steps.
bool WildcardMatches(std::string_view mask, std::string_view text)
{
    std::size_t m = 0, t = 0;
    std::size_t star = std::string_view::npos, resume = 0;
    while (t < text.size()) {
        if (m < mask.size() && mask[m] == '*') {
            star = m++;
            resume = t;
        } else if (m < mask.size() && (mask[m] == '?' || SameLetter(mask[m], text[t]))) {
            ++m;
            ++t;
        } else if (star != std::string_view::npos) {
            m = star + 1;
            t = ++resume;
        } else {
            return false;
        }
    }
    while (m < mask.size() && mask[m] == '*')
        ++m;
    return m == mask.size();
}

// A mask and a path are compared as if both began with '/': the match of "/" + a against "/" + b is
// the match of a against b, so the leading '/' is taken off where there is one, rather than added
// in a copy where there is none.
std::string_view Unrooted(std::string_view path)
{
    if (path.starts_with('/'))
        path.remove_prefix(1);
    return path;
}

} // namespace

bool PathMatches(std::string_view mask, std::string_view path)
{
    return WildcardMatches(Unrooted(mask), Unrooted(path));
}

} // namespace webapp
