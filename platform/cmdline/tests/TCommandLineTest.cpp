#include "platform/cmdline/TCommandLine.h"

#include <gtest/gtest.h>

namespace cmdline {
namespace {

struct TServerOptions {
    std::uint16_t port { 211 };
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

class TCommandLineTest : public ::testing::TestWithParam<TCase> {
protected:
    std::optional<TCommandLineExit> Parse(const std::vector<const char*>& args)
    {
        std::vector<const char*> argv { "server" };
        argv.insert(argv.end(), args.begin(), args.end());
        TCommandLine line("server", "[options] [<file>]", "Serves.");
        line.Port("port", "the port", options.port);
        line.Address("bind", "the address", options.bind);
        line.Text("log", "FILE", "the log", options.log);
        line.Flag("quiet", "say nothing", options.quiet);
        line.Positional("file", options.file);
        return line.Parse(static_cast<int>(argv.size()), argv.data());
    }

    std::string Values() const
    {
        return "port=" + std::to_string(options.port) + " bind=" + options.bind + " log=" + options.log
            + " file=" + options.file + " quiet=" + (options.quiet ? "1" : "0");
    }

    TServerOptions options;
};

TEST_P(TCommandLineTest, ReadsOrRefuses)
{
    const auto& c = GetParam();
    const auto exit = Parse(c.args);
    if (c.exitCode < 0) {
        ASSERT_FALSE(exit) << exit->text;
        EXPECT_NE(Values().find(c.text), std::string::npos) << Values();
        return;
    }
    ASSERT_TRUE(exit);
    EXPECT_EQ(exit->code, c.exitCode);
    EXPECT_NE(exit->text.find(c.text), std::string::npos) << exit->text;
    if (c.exitCode == TCommandLine::UsageError) {
        EXPECT_NE(exit->text.find("Usage: server [options] [<file>]\n"), std::string::npos) << exit->text;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, TCommandLineTest,
    ::testing::Values(TCase { {}, -1, "port=211 bind=0.0.0.0 log= file= quiet=0" },
        TCase { { "--port", "2211", "--quiet" }, -1, "port=2211 bind=0.0.0.0 log= file= quiet=1" },
        TCase { { "--port=0", "--bind=::", "--log=-" }, -1, "port=0 bind=:: log=-" },
        TCase { { "--bind", "::1", "a.so" }, -1, "bind=::1 log= file=a.so" },
        TCase { { "--help" }, 0, "  --port N" },
        TCase { { "--help" }, 0, "Usage: server [options] [<file>]\nServes.\n" },
        TCase { { "--version" }, 0, "server " }, TCase { { "--bogus" }, 2, "unrecognised option '--bogus'" },
        TCase { { "--port", "abc" }, 2, "--port needs a port number from 0 to 65535, not \"abc\"" },
        TCase { { "--port=99999" }, 2, "not \"99999\"" }, TCase { { "--port", "-1" }, 2, "server: " },
        TCase { { "--port" }, 2, "server: " }, TCase { { "--port", "1", "--port", "2" }, 2, "server: " },
        TCase { { "--bind", "localhost" }, 2, "--bind needs a numeric IPv4 or IPv6 address" },
        TCase { { "--quiet=yes" }, 2, "server: " }, TCase { { "--log=" }, 2, "server: " },
        TCase { { "-p", "1" }, 2, "server: " }, TCase { { "a.so", "b.so" }, 2, "server: " }));

} // namespace
} // namespace cmdline
