#pragma once

#include "platform/remoting/TDSCallPool.h"

#include <atomic>
#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>

namespace net {
class TEventLoops;
}

namespace remoting {

class TDSChannel;
class TDSServer;
class TDSSessionRunner;

// Supervises the sessions of one transport's connections (TCP, WebSocket, or the HTTP tunnel's
// sessions), each with a slot of its own. An idle connection holds no thread: it waits for its next
// request on one of a few event loops (see TDSChannel::WaitForRequest), with a timer for its idle
// timeout. When a request begins, a thread of the call pool runs
// that call from its first frame to its result, call-backs included, with blocking I/O under the
// channel's deadlines; it then waits on the socket a moment (BackToBackWait) for a next request
// sent at once, and hands the connection back to the loop. So every call runs off the main thread
// on a thread of its own, the calls of one connection one at a time and in order, and each
// connection has its own session. A session ends and its slot goes the moment its connection ends.
class TDSSessionSupervisor {
public:
    // How long a call thread waits for the next request after an answer before it hands the
    // connection back to the loop: enough for a client that calls back to back, which then saves
    // the hop from the loop to a thread per call; far too short to hold a thread for an idle one.
    static constexpr std::chrono::milliseconds BackToBackWait { 2 };
    // Event loops for the idle connections: a wait costs them nothing but a wake-up when its
    // request begins.
    static constexpr std::size_t LoopCount = 2;

    // `countsConnections`: its sessions count against the server's MaxConnections (those of the
    // socket transports); the HTTP tunnel's, which hold no descriptor, have a limit of their own.
    TDSSessionSupervisor(TDSServer& server, std::string logName, bool countsConnections = true);
    ~TDSSessionSupervisor();
    TDSSessionSupervisor(const TDSSessionSupervisor&) = delete;
    TDSSessionSupervisor& operator=(const TDSSessionSupervisor&) = delete;

    // Starts the loops; throws ESocketError when they cannot be had.
    void Start();
    // The context a connection's socket is made in: it is never run, so that no loop wakes for
    // the frames of a call in progress.
    boost::asio::io_context& Context() { return FContext; }
    // True when the server serves its limit of connections (see TDSServer::MaxConnections), and
    // what a client turned away is told.
    bool Full() const;
    std::string BusyMessage() const;
    // Takes a connection and serves its session until it ends. `opening`, if any, runs first, on a
    // call thread (a WebSocket handshake); when it returns false the connection is over.
    void Serve(std::unique_ptr<TDSChannel> channel, std::function<bool()> opening = {});
    // The sessions of this supervisor in progress.
    std::size_t Count() const;
    // Wakes and ends every session and joins the threads; every session is freed when it returns.
    // Later connections are closed at once, until the next Start.
    void StopAll();

private:
    struct TSlot;
    using TSlotRef = std::shared_ptr<TSlot>;

    void Wait(const TSlotRef& slot);
    void OnReadable(const TSlotRef& slot, const boost::system::error_code& ec, unsigned generation);
    void RunCalls(const TSlotRef& slot) noexcept;
    void ToCallThread(const TSlotRef& slot);
    void End(const TSlotRef& slot) noexcept;

    TDSServer& FServer;
    std::string FLogName;
    const bool FCountsConnections;
    boost::asio::io_context FContext; // never run; declared first, so that its sockets go before it
    std::unique_ptr<net::TEventLoops> FLoops;
    TDSCallPool FCalls;
    std::atomic<bool> FStopped { true };
    mutable std::mutex FLock;
    std::condition_variable FAllEnded;
    std::list<TSlotRef> FSlots;
    std::size_t FNextLoop { 0 };
};

} // namespace remoting
