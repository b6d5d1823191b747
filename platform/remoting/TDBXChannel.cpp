#include "platform/remoting/TDBXChannel.h"

#include "platform/remoting/Errors.h"

#include <boost/asio/connect.hpp>

namespace remoting {

using boost::asio::ip::tcp;

tcp::socket ConnectTo(boost::asio::io_context& context, const std::string& host, std::uint16_t port)
{
    boost::system::error_code ec;
    tcp::resolver resolver(context);
    auto endpoints = resolver.resolve(host, std::to_string(port), ec);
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
