#pragma once

#include <cstddef>

namespace net {

// How the servers have the C allocator keep memory, so that a server goes back to its idle size
// after a burst of large requests:
// - blocks of LargeBlockSize and more get pages of their own, unmapped as soon as they are freed.
//   Left to itself the allocator raises this threshold after the first large block goes, and the
//   blocks of a large request then stay at the top of the worker threads' arenas, which no trim
//   hands back;
// - at most eight arenas: each thread would otherwise get one (up to eight per core) that keeps its
//   free memory, and a burst of connections would leave tens of megabytes behind. Eight serve as fast.
// The setting is the process's: a server's main() applies it once, before it serves (and so does a
// test that measures what a server hands back).
class TAllocatorPolicy {
public:
    static constexpr std::size_t LargeBlockSize = 1024 * 1024;

    static void Apply() noexcept;
    // Hands the free memory at the top of the allocator's arenas back to the system: called when the
    // last large request, or the last connection, has gone. One trim at a time; a call while another
    // runs returns at once, since that one hands back the same memory.
    static void Trim() noexcept;
};

} // namespace net
