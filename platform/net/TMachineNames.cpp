/*
 * Builds the list of host strings under which a server bound to one address can be reached. For
 * begins with the names that do not depend on the address, then adds either the address itself or,
 * for a wildcard, what the walk over the interfaces yields. Addresses from both routes pass
 * through UrlForm, so they are spelled alike. A lookup that fails shortens the list and raises no
 * error.
 */
#include "platform/net/TMachineNames.h"

#include <algorithm>
#include <arpa/inet.h>
#include <boost/asio/ip/address.hpp>
#include <climits>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <unistd.h>

namespace net {

namespace {

std::string UrlForm(const boost::asio::ip::address& address)
{
    if (!address.is_v6())
        return address.to_string();
    // Appended piece by piece: GCC 12 misreads "[" + std::string under -Werror=restrict.
    std::string bracketed("[");
    bracketed.append(address.to_string()).append("]");
    return bracketed;
}

} // namespace

std::vector<std::string> TMachineNames::For(std::string_view bindAddress)
{
    std::vector<std::string> names { "localhost" };
    if (auto host = HostName(); !host.empty())
        names.push_back(std::move(host));
    boost::system::error_code ec;
    const auto address = boost::asio::ip::make_address(bindAddress, ec);
    // Text that is not a literal IP address adds nothing of its own.
    if (ec)
        return names;
    if (address.is_unspecified()) {
        auto addresses = InterfaceAddresses(address.is_v6());
        names.insert(names.end(), addresses.begin(), addresses.end());
    } else {
        names.push_back(UrlForm(address));
    }
    return names;
}

std::vector<std::string> TMachineNames::InterfaceAddresses(bool withIPv6)
{
    std::vector<std::string> addresses;
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0)
        return addresses;
    for (auto* entry = list; entry; entry = entry->ifa_next) {
        // getifaddrs leaves this null for an interface without an address, so it is tested before
        // the family is read.
        if (!entry->ifa_addr)
            continue;
        if (entry->ifa_addr->sa_family == AF_INET) {
            const auto& in = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr)->sin_addr;
            addresses.push_back(UrlForm(boost::asio::ip::address_v4(ntohl(in.s_addr))));
        } else if (withIPv6 && entry->ifa_addr->sa_family == AF_INET6) {
            const auto& in6 = reinterpret_cast<const sockaddr_in6*>(entry->ifa_addr)->sin6_addr;
            boost::asio::ip::address_v6::bytes_type bytes;
            std::copy(std::begin(in6.s6_addr), std::end(in6.s6_addr), bytes.begin());
            addresses.push_back(UrlForm(boost::asio::ip::address_v6(bytes)));
        }
    }
    ::freeifaddrs(list);
    // An address on two interfaces (or twice on one) is one name.
    std::sort(addresses.begin(), addresses.end());
    // unique drops only neighbouring equals, so it relies on the sort.
    addresses.erase(std::unique(addresses.begin(), addresses.end()), addresses.end());
    return addresses;
}

std::string TMachineNames::HostName()
{
    // gethostname may leave a truncated name unterminated; the zeroed buffer, offered one byte
    // short, keeps a final null.
    char name[HOST_NAME_MAX + 1] = {};
    if (::gethostname(name, sizeof name - 1) != 0)
        return {};
    return name;
}

} // namespace net
