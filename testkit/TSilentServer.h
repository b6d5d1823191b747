#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <cstdint>

namespace testkit {

// Accepts connections on a free loopback port and never says a word on them.
class TSilentServer {
public:
    TSilentServer();
    std::uint16_t Port() const { return FAcceptor.local_endpoint().port(); }

private:
    boost::asio::io_context FIO;
    boost::asio::ip::tcp::acceptor FAcceptor { FIO };
};

} // namespace testkit
