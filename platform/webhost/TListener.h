#pragma once

#include "platform/rtl/TAccessLog.h"
#include "platform/webhost/TRequestRunner.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <memory>

namespace webhost {

// Accepts connections and starts a session for each.
class TListener : public std::enable_shared_from_this<TListener> {
public:
    // The access log, if any, outlives the listener and its sessions.
    TListener(boost::asio::io_context& ioc, const boost::asio::ip::tcp::endpoint& endpoint,
        TRequestRunner& runner, rtl::TAccessLog* accessLog = nullptr);

    void Run();
    void Stop();
    unsigned short Port() const { return FPort; }

private:
    void DoAccept();
    void OnAccept(boost::beast::error_code ec, boost::asio::ip::tcp::socket socket);

    boost::asio::io_context& FIoc;
    boost::asio::ip::tcp::acceptor FAcceptor;
    boost::asio::steady_timer FRetry;
    TRequestRunner& FRunner;
    rtl::TAccessLog* FAccessLog;
    unsigned short FPort = 0;
};

} // namespace webhost
