#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <list>
#include <mutex>
#include <vector>

namespace net {

class THTTPSession;

// The open connections of one HTTP server. Each event loop has a list of its own sessions, so that a
// stop can reach every one of them on its own loop; its lock is taken once when a connection comes
// and once when it goes (which may be on the thread that answered its last request), and by a stop.
// The count of them all is for the connection limit and for a stop, which waits for it to reach
// zero. When the last connection of a burst goes, the memory the connections freed goes back to the
// system.
class THTTPConnections {
public:
    explicit THTTPConnections(std::size_t loops);

    using TList = std::list<THTTPSession*>;
    TList::iterator Add(std::size_t loop, THTTPSession* session);
    void Remove(std::size_t loop, TList::iterator listed);
    // Calls drain for every session of the loop, on its thread.
    void DrainLoop(std::size_t loop);

    // From any thread: a session is made, or has gone.
    void Opened();
    void Closed();
    std::size_t Count() const { return FCount.load(std::memory_order_relaxed); }

    // From now on every connection ends after the request it is busy with.
    void Stop() { FStopping.store(true); }
    bool Stopping() const { return FStopping.load(); }

    // False if connections were left when the time ran out.
    bool WaitAllClosed(std::chrono::milliseconds patience);

private:
    struct TLoopList {
        std::mutex lock;
        TList sessions;
    };
    std::vector<TLoopList> FLists;
    std::atomic<std::size_t> FCount { 0 };
    std::atomic<bool> FStopping { false };
    std::mutex FLock;
    std::condition_variable FAllClosed;
};

} // namespace net
