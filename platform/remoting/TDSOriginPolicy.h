#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace remoting {

// Which pages may open a WebSocket to the server. A browser names the page's origin in every
// WebSocket handshake, and a page on another site must not drive the server from a visitor's
// browser: the origin must be the server's own (the host and port the request was sent to, its
// Host header), or one of the allowed origins. A handshake without an Origin does not come from a
// browser page and is let through, as a TCP connection would be.
class TDSOriginPolicy {
public:
    std::vector<std::string> AllowedOrigins; // e.g. "http://app.example:8000"; "*" allows every one

    bool Allows(std::string_view origin, std::string_view host, bool originPresent) const;

    // "http://Host:80" -> "http://host": the form two origins are compared in.
    static std::string Normalized(std::string_view origin);

    // scheme://host[:port], with no path, or "*".
    static bool IsOrigin(std::string_view text);
    // A comma-separated list of origins as a person writes it ("http://a.example:8000,
    // http://b.example"): spaces around the entries go. Throws std::invalid_argument for an entry that
    // is not an origin, which would otherwise refuse its page without a word.
    static std::vector<std::string> ParseList(std::string_view list);
};

} // namespace remoting
