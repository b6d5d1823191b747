#pragma once

#include "platform/net/TEventLoops.h"
#include "platform/webhost/TSession.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <memory>

namespace webhost {

// Accepts connections on the first of the host's event loops and hands them out to the loops in
// turn, starting a session for each.
class TListener : public std::enable_shared_from_this<TListener> {
public:
    TListener(const net::TEventLoops& loops, const boost::asio::ip::tcp::endpoint& endpoint,
        const TSession::TContext& context);

    void Run();
    void Stop();
    unsigned short Port() const { return FPort; }

private:
    void DoAccept();
    void OnAccept(boost::beast::error_code ec, boost::asio::ip::tcp::socket socket);

    const net::TEventLoops& FLoops;
    std::size_t FNext = 0;
    boost::asio::ip::tcp::acceptor FAcceptor;
    boost::asio::steady_timer FRetry;
    TSession::TContext FContext;
    unsigned short FPort = 0;
};

} // namespace webhost
