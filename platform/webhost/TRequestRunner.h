#pragma once

#include "platform/rtl/THandOffQueue.h"
#include "platform/webhost/TControlBlock.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace webhost {

class TExtension;

// Hands requests to the extension. HttpExtensionProc may block for as long as the extension handles
// a request on the calling thread, so it never runs on a thread that does network I/O: the runner
// calls it from threads of its own, as a web server's request threads would.
class TRequestRunner {
public:
    // As many requests as this can be inside HttpExtensionProc at once.
    static constexpr std::size_t ThreadCount = 64;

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

    TExtension& FExtension;
    rtl::THandOffQueue<std::shared_ptr<TControlBlock>> FQueue; // nullptr ends a thread
    std::vector<std::thread> FThreads;
    std::mutex FMutex;
    std::condition_variable FIdle;
    std::size_t FOpen = 0;
};

} // namespace webhost
