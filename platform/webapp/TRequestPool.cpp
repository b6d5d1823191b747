/*
 * Hands requests from the server's threads to a fixed number of workers through a shared queue.
 * Post starts the workers when needed and queues the block; Work runs the handler and reports the
 * session done unless it is pending. Two locks divide the state: FMutex orders Post against
 * Shutdown, while the queue's own mutex guards the count of running workers.
 */
#include "platform/webapp/TRequestPool.h"

#include "platform/rtl/THandOffQueue.h"
#include "platform/webapp/TFailureLog.h"

#include <condition_variable>
#include <system_error>

namespace webapp {

struct TRequestPool::TQueue {
    explicit TQueue(THandler handler)
        : Handler(std::move(handler))
    { }

    THandler Handler;
    rtl::THandOffQueue<EXTENSION_CONTROL_BLOCK*> Entries; // nullptr is the stop entry
    std::mutex Mutex;
    std::condition_variable Ended;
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
    // Held through the push, so no request can land behind the stop entries, where no worker would
    // take it.
    const std::lock_guard lock(FMutex);
    if (FShutDown)
        return false;
    try {
        StartLocked();
    } catch (const std::system_error&) {
        TFailureLog::Current("the request pool could not start its workers");
        return false;
    }
    FQueue->Entries.Push(&ecb);
    return true;
}

void TRequestPool::StartLocked()
{
    // If an earlier start failed halfway, the workers already running stay, and the next Post adds
    // just the missing ones.
    while (FThreads.size() < FThreadCount) {
        {
            const std::lock_guard queueLock(FQueue->Mutex);
            // Counted before the thread exists, so a worker's own decrement always has its
            // increment before it; a failed start takes it back.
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
        EXTENSION_CONTROL_BLOCK* ecb = queue->Entries.Pop();
        if (!ecb)
            break;
        // One request's failure must not end the worker; the session still ends below.
        DWORD status = HSE_STATUS_ERROR;
        try {
            status = queue->Handler(*ecb);
        } catch (...) {
            TFailureLog::Current("a request failed on the request pool");
        }
        // A pending one is no longer this worker's: it may be complete, its block gone, already.
        if (status != HSE_STATUS_PENDING)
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
    // Each worker ends at the first stop entry it pops, so one per thread reaches them all.
    for (std::size_t i = 0; i < FThreads.size(); ++i)
        FQueue->Entries.Push(nullptr);
    std::unique_lock queueLock(FQueue->Mutex);
    // With no worker ever started the count is already 0 and this returns at once.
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
