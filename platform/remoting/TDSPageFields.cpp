#include "platform/remoting/TDSPageFields.h"

#include "platform/remoting/TDSOriginPolicy.h"

#include <string>

namespace remoting {

std::string TDSPageFields::ContentSecurityPolicy(std::string_view host)
{
    std::string connect = "connect-src 'self'";
    // A Host field that is not host[:port] could carry policy of its own: it is left out.
    if (TDSOriginPolicy::IsServerName(host))
        connect += " ws://" + std::string(host) + " wss://" + std::string(host);
    return "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self'; " + connect
        + "; base-uri 'none'; form-action 'none'; frame-ancestors 'none'";
}

void TDSPageFields::Apply(net::THTTPResponse& response, std::string_view host)
{
    response.set("Content-Security-Policy", ContentSecurityPolicy(host));
    response.set("X-Content-Type-Options", "nosniff");
    response.set("Referrer-Policy", "no-referrer");
    response.set(boost::beast::http::field::x_frame_options, "DENY"); // frame-ancestors for older browsers
}

} // namespace remoting
