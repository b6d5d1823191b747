/*
 * Takes a request target apart in a fixed order: cut the query, split at slashes, compare the two
 * context segments, then decode the class, the method and the arguments. Splitting before decoding
 * keeps an escaped slash inside its segment, so "a%2Fb" is one argument "a/b".
 */
#include "platform/remoting/TDSRESTPath.h"

#include "platform/net/TPercentEncoding.h"
#include "platform/net/TUtf8.h"
#include "platform/remoting/Errors.h"

#include <algorithm>

namespace remoting {

namespace {

std::string DecodedSegment(std::string_view segment)
{
    auto text = PercentDecode(segment);
    if (!IsUtf8(text))
        throw EProtocolError("Path segment is not UTF-8 once percent-decoded");
    return text;
}

} // namespace

std::string PercentDecode(std::string_view segment)
{
    auto decoded = net::TPercentEncoding::Decoded(segment);
    if (!decoded)
        throw EProtocolError("Bad percent escape in a path segment: '%' must be followed by two hex digits");
    return std::move(*decoded);
}

bool IsUtf8(std::string_view bytes)
{
    return net::TUtf8::IsValid(bytes, net::TUtf8::TSurrogates::Allowed);
}

TDSRESTPath TDSRESTPath::Parse(
    std::string_view target, std::string_view context, std::string_view restContext)
{
    auto path = target.substr(0, target.find('?'));
    if (path.empty() || path.front() != '/')
        throw EMethodNotFound("Path \"" + std::string(path) + "\" does not start with '/'");
    std::vector<std::string_view> segments;
    segments.reserve(std::count(path.begin(), path.end(), '/')); // one allocation, not one per doubling
    // "/c/r/K/M/" gives "c", "r", "K", "M" and "": the piece after the last slash is pushed even
    // when empty, which makes a trailing slash one empty argument.
    for (auto rest = path.substr(1);;) {
        auto slash = rest.find('/');
        segments.push_back(rest.substr(0, slash));
        if (slash == std::string_view::npos)
            break;
        rest.remove_prefix(slash + 1);
    }
    // The contexts are compared as sent, undecoded, so a percent-escaped spelling of one does not
    // match.
    if (segments.size() < 2 || segments[0] != context || segments[1] != restContext)
        throw EMethodNotFound("Path \"" + std::string(path) + "\" is not under /" + std::string(context) + "/"
            + std::string(restContext) + "/");
    if (segments.size() < 4 || segments[2].empty() || segments[3].empty())
        throw EMethodNotFound("Path \"" + std::string(path) + "\" names no class and method");
    TDSRESTPath parsed { DecodedSegment(segments[2]), DecodedSegment(segments[3]), {} };
    // Cannot wrap below zero: the check above leaves at least four segments.
    parsed.args.reserve(segments.size() - 4);
    for (std::size_t i = 4; i < segments.size(); ++i)
        parsed.args.push_back(DecodedSegment(segments[i]));
    return parsed;
}

} // namespace remoting
