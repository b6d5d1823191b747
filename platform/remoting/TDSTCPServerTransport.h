#pragma once

#include "platform/remoting/TDSTransport.h"

#include <atomic>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace remoting {

class TDSServer;
class TDSTCPConnection;

// Carries calls over TCP in the framed protocol. Each connection is served on a thread of its own
// (PoolSize 0: no idle threads are kept). The listener accepts through Asio on a thread of its own,
// so that Stop ends it at once, then wakes and joins every connection thread; every session is
// freed when Stop returns.
class TDSTCPServerTransport : public TDSTransport {
public:
    explicit TDSTCPServerTransport(TDSServer& server);
    ~TDSTCPServerTransport() override;

    std::uint16_t Port { 211 }; // 0: any free port, see BoundPort
    std::string BindAddress { "0.0.0.0" };
    int PoolSize { 0 };
    int BufferKBSize { 32 }; // the size of each socket read

    void Start() override;
    void Stop() override;

    std::uint16_t BoundPort() const;
    std::size_t ConnectionCount() const;

private:
    struct TConnectionSlot {
        std::unique_ptr<TDSTCPConnection> connection;
        std::thread thread;
        std::atomic<bool> finished { false };
        ~TConnectionSlot();
    };

    void DoAccept();
    void OnAccept(const boost::system::error_code& ec, boost::asio::ip::tcp::socket socket);
    void ReapFinished();

    TDSServer& FServer;
    // Holds the connections' sockets and is never run: a socket belongs to the event loop of its
    // context, and a loop that saw every connection's traffic would wake for each message. Declared
    // before FIO, whose pending accept holds one of its sockets, so that it goes last.
    boost::asio::io_context FConnectionContext;
    boost::asio::io_context FIO; // runs the listener only
    std::optional<boost::asio::ip::tcp::acceptor> FAcceptor;
    std::optional<boost::asio::steady_timer> FRetryTimer;
    std::thread FAcceptThread;
    std::uint16_t FBoundPort { 0 };
    mutable std::mutex FLock;
    bool FRunning { false };
    std::list<std::unique_ptr<TConnectionSlot>> FConnections;
};

} // namespace remoting
