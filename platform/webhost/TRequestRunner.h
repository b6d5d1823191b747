#pragma once

#include "platform/rtl/THandOffQueue.h"
#include "platform/webhost/TControlBlock.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace webhost {

class TExtension;

// Hands requests to the extension. HttpExtensionProc may block for as long as the extension handles
// a request on the calling thread, so by default it runs on threads of the runner's own, as a web
// server's request threads would. An extension that hands each request to threads of its own
// returns HSE_STATUS_PENDING at once, though, and for it the hop to a request thread is most of what
// a small request costs: once HttpExtensionProc has done that QuickRunsForLoop times in a row, each
// time within QuickReturn, the runner calls it on the thread that hands the request over (the
// event loop that read it). The first call that does otherwise (blocks, answers itself, throws)
// sends the calls back to the request threads until the extension has shown the same again.
class TRequestRunner {
public:
    // As many requests as this can be inside HttpExtensionProc at once.
    static constexpr std::size_t ThreadCount = 64;
    static constexpr std::chrono::microseconds QuickReturn { 1000 };
    static constexpr unsigned QuickRunsForLoop = 64;

    explicit TRequestRunner(TExtension& extension);
    ~TRequestRunner();

    // Held from the moment a request is handed over until its response has been written.
    using TTicket = std::shared_ptr<void>;
    using TCompletion = std::function<void(TControlBlock::TResponse, TTicket)>;

    void Run(TControlBlock::TRequest request, const TControlBlock::TConnection& connection,
        TCompletion onComplete);

    // Waits until no ticket is held any more; false if the time ran out first.
    bool WaitIdle(std::chrono::milliseconds timeout);

private:
    TTicket NewTicket();
    void Work();
    void Call(TControlBlock& block);
    bool OnCaller() const;

    TExtension& FExtension;
    rtl::THandOffQueue<std::shared_ptr<TControlBlock>> FQueue; // nullptr ends a thread
    std::vector<std::thread> FThreads;
    std::mutex FMutex; // for FIdle
    std::condition_variable FIdle;
    std::atomic<std::size_t> FOpen { 0 };
    std::atomic<unsigned> FQuickRuns { 0 }; // HttpExtensionProc's latest quick PENDINGs in a row
};

} // namespace webhost
