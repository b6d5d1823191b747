/*
 * Runs the wordserver program as a child process with TLS and checks how it treats its
 * certificate, at the start and while it serves. The suite makes one set of test certificates, and
 * each test starts its own server with the paths it wants to try. One test expects unusable files
 * to end the start; the other replaces the certificate under load and sends SIGHUP, while three
 * client threads go on calling. Those threads report through shared counters and strings, which
 * the main thread judges after joining them.
 */
#include "platform/remoting/Errors.h"
#include "platform/remoting/TDBXCommand.h"
#include "platform/remoting/TDBXConnection.h"
#include "testkit/Fetch.h"
#include "testkit/TChildProcess.h"
#include "testkit/TTestCertificates.h"

#include <atomic>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <regex>
#include <thread>

namespace wordserver::test {
namespace {

using namespace std::chrono_literals;
using testkit::TChildProcess;
namespace fs = std::filesystem;

// Makes a new command for each call, so that one connection can be used for any number of calls in
// a row. Errors are thrown to the caller, which is how a client thread notices a broken
// connection.
std::u16string Reverse(remoting::TDBXConnection& connection, std::u16string_view text)
{
    auto command = connection.CreateCommand();
    command->CommandType = remoting::TDBXCommand::ServerMethod;
    command->Text = "TServerMethods.ReverseString";
    command->Prepare();
    command->Parameters()[0].Value().SetWideString(text);
    command->ExecuteUpdate();
    return command->Parameters()[1].Value().GetWideString();
}

class TLSHostTest : public ::testing::Test {
protected:
    // Made once for the suite and shared by its tests, which therefore add files to the folder but
    // leave the originals as they are.
    static void SetUpTestSuite() { Certificates = new testkit::TTestCertificates; }
    static void TearDownTestSuite() { delete Certificates; }

    static TChildProcess Wordserver(const std::vector<std::string>& tls)
    {
        std::vector<std::string> args { "--no-console", "--bind", "127.0.0.1", "--tcp-port", "0",
            "--http-port", "0" };
        args.insert(args.end(), tls.begin(), tls.end());
        TChildProcess::TOptions options;
        options.errors = TChildProcess::TErrors::Pipe;
        return TChildProcess(WORDSERVER_PATH, args, options);
    }

    // The ports from the banner: TCP, then HTTP.
    static std::pair<std::uint16_t, std::uint16_t> Ports(TChildProcess& server)
    {
        // Waits for the HTTP line, the last one needed, then skips one line and reads two. From
        // each only the digits at the end are taken; if either line has none, both ports are 0 and
        // the caller's assertion stops the test.
        server.WaitForOutput("HTTP port ", 10s);
        server.ReadLine();
        const auto tcp = server.ReadLine();
        const auto http = server.ReadLine();
        std::smatch t, h;
        const std::regex number("([0-9]+)$");
        if (!std::regex_search(tcp, t, number) || !std::regex_search(http, h, number))
            return { 0, 0 };
        return { static_cast<std::uint16_t>(std::stoi(t[1])), static_cast<std::uint16_t>(std::stoi(h[1])) };
    }

    // Reads the server's log until the text is in it `times` times (ten seconds at most).
    static bool LogSays(TChildProcess& server, const std::string& text, int times)
    {
        const auto count = [&] {
            int n = 0;
            for (auto at = server.Err().find(text); at != std::string::npos;
                 at = server.Err().find(text, at + 1))
                ++n;
            return n;
        };
        for (int i = 0; i < 100 && count() < times; ++i)
            server.WaitForOutput("\x01 not in any log", 100ms);
        return count() >= times;
    }

