/*
 * Sets two process-wide malloc options and trims the heap on demand, with a static mutex that
 * makes overlapping trims skip.
 */
#include "platform/net/TAllocatorPolicy.h"

#include <malloc.h>
#include <mutex>

namespace net {

void TAllocatorPolicy::Apply() noexcept
{
    mallopt(M_MMAP_THRESHOLD, static_cast<int>(LargeBlockSize));
    mallopt(M_ARENA_MAX, 8);
}

void TAllocatorPolicy::Trim() noexcept
{
    static std::mutex trimming;
    std::unique_lock lock(trimming, std::try_to_lock);
    if (lock)
        malloc_trim(0);
}

} // namespace net
