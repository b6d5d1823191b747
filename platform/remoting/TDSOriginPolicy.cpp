#include "platform/remoting/TDSOriginPolicy.h"

#include <algorithm>
#include <cctype>

namespace remoting {

namespace {

std::string Lower(std::string_view text)
{
    std::string lower(text);
    std::transform(
        lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    return lower;
}

bool EndsWith(std::string_view text, std::string_view tail)
{
    return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

} // namespace

std::string TDSOriginPolicy::Normalized(std::string_view origin)
{
    auto text = Lower(origin);
    while (!text.empty() && text.back() == '/')
        text.pop_back();
    // The default port of the scheme may be written or left out.
    if (text.starts_with("http://") && EndsWith(text, ":80"))
        text.resize(text.size() - 3);
    else if (text.starts_with("https://") && EndsWith(text, ":443"))
        text.resize(text.size() - 4);
    return text;
}

bool TDSOriginPolicy::Allows(std::string_view origin, std::string_view host, bool originPresent) const
{
    if (!originPresent)
        return true;
    const auto given = Normalized(origin);
    for (const auto& allowed : AllowedOrigins)
        if (allowed == "*" || Normalized(allowed) == given)
            return true;
    if (host.empty())
        return false;
    return given == Normalized("http://" + std::string(host))
        || given == Normalized("https://" + std::string(host));
}

} // namespace remoting
