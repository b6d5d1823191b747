// The host and the web framework together, over loopback: a webhost process serving the test
// extension.

#include "platform/webhost/tests/THostProcess.h"
#include "testkit/Fetch.h"
#include "testkit/TTestCertificates.h"
#include "testkit/TTestUsersFile.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <thread>

using namespace webhost::testing;
using namespace testkit;
using namespace std::chrono_literals;
namespace http = boost::beast::http;
using ::testing::HasSubstr;

namespace {

// The page the framework makes for an exception, matched byte for byte, line ends included.
const std::string ErrorPage(const std::string& className, const std::string& message)
{
    return "<html><title>Internal Server Error 500</title>\r\n<h1>Internal Server Error "
           "500</h1><hr>\r\nException: "
        + className + "<br>\r\nMessage: " + message + "<br></html>\r\n";
}

std::string Stats(unsigned short port)
{
    return Get(port, "/control/stats").body();
}

// Polls the extension until `count` slow requests are inside it.
void WaitForRunning(unsigned short port, int count)
{
    // The space after the number keeps a wait for 3 from being satisfied by "running=32".
    const std::string wanted = "running=" + std::to_string(count) + " ";
    for (int i = 0; i < 1000 && !Stats(port).starts_with(wanted); ++i)
        std::this_thread::sleep_for(10ms);
    // Asks once more, so that a wait that ran out of tries fails here. A failed ASSERT leaves only
    // this helper; the calling test goes on.
    ASSERT_THAT(Stats(port), ::testing::StartsWith(wanted));
}

// A new host for each test, so the extension's counters start at zero and its gate starts closed.
class WebHostTest : public ::testing::Test {
protected:
    THostProcess Host { WEBHOST_PROGRAM, { TEST_EXTENSION, "--port", "0" } };
};

// The host in the clear or over HTTPS, for what a hostile client sends, which must meet the same
// answers inside TLS as outside it.
class WebHostHostileTest : public ::testing::TestWithParam<TTransport> {
protected:
    static std::vector<std::string> Arguments(TTransport transport)
    {
        // Port 0 lets the system pick a free port, which THostProcess reads from the first line.
        std::vector<std::string> arguments { TEST_EXTENSION, "--port", "0" };
        if (transport == TTransport::TLS) {
            const auto& certificates = TTestCertificates::Shared();
            arguments.insert(
                arguments.end(), { "--tls-cert", certificates.Server(), "--tls-key", certificates.Key() });
        }
        return arguments;
    }
    // The authority the client checks the host's certificate against; empty for the plain
    // transport, so a test can pass it on in both cases.
    std::string CAFile() const
    {
        return GetParam() == TTransport::TLS ? TTestCertificates::Shared().CA() : std::string();
    }

    // GetParam() can be used in a member initializer because GoogleTest sets the parameter before
    // it creates the test object.
    THostProcess Host { WEBHOST_PROGRAM, Arguments(GetParam()) };
};

// Runs each test of the suite once per transport and ends its name with the transport's.
INSTANTIATE_TEST_SUITE_P(Transports, WebHostHostileTest,
    ::testing::Values(TTransport::Plain, TTransport::TLS),
    [](const auto& info) { return std::string(Name(info.param)); });

// Copied under the name "httpd.exe", the host makes the extension handle requests on its threads.
class WebHostAsHttpdTest : public ::testing::Test {
protected:
    // Runs before the members are destroyed, so the folder goes while the host may still be
    // running from it. Linux allows that: the file's contents stay until the process ends.
    ~WebHostAsHttpdTest() override { std::filesystem::remove_all(std::filesystem::path(Copy).parent_path()); }

    // Has to stay above Host, which is started from this path; members are initialized in the
    // order of their declaration.
    std::string Copy = THostProcess::CopyProgramAs(WEBHOST_PROGRAM, "httpd.exe");
    THostProcess Host { Copy, { TEST_EXTENSION, "--port", "0" } };
};

} // namespace

