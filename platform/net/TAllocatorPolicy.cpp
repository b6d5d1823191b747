#include "platform/net/TAllocatorPolicy.h"

#include <malloc.h>

namespace net {

void TAllocatorPolicy::Apply() noexcept
{
    mallopt(M_MMAP_THRESHOLD, static_cast<int>(LargeBlockSize));
    mallopt(M_ARENA_MAX, 8);
}

} // namespace net
