/*
 * Keeps a failure count per address in a hash map, and beside it a list of the same addresses in
 * order of last failure. The map entry holds its list iterator, so a new failure moves the address
 * to the end without a search, and the front is the one to drop when the table is full or entries
 * grow old. The public methods take the lock; Forget and ForgetOld expect it to be held.
 */
#include "platform/signin/TSignInThrottle.h"

#include <algorithm>

namespace signin {

TSignInThrottle::TSignInThrottle(TClock clock, std::size_t maxAddresses)
    : FClock(clock ? std::move(clock) : TClock([] { return std::chrono::steady_clock::now(); }))
    , FMaxAddresses(std::max<std::size_t>(1, maxAddresses))
{ }

std::chrono::seconds TSignInThrottle::Wait(const std::string& address)
{
    const auto now = FClock();
    const std::lock_guard lock(FLock);
    ForgetOld(now);
    const auto it = FEntries.find(address);
    if (it == FEntries.end() || it->second.until <= now)
        return std::chrono::seconds(0);
    return std::chrono::ceil<std::chrono::seconds>(it->second.until - now);
}

void TSignInThrottle::Failed(const std::string& address)
{
    const auto now = FClock();
    const std::lock_guard lock(FLock);
    ForgetOld(now);
    auto it = FEntries.find(address);
    if (it == FEntries.end()) {
        if (FEntries.size() >= FMaxAddresses)
            Forget(FEntries.find(FByAge.front()));
        FByAge.push_back(address);
        it = FEntries.emplace(address, TEntry { .age = std::prev(FByAge.end()) }).first;
    } else {
        FByAge.splice(FByAge.end(), FByAge, it->second.age);
    }
    auto& entry = it->second;
    ++entry.failures;
    entry.last = now;
    if (entry.failures >= FreeTries) {
        // The cap of 6 keeps the shift in range however many failures come: the third gives 1 << 0
        // = 1 s, the eighth 1 << 5 = 32 s, and from the ninth on 1 << 6 = 64 is cut to MaxWait.
        const auto doublings = std::min(entry.failures - FreeTries, 6u);
        entry.until = now + std::min<std::chrono::seconds>(std::chrono::seconds(1 << doublings), MaxWait);
    }
}

void TSignInThrottle::Succeeded(const std::string& address)
{
    const std::lock_guard lock(FLock);
    if (const auto it = FEntries.find(address); it != FEntries.end())
        Forget(it);
}

std::size_t TSignInThrottle::Count() const
{
    const std::lock_guard lock(FLock);
    return FEntries.size();
}

void TSignInThrottle::Forget(std::unordered_map<std::string, TEntry>::iterator it)
{
    // The list node goes first, as its iterator lives in the map entry that the next line
    // destroys.
    FByAge.erase(it->second.age);
    FEntries.erase(it);
}

void TSignInThrottle::ForgetOld(TTime now)
{
    while (!FByAge.empty()) {
        const auto it = FEntries.find(FByAge.front());
        if (now - it->second.last < ForgetAfter)
            return;
        Forget(it);
    }
}

} // namespace signin
