#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <unordered_map>

namespace webhost {

class TSession;

// The host's open connections, so that a shutdown can reach every one of them: once Stop() is called
// the host answers the requests it has begun with "Connection: close" and closes the connections that
// wait for a next request.
class TSessionSet {
public:
    void Add(const std::shared_ptr<TSession>& session);
    void Remove(const TSession* session);

    // From now on every session ends after the request it is busy with; idle ones close at once.
    void Stop();
    bool Stopping() const { return FStopping.load(std::memory_order_acquire); }

    // Waits until no session is left; false if the time ran out first.
    bool WaitEmpty(std::chrono::milliseconds timeout);

private:
    std::atomic<bool> FStopping { false };
    std::mutex FMutex;
    std::condition_variable FEmpty;
    std::unordered_map<const TSession*, std::weak_ptr<TSession>> FSessions;
};

} // namespace webhost
