/*
 * Keeps a count of held bytes under one mutex: Acquire sleeps until its bytes fit, and Release
 * lowers the count and wakes the sleepers.
 */
#include "platform/ui/imaging/TDecodeBudget.h"

#include <algorithm>
#include <unistd.h>

namespace ui {

TDecodeBudget::TDecodeBudget(std::int64_t capacity)
    : FCapacity(capacity)
{ }

TDecodeBudget& TDecodeBudget::Shared()
{
    static TDecodeBudget budget([] {
        const long pages = sysconf(_SC_PHYS_PAGES);
        const long pageSize = sysconf(_SC_PAGESIZE);
        constexpr std::int64_t Fallback = std::int64_t(4) << 30;
        return pages > 0 && pageSize > 0 ? std::int64_t(pages) * pageSize / 2 : Fallback;
    }());
    return budget;
}

bool TDecodeBudget::Acquire(std::int64_t bytes)
{
    // Without this test such a request would wait forever, even with nothing held.
    if (bytes > FCapacity)
        return false;
    std::unique_lock lock(FMutex);
    FReleased.wait(lock, [&] { return FHeld + bytes <= FCapacity; });
    FHeld += bytes;
    return true;
}

void TDecodeBudget::Release(std::int64_t bytes)
{
    {
        const std::lock_guard lock(FMutex);
        FHeld = std::max<std::int64_t>(0, FHeld - bytes);
    }
    // Waiters need different amounts, so waking just one could pick one that still does not fit.
    FReleased.notify_all();
}

} // namespace ui
