#pragma once

#include "platform/net/THTTPMessages.h"

#include <string_view>

namespace remoting {

// The fields a page of the server goes out with, so that a browser runs only the page's own scripts
// and lets them connect only to the server: no inline script, nothing from elsewhere (a script
// injected into the page would find nothing to run it), no framing by another site (which could
// trick a visitor into clicking), no sniffing of content types, and no address of the page passed
// on to other sites. The page's scripts connect to where the page came from, by the Host field of
// its request: 'self' covers fetch, and the WebSocket schemes are named as well for the browsers
// whose 'self' does not cover them.
class TDSPageFields {
public:
    static void Apply(net::THTTPResponse& response, std::string_view host);
    static std::string ContentSecurityPolicy(std::string_view host);
};

} // namespace remoting
