#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace remoting {

// Which pages may drive the server from a visitor's browser: open a WebSocket, use the tunnel, POST
// to REST. A browser names the page's origin in each of these requests, and a page on another site
// must not call the server's methods. The origin must be the server's own or one of the allowed
// origins. The server's own origins are those whose host is one of the names the server is known by
// (ServerNames), on the server's port (Port) or the port given with the name; the request's Host
// field proves nothing, as a page's own site may point its name at the server (DNS rebinding), and
// its requests then name that site in Origin and Host alike. A request without an Origin does not
// come from a browser page and is let through, as a TCP connection would be.
class TDSOriginPolicy {
public:
    std::vector<std::string> AllowedOrigins; // e.g. "http://app.example:8000"; "*" allows every one
    // host[:port], lower case, IPv6 in brackets: "localhost", "words.example:443", "[::1]".
    std::vector<std::string> ServerNames;
    std::uint16_t Port { 0 }; // the server's, which its names without a port are reached on

    bool Allows(std::optional<std::string_view> origin) const { return Allows(origin, Port); }
    bool Allows(std::optional<std::string_view> origin, std::uint16_t port) const;

    // This policy for a server on bindAddress and port: the machine's names for the address (see
    // net::TMachineNames) join those given.
    TDSOriginPolicy ForServer(std::string_view bindAddress, std::uint16_t port) const;

    // "http://Host:80" -> "http://host": the form two origins are compared in.
    static std::string Normalized(std::string_view origin);

    // scheme://host[:port], with no path, or "*".
    static bool IsOrigin(std::string_view text);
    // host[:port], a name or address as an origin or a Host field holds it.
    static bool IsServerName(std::string_view text);
    // A comma-separated list of origins as a person writes it ("http://a.example:8000,
    // http://b.example"): spaces around the entries go. Throws std::invalid_argument for an entry that
    // is not an origin, which would otherwise refuse its page without a word.
    static std::vector<std::string> ParseList(std::string_view list);
    // The same for server names, host[:port] each ("words.example, words.example:443"), given in
    // lower case. Throws std::invalid_argument for an entry that is none.
    static std::vector<std::string> ParseNames(std::string_view list);

private:
    bool IsOwn(std::string_view host, std::uint16_t originPort, std::uint16_t port) const;
};

} // namespace remoting
