/*
 * Tracks sessions by weak reference under one mutex, so that a stop reaches those still alive and
 * removing the last one wakes the waiter.
 */
#include "platform/webhost/TSessionSet.h"

#include "platform/webhost/TSession.h"

#include <boost/asio/post.hpp>
#include <vector>

namespace webhost {

void TSessionSet::Add(const std::shared_ptr<TSession>& session)
{
    const std::lock_guard lock(FMutex);
    FSessions.emplace(session.get(), session);
}

void TSessionSet::Remove(const TSession* session)
{
    const std::lock_guard lock(FMutex);
    FSessions.erase(session);
    if (FSessions.empty())
        FEmpty.notify_all();
}

void TSessionSet::Stop()
{
    // Set before the copy, so a session added too late for it already finds Stopping() true.
    FStopping.store(true, std::memory_order_release);
    std::vector<std::shared_ptr<TSession>> sessions;
    {
        const std::lock_guard lock(FMutex);
        for (const auto& [raw, weak] : FSessions)
            if (auto session = weak.lock())
                sessions.push_back(std::move(session));
    }
    // Each on its own event loop, which also drops the last reference if the session ends there.
    for (auto& session : sessions) {
        // Fetched first, because the capture below moves session out and leaves it null.
        auto executor = session->Executor();
        boost::asio::post(executor, [session = std::move(session)] { session->Stop(); });
    }
}

bool TSessionSet::WaitEmpty(std::chrono::milliseconds timeout)
{
    std::unique_lock lock(FMutex);
    // An already empty set gives true at once, even with a zero timeout.
    return FEmpty.wait_for(lock, timeout, [this] { return FSessions.empty(); });
}

} // namespace webhost
