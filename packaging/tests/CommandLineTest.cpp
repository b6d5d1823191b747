// Every program's command line, run as the programs themselves: --help and --version print to
// standard output and end with 0 (the windowed ones without a display), and an unknown option or a
// bad value, also in the --name=value form, is refused with the usage on standard error and 2.

#include "testkit/TChildProcess.h"
#include "testkit/TLoopbackClient.h"

#include <gtest/gtest.h>
#include <regex>

namespace packaging::test {
namespace {

using namespace std::chrono_literals;
using testkit::TChildProcess;

// Without a display a windowed program that made its application object would abort.
const TChildProcess::TOptions NoDisplay = [] {
    TChildProcess::TOptions options;
    options.environment = { "DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM" };
    return options;
}();

struct TCase {
    std::string program;
    std::vector<std::string> args;
    int exitCode;
    std::string out; // the start of standard output, or nothing when it must stay empty
    std::string err; // a part of standard error, or nothing when it must stay empty
};

std::ostream& operator<<(std::ostream& os, const TCase& c)
{
    os << c.program;
    for (const auto& arg : c.args)
        os << " '" << arg << "'";
    return os;
}

std::string Usage(const std::string& program)
{
    return "Usage: " + program + " [options]";
}
std::string Version(const std::string& program)
{
    return program + " " MARROWIND_VERSION "\n";
}

const std::vector<std::string> Windowed { "wordclient", "glowtouch", "picstack", "imagestrip", "Tessaly",
    "visdates", "vislist" };

const std::vector<std::string> Servers { "wordserver", "webhost" };

// A long option of ours written with one dash, as each program has them.
const std::vector<std::pair<std::string, std::vector<std::string>>> OneDashOptions {
    { "wordclient", { "-port", "2211" } }, { "wordclient", { "-host=example" } },
    { "wordserver", { "-tcp-port", "2211" } }, { "wordserver", { "-no-console" } },
    { "webhost", { "-port", "0" } }, { "webhost", { "-bind=::1" } }
};

std::vector<TCase> Cases()
{
    std::vector<TCase> cases;
    for (const auto& p : Windowed) {
        cases.push_back({ p, { "--help" }, 0, Usage(p), "" });
        cases.push_back({ p, { "-h" }, 0, Usage(p), "" });
        cases.push_back({ p, { "--version" }, 0, Version(p), "" });
        // Qt's own options are taken, and --version still needs no display.
        cases.push_back(
            { p, { "-style", "fusion", "-platform", "offscreen", "--version" }, 0, Version(p), "" });
        cases.push_back({ p, { "--bogus" }, 2, "", p + ": unrecognised option '--bogus'\n" + Usage(p) });
        cases.push_back({ p, { "--version=1" }, 2, "",
            p + ": option '--version' does not take any arguments\n" + Usage(p) });
        cases.push_back(
            { p, { "-style" }, 2, "", p + ": the required argument for option '-style' is missing" });
    }
    for (const auto& p : { "glowtouch", "Tessaly", "visdates", "vislist", "wordclient" })
        cases.push_back({ p, { "surplus" }, 2, "", p + std::string(": unexpected argument \"surplus\"\n") });
    for (const auto& p : { "picstack", "imagestrip" }) {
        cases.push_back({ p, { "/nonexistent-folder" }, 2, "", "\"/nonexistent-folder\" is not a folder\n" });
        cases.push_back({ p, { ".", "surplus" }, 2, "", "unexpected argument \"surplus\"\n" });
    }
    for (const auto& port : { "abc", "99999", "0", "-1", "+80" })
        cases.push_back({ "wordclient", { "--port", port }, 2, "",
            std::string("wordclient: --port needs a port number from 1 to 65535, not \"") + port + "\"" });
    cases.push_back({ "wordclient", { "--port=abc" }, 2, "", "not \"abc\"" });
    cases.push_back(
        { "wordclient", { "--host" }, 2, "", "the required argument for option '--host' is missing" });
    cases.push_back({ "wordclient", { "--port", "1", "--port", "2" }, 2, "",
        "option '--port' cannot be specified more than once" });

    for (const auto& p : Servers) {
        cases.push_back({ p, { "--help" }, 0, Usage(p), "" });
        cases.push_back({ p, { "--version" }, 0, Version(p), "" });
        cases.push_back({ p, { "--bogus" }, 2, "", p + ": unrecognised option '--bogus'\n" + "Usage: " });
        cases.push_back({ p, { "--bind", "localhost" }, 2, "",
            p + ": --bind needs a numeric IPv4 or IPv6 address, not \"localhost\"" });
        // Qt's options are the windowed programs' alone.
        cases.push_back({ p, { "-style", "fusion" }, 2, "", p + ": unrecognised option '-style'\n" });
    }
    for (const auto& port : { "abc", "99999", "-1", "" }) {
        cases.push_back({ "wordserver", { "--tcp-port", port }, 2, "", "wordserver: --tcp-port " });
        cases.push_back({ "webhost", { std::string("--port=") + port }, 2, "", "webhost: " });
    }
    cases.push_back({ "wordserver", { "--http-port=70000" }, 2, "",
        "wordserver: --http-port needs a port number from 0 to 65535, not \"70000\"" });
    cases.push_back(
        { "wordserver", { "--no-console=yes" }, 2, "", "'--no-console' does not take any arguments" });
    cases.push_back({ "wordserver", { "surplus" }, 2, "", "wordserver: unexpected argument \"surplus\"" });
    cases.push_back({ "webhost", { "a.so", "b.so" }, 2, "", "webhost: unexpected argument \"b.so\"" });

    // Every program refuses --help and --version with one dash, and each its own long options.
    for (const auto& p : Windowed)
        for (const auto& option : { "-help", "-version" })
            cases.push_back({ p, { option }, 2, "", p + ": unrecognised option '" + option + "'" });
    for (const auto& p : Servers)
        for (const auto& option : { "-help", "-version" })
            cases.push_back({ p, { option }, 2, "", p + ": unrecognised option '" + option + "'" });
    for (const auto& [p, args] : OneDashOptions) {
        const auto& option = args.front();
        const auto name = option.substr(1, option.find('=') - 1);
        cases.push_back({ p, args, 2, "",
            p + ": unrecognised option '" + option + "' (long options take two dashes: --" + name + ")\n" });
    }
    return cases;
}

class ProgramCommandLineTest : public ::testing::TestWithParam<TCase> { };

TEST_P(ProgramCommandLineTest, EndsAtOnceAsAsked)
{
    const auto& c = GetParam();
    TChildProcess child(PROGRAM_DIR "/" + c.program, c.args, NoDisplay);
    EXPECT_EQ(child.WaitForExit(), c.exitCode) << child.Err();
    if (c.out.empty()) {
        EXPECT_EQ(child.Out(), "");
    } else {
        EXPECT_EQ(child.Out().substr(0, c.out.size()), c.out) << child.Out();
    }
    if (c.err.empty()) {
        EXPECT_EQ(child.Err(), "");
    } else {
        EXPECT_NE(child.Err().find(c.err), std::string::npos) << child.Err();
    }
    if (c.exitCode == 2) {
        EXPECT_NE(child.Err().find("Usage: " + c.program + " [options]"), std::string::npos) << child.Err();
    }
}

INSTANTIATE_TEST_SUITE_P(Programs, ProgramCommandLineTest, ::testing::ValuesIn(Cases()));

class WindowedProgramTest : public ::testing::TestWithParam<std::string> { };

// Without any display to open, the program says so in one line of its own and ends with 1, where Qt
// would print a page and abort.
TEST_P(WindowedProgramTest, WithoutADisplaySaysSoAndEndsWithOne)
{
    TChildProcess child(PROGRAM_DIR "/" + GetParam(), {}, NoDisplay);
    EXPECT_EQ(child.WaitForExit(), 1);
    EXPECT_EQ(
        child.Err(), "no display: set DISPLAY or WAYLAND_DISPLAY, or run with QT_QPA_PLATFORM=offscreen\n");
    EXPECT_EQ(child.Out(), "");
}

// A display named that cannot be opened ends the same way, with the reason Qt gave.
TEST_P(WindowedProgramTest, WithADisplayThatCannotBeOpenedSaysSoAndEndsWithOne)
{
    TChildProcess::TOptions options = NoDisplay;
    options.environment.push_back("DISPLAY=/nonexistent/x11-socket:0");
    TChildProcess child(PROGRAM_DIR "/" + GetParam(), {}, options);
    EXPECT_EQ(child.WaitForExit(), 1) << child.Err();
    EXPECT_TRUE(std::regex_match(child.Err(),
        std::regex(
            "no display: [^\n]*; set DISPLAY or WAYLAND_DISPLAY, or run with QT_QPA_PLATFORM=offscreen\n")))
        << child.Err();
}

// Qt's options reach Qt: with -platform offscreen the program needs no display and runs until ended.
TEST_P(WindowedProgramTest, TakesQtsOptionsAndRuns)
{
    TChildProcess child(PROGRAM_DIR "/" + GetParam(),
        { "-style", "fusion", "-platform", "offscreen", "-reverse" }, NoDisplay);
    EXPECT_EQ(child.WaitForExit(1500ms), -1) << child.Err();
    child.Signal(SIGTERM);
    EXPECT_EQ(child.WaitForExit(), 128 + SIGTERM) << child.Err();
}

INSTANTIATE_TEST_SUITE_P(Programs, WindowedProgramTest, ::testing::ValuesIn(Windowed));

// The servers take the --name=value form for good values too, and start.
TEST(ServerCommandLineTest, TheEqualsFormStartsTheServers)
{
    TChildProcess wordserver(
        PROGRAM_DIR "/wordserver", { "--tcp-port=0", "--http-port=0", "--bind=127.0.0.1", "--no-console" });
    EXPECT_TRUE(wordserver.WaitForOutput("HTTP port ")) << wordserver.Out() << wordserver.Err();
    TChildProcess webhost(PROGRAM_DIR "/webhost", { "--port=0", "--bind=::1" });
    EXPECT_TRUE(webhost.WaitForOutput("on http://[::1]:")) << webhost.Out() << webhost.Err();
    wordserver.Signal(SIGTERM);
    webhost.Signal(SIGTERM);
    EXPECT_EQ(wordserver.WaitForExit(), 0) << wordserver.Err();
    EXPECT_EQ(webhost.WaitForExit(), 0) << webhost.Err();
}

// Sends the request to the loopback port, ends the sending side and returns the whole answer.
std::string Exchange(unsigned short port, const std::string& request)
{
    testkit::TLoopbackClient client(port);
    client.Send(request);
    client.ShutdownSend();
    return client.ReadToEnd();
}

// webhost always logs, and with --access-log - writes a Common Log Format line for every answer.
TEST(ServerLogTest, WebhostLogsARefusedRequestAndEveryAnswer)
{
    TChildProcess webhost(PROGRAM_DIR "/webhost", { "--port=0", "--access-log=-" });
    ASSERT_TRUE(webhost.WaitForOutput("/\n")) << webhost.Out() << webhost.Err();
    const auto& first = webhost.Out();
    const auto port = static_cast<unsigned short>(std::stoi(first.substr(first.rfind(':') + 1)));
    EXPECT_NE(Exchange(port, "GET /remoting/rest/TServerMethods/ReverseString/ab HTTP/1.1\r\nHost: x\r\n\r\n")
                  .find("{\"result\":[\"ba\"]}"),
        std::string::npos);
    EXPECT_NE(
        Exchange(port, "GET / HTTP/1.1\r\nX-Big: " + std::string(10000, 'a') + "\r\n\r\n").find(" 400 "),
        std::string::npos);
    EXPECT_TRUE(webhost.WaitForOutput("\" 400 ")) << webhost.Out();
    webhost.Signal(SIGTERM);
    EXPECT_EQ(webhost.WaitForExit(), 0) << webhost.Err();
    EXPECT_TRUE(std::regex_search(webhost.Out(),
        std::regex("\n127\\.0\\.0\\.1 - - \\[[^\\]]+\\] \"GET /remoting/rest/TServerMethods/ReverseString/ab "
                   "HTTP/1\\.1\" 200 [0-9]+\n127\\.0\\.0\\.1 - - \\[[^\\]]+\\] \"-\" 400 [0-9]+\n")))
        << webhost.Out();
    const std::string stamp = "[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9:.]+Z ";
    for (const auto& line : { "webhost: serving .* on http://127\\.0\\.0\\.1:[0-9]+/\n",
             "webhost: request refused with 400: [^\n]+\n", "webhost: stopped\n" })
        EXPECT_TRUE(std::regex_search(webhost.Err(), std::regex(stamp + line))) << line << "\n"
                                                                                << webhost.Err();
}

} // namespace
} // namespace packaging::test