TEST_F(WebHostTest, RequestHeadersAndBodyReachTheExtensionAndItsResponseComesBack)
{
    // Larger than what the host hands over up front, so the rest comes through ReadClient.
    std::string body(200 * 1024, 'b');
    // Different first and last characters make a body that lost or shifted an end fail the
    // comparison.
    body.front() = '<';
    body.back() = '>';
    const auto response
        = Fetch(Host.Port(), http::verb::post, "/echo/a%20b?x=1&y=%41", body, { { "X-Test", "seen" } });
    EXPECT_EQ(response.result_int(), 200);
    EXPECT_EQ(response[http::field::content_type], "text/plain");
    EXPECT_EQ(response["X-Echo"], "yes");
    // "%20" is decoded in the path and kept in the raw path, while the query keeps its "%41".
    EXPECT_EQ(response.body(), "POST|/echo/a b|/echo/a%20b|x=1&y=%41|seen|" + body);
}

TEST_F(WebHostTest, PathsNoActionTakesOrThatItsActionDeclinesGetTheDefaultAction)
{
    // "/slow" has no asterisk, so "/slow/not" does not match it. "/declined" does reach its
    // action, which then passes it on.
    for (const char* target : { "/", "/nothing/here", "/slow/not", "/declined" }) {
        SCOPED_TRACE(target);
        const auto response = Get(Host.Port(), target);
        EXPECT_EQ(response.result_int(), 200);
        // The default action sets no content type, so this one comes from the framework.
        EXPECT_EQ(response[http::field::content_type], "text/html");
        EXPECT_EQ(response.body(), "default page");
    }
}

TEST_F(WebHostTest, AnExceptionInARequestGivesTheErrorPageWithItsClassAndMessage)
{
    struct TCase {
        const char* Target;
        std::string ClassName, Message;
    };
    // The second case expects an empty message, although the exception carries a text: only its
    // class may reach the client.
    for (const TCase& c : { TCase { "/raise", "EConvertError", "'abc' is not a valid integer value" },
             TCase { "/raise-other", "std::logic_error", "" } }) {
        SCOPED_TRACE(c.Target);
        const auto response = Get(Host.Port(), c.Target);
        EXPECT_EQ(response.result_int(), 500);
        // The message doubles as the reason in the status line; without one, the reason is left
        // unchecked.
        if (!c.Message.empty()) {
            EXPECT_EQ(response.reason(), c.Message);
        }
        EXPECT_EQ(response[http::field::content_type], "text/html");
        EXPECT_EQ(response.body(), ErrorPage(c.ClassName, c.Message));
        EXPECT_EQ(response[http::field::content_length], std::to_string(response.body().size()));
    }
}

// The host's log on a pipe of its own, to be read once the host has stopped.
class WebHostLogTest : public ::testing::Test {
protected:
    // With the pipe, THostProcess::Errors() has the log to look at; the default would send it to
    // the test's own standard error.
    static testkit::TChildProcess::TOptions LogPiped()
    {
        testkit::TChildProcess::TOptions options;
        options.errors = testkit::TChildProcess::TErrors::Pipe;
        return options;
    }

    THostProcess Host { WEBHOST_PROGRAM, { TEST_EXTENSION, "--port", "0" }, LogPiped() };
};

// Here the exception passes the framework by, so the answer is the host's own JSON and not the
// framework's HTML page. The text of the exception goes to the log and not to the client.
TEST_F(WebHostLogTest, AnExceptionOutOfTheExtensionIsA500WithTheJSONErrorAndALogLine)
{
    struct TCase {
        const char* Target;
        const char* Logged;
    };
    const TCase cases[] = {
        { "/throw/logic", "Z webhost: the extension failed: a fault of the extension's own\n" },
        { "/throw/int", "Z webhost: the extension failed with an unknown error\n" },
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Target);
        // A new connection for each case, since the host closes it after the failure.
        TLoopbackClient client(Host.Port());
        client.Send(TRequest(http::verb::get, c.Target, 11));
        const TResponse response = client.ReadResponse();
        EXPECT_EQ(response.result_int(), 500);
        EXPECT_EQ(response[http::field::content_type], "application/json");
        EXPECT_EQ(response.body(), R"({"error":"Internal server error"})");
        EXPECT_FALSE(response.keep_alive());
        // The worker that ran it serves the next request.
        EXPECT_EQ(Get(Host.Port(), "/echo/after").body(), "GET|/echo/after|/echo/after|||");
    }
    EXPECT_EQ(Host.Stop(SIGTERM), 0);
    for (const TCase& c : cases)
        EXPECT_THAT(Host.Errors(), HasSubstr(c.Logged));
}

