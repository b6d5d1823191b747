/*
 * Checks how TWindowedCommandLine shares one line between the program's options and Qt's, and when
 * it reports that no display can be found. The first fixture has a port option of its own, so a
 * test can tell whether reading went on correctly past Qt's options. The display cases parse a
 * line first and then ask MissingDisplay with a made-up environment, so the real one has no
 * influence.
 */
#include "platform/ui/application/TWindowedCommandLine.h"

#include <gtest/gtest.h>
#include <map>

namespace ui {
namespace {

// Puts the program's path in front, as in a real argv. The list is a copy, so the caller's stays
// as it was.
std::optional<cmdline::TCommandLineExit> Parse(TWindowedCommandLine& line, std::vector<const char*> args)
{
    args.insert(args.begin(), "/usr/bin/viewer");
    return line.Parse(static_cast<int>(args.size()), args.data());
}

class TWindowedCommandLineTest : public ::testing::Test {
protected:
    // Parsing stores the port in the fixture's member, which the tests read afterwards.
    TWindowedCommandLineTest() { line.RemotePort("port", "The port.", port); }

    std::uint16_t port { 0 };
    TWindowedCommandLine line { "viewer", "[options]", "Shows things." };
};

// Qt's own options pass in every form QApplication takes them, with one dash or two, among ours.
TEST_F(TWindowedCommandLineTest, TakesQtsOptions)
{
    for (const auto& args :
        std::vector<std::vector<const char*>> { { "-style", "fusion", "-platform", "offscreen" },
            { "--style=fusion", "--platform", "offscreen:fontengine=freetype" },
            { "-reverse", "-widgetcount" },
            { "-stylesheet", "a.qss", "-stylesheet=b.qss", "-qwindowgeometry", "100x100+50+50" },
            { "-qwindowtitle", "T", "-qwindowicon", "i.svg", "-platformtheme", "gtk3" },
            { "-platformpluginpath", "/p", "-plugin", "evdevtouch", "-plugin=tuiotouch", "-session", "s" },
            { "-display", ":1", "-geometry", "10x10", "-qmljsdebugger=port:1234" } }) {
        // Reset in each round, so that a port left by the round before cannot satisfy the check
        // below.
        port = 0;
        auto withOurs = args;
        // Ours comes last on purpose: if -widgetcount, which has no value, took one, it would
        // swallow --port=2211 and port would stay 0.
        withOurs.push_back("--port=2211");
        const auto exit = Parse(line, withOurs);
        EXPECT_FALSE(exit) << args.front() << ": " << exit->text;
        EXPECT_EQ(port, 2211) << args.front();
    }
    ASSERT_FALSE(Parse(line, { "-platform", "offscreen", "--platform", "minimal" }));
    EXPECT_EQ(line.PassedValue("platform"), "minimal"); // as Qt, the last one counts
}

TEST_F(TWindowedCommandLineTest, RefusesOneDashLongOptionsOfOursAndFormsQtDoesNotTake)
{
    // -port, -help and -version are ours and need two dashes. -platform does not take "=" after
    // one dash, though -stylesheet and -plugin do; -reverse takes no value, and -style lacks the
    // one it needs.
    for (const auto& args : std::vector<std::vector<const char*>> { { "-port", "5" }, { "-help" },
             { "-version" }, { "-platform=offscreen" }, { "-reverse=1" }, { "-style" }, { "-bogus" } }) {
        const auto exit = Parse(line, args);
        ASSERT_TRUE(exit) << args.front();
        EXPECT_EQ(exit->code, cmdline::TCommandLine::UsageError) << args.front();
        // rfind from position 0 can match only at the start, so this tests for a prefix.
        EXPECT_EQ(exit->text.rfind("viewer: ", 0), 0u) << exit->text;
    }
}

TEST_F(TWindowedCommandLineTest, HelpNamesQtsOptions)
{
    const auto exit = Parse(line, { "--help" });
    ASSERT_TRUE(exit);
    EXPECT_EQ(exit->code, 0);
    // The expected text spans the line break, so -platform must come directly below the heading.
    EXPECT_NE(exit->text.find("\nQt options: see the Qt documentation\n  -platform NAME[:OPTIONS]  "),
        std::string::npos)
        << exit->text;
    EXPECT_NE(exit->text.find("  -style STYLE  "), std::string::npos) << exit->text;
}

struct TDisplayCase {
    std::map<std::string, std::string> environment;
    std::vector<const char*> args;
    bool missing;
};

class TMissingDisplayTest : public ::testing::TestWithParam<TDisplayCase> { };

TEST_P(TMissingDisplayTest, OnlyWhenQtWouldFindNone)
{
    const auto& c = GetParam();
    TWindowedCommandLine line("viewer", "[options]", "Shows things.");
    // Parsing has to come first: MissingDisplay also looks at the -platform and -display values
    // passed on the line.
    ASSERT_FALSE(Parse(line, c.args));
    // Returns null for a variable that is not set, as getenv does. The pointer stays valid because
    // the case owns the string.
    const auto missing = line.MissingDisplay([&c](const char* name) -> const char* {
        const auto found = c.environment.find(name);
        return found == c.environment.end() ? nullptr : found->second.c_str();
    });
    if (c.missing) {
        EXPECT_EQ(
            missing, "no display: set DISPLAY or WAYLAND_DISPLAY, or run with QT_QPA_PLATFORM=offscreen");
    } else {
        EXPECT_EQ(missing, std::nullopt);
    }
}

// Variables set to an empty string count as not set, HOME has no bearing, and -style passes as a
// Qt option without choosing a display.
INSTANTIATE_TEST_SUITE_P(Environments, TMissingDisplayTest,
    ::testing::Values(TDisplayCase { {}, {}, true }, TDisplayCase { { { "HOME", "/root" } }, {}, true },
        TDisplayCase {
            { { "DISPLAY", "" }, { "WAYLAND_DISPLAY", "" }, { "QT_QPA_PLATFORM", "" } }, {}, true },
        TDisplayCase { { { "DISPLAY", ":0" } }, {}, false },
        TDisplayCase { { { "WAYLAND_DISPLAY", "wayland-0" } }, {}, false },
        TDisplayCase { { { "QT_QPA_PLATFORM", "offscreen" } }, {}, false },
        TDisplayCase { {}, { "-platform", "offscreen" }, false },
        TDisplayCase { {}, { "-display", ":1" }, false }, TDisplayCase { {}, { "-style", "fusion" }, true }));

} // namespace
} // namespace ui
