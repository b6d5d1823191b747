#include "platform/remoting/TDSByteBudget.h"

#include <malloc.h>

namespace remoting {

bool TDSByteBudget::TryTake(std::size_t bytes)
{
    auto used = FUsed.load();
    do {
        if (used + bytes > FLimit)
            return false;
    } while (!FUsed.compare_exchange_weak(used, used + bytes));
    return true;
}

void TDSByteBudget::Take(std::size_t bytes)
{
    FUsed += bytes;
}

void TDSByteBudget::Give(std::size_t bytes)
{
    if (FUsed.fetch_sub(bytes) != bytes)
        return;
    // The large blocks sit free in the allocator's arenas now, which would keep them for good.
    std::unique_lock lock(FTrimLock, std::try_to_lock);
    if (lock)
        malloc_trim(0);
}

} // namespace remoting