TEST_F(WebHostTest, RequestsGoThroughTheExtensionsPoolAndReturnPending)
{
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Get(Host.Port(), "/").body(), "default page");
    // The three requests above and nothing else: the stats request returns before the extension
    // counts. Pending means that the entry point returned before the answer was complete.
    EXPECT_THAT(Stats(Host.Port()), HasSubstr("pending=3 success=0 error=0"));
}

TEST_F(WebHostTest, AKeptAliveConnectionServesOneRequestAfterAnother)
{
    // Both requests go over this one client, so the second answer shows that the connection was
    // kept.
    TLoopbackClient client(Host.Port());
    for (const char* target : { "/echo/1", "/echo/2" }) {
        client.Send(TRequest(http::verb::get, target, 11));
        const TResponse response = client.ReadResponse();
        EXPECT_EQ(response.body(), std::string("GET|") + target + "|" + target + "|||");
        EXPECT_TRUE(response.keep_alive());
    }
}

TEST_F(WebHostTest, AHeadRequestGetsTheLengthWithoutTheBody)
{
    TLoopbackClient client(Host.Port());
    client.Send(TRequest(http::verb::head, "/", 11));
    // Reads the headers only. They announce the 12 bytes of "default page", and a normal read
    // would wait for them in vain.
    const TResponse head = client.ReadHead();
    EXPECT_EQ(head[http::field::content_length], std::to_string(std::string("default page").size()));
    // A body sent after all would be read as the start of the next answer.
    client.Send(TRequest(http::verb::get, "/echo/next", 11));
    EXPECT_EQ(client.ReadResponse().body(), "GET|/echo/next|/echo/next|||");
}

// The second line has no colon, so it is no header. Under TLS the handshake has to come first, so
// that the same bytes arrive inside the encrypted stream.
TEST_P(WebHostHostileTest, AMalformedRequestIsAnsweredWithBadRequest)
{
    TLoopbackClient client(Host.Port());
    if (GetParam() == TTransport::TLS)
        client.StartTLS(CAFile());
    client.Send("GET / HTTP/1.1\r\nBad Header\r\n\r\n");
    EXPECT_EQ(client.ReadResponse().result_int(), 400);
}

// What a request may make the host hold besides its body is bounded by the header limit, and what
// is refused is answered, not dropped.
TEST_P(WebHostHostileTest, ChunkExtensionsAndTrailersAreBoundedAndRefusedWith431)
{
    // The common start of the cases; each adds its own chunks and trailer.
    const std::string chunked = "POST /echo/c HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n";
    struct TCase {
        const char* what;
        std::string request;
        const char* status;
    };
    // The bodies are 7 bytes long, so a limit on the body alone would let all three through. The
    // last case shows that extensions and trailers are accepted as such and only their size is
    // refused.
    const TCase cases[] = {
        { "a 7-byte body with a 16 MiB chunk extension",
            chunked + "7;" + std::string(16 << 20, 'e') + "\r\nabcdefg\r\n0\r\n\r\n", "HTTP/1.1 431 " },
        { "a trailer of 100 KiB",
            chunked + "7\r\nabcdefg\r\n0\r\nX-T: " + std::string(100 << 10, 't') + "\r\n\r\n",
            "HTTP/1.1 431 " },
        { "a small extension and trailer", chunked + "7;a=b\r\nabcdefg\r\n0\r\nX-T: t\r\n\r\n",
            "HTTP/1.1 200 " },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        bool closed = false;
        const auto answer = TLoopbackClient::Exchange(Host.Port(), c.request, &closed, CAFile());
        // The message shows the first 100 characters at most, so a long answer does not flood the
        // log.
        EXPECT_TRUE(answer.starts_with(c.status)) << answer.substr(0, 100);
    }
}

