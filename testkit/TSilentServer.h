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
    // Blocks until a client has connected (its connection waits, never accepted); from any thread.
    void WaitForConnection();

private:
    boost::asio::io_context FIO;
    boost::asio::ip::tcp::acceptor FAcceptor { FIO };
};

} // namespace testkit
