#pragma once

// Touch records of the tests' own making, as a touch message carries them.

#include "touch/TouchInput.h"

#include <cstdint>

namespace touch::test {

// The record of finger id with flags (TOUCHEVENTF_*), at (x, y) in hundredths of a physical pixel.
inline TOUCHINPUT Record(std::uint32_t id, std::uint32_t flags, int x = 0, int y = 0)
{
    TOUCHINPUT input {};
    input.x = x;
    input.y = y;
    input.dwID = id;
    input.dwFlags = flags;
    return input;
}

} // namespace touch::test
