#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <list>
#include <mutex>
#include <thread>
#include <vector>

namespace remoting {

// The threads that run calls: a task gets a thread that waits for work (kept for IdleTime after
// its last task) or else a new one, so that the pool grows with the calls in progress and shrinks
// back to nothing when they end. Nothing waits in a queue for a busy thread.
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
    struct TWorker {
        std::thread thread;
        bool done { false };
    };

    void Work(TWorker& worker, std::function<void()> task) noexcept;
    void ReapDone();

    mutable std::mutex FLock;
    std::condition_variable FWake;
    std::vector<std::function<void()>> FTasks; // handed to threads that wait for work
    std::size_t FWaiting { 0 }; // threads waiting for work and not yet handed a task
    bool FJoining { false };
    std::list<TWorker> FWorkers;
};

} // namespace remoting
