#pragma once

#include "platform/cmdline/TCommandLine.h"

#include <cstdlib>
#include <functional>
#include <optional>
#include <string>

namespace ui {

// The command line of every windowed program, read before the application object exists, so that
// --help, --version and a refused line need no display. Qt's own options (-style fusion, -platform
// offscreen, -reverse, ...) are let through as Qt takes them: the application object, made with the
// same argv afterwards, takes them out.
class TWindowedCommandLine : public cmdline::TCommandLine {
public:
    static constexpr int NoDisplay = 1;
    using TEnvironment = std::function<const char*(const char* name)>;

    TWindowedCommandLine(std::string program, std::string synopsis, std::string description);

    // After Parse: the line to print when Qt would find no display to open (no platform and no
    // display chosen on the line, none of QT_QPA_PLATFORM, DISPLAY and WAYLAND_DISPLAY set), or
    // nothing. A display that is named but cannot be opened is TApplication's to report.
    std::optional<std::string> MissingDisplay(const TEnvironment& environment = std::getenv) const;
    // ParseOrExit, and then without a display the line above on standard error and exit code 1.
    void StartOrExit(int argc, const char* const* argv);
};

} // namespace ui
