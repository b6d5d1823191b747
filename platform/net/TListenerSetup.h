#pragma once

#include <boost/asio/ip/tcp.hpp>
#include <string>

namespace net {

// Opens a listening socket the way every server here does: address reuse on, so that a restart
// finds its port free at once, and the system's largest backlog.
class TListenerSetup {
public:
    struct TFailure {
        boost::system::error_code ec;
        const char* step = ""; // "open", "bind" or "listen on"
        explicit operator bool() const { return static_cast<bool>(ec); }
    };

    static TFailure Listen(
        boost::asio::ip::tcp::acceptor& acceptor, const boost::asio::ip::tcp::endpoint& endpoint);

    // "Could not bind socket on port 211: Address already in use"
    static std::string Message(const TFailure& failure, unsigned short port);
};

} // namespace net
