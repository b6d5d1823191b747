#include "platform/remoting/TDSOriginPolicy.h"

#include "platform/net/THTTPPolicy.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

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

bool Alphanumeric(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) != 0;
}

bool IsScheme(std::string_view scheme)
{
    return !scheme.empty() && std::isalpha(static_cast<unsigned char>(scheme.front()))
        && std::all_of(scheme.begin(), scheme.end(),
            [](char c) { return Alphanumeric(c) || c == '+' || c == '-' || c == '.'; });
}

// A name or an IPv4 address; an IPv6 address in brackets.
bool IsHost(std::string_view host)
{
    if (host.size() > 2 && host.front() == '[' && host.back() == ']')
        return std::all_of(host.begin() + 1, host.end() - 1,
            [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) || c == ':' || c == '.'; });
    return !host.empty() && std::all_of(host.begin(), host.end(), [](char c) {
        return Alphanumeric(c) || c == '-' || c == '.' || c == '_';
    });
}

bool IsPort(std::string_view port)
{
    return !port.empty() && port.size() <= 5 && std::all_of(port.begin(), port.end(), [](char c) {
        return std::isdigit(static_cast<unsigned char>(c));
    });
}

} // namespace

bool TDSOriginPolicy::IsOrigin(std::string_view text)
{
    if (text == "*")
        return true;
    const auto separator = text.find("://");
    if (separator == std::string_view::npos || !IsScheme(text.substr(0, separator)))
        return false;
    const auto authority = text.substr(separator + 3);
    const auto portColon = authority.rfind(':');
    const bool hasPort
        = portColon != std::string_view::npos && authority.find(']', portColon) == std::string_view::npos;
    if (!hasPort)
        return IsHost(authority);
    return IsHost(authority.substr(0, portColon)) && IsPort(authority.substr(portColon + 1));
}

std::vector<std::string> TDSOriginPolicy::ParseList(std::string_view list)
{
    std::vector<std::string> origins;
    for (std::size_t start = 0; start <= list.size();) {
        const auto end = std::min(list.find(',', start), list.size());
        const auto entry = net::THTTPPolicy::Trimmed(list.substr(start, end - start));
        start = end + 1;
        if (entry.empty())
            continue;
        if (!IsOrigin(entry))
            throw std::invalid_argument(
                "needs origins such as http://app.example:8000 (scheme://host[:port], "
                "no path), separated by commas, not \""
                + std::string(entry) + "\"");
        origins.emplace_back(entry);
    }
    return origins;
}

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
