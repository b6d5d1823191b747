#pragma once

#include "platform/remoting/TDSTransport.h"

#include <atomic>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <chrono>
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
// freed when Stop returns. A connection's thread is joined as soon as it ends.
//
// Limits, so that no client holds a thread for ever: a connection may wait IdleTimeout for its next
// request, and ReadTimeout for anything else: the first byte of a call-back's answer, each whole
// frame from its first byte to its last, the writing of each whole frame; then it is closed and
// its session freed, so that a client dripping a byte now and then holds nothing for long. Beyond
// MaxConnections at once, a new connection gets an EServerBusy error frame and is closed.
class TDSTCPServerTransport : public TDSTransport {
public:
    explicit TDSTCPServerTransport(TDSServer& server);
    ~TDSTCPServerTransport() override;

    std::uint16_t Port { 211 }; // 0: any free port, see BoundPort
    std::string BindAddress { "0.0.0.0" };
    int PoolSize { 0 };
    int BufferKBSize { 32 }; // the size of each socket read
    std::size_t MaxConnections { 4096 };
    std::chrono::milliseconds IdleTimeout { std::chrono::minutes(2) };
    std::chrono::milliseconds ReadTimeout { std::chrono::seconds(30) };

    void Start() override;
    void Stop() override;

    std::uint16_t BoundPort() const;
    std::size_t ConnectionCount() const;

private:
    struct TConnectionSlot {
        std::unique_ptr<TDSTCPConnection> connection;
        std::thread thread;
        std::atomic<bool> ready { false }; // the connection is in place (or will never be)
        std::atomic<bool> finished { false };
        ~TConnectionSlot();
    };

    void RunListener() noexcept;
    void DoAccept();
    void OnAccept(const boost::system::error_code& ec, boost::asio::ip::tcp::socket socket);
    void Serve(boost::asio::ip::tcp::socket& socket);
    void ReapFinished();
    void Refuse(boost::asio::ip::tcp::socket& socket, const std::string& frame);
    static void RefuseQuietly(boost::asio::ip::tcp::socket& socket, const std::string& frame) noexcept;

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
