/*
 * Walks the system's list of interface addresses and returns the first IPv4 one that is not
 * loopback.
 */
#include "testkit/OwnNetworkAddress.h"

#include <boost/asio/ip/address_v4.hpp>
#include <ifaddrs.h>
#include <netinet/in.h>

namespace testkit {

std::optional<std::string> OwnNetworkAddress()
{
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return std::nullopt;
    std::optional<std::string> found;
    // An interface can be listed without an address, hence the null check.
    for (const ifaddrs* entry = list; entry && !found; entry = entry->ifa_next)
        if (entry->ifa_addr && entry->ifa_addr->sa_family == AF_INET) {
            const auto* in = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr);
            // sin_addr is in network byte order and address_v4 takes host order, so is_loopback()
            // needs the swap.
            const boost::asio::ip::address_v4 address(ntohl(in->sin_addr.s_addr));
            if (!address.is_loopback())
                found = address.to_string();
        }
    freeifaddrs(list);
    return found;
}

} // namespace testkit
