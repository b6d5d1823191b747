#pragma once

#include <atomic>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace testkit {

// A server that a test writes out in a few lines: it accepts connections on a free port of the
// address, one after the other, and hands each to the handler on its own thread; the connection
// closes when the handler returns. What the handler throws ends that connection only. Stopping
// (the destructor) ends the connection being served, so a handler's read returns at once.
class TScriptedServer {
public:
    using THandler = std::function<void(boost::asio::ip::tcp::socket& connection)>;

    explicit TScriptedServer(THandler handler, const std::string& address = "127.0.0.1");
    ~TScriptedServer();
    TScriptedServer(const TScriptedServer&) = delete;
    TScriptedServer& operator=(const TScriptedServer&) = delete;

    std::uint16_t Port() const { return FPort; }
    // Connections accepted so far.
    int Connections() const { return FConnections; }
    // Connections whose handler has returned.
    int Ended() const { return FEnded; }

private:
    void Run();

    THandler FHandler;
    boost::asio::io_context FIO;
    boost::asio::ip::tcp::acceptor FAcceptor { FIO };
    std::uint16_t FPort { 0 };
    std::atomic<int> FConnections { 0 };
    std::atomic<int> FEnded { 0 };
    std::atomic<bool> FStopping { false };
    std::mutex FServedLock;
    int FServed { -1 }; // the descriptor of the connection being served
    std::thread FThread; // last: it starts once everything above is ready
};

} // namespace testkit