// curl sends "Expect: 100-continue" with every body over 1 MiB and waits a second for the answer.
TEST_F(WebHostTest, AClientThatExpectsContinueGetsItBeforeItSendsTheBody)
{
    TLoopbackClient client(Host.Port(), "127.0.0.1", 500ms);
    // The headers go out alone: the body is held back until the host has asked for it.
    client.Send("POST /echo/e HTTP/1.1\r\nHost: x\r\nExpect: 100-continue\r\nContent-Length: 3\r\n\r\n");
    EXPECT_EQ(client.ReadUntil("\r\n\r\n"), "HTTP/1.1 100 Continue\r\n\r\n");
    // ReadUntil() leaves what it found in the client's buffer. These are the 25 bytes of the
    // interim answer, 21 for its line and 4 for the two line ends; left there, they would be taken
    // for the final response.
    client.Read(25);
    client.Send("abc");
    EXPECT_EQ(client.ReadResponse().body(), "POST|/echo/e|/echo/e|||abc");
    // Only the length is announced and no body follows, so the 413 has to come from the header
    // alone, and as the first answer, with no "100 Continue" before it.
    client.Send(
        "POST /echo/e HTTP/1.1\r\nHost: x\r\nExpect: 100-continue\r\nContent-Length: 9000000\r\n\r\n");
    EXPECT_EQ(client.ReadResponse().result_int(), 413);
}

TEST(WebHostConnectionLimitTest, ConnectionsBeyondTheLimitAreAnswered503AndTheHostSaysSo)
{
    testkit::TChildProcess::TOptions options;
    options.errors = testkit::TChildProcess::TErrors::Pipe;
    THostProcess host(WEBHOST_PROGRAM, { TEST_EXTENSION, "--port", "0", "--max-connections", "3" }, options);
    // Clearing the vector destroys the clients and so ends their connections.
    std::vector<std::unique_ptr<TLoopbackClient>> idle;
    for (int i = 0; i < 3; ++i) {
        idle.push_back(std::make_unique<TLoopbackClient>(host.Port()));
        // A finished exchange proves that the host has taken the connection in, so all three
        // places are filled before the fourth client comes.
        idle.back()->Send(TRequest(http::verb::get, "/echo/kept", 11));
        ASSERT_EQ(idle.back()->ReadResponse().result_int(), 200);
    }
    bool closed = false;
    const auto refused
        = TLoopbackClient::Exchange(host.Port(), "GET /echo/x HTTP/1.1\r\nHost: x\r\n\r\n", &closed);
    EXPECT_TRUE(refused.starts_with("HTTP/1.1 503 ")) << refused;
    EXPECT_THAT(refused, HasSubstr("Connection: close\r\n"));
    EXPECT_TRUE(closed);
    // The host learns of the closed connections in its own time, so the loop below tries up to 100
    // times, 20 milliseconds apart.
    idle.clear();
    // Once they have gone, connections are served again.
    for (int i = 0; i < 100 && Get(host.Port(), "/echo/again").result_int() != 200; ++i)
        std::this_thread::sleep_for(20ms);
    EXPECT_EQ(Get(host.Port(), "/echo/again").result_int(), 200);
    // Stopped first, so that the log is complete when it is searched.
    EXPECT_EQ(host.Stop(SIGTERM), 0);
    EXPECT_THAT(host.Errors(),
        HasSubstr("webhost: connection refused: The server is serving its limit of 3 connections; try again "
                  "later\n"));
}

