#include "platform/cmdline/TCommandLine.h"

#include <gtest/gtest.h>

namespace cmdline {
namespace {

struct TServerOptions {
    std::uint16_t port { 211 };
    std::uint16_t peer { 0 };
    std::string bind { "0.0.0.0" };
    std::string log;
    std::string file;
    bool quiet { false };
};

struct TCase {
    std::vector<const char*> args;
    int exitCode; // -1: the program may start
    const char* text; // a part of what is printed, or of the values read
};

std::optional<TCommandLineExit> Parse(TCommandLine& line, const std::vector<const char*>& args)
{
    std::vector<const char*> argv { "/usr/bin/server" };
    argv.insert(argv.end(), args.begin(), args.end());
    return line.Parse(static_cast<int>(argv.size()), argv.data());
}

class TCommandLineTest : public ::testing::TestWithParam<TCase> {
protected:
    TCommandLineTest()
    {
        line.Port("port", "the port", options.port);
        line.RemotePort("peer", "the peer's port", options.peer);
        line.Address("bind", "the address", options.bind);
        line.Text("log", "FILE", "the log", options.log);
        line.Flag("quiet", "say nothing", options.quiet);
        line.Positional("file", options.file);
    }

    std::string Values() const
    {
        return "port=" + std::to_string(options.port) + " peer=" + std::to_string(options.peer)
            + " bind=" + options.bind + " log=" + options.log + " file=" + options.file
            + " quiet=" + (options.quiet ? "1" : "0");
    }

