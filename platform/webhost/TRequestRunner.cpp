#include "platform/webhost/TRequestRunner.h"

#include "platform/webhost/TExtension.h"

#include <boost/asio/post.hpp>

namespace webhost {

TRequestRunner::TRequestRunner(TExtension& extension)
    : FExtension(extension)
{ }

TRequestRunner::~TRequestRunner()
{
    FThreads.join();
}

void TRequestRunner::Run(
    TControlBlock::TRequest request, const TControlBlock::TConnection& connection, TCompletion onComplete)
{
    TTicket ticket = NewTicket();
    auto block = std::make_shared<TControlBlock>(std::move(request), connection,
        [ticket, onComplete = std::move(onComplete)](TControlBlock::TResponse response) mutable {
            onComplete(std::move(response), std::move(ticket));
        });
    boost::asio::post(
        FThreads, [this, block] { block->Returned(FExtension.HttpExtensionProc(block->Ecb())); });
}

TRequestRunner::TTicket TRequestRunner::NewTicket()
{
    {
        const std::lock_guard lock(FMutex);
        ++FOpen;
    }
    return TTicket(nullptr, [this](void*) {
        const std::lock_guard lock(FMutex);
        if (--FOpen == 0)
            FIdle.notify_all();
    });
}

bool TRequestRunner::WaitIdle(std::chrono::milliseconds timeout)
{
    std::unique_lock lock(FMutex);
    return FIdle.wait_for(lock, timeout, [this] { return FOpen == 0; });
}

} // namespace webhost