TEST_F(WebHostTest, TerminateExtensionReturnsOnlyWhenTheWorkersHaveEnded)
{
    auto slow = std::async(std::launch::async, [this] { return Get(Host.Port(), "/slow?ms=1500"); });
    // Without this wait the signal could arrive before the request, and the test would show
    // nothing about work in progress.
    WaitForRunning(Host.Port(), 1);
    EXPECT_EQ(Host.Stop(SIGTERM), 0);
    // The extension prints this after the framework's shutdown has returned; a worker still in the
    // slow action would make it 1.
    EXPECT_THAT(Host.Output(), HasSubstr("terminated: running=0"));
    // The request the workers finished during the shutdown still got its answer.
    EXPECT_EQ(slow.get().body(), "slow done");
}

TEST_F(WebHostTest, SigintAlsoTerminatesTheExtension)
{
    Get(Host.Port(), "/");
    // Code 0 means the host caught the signal and ended by itself; killed by it, the code would be
    // 128 + 2 = 130.
    EXPECT_EQ(Host.Stop(SIGINT), 0);
    EXPECT_THAT(Host.Output(), HasSubstr("terminated: running=0"));
}

TEST_F(WebHostAsHttpdTest, RequestsAreHandledOnTheHostsThreadsAndNeverPending)
{
    EXPECT_EQ(Get(Host.Port(), "/").body(), "default page");
    EXPECT_EQ(Get(Host.Port(), "/raise").result_int(), 500);
    // The default page counts as a success and the raised exception as an error. The stats request
    // itself is in neither count.
    EXPECT_THAT(Stats(Host.Port()), HasSubstr("pending=0 success=1 error=1"));
}

// Each slow request holds a module instance while it waits at the gate, so 32 of them use up the
// cache and the next one is refused.
TEST_F(WebHostAsHttpdTest, MoreThan32RequestsAtOnceExceedTheModuleCache)
{
    std::vector<std::future<TResponse>> slow;
    // No "ms=" in the query, so these wait for the gate and not for a time. Each needs a thread,
    // since Get() blocks until the answer is there.
    for (int i = 0; i < 32; ++i)
        slow.push_back(std::async(std::launch::async, [this] { return Get(Host.Port(), "/slow"); }));
    WaitForRunning(Host.Port(), 32);

    // Comes back at once with the error page; had it got a module, it would wait at the gate too.
    const auto refused = Get(Host.Port(), "/slow");
    EXPECT_EQ(refused.result_int(), 500);
    EXPECT_EQ(refused.body(),
        ErrorPage(
            "EWebException", "Maximum number of concurrent connections exceeded.  Please try again later"));

    // Works although the cache is used up, because control requests take no module.
    Get(Host.Port(), "/control/open");
    for (auto& response : slow)
        EXPECT_EQ(response.get().body(), "slow done");
    // The instances are back in the cache, so requests are served again.
    EXPECT_EQ(Get(Host.Port(), "/").body(), "default page");
}

TEST(WebHostProgramTest, RefusesBadArgumentsAndExtensionsItCannotLoad)
{
    struct TCase {
        std::vector<std::string> Arguments;
        int ExitCode;
    };
    // A bad command line ends with 2, as with port 70000, which is over 65535. An extension that
    // cannot be loaded ends with 1.
    for (const TCase& c : { TCase { { TEST_EXTENSION, "--port", "70000" }, 2 }, TCase { { "--bogus" }, 2 },
             TCase { { TEST_EXTENSION, "--max-connections", "0" }, 2 },
             TCase { { "/nonexistent/extension.so", "--port", "0" }, 1 } }) {
        std::string command = WEBHOST_PROGRAM;
        for (const std::string& argument : c.Arguments)
            command += " '" + argument + "'";
        // std::system gives a wait status, not the exit code, so WEXITSTATUS has to take the code
        // out of it.
        const int status = std::system((command + " >/dev/null 2>&1").c_str());
        EXPECT_EQ(WEXITSTATUS(status), c.ExitCode) << command;
    }
}

