#include "platform/ui/application/TWindowedCommandLine.h"

#include <cstdio>

namespace ui {

namespace {

// The options that QCoreApplication, QGuiApplication and QApplication take out of argv on Linux,
// as their documentation lists them; -display and -geometry are the X11 platform's.
std::vector<cmdline::TPassedOption> QtOptions()
{
    return {
        { "platform", "NAME[:OPTIONS]" },
        { "platformpluginpath", "PATH" },
        { "platformtheme", "NAME" },
        { "plugin", "NAME", true },
        { "qmljsdebugger", "PORT", true },
        { "qwindowgeometry", "GEOMETRY" },
        { "qwindowicon", "ICON" },
        { "qwindowtitle", "TITLE" },
        { "reverse", "" },
        { "session", "SESSION" },
        { "display", "HOST:SCREEN" },
        { "geometry", "GEOMETRY" },
        { "style", "STYLE", true },
        { "stylesheet", "FILE", true },
        { "widgetcount", "" },
    };
}

bool IsSet(const TWindowedCommandLine::TEnvironment& environment, const char* name)
{
    const char* value = environment(name);
    return value && *value;
}

} // namespace

TWindowedCommandLine::TWindowedCommandLine(std::string program, std::string synopsis, std::string description)
    : cmdline::TCommandLine(std::move(program), std::move(synopsis), std::move(description))
{
    PassOn("Qt options: see the Qt documentation", QtOptions());
}

std::optional<std::string> TWindowedCommandLine::MissingDisplay(const TEnvironment& environment) const
{
    if (PassedValue("platform") || PassedValue("display") || IsSet(environment, "QT_QPA_PLATFORM")
        || IsSet(environment, "DISPLAY") || IsSet(environment, "WAYLAND_DISPLAY"))
        return std::nullopt;
    return "no display: set DISPLAY or WAYLAND_DISPLAY, or run with QT_QPA_PLATFORM=offscreen";
}

void TWindowedCommandLine::StartOrExit(int argc, const char* const* argv)
{
    ParseOrExit(argc, argv);
    // Qt would try the X11 platform anyway, and abort (exit code 134) after lines of its own.
    if (const auto missing = MissingDisplay()) {
        std::fprintf(stderr, "%s\n", missing->c_str());
        std::exit(NoDisplay);
    }
}

} // namespace ui
