#pragma once

#include "platform/net/TAllocatorPolicy.h"

#include <atomic>
#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <chrono>

namespace webhost {

// Hands the memory of large requests back to the system. Under the servers' allocator policy
// (net::TAllocatorPolicy, applied by the host's main()) large blocks go back as soon as they are
// freed; the smaller blocks that a large request leaves in the arenas are given back by a trim a
// little after it ends.
class TMemoryTrim {
public:
    static constexpr std::size_t LargeSize = net::TAllocatorPolicy::LargeBlockSize;
    static constexpr std::chrono::milliseconds Delay { 500 };

    explicit TMemoryTrim(boost::asio::io_context& loop);

    // From any thread: a large request has ended, trim after Delay. Calls while a trim is due add
    // nothing, so a burst of large requests costs one trim.
    void Schedule();

private:
    boost::asio::steady_timer FTimer;
    std::atomic<bool> FDue { false };
};

} // namespace webhost
