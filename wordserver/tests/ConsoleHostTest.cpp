/*
 * Runs the real wordserver program as a child process and checks what its user or a service
 * manager sees of it: the banner, the log lines, the exit code and the answers on its ports. A
 * typical test starts a process, waits for a piece of its output, takes the port from the banner
 * and then talks to the server over loopback. The output has to be read before connecting, because
 * the servers mostly run on ports the system picked. Exit code 0 means a clean stop, 1 a server
 * ended by an error and 2 refused options.
 */
#include "platform/remoting/Protocol.h"
#include "platform/remoting/TDBXCommand.h"
#include "platform/remoting/TDBXConnection.h"
#include "testkit/TChildProcess.h"
#include "testkit/TLoopbackClient.h"

#include <csignal>
#include <gtest/gtest.h>
#include <regex>
#include <termios.h>
#include <thread>

namespace wordserver::test {
namespace {

using namespace std::chrono_literals;
using testkit::TChildProcess;
using TInput = TChildProcess::TInput;

// The real wordserver program, its errors joining its output. A softLimit other than 0 becomes its
// soft limit on open descriptors, and its hard limit too unless softOnly.
TChildProcess Wordserver(
    TInput input, const std::vector<std::string>& args, unsigned softLimit = 0, bool softOnly = false)
{
    TChildProcess::TOptions options;
    options.input = input;
    options.errors = TChildProcess::TErrors::WithOutput;
    // With 0 no limit is set here, so the child keeps the descriptor limits it would have anyway.
    if (softLimit != 0)
        options.limits.push_back({ RLIMIT_NOFILE, softLimit, softOnly });
    return TChildProcess(WORDSERVER_PATH, args, options);
}

// The output so far, after waiting up to five seconds for the text.
std::string ReadUntil(TChildProcess& process, const std::string& text)
{
    // The result of the wait is dropped: after a timeout the caller gets what has come so far, and
    // its own check fails with that text.
    process.WaitForOutput(text, 5s);
    return process.Out();
}

// Port 0 lets the system pick a free port, so the tests clash neither with each other nor with a
// server already running on the default ports.
const std::vector<std::string> FreePorts { "--tcp-port", "0", "--http-port", "0" };
const std::string Prompt = "Press ESC to stop the server\n";

// The TCP port from a banner, checking the banner's lines and their order on the way.
std::uint16_t BannerPort(const std::string& output, bool withPrompt = true)
{
    std::smatch match;
    std::regex banner(std::string("^Marrowind Server\nTCP/IP port ([0-9]+)\nHTTP port [0-9]+\n")
        + (withPrompt ? Prompt : std::string()));
    // 0 can stand for "no banner" because a listening server is never on port 0.
    if (!std::regex_search(output, match, banner))
        return 0;
    return static_cast<std::uint16_t>(std::stoi(match[1]));
}

// Reverses text through the server's own method, over a new connection for each call, so a right
// answer also shows that the server still accepts clients. Parameter 0 carries the text in;
// parameter 1 holds the result once ExecuteUpdate has returned.
std::u16string Reverse(std::uint16_t port, std::u16string_view text)
{
    remoting::TDBXConnection connection;
    connection.Open("127.0.0.1", port);
    auto command = connection.CreateCommand();
    command->CommandType = remoting::TDBXCommand::ServerMethod;
    command->Text = "TServerMethods.ReverseString";
    command->Parameters(); // prepared by ExecuteUpdate
    command->Prepare();
    command->Parameters()[0].Value().SetWideString(text);
    command->ExecuteUpdate();
    return command->Parameters()[1].Value().GetWideString();
}

// Two of the keys sent here, arrow up and Alt+x, begin with the same byte 0x1b that Escape sends
// alone, so the server has to look at what follows that byte before it stops.
TEST(ConsoleHostTest, PrintsTheBannerAndStopsOnEscapeOnly)
{
    auto server = Wordserver(TInput::Terminal, FreePorts);
    termios before {};
    ASSERT_EQ(::tcgetattr(server.Terminal(), &before), 0);
    auto port = BannerPort(ReadUntil(server, Prompt));
    ASSERT_NE(port, 0) << ReadUntil(server, Prompt);

    server.Send("a");
    server.Send("\x1b[A"); // arrow up
    server.Send("\x1bx"); // Alt+x
    server.Send("\r");
    // -1 means still running. The wait gives a wrong stop time to show before the server is asked
    // for an answer.
    EXPECT_EQ(server.WaitForExit(300ms), -1) << "another key stopped the server";
    EXPECT_EQ(Reverse(port, u"still up"), u"pu llits");

    server.Send("\x1b");
    EXPECT_EQ(server.WaitForExit(), 0);
    termios after {};
    ASSERT_EQ(::tcgetattr(server.Terminal(), &after), 0);
    // Only the two flags for line input and echo are compared: a shell would be hard to use after
    // the server if either stayed off.
    EXPECT_EQ(after.c_lflag & (ICANON | ECHO), before.c_lflag & (ICANON | ECHO)) << "terminal left raw";
}

// The console's failed read prints its line and ends, as in a terminal, but as a failure: a service
// manager that started it without --no-console restarts it instead of taking it for a clean stop.
// Standard output is no terminal then, so the line goes to standard error too.
TEST(ConsoleHostTest, RedirectedInputPrintsTheSystemErrorAndEndsWithAFailure)
{
    TChildProcess::TOptions options;
    options.input = TInput::DevNull;
    // Standard error gets a pipe of its own here, unlike in Wordserver, so the test can tell the
    // copy of the line there from the one on standard output.
    options.errors = TChildProcess::TErrors::Pipe;
    TChildProcess server(WORDSERVER_PATH, FreePorts, options);
    EXPECT_EQ(server.WaitForExit(), 1);
    const std::string line = "EOSError: System error 25: Inappropriate ioctl for device\n";
    EXPECT_NE(BannerPort(server.Out()), 0) << server.Out();
    // The error line must follow the prompt directly: the server had started and printed its
    // banner before the read of the console failed.
    EXPECT_NE(server.Out().find(Prompt + line), std::string::npos) << server.Out();
    EXPECT_EQ(server.Err(), line);
}

TEST(ConsoleHostTest, ASecondInstanceOnTheSamePortPrintsOnlyTheErrorAndFails)
{
    auto first = Wordserver(TInput::Terminal, FreePorts);
    auto port = BannerPort(ReadUntil(first, Prompt));
    ASSERT_NE(port, 0);
    // Only the TCP port is taken from the first server; with HTTP on a free port, the TCP port is
    // the one thing the two can clash over.
    auto second = Wordserver(TInput::Terminal, { "--tcp-port", std::to_string(port), "--http-port", "0" });
    EXPECT_EQ(second.WaitForExit(), 1);
    // The whole output is compared, so a banner printed before the port was bound would fail the
    // test.
    EXPECT_EQ(ReadUntil(second, "\n"),
        "ESocketError: Could not bind socket on port " + std::to_string(port) + ": Address already in use\n");
    EXPECT_EQ(Reverse(port, u"first"), u"tsrif");
}

// SIGINT goes to a server on a terminal and SIGTERM to one without a console; both must end with
// 0, or a service manager that restarts on failure would start the server again after a wanted
// stop.
TEST(ConsoleHostTest, SignalsStopTheServerCleanly)
{
    auto console = Wordserver(TInput::Terminal, FreePorts);
    ASSERT_NE(BannerPort(ReadUntil(console, Prompt)), 0);
    console.Signal(SIGINT);
    EXPECT_EQ(console.WaitForExit(), 0);

    auto headless = Wordserver(TInput::DevNull, { "--no-console", "--tcp-port", "0", "--http-port", "0" });
    auto port = BannerPort(ReadUntil(headless, "HTTP port"), false);
    ReadUntil(headless, "\n");
    ASSERT_NE(port, 0);
    EXPECT_EQ(Reverse(port, u"ab"), u"ba");
    // The input is /dev/null as in the redirected test above, but with --no-console the server
    // keeps running instead of failing on it.
    EXPECT_EQ(headless.WaitForExit(200ms), -1);
    headless.Signal(SIGTERM);
    EXPECT_EQ(headless.WaitForExit(), 0);
}

// Out of descriptors, the server waits for them instead of ending, and serves again once they are
// free; it raises its soft limit as far as it may, and lowers its limit of connections to what even
// that leaves room for, with a log line.
TEST(ConsoleHostTest, RunningOutOfDescriptorsLeavesTheServerUp)
{
    using testkit::TLoopbackClient;
    // softOnly stays false, so the hard limit is 64 too and the server cannot raise its way out of
    // the shortage.
    auto server = Wordserver(TInput::Terminal, { "--tcp-port", "0", "--http-port", "0", "--log" }, 64);
    // The text waited for ends the log line about the lowered limit, so the ports and the whole
    // message should be in the output by then.
    const auto output = ReadUntil(server, "(raise the limit with ulimit -n)");
    std::smatch ports;
    ASSERT_TRUE(std::regex_search(output, ports, std::regex("TCP/IP port ([0-9]+)\nHTTP port ([0-9]+)\n")))
        << output;
    const auto tcpPort = static_cast<std::uint16_t>(std::stoi(ports[1]));
    const auto httpPort = static_cast<std::uint16_t>(std::stoi(ports[2]));
    EXPECT_NE(output.find(
                  "wordserver: the descriptor limit of 64 leaves room for 32 connections: MaxConnections is "
                  "lowered from 100000 to 32"),
        std::string::npos)
        << output;

    std::vector<std::unique_ptr<TLoopbackClient>> held;
    // 80 clients are more than 64 descriptors can hold. Connecting succeeds even for those the
    // server has not accepted, since the system completes connections waiting in the listen queue.
    for (int i = 0; i < 80; ++i)
        held.push_back(std::make_unique<TLoopbackClient>(tcpPort));
    std::this_thread::sleep_for(300ms); // the server accepts until its descriptors run out
    std::vector<std::unique_ptr<TLoopbackClient>> waiting;
    for (int i = 0; i < 3; ++i) {
        // These requests are sent while the server is short of descriptors and are read only after
        // the held clients have gone, so they show that waiting clients are served late rather
        // than lost.
        waiting.push_back(std::make_unique<TLoopbackClient>(httpPort));
        waiting.back()->Send("GET /remoting/rest/TServerMethods/ReverseString/ab HTTP/1.1\r\nHost: x\r\n"
                             "Connection: close\r\n\r\n");
    }
    EXPECT_EQ(server.WaitForExit(500ms), -1) << "the server ended out of descriptors";

    // Destroying the clients closes their connections, which lets the server free the descriptors
    // it needs for the waiting ones.
    held.clear();
    for (auto& client : waiting)
        EXPECT_NE(client->ReadToEnd().find("{\"result\":[\"ba\"]}"), std::string::npos);
    EXPECT_EQ(Reverse(tcpPort, u"again"), u"niaga");
}

// The stock soft limit of 1024 is far below the hard one: the server raises its own.
TEST(ConsoleHostTest, RaisesItsSoftDescriptorLimit)
{
    using testkit::TLoopbackClient;
    // With softOnly the soft limit is 64 but the hard limit stays as it was, which leaves the
    // server room to raise its own.
    auto server = Wordserver(TInput::Terminal, FreePorts, 64, true);
    const auto output = ReadUntil(server, Prompt);
    const auto port = BannerPort(output);
    ASSERT_NE(port, 0) << output;
    std::vector<std::unique_ptr<TLoopbackClient>> clients;
    const auto prepare = remoting::protocol::TFrameWriter(remoting::protocol::TFrameKind::Prepare)
                             .Bytes("TServerMethods.ReverseString")
                             .Finish();
    // All 150 connections stay open in the vector and are written to before the first answer is
    // read. A server still held to 64 descriptors could not have them all open at once.
    for (int i = 0; i < 150; ++i) {
        clients.push_back(std::make_unique<TLoopbackClient>(port));
        clients.back()->Send(prepare);
    }
    int answered = 0;
    for (auto& client : clients) {
        const auto frame = client->ReadSome(); // a small frame comes in one piece
        // The kind of a frame is its fifth byte, at index 4, so a shorter answer cannot be judged
        // and counts as none.
        if (frame.size() < 5 || frame[4] != static_cast<char>(remoting::protocol::TFrameKind::Signature))
            break; // the rest would wait in vain too
        ++answered;
    }
    EXPECT_EQ(answered, 150);
}

// 70000 lies above 65535, the highest port there is. The exit code is 2, not the 1 of a failed
// start, so a script can tell a wrong command line from a port in use.
TEST(ConsoleHostTest, BadOptionsAreRefusedWithTheUsage)
{
    auto server = Wordserver(TInput::DevNull, { "--tcp-port", "70000" });
    EXPECT_EQ(server.WaitForExit(), 2);
    const std::string usage
        = "wordserver: --tcp-port needs a port number from 0 to 65535, not \"70000\"\nUsage: wordserver "
          "[options]\n"
          "The string service over TCP and HTTP. Without options it serves TCP on port 211 and HTTP on\n"
          "port 8080 on all IPv4 interfaces, without authentication, until Escape is pressed.\n\nOptions:";
    // Only the beginning is compared, up to "Options:", so the list of options can grow without
    // breaking this test.
    EXPECT_EQ(ReadUntil(server, usage).substr(0, usage.size()), usage);
}

// An entry of --allow-origin that is no origin would refuse its pages without a word: the start is
// refused instead, with the entry. Spaces around entries are no such fault.
TEST(ConsoleHostTest, AllowedOriginsThatAreNoOriginsAreRefusedAtStart)
{
    // The entries fail for different reasons: a path after the port, no scheme, and a port that is
    // no number. In the second list the first entry is good, so one bad entry is enough to refuse
    // the whole list.
    for (const char* list :
        { "http://a.example:8000/app", "http://a.example:8000, b.example", "http://a.example:x" }) {
        SCOPED_TRACE(list);
        auto server = Wordserver(TInput::DevNull, { "--allow-origin", list });
        EXPECT_EQ(server.WaitForExit(), 2);
        EXPECT_NE(
            server.Out().find("wordserver: --allow-origin needs origins such as http://app.example:8000"),
            std::string::npos)
            << server.Out();
    }
    auto server = Wordserver(TInput::DevNull,
        { "--tcp-port", "0", "--http-port", "0", "--no-console", "--allow-origin",
            " http://a.example:8000 , http://b.example" });
    ASSERT_TRUE(server.WaitForOutput("HTTP port ")) << server.Out();
    server.WaitForOutput("\n", 1s);
    std::smatch port;
    ASSERT_TRUE(std::regex_search(server.Out(), port, std::regex("HTTP port ([0-9]+)\n"))) << server.Out();
    // A page of the second origin may open a WebSocket.
    testkit::TLoopbackClient client(static_cast<std::uint16_t>(std::stoi(port[1])));
    // The Host differs from the Origin, so the page is not the server's own and only the list can
    // let it in. Using the second entry also shows that the list was split and its spaces dropped.
    client.Send(
        "GET /remoting/ws HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
        "Sec-WebSocket-Version: 13\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
        "Origin: http://b.example\r\n\r\n");
    EXPECT_TRUE(client.ReadUntil("\r\n\r\n").starts_with("HTTP/1.1 101 "));
    client.Close();
    server.Signal(SIGTERM);
    EXPECT_EQ(server.WaitForExit(), 0) << server.Out();
}

// The names behind a proxy: pages of them are the server's own, on the port given with a name or
// on the server's; a name that is none ends the start.
TEST(ConsoleHostTest, ServerNamesGivenOnTheLineAreTheServersOwn)
{
    auto refused = Wordserver(TInput::DevNull, { "--server-name", "https://words.example" });
    EXPECT_EQ(refused.WaitForExit(), 2);
    EXPECT_NE(
        refused.Out().find("wordserver: --server-name needs host names or addresses"), std::string::npos)
        << refused.Out();
    // The option is given twice, once with its value as the next argument and once after "=", and
    // both names must count. The empty entry after the comma is passed over.
    auto server = Wordserver(TInput::DevNull,
        { "--tcp-port", "0", "--http-port", "0", "--no-console", "--server-name", "words.example:443, ",
            "--server-name=other.example" });
    ASSERT_TRUE(server.WaitForOutput("HTTP port ")) << server.Out();
    server.WaitForOutput("\n", 1s);
    std::smatch port;
    ASSERT_TRUE(std::regex_search(server.Out(), port, std::regex("HTTP port ([0-9]+)\n"))) << server.Out();
    const std::string http = port[1];
    const std::pair<std::string, std::string> cases[] = {
        { "https://words.example", "HTTP/1.1 101 " },
        { "http://other.example:" + http, "HTTP/1.1 101 " },
        { "http://other.example", "HTTP/1.1 403 " },
        { "http://rebind.evil.example:" + http, "HTTP/1.1 403 " },
    };
    for (const auto& [origin, status] : cases) {
        SCOPED_TRACE(origin);
        testkit::TLoopbackClient client(static_cast<std::uint16_t>(std::stoi(http)));
        client.Send("GET /remoting/ws HTTP/1.1\r\nHost: " + origin.substr(origin.find("//") + 2)
            + "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Version: 13\r\n"
              "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nOrigin: "
            + origin + "\r\n\r\n");
        EXPECT_TRUE(client.ReadUntil("\r\n\r\n").starts_with(status));
        client.Close();
    }
    server.Signal(SIGTERM);
    EXPECT_EQ(server.WaitForExit(), 0) << server.Out();
}

// A log line's timestamp: "2026-12-31T09:30:00.123Z ".
const std::string Stamp = "[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}\\.[0-9]{3}Z ";

// Follows one service from its start line to its stop line, with a second one failing on the same
// port in between. Without a console the log is on by itself, so the lines carry a timestamp
// though --log is not given.
TEST(ServiceModeTest, LogsStartAndStopAndAFailedStartEndsWithAnError)
{
    auto service = Wordserver(TInput::DevNull, { "--no-console", "--tcp-port", "0", "--http-port", "0" });
    auto output = ReadUntil(service, "wordserver: serving");
    std::smatch ports;
    ASSERT_TRUE(std::regex_search(output, ports, std::regex("TCP/IP port ([0-9]+)\nHTTP port ([0-9]+)\n")))
        << output;
    // The ports are copied out before output is assigned again below: the matches are iterators
    // into that string and would no longer be valid.
    const std::string tcp = ports[1], http = ports[2];
    const std::string started
        = "wordserver: serving TCP on 0.0.0.0:" + tcp + " and HTTP on 0.0.0.0:" + http + "\n";
    output = ReadUntil(service, started);
    EXPECT_TRUE(std::regex_search(output, std::regex(Stamp + started))) << output;

    auto second = Wordserver(TInput::DevNull, { "--no-console", "--tcp-port", tcp });
    EXPECT_EQ(second.WaitForExit(), 1) << "a service manager would take the second server for a running one";
    const std::regex failed(Stamp + "wordserver: ESocketError: Could not bind socket on port " + tcp
        + ": Address already in use\n");
    // regex_match needs the entire output to be this one line, with no banner and no second,
    // unstamped copy of the error. An empty line is not expected: waiting for it leaves time for
    // anything further to arrive.
    EXPECT_TRUE(std::regex_match(ReadUntil(second, "\n\n"), failed)) << ReadUntil(second, "\n\n");

    service.Signal(SIGTERM);
    EXPECT_EQ(service.WaitForExit(), 0);
    output = ReadUntil(service, "stopped\n");
    EXPECT_TRUE(std::regex_search(output, std::regex(Stamp + "wordserver: stopped\n$"))) << output;
}

// The same start on a terminal is run without and with --log. The program's name and a colon begin
// the text of a log line, so finding neither in the first run shows that nothing was logged.
TEST(ServiceModeTest, TheConsoleLogsOnlyWhenAsked)
{
    auto quiet = Wordserver(TInput::Terminal, FreePorts);
    EXPECT_NE(BannerPort(ReadUntil(quiet, Prompt)), 0);
    quiet.Send("\x1b");
    EXPECT_EQ(quiet.WaitForExit(), 0);
    auto output = ReadUntil(quiet, "\n\n");
    EXPECT_EQ(output.find("wordserver: "), std::string::npos) << output;

    auto args = FreePorts;
    args.push_back("--log");
    auto logged = Wordserver(TInput::Terminal, args);
    output = ReadUntil(logged, Prompt);
    // The prompt is left out of the check because log lines share this output and may come between
    // the ports and the prompt.
    EXPECT_NE(BannerPort(output, false), 0) << output;
    logged.Send("\x1b");
    EXPECT_EQ(logged.WaitForExit(), 0);
    output = ReadUntil(logged, "stopped\n");
    EXPECT_TRUE(std::regex_search(output, std::regex(Stamp + "wordserver: serving TCP on "))) << output;
    EXPECT_TRUE(std::regex_search(output, std::regex(Stamp + "wordserver: stopped\n"))) << output;
}

// No --no-console is given: the program finds out by itself that it is in the background, and then
// logs as a service does. There must be no prompt, since no key pressed on the terminal would
// reach it.
TEST(ServiceModeTest, StartedInTheBackgroundItServesWithoutTheTerminalUntilSIGTERM)
{
    auto server = Wordserver(TInput::Background, FreePorts);
    const std::string notice
        = "wordserver: started in the background: serving without the terminal until SIGINT "
          "or SIGTERM, as with --no-console\n";
    auto output = ReadUntil(server, notice);
    auto port = BannerPort(output, false);
    ASSERT_NE(port, 0) << output;
    EXPECT_TRUE(std::regex_search(output, std::regex(Stamp + notice))) << output;
    EXPECT_EQ(output.find(Prompt), std::string::npos) << output;
    EXPECT_EQ(Reverse(port, u"behind"), u"dniheb");
    server.Signal(SIGTERM);
    EXPECT_EQ(server.WaitForExit(), 0) << "the server did not stop";
}

} // namespace
} // namespace wordserver::test
