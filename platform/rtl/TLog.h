#pragma once

#include <string_view>

namespace rtl {

// The servers' log: one line an event on stderr, "YYYY-MM-DDTHH:MM:SS.mmmZ <line>". It is off until
// a program turns it on (service mode does; console mode keeps its Part's output alone). A line
// repeated within ten seconds is held back and counted, so a loop of the same failure (out of
// descriptors, say) writes one line and then, now and then, how often it came again.
class TLog {
public:
    static void Enable(bool on);
    static bool Enabled();

    // Safe from any thread; never throws.
    static void Write(std::string_view line);
};

} // namespace rtl
