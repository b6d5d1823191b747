#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <vector>

namespace remoting {

// The threads that run calls: a task gets a thread that waits for work (kept for IdleTime after
// its last task) or else a new one, so that the pool grows with the calls in progress and shrinks
// back to nothing when they end. Nothing waits in a queue for a busy thread. A thread that ends
// gives its stack back at once: nothing is left to join later.
class TDSCallPool {
public:
    static constexpr std::chrono::milliseconds IdleTime { 500 };

    TDSCallPool() = default;
    ~TDSCallPool() { Join(); }
    TDSCallPool(const TDSCallPool&) = delete;
    TDSCallPool& operator=(const TDSCallPool&) = delete;

    // Runs the task, which must not throw, on a thread of its own. Throws std::system_error when
    // no thread can be had.
    void Post(std::function<void()> task);
    // Waits for every task to end, and ends the threads.
    void Join();
    std::size_t ThreadCount() const;

private:
    void Work(std::function<void()> task) noexcept;

    mutable std::mutex FLock;
    std::condition_variable FWake;
    std::condition_variable FAllEnded;
    std::vector<std::function<void()>> FTasks; // handed to threads that wait for work
    std::size_t FWaiting { 0 }; // threads waiting for work and not yet handed a task
    std::size_t FThreads { 0 };
    bool FJoining { false };
};

} // namespace remoting
