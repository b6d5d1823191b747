#pragma once

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core/error.hpp>
#include <cstddef>
#include <memory>

namespace net {

class TEventLoops;
class THTTPConnections;
class THTTPRoutes;
struct THTTPSettings;

// Accepts connections on the first of a server's event loops and hands them out to the loops in
// turn, a session each, so that a connection never needs a lock or a strand. Beyond the settings'
// MaxConnections a connection is answered 503 and closed. Out of descriptors, it waits a little
// before it accepts again, rather than spin.
class THTTPListener : public std::enable_shared_from_this<THTTPListener> {
public:
    THTTPListener(boost::asio::ip::tcp::acceptor acceptor, const TEventLoops& loops,
        THTTPConnections& connections, const THTTPRoutes& routes, const THTTPSettings& settings);

    void Start();
    // On the listener's loop. Closing a listener resets the connections still waiting in its
    // backlog, and their clients may have sent a request: they are taken first, to be closed cleanly
    // or answered.
    void Close();

private:
    void DoAccept();
    void OnAccept(boost::beast::error_code ec, boost::asio::ip::tcp::socket socket);
    void Serve(boost::asio::ip::tcp::socket socket);
    void DoRetry();

    boost::asio::ip::tcp::acceptor FAcceptor;
    boost::asio::steady_timer FRetry;
    const TEventLoops& FLoops;
    THTTPConnections& FConnections;
    const THTTPRoutes& FRoutes;
    const THTTPSettings& FSettings;
    std::size_t FNext { 0 };
};

} // namespace net
