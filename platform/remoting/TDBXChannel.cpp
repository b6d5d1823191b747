/*
 * Resolves a host name and connects a socket to it for both client transports, but refuses first
 * when a password would leave this machine unencrypted. ConnectTo looks the name up once and uses
 * that one list for the loopback check and the connect. Lookup and connect failures end in the
 * same TDBXError.
 */
#include "platform/remoting/TDBXChannel.h"

#include "platform/remoting/Errors.h"

#include <algorithm>
#include <boost/asio/connect.hpp>

namespace remoting {

using boost::asio::ip::tcp;

namespace {

// 127.0.0.0/8 and ::1, also as an IPv4-mapped IPv6 address.
bool IsLoopback(const boost::asio::ip::address& address)
{
    if (address.is_v6() && address.to_v6().is_v4_mapped())
        return boost::asio::ip::make_address_v4(boost::asio::ip::v4_mapped, address.to_v6()).is_loopback();
    return address.is_loopback();
}

bool AllLoopback(const tcp::resolver::results_type& endpoints)
{
    return std::all_of(endpoints.begin(), endpoints.end(),
        [](const tcp::resolver::results_type::value_type& e) { return IsLoopback(e.endpoint().address()); });
}

} // namespace

tcp::socket ConnectTo(boost::asio::io_context& context, const std::string& host, std::uint16_t port,
    const TDBXTLSSettings& tls, const TDBXSignInSettings& signIn)
{
    boost::system::error_code ec;
    tcp::resolver resolver(context);
    auto endpoints = resolver.resolve(host, std::to_string(port), ec);
    // A failed lookup skips this check and is reported below as a connection failure.
    if (!ec && !signIn.user.empty() && !tls.enabled && !AllLoopback(endpoints)) {
        std::string message = "The password would travel in the clear to ";
        message += PeerName(host, port);
        message += ", which is not this machine: use TLS to sign in there";
        throw TDBXError(message);
    }
    tcp::socket socket(context);
    if (!ec)
        boost::asio::connect(socket, endpoints, ec);
    if (ec)
        throw TDBXError("Could not connect to " + PeerName(host, port) + ": " + ec.message());
    return socket;
}

std::string PeerName(const std::string& host, std::uint16_t port)
{
    return host + ":" + std::to_string(port);
}

} // namespace remoting
