/*
 * Counts bytes against a limit in one atomic counter, without a lock. Each Take or successful
 * TryTake needs a Give of the same size, or the count never returns to zero.
 */
#include "platform/remoting/TDSByteBudget.h"

#include "platform/net/TAllocatorPolicy.h"

namespace remoting {

TDSByteBudget::TDSByteBudget(std::size_t limit)
    : FLimit(limit)
{ }

bool TDSByteBudget::TryTake(std::size_t bytes)
{
    // A failed exchange reloads used, so the limit is checked anew: with 60 of 100 used, 30 fit,
    // but no longer once another thread has taken 20.
    auto used = FUsed.load();
    do {
        if (used + bytes > FLimit)
            return false;
    } while (!FUsed.compare_exchange_weak(used, used + bytes));
    return true;
}

std::string TDSByteBudget::NoRoomFor(std::string_view what, std::size_t bytes) const
{
    return "The server has no room now for a " + std::string(what) + " of " + std::to_string(bytes)
        + " bytes: other large requests and answers hold " + std::to_string(Used()) + " of its "
        + std::to_string(Limit()) + " bytes; try again later";
}

void TDSByteBudget::Take(std::size_t bytes)
{
    FUsed += bytes;
}

void TDSByteBudget::Give(std::size_t bytes)
{
    // fetch_sub returns the count before the subtraction, so only the call that brings it to zero
    // goes on to trim.
    if (FUsed.fetch_sub(bytes) != bytes)
        return;
    // The large blocks sit free in the allocator's arenas now, which would keep them for good.
    net::TAllocatorPolicy::Trim();
}

} // namespace remoting
