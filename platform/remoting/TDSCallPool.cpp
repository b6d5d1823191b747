#include "platform/remoting/TDSCallPool.h"

namespace remoting {

void TDSCallPool::Post(std::function<void()> task)
{
    ReapDone();
    std::lock_guard lock(FLock);
    if (FWaiting > 0) {
        --FWaiting;
        FTasks.push_back(std::move(task));
        FWake.notify_one();
        return;
    }
    auto& worker = FWorkers.emplace_back();
    try {
        worker.thread = std::thread([this, &worker, task = std::move(task)]() mutable { Work(worker, std::move(task)); });
    } catch (...) {
        FWorkers.pop_back();
        throw;
    }
}

void TDSCallPool::Work(TWorker& worker, std::function<void()> task) noexcept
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
        worker.done = true;
        return;
    }
}

void TDSCallPool::ReapDone()
{
    std::list<TWorker> done;
    {
        std::lock_guard lock(FLock);
        for (auto it = FWorkers.begin(); it != FWorkers.end();) {
            auto next = std::next(it);
            if (it->done)
                done.splice(done.end(), FWorkers, it);
            it = next;
        }
    }
    for (auto& worker : done)
        worker.thread.join(); // it has nothing left to do but return
}

void TDSCallPool::Join()
{
    std::list<TWorker> workers;
    {
        std::lock_guard lock(FLock);
        FJoining = true;
        FWake.notify_all();
    }
    for (;;) {
        {
            std::lock_guard lock(FLock);
            if (FWorkers.empty())
                break;
            workers.splice(workers.end(), FWorkers);
        }
        for (auto& worker : workers)
            worker.thread.join();
        workers.clear();
    }
    std::lock_guard lock(FLock);
    FJoining = false;
}

std::size_t TDSCallPool::ThreadCount() const
{
    std::lock_guard lock(FLock);
    return FWorkers.size();
}

} // namespace remoting
