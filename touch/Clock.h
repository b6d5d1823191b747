#pragma once

// Where the processors take their time from: milliseconds on a monotonic scale. Tests install a
// clock of their own so that velocities and glides are exactly repeatable.

#include <functional>

namespace touch {

using TClock = std::function<double()>;

// Milliseconds of std::chrono::steady_clock.
double SteadyClockMilliseconds();

// The clock that newly created processors start with; SteadyClockMilliseconds unless replaced.
TClock DefaultClock();
// Replaces the clock of processors created from now on; an empty clock restores the steady one.
void SetDefaultClock(TClock clock);

} // namespace touch
