#include "platform/webapp/TRequestPool.h"

#include <condition_variable>
#include <deque>
#include <system_error>

namespace webapp {

struct TRequestPool::TQueue {
    explicit TQueue(THandler handler)
        : Handler(std::move(handler))
    { }

    THandler Handler;
    std::mutex Mutex;
    std::condition_variable Posted;
    std::condition_variable Ended;
    std::deque<EXTENSION_CONTROL_BLOCK*> Entries; // nullptr is the stop entry
    std::size_t Running = 0;
};

TRequestPool::TRequestPool(THandler handler, std::size_t threadCount)
    : FQueue(std::make_shared<TQueue>(std::move(handler)))
    , FThreadCount(threadCount)
{ }

TRequestPool::~TRequestPool()
{
    Shutdown();
}

bool TRequestPool::Post(EXTENSION_CONTROL_BLOCK& ecb)
{
    const std::lock_guard lock(FMutex);
    if (FShutDown)
        return false;
    try {
        StartLocked();
    } catch (const std::system_error&) {
        return false;
    }
    {
        const std::lock_guard queueLock(FQueue->Mutex);
        FQueue->Entries.push_back(&ecb);
    }
    FQueue->Posted.notify_one();
    return true;
}

void TRequestPool::StartLocked()
{
    while (FThreads.size() < FThreadCount) {
        {
            const std::lock_guard queueLock(FQueue->Mutex);
            ++FQueue->Running;
        }
        try {
            FThreads.emplace_back(&TRequestPool::Work, FQueue);
        } catch (...) {
            const std::lock_guard queueLock(FQueue->Mutex);
            --FQueue->Running;
            throw;
        }
    }
}

void TRequestPool::Work(const std::shared_ptr<TQueue>& queue)
{
    for (;;) {
        EXTENSION_CONTROL_BLOCK* ecb = nullptr;
        {
            std::unique_lock lock(queue->Mutex);
            queue->Posted.wait(lock, [&queue] { return !queue->Entries.empty(); });
            ecb = queue->Entries.front();
            queue->Entries.pop_front();
        }
        if (!ecb)
            break;
        // One request's failure must not end the worker.
        try {
            queue->Handler(*ecb);
        } catch (...) { }
        ecb->ServerSupportFunction(ecb->ConnID, HSE_REQ_DONE_WITH_SESSION, nullptr, nullptr, nullptr);
    }
    const std::lock_guard lock(queue->Mutex);
    if (--queue->Running == 0)
        queue->Ended.notify_all();
}

bool TRequestPool::Shutdown(std::chrono::milliseconds timeout)
{
    const std::lock_guard lock(FMutex);
    if (FShutDown)
        return true;
    FShutDown = true;
    std::unique_lock queueLock(FQueue->Mutex);
    FQueue->Entries.insert(FQueue->Entries.end(), FThreads.size(), nullptr);
    FQueue->Posted.notify_all();
    const bool ended = FQueue->Ended.wait_for(queueLock, timeout, [this] { return FQueue->Running == 0; });
    queueLock.unlock();
    for (std::thread& thread : FThreads)
        if (ended)
            thread.join();
        else
            thread.detach();
    FThreads.clear();
    return ended;
}

} // namespace webapp
