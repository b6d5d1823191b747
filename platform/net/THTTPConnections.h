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

// The open connections of one HTTP server. Each event loop has a list of its own sessions, touched
// only on that loop's thread, so that a stop can reach every one of them without a lock; the count
// of them all is for the connection limit and for a stop, which waits for it to reach zero. When the
// last connection of a burst goes, the memory the connections freed goes back to the system.
class THTTPConnections {
public:
    explicit THTTPConnections(std::size_t loops);

    using TList = std::list<THTTPSession*>;
    // On loop's thread.
    TList& OfLoop(std::size_t loop) { return FLists[loop]; }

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
    std::vector<TList> FLists;
    std::atomic<std::size_t> FCount { 0 };
    std::atomic<bool> FStopping { false };
    std::mutex FLock;
    std::condition_variable FAllClosed;
};

} // namespace net
