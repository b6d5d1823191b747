/*
 * Decides whether a page of a given origin may use the server, and checks the configured lists
 * that the decision rests on. An origin passes when it matches an allowed origin, or when its host
 * and port are the server's own. ForServer has to complete a policy with the machine's names and
 * the bound port before the second test can recognise those names. The helpers split and check
 * text without any name lookup, and both the configuration and incoming origins go through them.
 */
#include "platform/remoting/TDSOriginPolicy.h"

#include "platform/net/THTTPPolicy.h"
#include "platform/net/TMachineNames.h"

#include <algorithm>
#include <boost/asio/ip/address.hpp>
#include <cctype>
#include <charconv>
#include <stdexcept>

namespace remoting {

namespace {

std::string Lower(std::string_view text)
{
    std::string lower(text);
    // The lambda takes an unsigned char because tolower is undefined for negative values, which a
    // plain char above 127 can have.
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
    // Only the characters are checked here; AddressOf finds out whether they form an address.
    // Empty brackets fall through to the name test, which refuses brackets.
    if (host.size() > 2 && host.front() == '[' && host.back() == ']')
        return std::all_of(host.begin() + 1, host.end() - 1,
            [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) || c == ':' || c == '.'; });
    return !host.empty() && std::all_of(host.begin(), host.end(), [](char c) {
        return Alphanumeric(c) || c == '-' || c == '.' || c == '_';
    });
}

bool IsPort(std::string_view port)
{
    // Five digits still admit 99999; the upper bound is left to PortNumber.
    return !port.empty() && port.size() <= 5 && std::all_of(port.begin(), port.end(), [](char c) {
        return std::isdigit(static_cast<unsigned char>(c));
    });
}

// host[:port] split at the port's colon, which an IPv6 address in brackets holds none of.
struct TAuthority {
    // Both parts are views of the text that was split and must not outlive it.
    std::string_view host;
    // Absent without a port colon, but present and empty for "host:", which the port checks then
    // refuse.
    std::optional<std::string_view> port;
};

TAuthority SplitAuthority(std::string_view authority)
{
    // In "[::1]:8080" no bracket follows the last colon, so it starts the port; in "[::1]" one
    // does, and the whole text is the host. A bare "::1" splits into ":" and "1", and IsHost
    // refuses that host.
    const auto portColon = authority.rfind(':');
    if (portColon == std::string_view::npos || authority.find(']', portColon) != std::string_view::npos)
        return { authority, std::nullopt };
    return { authority.substr(0, portColon), authority.substr(portColon + 1) };
}

bool IsAuthority(std::string_view text)
{
    const auto [host, port] = SplitAuthority(text);
    return IsHost(host) && (!port || IsPort(*port));
}

std::optional<std::uint16_t> PortNumber(std::string_view text)
{
    unsigned value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The value is parsed wider than a port so that 65536 is refused instead of wrapping to 0.
    // Comparing the end refuses leftovers such as "80x".
    if (ec != std::errc() || end != text.data() + text.size() || value > 65535)
        return std::nullopt;
    return static_cast<std::uint16_t>(value);
}

std::optional<boost::asio::ip::address> AddressOf(std::string_view host)
{
    // make_address takes no brackets around an IPv6 address. A host name fails to parse and gives
    // no address.
    if (host.size() > 2 && host.front() == '[' && host.back() == ']')
        host = host.substr(1, host.size() - 2);
    boost::system::error_code ec;
    auto address = boost::asio::ip::make_address(host, ec);
    return ec ? std::nullopt : std::optional(address);
}

// One name and one address in two spellings ("[::1]" and "[0::1]") are the same host.
bool SameHost(std::string_view a, std::string_view b)
{
    if (Lower(a) == Lower(b))
        return true;
    const auto first = AddressOf(a);
    const auto second = AddressOf(b);
    return first && second && *first == *second;
}

// A list of entries separated by commas, spaces around them gone, each checked by `valid`.
template<class TValid>
std::vector<std::string> SplitList(std::string_view list, TValid valid, std::string_view wanted)
{
    std::vector<std::string> entries;
    for (std::size_t start = 0; start <= list.size();) {
        // The last entry has no comma, so its end is the end of the list, and the step past it
        // ends the loop. Empty entries are skipped: "a,,b" gives two, and an empty list gives
        // none.
        const auto end = std::min(list.find(',', start), list.size());
        const auto entry = net::THTTPPolicy::Trimmed(list.substr(start, end - start));
        start = end + 1;
        if (entry.empty())
            continue;
        if (!valid(entry))
            throw std::invalid_argument(
                "needs " + std::string(wanted) + ", separated by commas, not \"" + std::string(entry) + "\"");
        entries.emplace_back(entry);
    }
    return entries;
}

} // namespace

