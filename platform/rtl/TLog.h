#pragma once

#include <string>
#include <string_view>

namespace rtl {

// The servers' log: one line an event on stderr, "YYYY-MM-DDTHH:MM:SS.mmmZ <line>". It is off until
// a program turns it on (service mode does; console mode keeps its Part's output alone). A line
// repeated within ten seconds is held back and counted, so a loop of the same failure (out of
// descriptors, say) writes one line and then, now and then, how often it came again.
//
// When stderr is the journal (systemd sets JOURNAL_STREAM to its device and inode), a line starts
// with its syslog priority instead of the time, "<3>" for an error, "<4>" a warning, "<6>" the rest,
// which the journal takes as the line's priority and strips; the journal stamps the time itself.
// With a log file, lines are appended there instead of stderr; Reopen opens it again by its name,
// after logrotate moved it away.
class TLog {
public:
    enum class TPriority { Error = 3, Warning = 4, Info = 6 };

    static void Enable(bool on);
    static bool Enabled();

    // Throws rtl::EOSError when the file cannot be opened; the log stays where it was then.
    static void OpenFile(const std::string& path);
    // Opens the log file again by its name; without a file, nothing. False (and the old file kept)
    // when it cannot be opened.
    static bool Reopen();

    // Safe from any thread; never throws.
    static void Write(std::string_view line) { Write(TPriority::Info, line); }
    static void Write(TPriority priority, std::string_view line);
};

} // namespace rtl
