#include "platform/webhost/TRequestRunner.h"

#include "platform/rtl/TLog.h"
#include "platform/webhost/TExtension.h"

#include <string>

namespace webhost {

TRequestRunner::TRequestRunner(TExtension& extension)
    : FExtension(extension)
{
    FThreads.reserve(ThreadCount);
    for (std::size_t i = 0; i < ThreadCount; ++i)
        FThreads.emplace_back(&TRequestRunner::Work, this);
}

TRequestRunner::~TRequestRunner()
{
    for (std::size_t i = 0; i < FThreads.size(); ++i)
        FQueue.Push(nullptr);
    for (std::thread& thread : FThreads)
        thread.join();
}

void TRequestRunner::Work()
{
    while (const std::shared_ptr<TControlBlock> block = FQueue.Pop())
        Call(*block);
}

void TRequestRunner::Call(TControlBlock& block)
{
    // An extension is C code to the host, but a C++ one may still let an exception through:
    // the request then ends as failed, with a 500 to its client, and the thread serves the next one.
    DWORD status = HSE_STATUS_ERROR;
    bool failed = true;
    const auto start = std::chrono::steady_clock::now();
    try {
        status = FExtension.HttpExtensionProc(block.Ecb());
        failed = false;
    } catch (const std::exception& e) {
        rtl::TLog::Write(
            rtl::TLog::TPriority::Error, std::string("webhost: the extension failed: ") + e.what());
    } catch (...) {
        rtl::TLog::Write(rtl::TLog::TPriority::Error, "webhost: the extension failed with an unknown error");
    }
    if (!failed && status == HSE_STATUS_PENDING && std::chrono::steady_clock::now() - start <= QuickReturn) {
        if (FQuickRuns.load(std::memory_order_relaxed) < QuickRunsForLoop)
            FQuickRuns.fetch_add(1, std::memory_order_relaxed);
    } else {
        FQuickRuns.store(0, std::memory_order_relaxed);
    }
    // Completing may fail too (out of memory, most likely); its client loses the connection
    // when the block goes.
    try {
        if (failed)
            block.Failed();
        else
            block.Returned(status);
    } catch (const std::exception& e) {
        rtl::TLog::Write(std::string("webhost: request failed: ") + e.what());
    }
}

bool TRequestRunner::OnCaller() const
{
    return FQuickRuns.load(std::memory_order_relaxed) >= QuickRunsForLoop;
}

void TRequestRunner::Run(
    TControlBlock::TRequest request, const TControlBlock::TConnection& connection, TCompletion onComplete)
{
    TTicket ticket = NewTicket();
    auto block = std::make_shared<TControlBlock>(std::move(request), connection,
        [ticket, onComplete = std::move(onComplete)](TControlBlock::TResponse response) mutable {
            onComplete(std::move(response), std::move(ticket));
        });
    if (OnCaller())
        return Call(*block);
    FQueue.Push(std::move(block));
}

TRequestRunner::TTicket TRequestRunner::NewTicket()
{
    FOpen.fetch_add(1);
    return TTicket(nullptr, [this](void*) {
        if (FOpen.fetch_sub(1) != 1)
            return;
        // Under the lock, so that WaitIdle cannot miss it between its look and its wait.
        const std::lock_guard lock(FMutex);
        FIdle.notify_all();
    });
}

bool TRequestRunner::WaitIdle(std::chrono::milliseconds timeout)
{
    std::unique_lock lock(FMutex);
    return FIdle.wait_for(lock, timeout, [this] { return FOpen.load() == 0; });
}

} // namespace webhost