    static inline testkit::TTestCertificates* Certificates = nullptr;
};

TEST_F(TLSHostTest, ACertificateOrKeyThatCannotBeUsedEndsTheStartWithExitCode2)
{
    const auto garbage = Certificates->Folder() + "/garbage.pem";
    // The stream is a temporary, closed at the end of this statement, so the text is in the file
    // before a server reads it.
    std::ofstream(garbage) << "-----BEGIN CERTIFICATE-----\nnot base64\n";
    struct TCase {
        std::vector<std::string> args;
        std::string says;
    };
    // Each case has one thing wrong: a key of another certificate, a file that is no certificate,
    // a file that is missing, and a key given without its certificate.
    const TCase cases[] {
        { { "--tls-cert", Certificates->Server(), "--tls-key", Certificates->OtherKey() },
            "does not belong" },
        { { "--tls-cert", garbage, "--tls-key", Certificates->Key() }, "cannot be used" },
        { { "--tls-cert", Certificates->Folder() + "/none.pem", "--tls-key", Certificates->Key() },
            "Cannot read" },
        { { "--tls-key", Certificates->Key() }, "go together" },
    };
    for (const auto& c : cases) {
        auto server = Wordserver(c.args);
        EXPECT_EQ(server.WaitForExit(), 2) << c.says;
        EXPECT_NE(server.Err().find(c.says), std::string::npos) << server.Err();
        // The ports must not be announced before the certificate has been found usable.
        EXPECT_EQ(server.Out().find("TCP/IP port"), std::string::npos) << "half started";
    }
}

// A renewal as certbot makes it: the files are replaced and the server gets SIGHUP. Calls run all
// the while, on kept connections and on new ones over TCP, the tunnel and REST; none fails.
TEST_F(TLSHostTest, AReloadOnHangUpWhileCallsRunFailsNone)
{
    // The server gets a copy, because the test overwrites this file and the shared certificate
    // must stay whole.
    const auto cert = Certificates->Folder() + "/live.pem";
    fs::copy_file(Certificates->Server(), cert, fs::copy_options::overwrite_existing);
    auto server = Wordserver({ "--tls-cert", cert, "--tls-key", Certificates->Key() });
    const auto [tcp, http] = Ports(server);
    ASSERT_NE(tcp, 0) << server.Out() << server.Err();
    // The clients check the server against the test CA, so a call succeeds only if the certificate
    // shown to it is valid for that CA.
    const remoting::TDBXTLSSettings tls { true, Certificates->CA() };

    std::atomic<bool> stop { false };
    std::atomic<int> calls { 0 };
    // One entry for each thread, so no lock is needed; they are read after the join. An entry left
    // empty means that nothing failed.
    std::vector<std::string> failures(3);
    std::vector<std::thread> clients;
    for (int i = 0; i < 3; ++i)
        clients.emplace_back([&, i] {
            try {
                // Lives through every reload, while `fresh` below is opened anew each round and so
                // shakes hands with whatever certificate is in force. Thread 1 opens it through
                // the HTTP tunnel, the others over TCP, and thread 2 makes a REST request as well.
                remoting::TDBXConnection kept;
                kept.Open("localhost", tcp, 32, 10s, tls);
                while (!stop) {
                    if (Reverse(kept, u"abc") != u"cba")
                        failures[i] = "wrong answer";
                    remoting::TDBXConnection fresh;
                    if (i == 1)
                        fresh.OpenTunnel("localhost", http, {}, 10s, tls);
                    else
                        fresh.Open("localhost", tcp, 32, 10s, tls);
                    if (Reverse(fresh, u"xy") != u"yx")
                        failures[i] = "wrong answer";
                    if (i == 2
                        && testkit::FetchSecure(http, boost::beast::http::verb::get,
                               "/remoting/rest/TServerMethods/ReverseString/ab", Certificates->CA())
                                .result_int()
                            != 200)
                        failures[i] = "REST failed";
                    // Counts whole rounds, each with at least two calls, and not the single calls.
                    ++calls;
                }
            } catch (const std::exception& e) {
                failures[i] = e.what();
            }
        });
    // Waits until that many more rounds are done, but at most ten seconds (1000 times 10 ms), so
    // that clients that have failed cannot hang the test.
    const auto callsMade = [&](int more) {
        const int until = calls + more;
        for (int i = 0; i < 1000 && calls < until; ++i)
            std::this_thread::sleep_for(10ms);
    };
    callsMade(2);
    // A file caught halfway through being replaced: the server must keep the certificate it has,
    // and the rounds after it show that new connections still work.
    std::ofstream(cert) << "half a renewal\n";
    server.Signal(SIGHUP);
    EXPECT_TRUE(server.WaitForOutput("the TLS certificate stays as it was")) << server.Err();
    callsMade(2);
    fs::copy_file(Certificates->Server(), cert, fs::copy_options::overwrite_existing);
    server.Signal(SIGHUP);
    EXPECT_TRUE(server.WaitForOutput("TLS certificate and key read again")) << server.Err();
    // More renewals, each while calls go on; the log holds back the lines that repeat.
    for (int round = 0; round < 5; ++round) {
        callsMade(2);
        server.Signal(SIGHUP);
    }
    // Five more seconds at most to reach the ten rounds checked below, which show that the clients
    // were really busy.
    for (int i = 0; i < 500 && calls < 10; ++i)
        std::this_thread::sleep_for(10ms);
    // From the start of the threads to here no check returns early, since a thread left unjoined
    // would end the process.
    stop = true;
    for (auto& client : clients)
        client.join();
    for (const auto& failure : failures)
        EXPECT_EQ(failure, "");
    EXPECT_GE(calls, 10);
    server.Signal(SIGTERM);
    EXPECT_EQ(server.WaitForExit(), 0);
}

} // namespace
} // namespace wordserver::test