    TServerOptions options;
    TCommandLine line { "server", "[options] [<file>]", "Serves." };
};

TEST_P(TCommandLineTest, ReadsOrRefuses)
{
    const auto& c = GetParam();
    const auto exit = Parse(line, c.args);
    if (c.exitCode < 0) {
        ASSERT_FALSE(exit) << exit->text;
        EXPECT_NE(Values().find(c.text), std::string::npos) << Values();
        return;
    }
    ASSERT_TRUE(exit);
    EXPECT_EQ(exit->code, c.exitCode);
    EXPECT_NE(exit->text.find(c.text), std::string::npos) << exit->text;
    if (c.exitCode == TCommandLine::UsageError) {
        EXPECT_EQ(exit->text.rfind("server: ", 0), 0u) << exit->text;
        EXPECT_NE(exit->text.find("\nUsage: server [options] [<file>]\n"), std::string::npos) << exit->text;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, TCommandLineTest,
    ::testing::Values(TCase { {}, -1, "port=211 peer=0 bind=0.0.0.0 log= file= quiet=0" },
        TCase { { "--port", "2211", "--quiet" }, -1, "port=2211 peer=0 bind=0.0.0.0 log= file= quiet=1" },
        TCase { { "--port=0", "--bind=::", "--log=-" }, -1, "port=0 peer=0 bind=:: log=-" },
        TCase { { "--bind", "::1", "a.so" }, -1, "bind=::1 log= file=a.so" },
        TCase { { "--peer", "1" }, -1, "peer=1 " }, TCase { { "--peer=65535" }, -1, "peer=65535 " },
        // The value of an option is the next argument, whatever it looks like; after "--" every
        // argument is a positional one.
        TCase { { "--log", "-x" }, -1, "log=-x " }, TCase { { "--", "-x" }, -1, "file=-x " },
        TCase { { "-" }, -1, "file=- " }, TCase { { "--help" }, 0, "  --port N" },
        TCase { { "--help" }, 0, "Usage: server [options] [<file>]\nServes.\n" },
        TCase { { "-h" }, 0, "Usage: server " }, TCase { { "--version" }, 0, "server " },
        TCase { { "--bogus" }, 2, "server: unrecognised option '--bogus'\n" },
        TCase { { "--po", "1" }, 2, "unrecognised option '--po'" },
        TCase { { "--port", "abc" }, 2, "--port needs a port number from 0 to 65535, not \"abc\"" },
        TCase { { "--port=99999" }, 2, "not \"99999\"" }, TCase { { "--port", "-1" }, 2, "not \"-1\"" },
        TCase { { "--port", "+80" }, 2, "not \"+80\"" }, TCase { { "--port", " 80" }, 2, "not \" 80\"" },
        TCase { { "--peer", "0" }, 2, "--peer needs a port number from 1 to 65535, not \"0\"" },
        TCase { { "--peer=65536" }, 2, "not \"65536\"" },
        TCase { { "--port" }, 2, "the required argument for option '--port' is missing" },
        TCase { { "--port", "1", "--port", "2" }, 2, "'--port' cannot be specified more than once" },
        TCase { { "--bind", "localhost" }, 2, "--bind needs a numeric IPv4 or IPv6 address" },
        TCase { { "--quiet=yes" }, 2, "'--quiet' does not take any arguments" },
        TCase { { "--version=1" }, 2, "'--version' does not take any arguments" },
        TCase { { "--log=" }, 2, "option '--log' should follow immediately after the equal sign" },
        TCase { { "a.so", "b.so" }, 2, "server: unexpected argument \"b.so\"\n" },
        TCase { { "-p", "1" }, 2, "unrecognised option '-p'\n" },
        TCase { { "-hx" }, 2, "unrecognised option '-hx'\n" }));

// A long option of ours written with one dash is refused, not taken for the two-dash one: the
// reason names what was meant.
TEST_F(TCommandLineTest, RefusesLongOptionsWithOneDash)
{
    for (const std::vector<const char*>& args : { std::vector { "-port", "5" }, { "-port=5" }, { "-help" },
             { "-version" }, { "-quiet" }, { "-log", "x" }, { "a.so", "-bind", "::1" } }) {
        const auto exit = Parse(line, args);
        ASSERT_TRUE(exit) << args.front();
        EXPECT_EQ(exit->code, TCommandLine::UsageError);
        const std::string option = args.front()[0] == '-' ? args.front() : args[1];
        const std::string name = option.substr(1, option.find('=') - 1);
        EXPECT_EQ(exit->text.rfind("server: unrecognised option '" + option
                          + "' (long options take two dashes: --" + name + ")\n",
                      0),
            0u)
            << exit->text;
    }
    EXPECT_EQ(Values(), "port=211 peer=0 bind=0.0.0.0 log= file= quiet=0");
}

TEST(TCommandLineFolderTest, TheFolderMustExist)
{
    std::string folder;
    TCommandLine line("viewer", "[options] [<folder>]", "Shows pictures.");
    line.FolderPositional("folder", "The pictures' folder.", folder);
    EXPECT_FALSE(Parse(line, { "." }));
    EXPECT_EQ(folder, ".");
    const auto exit = Parse(line, { "/nonexistent-folder" });
    ASSERT_TRUE(exit);
    EXPECT_EQ(exit->code, 2);
    EXPECT_EQ(exit->text.rfind("viewer: \"/nonexistent-folder\" is not a folder\n", 0), 0u) << exit->text;
    EXPECT_NE(line.Usage().find("\nArguments:\n  <folder>  The pictures' folder.\n"), std::string::npos)
        << line.Usage();
}

TEST(TCommandLineWithoutArgumentsTest, RefusesAnyArgument)
{
    TCommandLine line("form", "[options]", "A form.");
    EXPECT_FALSE(Parse(line, {}));
    const auto exit = Parse(line, { "x" });
    ASSERT_TRUE(exit);
    EXPECT_EQ(exit->code, 2);
    EXPECT_EQ(exit->text.rfind("form: unexpected argument \"x\"\nUsage: form [options]\n", 0), 0u)
        << exit->text;
}

// Options that another part of the program reads are let through in the forms it takes them, with
// one dash or two; the rest of the line is read as before.
class TPassedOptionTest : public ::testing::Test {
protected:
    TPassedOptionTest()
    {
        line.Text("name", "NAME", "the name", name);
        line.PassOn("Toolkit options: see its documentation",
            { { "theme", "NAME", true }, { "screen", "N" }, { "mirror", "" } });
    }

    std::string name;
    TCommandLine line { "app", "[options]", "An application." };
};

TEST_F(TPassedOptionTest, LetsThemThroughAsTheyAreTaken)
{
    ASSERT_FALSE(Parse(line, { "-theme", "dark", "--name", "x", "--screen", "2", "-mirror" }));
    EXPECT_EQ(name, "x");
    EXPECT_EQ(line.PassedValue("theme"), "dark");
    EXPECT_EQ(line.PassedValue("screen"), "2");
    EXPECT_EQ(line.PassedValue("mirror"), "");
    ASSERT_FALSE(Parse(line, { "--theme=light", "-theme=dim" }));
    EXPECT_EQ(line.PassedValue("theme"), "dim");
    EXPECT_EQ(line.PassedValue("screen"), std::nullopt);
    // A passed-on option's value is never read as an option of ours.
    ASSERT_FALSE(Parse(line, { "-screen", "--name" }));
    EXPECT_EQ(line.PassedValue("screen"), "--name");
}

TEST_F(TPassedOptionTest, RefusesTheFormsTheyDoNotTake)
{
    for (const std::vector<const char*>& args :
        { std::vector { "-screen=2" }, { "-mirror=1" }, { "---mirror" }, { "-screen" }, { "-name", "x" } }) {
        const auto exit = Parse(line, args);
        ASSERT_TRUE(exit) << args.front();
        EXPECT_EQ(exit->code, TCommandLine::UsageError);
        EXPECT_EQ(exit->text.rfind("app: ", 0), 0u) << exit->text;
    }
}

TEST_F(TPassedOptionTest, UsageListsThem)
{
    const auto usage = line.Usage();
    EXPECT_NE(usage.find("\n\nToolkit options: see its documentation\n  -theme NAME  -screen N  -mirror\n"),
        std::string::npos)
        << usage;
}

} // namespace
} // namespace cmdline
