#pragma once

#include "platform/remoting/TDSSessionSupervisor.h"
#include "platform/remoting/TDSTransport.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace net {
class TTLSPolicy;
}

namespace remoting {

class TDSServer;

// Carries calls over TCP in the framed protocol. The listener accepts through Asio on a thread of
// its own, so that Stop ends it at once; the connections are served by a TDSSessionSupervisor: an
// idle one waits on an event loop and holds no thread, a call runs on a thread of its own. Stop
// ends the listener, then wakes and ends every connection; every session is freed when Stop
// returns. A connection's session goes as soon as the connection ends.
//
// Limits, so that no client holds anything for ever: a connection may wait IdleTimeout for its
// next request, and ReadTimeout for anything else: the first byte of a call-back's answer, each
// whole frame from its first byte to its last, the writing of each whole frame; then it is closed
// and its session freed, so that a client dripping a byte now and then holds nothing for long.
// Beyond the server's MaxConnections (TCP and WebSocket together), a new connection gets an
// EServerBusy error frame and is closed.
class TDSTCPServerTransport : public TDSTransport {
public:
    explicit TDSTCPServerTransport(TDSServer& server);
    ~TDSTCPServerTransport() override;

    std::uint16_t Port { 211 }; // 0: any free port, see BoundPort
    std::string BindAddress { "0.0.0.0" };
    int PoolSize { 0 }; // kept as a stored setting: call threads come and go with the calls
    int BufferKBSize { 32 }; // the size of each socket read
    std::chrono::milliseconds IdleTimeout { std::chrono::minutes(2) };
    std::chrono::milliseconds ReadTimeout { std::chrono::seconds(30) };
    // TLS when set, the frames inside it; the handshake has ReadTimeout. Owned by the server.
    const net::TTLSPolicy* TLS { nullptr };

    void Start() override;
    void Stop() override;

    std::uint16_t BoundPort() const;
    std::size_t ConnectionCount() const { return FSessions.Count(); }

private:
    void RunListener() noexcept;
    void DoAccept();
    void OnAccept(const boost::system::error_code& ec, boost::asio::ip::tcp::socket socket);
    void Refuse(boost::asio::ip::tcp::socket& socket, const std::string& frame);
    static void RefuseQuietly(boost::asio::ip::tcp::socket& socket, const std::string& frame) noexcept;

    TDSServer& FServer;
    // Declared before FIO, whose pending accept holds a socket of the supervisor's context, so
    // that it goes last.
    TDSSessionSupervisor FSessions;
    boost::asio::io_context FIO; // runs the listener only
    std::optional<boost::asio::ip::tcp::acceptor> FAcceptor;
    std::optional<boost::asio::steady_timer> FRetryTimer;
    std::thread FAcceptThread;
    std::uint16_t FBoundPort { 0 };
    mutable std::mutex FLock;
    bool FRunning { false };
};

} // namespace remoting
