#pragma once

#include <string>

namespace net {

// Where a server with a users file may listen: passwords never travel in the clear except over
// loopback. With TLS any address will do; without it, the default of all addresses becomes the
// loopback address of its family, and an address given that is not loopback is refused.
struct TSignInBinding {
    std::string address; // what to bind
    std::string note; // when the address was changed: why, for the log
    std::string refusal; // when the server must not start: why

    static TSignInBinding For(const std::string& address, bool given, bool tls);
};

} // namespace net
