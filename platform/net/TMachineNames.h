#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace net {

// The names by which a browser on this machine or the network may reach a server listening on an
// address: the address itself (for 0.0.0.0 every IPv4 address of the machine's interfaces, for ::
// every address, IPv4 ones included, as Linux serves both there), "localhost" and the machine's host
// name. IPv6 addresses are written in brackets, as in a URL. What a name resolves to is not looked
// up: a name that DNS points at this machine is not the server's unless it is one of these.
class TMachineNames {
public:
    static std::vector<std::string> For(std::string_view bindAddress);

private:
    static std::vector<std::string> InterfaceAddresses(bool withIPv6);
    static std::string HostName();
};

} // namespace net
