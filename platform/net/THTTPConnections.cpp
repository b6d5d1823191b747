/*
 * Keeps a locked list of sessions for each loop and one count of them all. Add returns the
 * iterator that Remove needs later, which a std::list keeps valid while other sessions come and
 * go. The count changes under FLock, so that a waiter cannot miss its fall to zero.
 */
#include "platform/net/THTTPConnections.h"

#include "platform/net/TAllocatorPolicy.h"
#include "platform/net/THTTPSession.h"

namespace net {

THTTPConnections::THTTPConnections(std::size_t loops)
    : FLists(loops)
{ }

THTTPConnections::TList::iterator THTTPConnections::Add(std::size_t loop, THTTPSession* session)
{
    auto& list = FLists[loop];
    std::lock_guard lock(list.lock);
    return list.sessions.insert(list.sessions.end(), session);
}

void THTTPConnections::Remove(std::size_t loop, TList::iterator listed)
{
    auto& list = FLists[loop];
    std::lock_guard lock(list.lock);
    list.sessions.erase(listed);
}

void THTTPConnections::DrainLoop(std::size_t loop)
{
    auto& list = FLists[loop];
    std::lock_guard lock(list.lock);
    // The list's lock is held throughout, so Drain may not call Remove for this loop before it
    // returns.
    for (auto* session : list.sessions)
        session->Drain();
}

void THTTPConnections::Opened()
{
    std::lock_guard lock(FLock);
    FCount.fetch_add(1, std::memory_order_relaxed);
}

void THTTPConnections::Closed()
{
    {
        std::lock_guard lock(FLock);
        // fetch_sub returns the count before the subtraction: 3 means two are left, 1 means this
        // was the last.
        if (FCount.fetch_sub(1, std::memory_order_relaxed) > 1)
            return;
        FAllClosed.notify_all();
    }
    // What the connections allocated sits free in the allocator's arenas, which would keep it; with
    // the last one gone, give it back to the system.
    TAllocatorPolicy::Trim();
}

bool THTTPConnections::WaitAllClosed(std::chrono::milliseconds patience)
{
    std::unique_lock lock(FLock);
    return FAllClosed.wait_for(lock, patience, [this] { return Count() == 0; });
}

} // namespace net