bool TDSOriginPolicy::IsOrigin(std::string_view text)
{
    if (text == "*")
        return true;
    const auto separator = text.find("://");
    // A path or even a closing slash is refused, because neither a host nor a port may contain
    // one.
    return separator != std::string_view::npos && IsScheme(text.substr(0, separator))
        && IsAuthority(text.substr(separator + 3));
}

bool TDSOriginPolicy::IsServerName(std::string_view text)
{
    const auto [host, port] = SplitAuthority(text);
    // PortNumber rather than IsPort, so that a name with port 70000 is refused when the list is
    // read.
    return IsHost(host) && (!port || PortNumber(*port));
}

std::vector<std::string> TDSOriginPolicy::ParseList(std::string_view list)
{
    return SplitList(
        list, IsOrigin, "origins such as http://app.example:8000 (scheme://host[:port], no path)");
}

std::vector<std::string> TDSOriginPolicy::ParseNames(std::string_view list)
{
    auto names = SplitList(list, IsServerName,
        "host names or addresses with an optional port, such as words.example or words.example:443");
    for (auto& name : names)
        name = Lower(name);
    return names;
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

bool TDSOriginPolicy::Allows(std::optional<std::string_view> origin, std::uint16_t port) const
{
    // A request without an Origin header is let through.
    if (!origin)
        return true;
    const auto given = Normalized(*origin);
    for (const auto& allowed : AllowedOrigins)
        if (allowed == "*" || Normalized(allowed) == given)
            return true;
    // Only a page's own scheme may be its server's: not a file's "null", an extension's, ...
    const bool secure = given.starts_with("https://");
    if (!secure && !given.starts_with("http://"))
        return false;
    const auto authority = std::string_view(given).substr(secure ? 8 : 7);
    if (!IsAuthority(authority))
        return false;
    const auto [host, portText] = SplitAuthority(authority);
    const auto originPort
        = portText ? PortNumber(*portText) : std::optional<std::uint16_t>(secure ? 443 : 80);
    return originPort && IsOwn(host, *originPort, port);
}

bool TDSOriginPolicy::IsOwn(std::string_view host, std::uint16_t originPort, std::uint16_t port) const
{
    return std::any_of(ServerNames.begin(), ServerNames.end(), [&](const std::string& name) {
        const auto [nameHost, namePort] = SplitAuthority(name);
        const auto wantedPort = namePort ? PortNumber(*namePort) : std::optional(port);
        return wantedPort == originPort && SameHost(nameHost, host);
    });
}

TDSOriginPolicy TDSOriginPolicy::ForServer(std::string_view bindAddress, std::uint16_t port) const
{
    // Working on a copy leaves the configured policy as it was, so completing it again, perhaps
    // with another port, does not pile up names.
    auto policy = *this;
    const auto machine = net::TMachineNames::For(bindAddress);
    policy.ServerNames.insert(policy.ServerNames.end(), machine.begin(), machine.end());
    policy.Port = port;
    return policy;
}

} // namespace remoting
