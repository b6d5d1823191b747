#include "platform/remoting/TDSCallPool.h"

#include <openssl/crypto.h>
#include <thread>

namespace remoting {

void TDSCallPool::Post(std::function<void()> task)
{
    std::lock_guard lock(FLock);
    if (FWaiting > 0) {
        --FWaiting;
        FTasks.push_back(std::move(task));
        FWake.notify_one();
        return;
    }
    // Detached: a thread that ends frees its stack itself, instead of holding it until someone
    // joins it; Join waits for the count instead.
    std::thread([this, task = std::move(task)]() mutable { Work(std::move(task)); }).detach();
    ++FThreads;
}

void TDSCallPool::Work(std::function<void()> task) noexcept
{
    for (;;) {
        task();
        task = nullptr;
        std::unique_lock lock(FLock);
        ++FWaiting;
        FWake.wait_for(lock, IdleTime, [this] { return !FTasks.empty() || FJoining; });
        if (!FTasks.empty()) {
            task = std::move(FTasks.back()); // Post has counted this thread out of FWaiting
            FTasks.pop_back();
            continue;
        }
        --FWaiting;
        // A thread's TLS and sign-in state is freed by OpenSSL when the thread ends, under a lock
        // that the process's exit frees: done here, while Join still waits for this thread, so
        // that a server that stops and exits at once never races a thread of its pool.
        lock.unlock();
        OPENSSL_thread_stop();
        lock.lock();
        if (--FThreads == 0)
            FAllEnded.notify_all();
        return; // touches nothing of the pool from here on
    }
}

void TDSCallPool::Join()
{
    std::unique_lock lock(FLock);
    FJoining = true;
    FWake.notify_all();
    FAllEnded.wait(lock, [this] { return FThreads == 0; });
    FJoining = false;
}

std::size_t TDSCallPool::ThreadCount() const
{
    std::lock_guard lock(FLock);
    return FThreads;
}

} // namespace remoting
