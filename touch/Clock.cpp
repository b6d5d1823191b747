#include "touch/Clock.h"

#include <chrono>
#include <mutex>

namespace touch {

namespace {

std::mutex GClockMutex;
TClock GDefaultClock;

} // namespace

double SteadyClockMilliseconds()
{
    using Milliseconds = std::chrono::duration<double, std::milli>;
    return Milliseconds(std::chrono::steady_clock::now().time_since_epoch()).count();
}

TClock DefaultClock()
{
    std::lock_guard lock(GClockMutex);
    return GDefaultClock ? GDefaultClock : TClock(&SteadyClockMilliseconds);
}

void SetDefaultClock(TClock clock)
{
    std::lock_guard lock(GClockMutex);
    GDefaultClock = std::move(clock);
}

} // namespace touch
