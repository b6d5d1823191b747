#pragma once

#include "platform/webhost/extension/HttpExtension.h"

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace webapp {

// The extension's own request threads. The server's thread only queues the request and returns;
// a worker handles it and then tells the server that the session is done, unless the handler
// returned HSE_STATUS_PENDING: such a request is finished later by whoever has its answer, and the
// worker takes the next one meanwhile. The queue and the workers come into being with the first
// request.
class TRequestPool {
public:
    using THandler = std::function<DWORD(EXTENSION_CONTROL_BLOCK&)>;
    static constexpr std::size_t DefaultThreadCount = 25;
    static constexpr std::chrono::milliseconds ShutdownTimeout { 120000 };

    explicit TRequestPool(THandler handler, std::size_t threadCount = DefaultThreadCount);
    ~TRequestPool();
    TRequestPool(const TRequestPool&) = delete;
    TRequestPool& operator=(const TRequestPool&) = delete;

    // Queues a request; false if it cannot be queued (the pool is shut down, or its threads could
    // not be started).
    bool Post(EXTENSION_CONTROL_BLOCK& ecb);

    // Queues one stop entry per worker, behind the requests already queued, and waits up to timeout
    // for every worker to end. False if some were still running when the time ran out: they are left
    // to finish on their own.
    bool Shutdown(std::chrono::milliseconds timeout = ShutdownTimeout);

private:
    struct TQueue;
    static void Work(const std::shared_ptr<TQueue>& queue);
    void StartLocked();

    // Shared with the workers, so that workers left running after a timed-out shutdown never see it go.
    std::shared_ptr<TQueue> FQueue;
    std::size_t FThreadCount;
    std::vector<std::thread> FThreads;
    std::mutex FMutex;
    bool FShutDown = false;
};

} // namespace webapp
