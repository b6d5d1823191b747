/*
 * Feeds command lines to TCommandLine::Parse and checks both outcomes: nothing returned and the
 * values readable, or an exit code with its text. One table drives a line that has a plain option,
 * a port and a positional argument. Two further tests cover a folder that must exist and a program
 * that takes no arguments.
 */
#include "platform/ui/application/TCommandLine.h"

#include <gtest/gtest.h>

namespace ui {
namespace {

struct TCase {
    QStringList args;
    int exitCode; // -1: the program may start
    QString text; // a part of what is printed, or of the values read
};

class TCommandLineTest : public ::testing::TestWithParam<TCase> {
protected:
    // GoogleTest builds a new fixture for each case, so no parsed value carries over to the next.
    TCommandLineTest()
    {
        line.AddOption({ "host", "The host.", "name" });
        line.AddPortOption({ "port", "The port.", "number" });
        line.AddPositional("folder", "The pictures' folder.");
    }

    // Joins all values into one string so that a case can pin a field by what follows it: "port=1
    // " with its space would not match port=11.
    QString Values() const
    {
        return "host=" + line.Value("host") + " port=" + line.Value("port") + " folder=" + line.Positional();
    }

    TCommandLine line { "viewer", "Shows things." };
};

TEST_P(TCommandLineTest, ReadsOrRefuses)
{
    const auto& c = GetParam();
    // The first argument is a full path, yet the usage must say "viewer": the printed name is the
    // one given to the constructor.
    const auto exit = line.Parse(QStringList { "/usr/bin/viewer" } + c.args);
    if (c.exitCode < 0) {
        // The streamed text is evaluated only when the assertion fails, which is when exit holds a
        // value.
        ASSERT_FALSE(exit) << exit->text.toStdString();
        EXPECT_TRUE(Values().contains(c.text)) << Values().toStdString();
        return;
    }
    ASSERT_TRUE(exit);
    EXPECT_EQ(exit->code, c.exitCode);
    EXPECT_TRUE(exit->text.contains(c.text)) << exit->text.toStdString();
    if (c.exitCode == TCommandLine::UsageError) {
        EXPECT_TRUE(exit->text.contains("Usage: viewer [options] [folder]\n")) << exit->text.toStdString();
    }
}

// Both ends of the port range are accepted, 1 and 65535, and 0 and 99999 refused. "-1" after
// --port must be read as its value and refused as a port, not as an unknown option. "+80" and "
// 80" are refused although the number in them is in range: only plain digits pass.
INSTANTIATE_TEST_SUITE_P(Cases, TCommandLineTest,
    ::testing::Values(TCase { {}, -1, "host= port= folder=" },
        TCase { { "--host", "::1", "--port", "2211" }, -1, "host=::1 port=2211 folder=" },
        TCase {
            { "--host=example", "--port=65535", "pictures" }, -1, "host=example port=65535 folder=pictures" },
        TCase { { "--port", "1" }, -1, "port=1 " },
        TCase { { "--help" }, 0, "Usage: viewer [options] [folder]\nShows things.\n" },
        TCase { { "-h" }, 0, "  --port <number>" }, TCase { { "--version" }, 0, "viewer " },
        TCase { { "--bogus" }, 2, "viewer: Unknown option 'bogus'." },
        TCase { { "--port", "abc" }, 2, "--port needs a port number from 1 to 65535, not 'abc'." },
        TCase { { "--port=99999" }, 2, "not '99999'" }, TCase { { "--port", "0" }, 2, "not '0'" },
        TCase { { "--port", "-1" }, 2, "not '-1'" }, TCase { { "--port", "+80" }, 2, "not '+80'" },
        TCase { { "--port", " 80" }, 2, "not ' 80'" },
        TCase { { "--port" }, 2, "Missing value after '--port'." },
        TCase { { "--port", "1", "--port", "2" }, 2, "--port is given more than once." },
        TCase { { "a", "b" }, 2, "Unexpected argument 'b'." }));

TEST(TCommandLineFolderTest, TheFolderMustExist)
{
    TCommandLine line("viewer", "Shows pictures.");
    line.AddFolderPositional("folder", "The pictures' folder.");
    // The current directory exists wherever the test runs, so "." needs no set-up.
    EXPECT_FALSE(line.Parse({ "viewer", "." }));
    EXPECT_EQ(line.Positional(), ".");
    const auto exit = line.Parse({ "viewer", "/nonexistent-folder" });
    ASSERT_TRUE(exit);
    EXPECT_EQ(exit->code, 2);
    EXPECT_TRUE(exit->text.startsWith("viewer: '/nonexistent-folder' is not a folder.\n"))
        << exit->text.toStdString();
}

TEST(TCommandLineWithoutArgumentsTest, RefusesAnyArgument)
{
    TCommandLine line("form", "A form.");
    EXPECT_FALSE(line.Parse({ "form" }));
    const auto exit = line.Parse({ "form", "x" });
    ASSERT_TRUE(exit);
    EXPECT_EQ(exit->code, 2);
    // With no positional added, the usage line must end after [options].
    EXPECT_TRUE(exit->text.startsWith("form: Unexpected argument 'x'.\nUsage: form [options]\n"))
        << exit->text.toStdString();
}

} // namespace
} // namespace ui