// HTTPS with a certificate made for the test: the extension's answers over TLS, nothing for a
// plaintext client, the pair read again on SIGHUP (or kept when the new one cannot be used), and a
// key that does not match refused at start.
TEST(WebHostTLSTest, ServesHTTPSAndReloadsItsPairOnHangUp)
{
    testkit::TTestCertificates certificates;
    // The host reads this copy, so the test can spoil it and later restore it from the untouched
    // original.
    const auto cert = certificates.Folder() + "/live.pem";
    std::filesystem::copy_file(certificates.Server(), cert);
    testkit::TChildProcess::TOptions options;
    options.errors = testkit::TChildProcess::TErrors::Pipe;
    THostProcess host(WEBHOST_PROGRAM,
        { TEST_EXTENSION, "--port", "0", "--tls-cert", cert, "--tls-key", certificates.Key() }, options);
    const auto echo = testkit::FetchSecure(host.Port(), http::verb::get, "/echo/secure", certificates.CA());
    EXPECT_EQ(echo.result_int(), 200);
    EXPECT_THAT(echo.body(), ::testing::StartsWith("GET|/echo/secure|"));

    bool closed = false;
    const auto plain
        = testkit::TLoopbackClient::Exchange(host.Port(), "GET / HTTP/1.1\r\nHost: x\r\n\r\n", &closed);
    EXPECT_TRUE(closed);
    // Whatever bytes the host sends before it closes, they must not be an HTTP answer in the
    // clear.
    EXPECT_EQ(plain.find("HTTP/1.1"), std::string::npos);

    // The temporary stream is closed at the end of the statement, so the text is in the file
    // before the signal goes out.
    std::ofstream(cert) << "half a renewal\n";
    host.Signal(SIGHUP);
    // The signal is handled at some later moment. Waiting for the log line makes sure that the
    // fetch below meets the host after its failed reload and not before.
    EXPECT_TRUE(host.WaitForLog("the TLS certificate stays as it was")) << host.Errors();
    EXPECT_EQ(
        testkit::FetchSecure(host.Port(), http::verb::get, "/echo/kept", certificates.CA()).result_int(),
        200);
    // Without the option copy_file would fail, because the spoiled file is still there.
    std::filesystem::copy_file(
        certificates.Server(), cert, std::filesystem::copy_options::overwrite_existing);
    host.Signal(SIGHUP);
    EXPECT_TRUE(host.WaitForLog("TLS certificate and key read again")) << host.Errors();
    EXPECT_EQ(
        testkit::FetchSecure(host.Port(), http::verb::get, "/echo/after", certificates.CA()).result_int(),
        200);
    EXPECT_EQ(host.Stop(), 0);

    // Started as a plain child process: THostProcess would throw, as this host never prints a line
    // with its port.
    testkit::TChildProcess refused(WEBHOST_PROGRAM,
        { TEST_EXTENSION, "--port", "0", "--tls-cert", certificates.Server(), "--tls-key",
            certificates.OtherKey() });
    EXPECT_EQ(refused.WaitForExit(), 2);
    EXPECT_THAT(refused.Err(), ::testing::HasSubstr("does not belong to the certificate"));
}

namespace {

std::string Basic(const std::string& name, const std::string& password)
{
    return testkit::TTestUsersFile::BasicAuthorization(name, password);
}

} // namespace

