#pragma once

#include <optional>
#include <string>

namespace testkit {

// An IPv4 address of this machine that is not loopback, for a test that must show what a server
// bound to loopback refuses from elsewhere, or what a client refuses to send there; none on a
// machine with loopback alone.
std::optional<std::string> OwnNetworkAddress();

} // namespace testkit
