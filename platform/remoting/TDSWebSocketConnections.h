#pragma once

#include "platform/remoting/TDSWebSocketChannel.h"

#include <atomic>
#include <boost/asio/io_context.hpp>
#include <chrono>
#include <list>
#include <memory>
#include <mutex>
#include <thread>

namespace remoting {

class TDSServer;
class TDSTCPConnection;

// The WebSocket connections of an HTTP service: each, once its upgrade request is checked, is
// served like a TCP connection, with blocking I/O on a thread of its own, by the same session and
// dispatch logic (TDSTCPConnection) over a TDSWebSocketChannel. StopAll wakes and joins them all.
class TDSWebSocketConnections {
public:
    explicit TDSWebSocketConnections(TDSServer& server);
    ~TDSWebSocketConnections();

    std::chrono::milliseconds IdleTimeout { std::chrono::minutes(2) };
    std::chrono::milliseconds ReadTimeout { std::chrono::seconds(30) };

    // Takes the descriptor of a connection whose upgrade request has been read and checked: the
    // connection's thread answers the request and serves the connection until it ends.
    void Serve(int descriptor, bool v6, TDSWebSocketChannel::TRequest request);
    std::size_t Count() const;
    // Ends every connection and joins its thread; later connections are closed at once.
    void StopAll();

private:
    struct TSlot {
        std::unique_ptr<TDSTCPConnection> connection;
        std::thread thread;
        std::atomic<bool> finished { false };
        ~TSlot();
    };

    void ReapFinished();

    TDSServer& FServer;
    // Holds the connections' sockets and is never run: their I/O is blocking, on their threads.
    boost::asio::io_context FContext;
    mutable std::mutex FLock;
    bool FStopped { false };
    std::list<std::unique_ptr<TSlot>> FSlots;
};

} // namespace remoting