// The host signs in; the extension only learns who, and nobody signed in is empty, not missing.
TEST(WebHostSignInTest, TheExtensionLearnsTheUserAndSIGHUPReadsTheUsersAgain)
{
    using testkit::TTestUsersFile;
    // Signs in with the given header and returns what the extension was told about the user.
    const auto whoami = [](unsigned short port, const std::string& authorization) {
        return testkit::Fetch(port, http::verb::get, "/whoami", {}, { { "Authorization", authorization } });
    };
    {
        THostProcess open { WEBHOST_PROGRAM, { TEST_EXTENSION, "--port", "0" } };
        // Three empty values. Missing variables would read "(none)|(none)|(none)".
        EXPECT_EQ(testkit::Get(open.Port(), "/whoami").body(), "||");
        EXPECT_EQ(open.Stop(), 0);
    }
    // The first file uses one hash method and its replacement below the other, so both get tested.
    TTestUsersFile users({ { "ann", "ann's pass", TTestUsersFile::TMethod::Yescrypt } });
    testkit::TChildProcess::TOptions logPiped;
    logPiped.errors = testkit::TChildProcess::TErrors::Pipe;
    THostProcess host { WEBHOST_PROGRAM, { TEST_EXTENSION, "--port", "0", "--users", users.Path() },
        logPiped };
    const auto signedIn = whoami(host.Port(), Basic("ann", "ann's pass"));
    EXPECT_EQ(signedIn.result_int(), 200);
    EXPECT_EQ(signedIn.body(), "ann|ann|Basic");
    const auto missing = testkit::Get(host.Port(), "/whoami");
    // The host refuses the request itself; with no users file the same request was answered.
    EXPECT_EQ(missing.result_int(), 401);
    EXPECT_EQ(missing[http::field::www_authenticate], "Basic realm=\"Marrowind\", charset=\"UTF-8\"");
    EXPECT_EQ(whoami(host.Port(), Basic("ann", "wrong")).result_int(), 401);

    // A password in place of a hash makes the whole file unusable, so the host has to keep the
    // users it has.
    users.WriteText("ann:plain-password\n");
    host.Signal(SIGHUP);
    EXPECT_TRUE(host.WaitForLog("users file not reloaded, the old users stay")) << host.Errors();
    // The log may say that the file is bad but must not repeat the password in it.
    EXPECT_EQ(host.Errors().find("plain-password"), std::string::npos) << host.Errors();
    EXPECT_EQ(whoami(host.Port(), Basic("ann", "ann's pass")).body(), "ann|ann|Basic");

    users.Write({ { "bob", "bob's pass", TTestUsersFile::TMethod::SHA512 } });
    host.Signal(SIGHUP);
    EXPECT_TRUE(host.WaitForLog("users file read again")) << host.Errors();
    EXPECT_EQ(whoami(host.Port(), Basic("bob", "bob's pass")).body(), "bob|bob|Basic");
    // The new file replaces the old list and is not added to it, so the user it leaves out can no
    // longer sign in.
    EXPECT_EQ(whoami(host.Port(), Basic("ann", "ann's pass")).result_int(), 401);
    EXPECT_EQ(host.Stop(), 0);
}

TEST(WebHostSignInTest, AUsersFileThatCannotBeUsedOrAnAddressInTheClearIsRefusedAtStart)
{
    using testkit::TTestUsersFile;
    TTestUsersFile plain({});
    plain.WriteText("# a comment\nann:open-sesame\n");
    // A valid file, so that in its case only the address can be the reason for the refusal.
    TTestUsersFile good({ { "ann", "ann's pass", TTestUsersFile::TMethod::SHA512 } });
    struct TCase {
        std::vector<std::string> arguments;
        std::string says;
    };
    // The last case listens on all interfaces without TLS, while the other tests with users keep
    // the default address and are accepted.
    const TCase cases[] = {
        { { "--users", plain.Path() }, "line 2: not a yescrypt ($y$) or SHA-512 ($6$) crypt hash" },
        { { "--users", "/nonexistent/users" }, "Cannot read the users file /nonexistent/users" },
        { { "--users", good.Path(), "--bind", "0.0.0.0" },
            "--users without TLS sends passwords in the clear" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.says);
        std::vector<std::string> arguments { TEST_EXTENSION, "--port", "0" };
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        testkit::TChildProcess refused(WEBHOST_PROGRAM, arguments);
        EXPECT_EQ(refused.WaitForExit(), 2);
        EXPECT_THAT(refused.Err(), ::testing::HasSubstr(c.says));
        // Checked in each case, though only the first file holds this password.
        EXPECT_THAT(refused.Err(), ::testing::Not(::testing::HasSubstr("open-sesame")));
    }
}
