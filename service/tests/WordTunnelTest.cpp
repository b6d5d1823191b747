// The framed protocol over plain HTTP requests, against each host that serves the server methods
// through the tunnel on loopback (the console server's HTTP service, and webhost with the web
// module): the word stream with its call-backs, the other methods, the errors, what a hostile or
// careless client sends, and what a vanished or idle client leaves behind. Every host must answer
// alike, so every case runs against each.

#include "platform/remoting/Protocol.h"
#include "platform/remoting/tests/TTunnelClient.h"
#include "platform/webhost/tests/THostProcess.h"
#include "service/tests/WordTunnelSteps.h"
#include "testkit/Fetch.h"
#include "testkit/TLoopbackClient.h"
#include "wordserver/ServerContainer.h"

#include <boost/json/parse.hpp>
#include <chrono>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <set>
#include <thread>
#include <unistd.h>

namespace service::test {
namespace {

using namespace std::chrono_literals;
using remoting::protocol::TFrameKind;
using remoting::protocol::TValueKind;

const std::string NoSession = R"({"error":"No such tunnel session"})";

bool Eventually(const std::function<bool()>& condition, std::chrono::milliseconds patience = 10s)
{
    for (auto i = patience.count() / 20; i > 0 && !condition(); --i)
        std::this_thread::sleep_for(20ms);
    return condition();
}

std::size_t ThreadsOf(pid_t pid)
{
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry :
        std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task"))
        ++count;
    return count;
}

// A host of the tunnel with its timeouts short enough for a test to wait them out, and 64
// sessions at most, so that the limit is reached at once.
class TTunnelHost {
public:
    virtual ~TTunnelHost() = default;
    virtual std::uint16_t Port() const = 0;
    // The process whose threads run the calls.
    virtual pid_t Pid() const = 0;

    std::chrono::milliseconds callBackWait {}; // for a call-back's answer
    std::chrono::milliseconds idleTimeout {}; // of a session with no request
    std::size_t bodyLimit {};
    std::string allowedOrigin {}; // let in besides the host's own pages; empty: none
    bool cutsOffSlowBodiesQuickly = false; // its read timeout is short enough for a test
};

class TConsoleServerHost : public TTunnelHost {
public:
    TConsoleServerHost()
    {
        callBackWait = 500ms;
        idleTimeout = 1500ms;
        bodyLimit = 64 << 20;
        allowedOrigin = "http://app.example:8000";
        cutsOffSlowBodiesQuickly = true;
        auto& http = FContainer.DSHTTPService1;
        http.Stop();
        http.ReadTimeout = callBackWait;
        http.TunnelPollTimeout = 300ms;
        http.TunnelIdleTimeout = idleTimeout;
        http.TunnelMaxSessions = 64;
        http.OriginPolicy.AllowedOrigins = { allowedOrigin };
        http.Start();
    }
    std::uint16_t Port() const override { return FContainer.DSHTTPService1.BoundPort(); }
    pid_t Pid() const override { return ::getpid(); }

private:
    wordserver::TServerContainer3 FContainer { wordserver::TServerPorts { 0, 0 } };
};

// webhost with the web module's extension of short timeouts: a long poll of 2 s, an idle time of
// 3 s, a call-back's answer awaited 1 s, 64 sessions at most. Its read timeout stays 30 s.
class TExtensionHost : public TTunnelHost {
public:
    TExtensionHost()
    {
        callBackWait = 1s;
        idleTimeout = 3s;
        bodyLimit = 8 << 20;
    }
    std::uint16_t Port() const override { return FHost.Port(); }
    pid_t Pid() const override { return FHost.Pid(); }

private:
    webhost::testing::THostProcess FHost { WEBHOST_PROGRAM, { SHORT_TIMEOUTS_LIBRARY, "--port", "0" } };
};

enum class THostKind { ConsoleServer, Webhost };

class WordTunnelTest : public ::testing::TestWithParam<THostKind> {
protected:
    std::uint16_t Port() const { return FHost->Port(); }
    const TTunnelHost& Host() const { return *FHost; }

private:
    std::unique_ptr<TTunnelHost> FHost { GetParam() == THostKind::ConsoleServer
            ? std::unique_ptr<TTunnelHost>(std::make_unique<TConsoleServerHost>())
            : std::make_unique<TExtensionHost>() };
};

INSTANTIATE_TEST_SUITE_P(Hosts, WordTunnelTest,
    ::testing::Values(THostKind::ConsoleServer, THostKind::Webhost), [](const auto& info) {
        return std::string(info.param == THostKind::ConsoleServer ? "wordserver" : "webhost");
    });

TEST_P(WordTunnelTest, WordStreamGoesOnUntilTheFirstFalse)
{
    TTunnelClient client(Port());
    const auto id = client.Open();
    ASSERT_EQ(id.size(), 48u);
    std::uint64_t sequence = 0;
    struct TCase {
        std::vector<std::string> answers;
        const char* result;
        int callbacks;
    };
    const TCase cases[] = {
        { { "true" }, "Result ih oy ereht", 3 },
        { { "true", "false" }, "Result ih yo there", 2 },
        { { "false" }, "Result hi yo there", 1 },
        { { "null", "0", R"("no")", "[]" }, "Result ih oy ereht", 3 },
    };
    for (const auto& c : cases) {
        int callbacks = 0;
        EXPECT_EQ(RunWords(client, id, sequence, "hi yo there", c.answers, &callbacks), c.result);
        EXPECT_EQ(callbacks, c.callbacks);
    }
    int callbacks = 0;
    EXPECT_EQ(RunWords(client, id, sequence, "", { "true" }, &callbacks), "Result ");
    EXPECT_EQ(callbacks, 0);
}

TEST_P(WordTunnelTest, EachStepIsOneExchangeOnAKeptConnectionWithAWholeAnswerThatNoCacheKeeps)
{
    TTunnelClient client(Port());
    const auto open = client.Send("POST", "");
    EXPECT_EQ(open.status, 201u);
    EXPECT_EQ(open.contentType, "application/json");
    EXPECT_EQ(open.cacheControl, "no-store");
    EXPECT_TRUE(open.kept);
    const auto id = std::string(boost::json::parse(open.body).at("session").as_string());
    EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos) << id;

    const auto first = client.Step(id, 1, WordsCall("hi yo"));
    EXPECT_EQ(Said(first), R"(Callback {"Original":"hi","Reverse":"ih"})");
    EXPECT_EQ(first.sequence, "1");
    EXPECT_EQ(first.contentType, "application/octet-stream");
    EXPECT_EQ(first.cacheControl, "no-store");
    EXPECT_TRUE(first.kept);
    EXPECT_EQ(Said(client.Step(id, 2, TTunnelClient::Answer("true"))),
        R"(Callback {"Original":"yo","Reverse":"oy"})");
    EXPECT_EQ(Said(client.Step(id, 3, TTunnelClient::Answer("false"))), "Result ih yo");

    const auto end = client.Send("DELETE", "/" + id);
    EXPECT_EQ(end.status, 204u);
    EXPECT_EQ(end.body, "");
    EXPECT_EQ(end.cacheControl, "no-store");
    EXPECT_TRUE(end.kept);
    EXPECT_EQ(Said(client.Step(id, 4, ReverseCall("abc"))), "status 404 " + NoSession);
    EXPECT_EQ(client.Send("DELETE", "/" + id).status, 404u);
}

TEST_P(WordTunnelTest, TheOtherMethodsAnswerAsOverTCP)
{
    TTunnelClient client(Port());
    const auto id = client.Open();
    EXPECT_EQ(Said(client.Step(id, 1, ReverseCall("abc"))), "Result cba");
    EXPECT_EQ(Said(client.Step(id, 2, ReverseCall(""))), "Result ");
    EXPECT_EQ(Said(client.Step(id, 3,
                  TTunnelClient::Call(
                      "TServerMethods.TransformString", { { TValueKind::String, "Hello World" } }))),
        R"(Result {"Original":"Hello World","Upper":"HELLO WORLD","Lower":"hello world","Reverse":"dlroW olleH"})");
    const auto signature = client.Step(
        id, 4, remoting::protocol::TFrameWriter(TFrameKind::Prepare).Bytes(WordsMethod).Finish());
    EXPECT_EQ(signature.body.substr(4), std::string("\x02\x03\x04\x03\x03", 5));
}

// Errors in frames are those of TCP, each in a 200; where TCP would close the connection, the
// session ends after the answer.
TEST_P(WordTunnelTest, ErrorsInFramesAreAnsweredAsOverTCP)
{
    struct TCase {
        const char* what;
        std::string frame;
        const char* said; // the start of what the step says
        bool sessionGoesOn;
    };
    const TCase cases[] = {
        { "an unknown method", TTunnelClient::Call("TServerMethods.Nope", { { TValueKind::String, "x" } }),
            "Error EMethodNotFound: ", true },
        { "an unknown method without arguments", TTunnelClient::Call("TServerMethods.Nope", {}),
            "Error EMethodNotFound: ", true },
        { "a call without a body", std::string("\0\0\0\x01\x03", 5), "Error EProtocolError: ", true },
        { "arguments of the wrong kind",
            TTunnelClient::Call("TServerMethods.ReverseString", { { TValueKind::Stream, "x" } }),
            "Error EArgumentException: ", true },
        { "an unknown frame kind", std::string("\0\0\0\x01\x09", 5), "Error EProtocolError: ", false },
        { "a frame of length zero", std::string("\0\0\0\0", 4), "Error EProtocolError: ", false },
        { "an answer with no call-back asked", TTunnelClient::Answer("true"),
            "Error EProtocolError: ", false },
    };
    for (const auto& c : cases) {
        TTunnelClient client(Port());
        const auto id = client.Open();
        const auto said = Said(client.Step(id, 1, c.frame));
        EXPECT_TRUE(said.starts_with(c.said)) << c.what << ": " << said;
        EXPECT_EQ(Said(client.Step(id, 2, ReverseCall("ab"))),
            c.sessionGoesOn ? "Result ba" : "status 404 " + NoSession)
            << c.what;
    }
}

TEST_P(WordTunnelTest, ACallBackAnsweredWithAnErrorEndsTheCallWithThatError)
{
    TTunnelClient client(Port());
    const auto id = client.Open();
    EXPECT_EQ(Said(client.Step(id, 1, WordsCall("hi yo"))).substr(0, 8), "Callback");
    EXPECT_EQ(Said(client.Step(id, 2, remoting::protocol::ErrorFrame("EAbort", "stopped by the user"))),
        "Error EAbort: stopped by the user");
    EXPECT_EQ(Said(client.Step(id, 3, WordsCall("hi yo"))).substr(0, 8), "Callback");
    const auto deep = std::string(65, '[') + std::string(65, ']');
    EXPECT_EQ(Said(client.Step(id, 4, TTunnelClient::Answer(deep))),
        "Error EProtocolError: JSON nested deeper than 64 levels");
    EXPECT_EQ(Said(client.Step(id, 5, ReverseCall("ab"))), "Result ba");
}

// A client that lost an answer asks again with the same number, on any connection (a proxy may
// send it again on one of its own): it gets the same answer, and nothing runs again. Were the
// repeated answer fed to the method again, the run would move on a word.
TEST_P(WordTunnelTest, ARequestSentAgainIsAnsweredAgainWithNothingRunTwice)
{
    TTunnelClient client(Port()), other(Port());
    const auto id = client.Open();
    const auto first = client.Step(id, 1, WordsCall("ab cd ef"));
    EXPECT_EQ(Said(first), R"(Callback {"Original":"ab","Reverse":"ba"})");
    EXPECT_EQ(client.Step(id, 1, WordsCall("ab cd ef")).body, first.body);
    const auto second = client.Step(id, 2, TTunnelClient::Answer("true"));
    EXPECT_EQ(Said(second), R"(Callback {"Original":"cd","Reverse":"dc"})");
    EXPECT_EQ(client.Step(id, 2, TTunnelClient::Answer("true")).body, second.body);
    EXPECT_EQ(other.Step(id, 2, "").body, second.body);
    EXPECT_EQ(Said(other.Step(id, 3, TTunnelClient::Answer("false"))), "Result ba cd ef");
    EXPECT_EQ(Said(client.Step(id, 3, "")), "Result ba cd ef");
    EXPECT_EQ(Said(client.Step(id, 4, ReverseCall("xy"))), "Result yx");
}

// What no client of the protocol sends: each is refused with a clear status and an {"error": ...}
// body, and the session it named goes on as before.
TEST_P(WordTunnelTest, HostileRequestsAreRefusedAndTheSessionGoesOn)
{
    TTunnelClient client(Port());
    const auto id = client.Open();
    ASSERT_EQ(Said(client.Step(id, 1, ReverseCall("ab"))), "Result ba");
    auto otherSecret = id;
    otherSecret.back() = otherSecret.back() == '0' ? '1' : '0';
    auto upper = id;
    for (auto& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const auto call = ReverseCall("cd");
    struct TCase {
        const char* what;
        std::string verb, path, body;
        std::optional<std::string> sequence, origin;
        unsigned status;
        std::string said; // the body, or the start of it
        std::string allow = {};
    };
    const TCase cases[] = {
        { "a guessed id", "POST", "/" + std::string(48, '7'), call, "2", {}, 404, NoSession },
        { "the right key with another secret", "POST", "/" + otherSecret, call, "2", {}, 404, NoSession },
        { "a truncated id", "POST", "/" + id.substr(0, 47), call, "2", {}, 404, NoSession },
        { "an id in capitals", "POST", "/" + upper, call, "2", {}, 404, NoSession },
        { "an id with more path", "POST", "/" + id + "/x", call, "2", {}, 404, NoSession },
        { "no id at all", "POST", "/", call, "2", {}, 404, NoSession },
        { "a number out of order", "POST", "/" + id, call, "4", {}, 409,
            R"({"error":"Sequence number 4 is out of order: the session expects 2"})" },
        { "an old number", "POST", "/" + id, call, "0", {}, 409,
            R"({"error":"Sequence number 0 is out of order: the session expects 2"})" },
        { "no number", "POST", "/" + id, call, {}, {}, 409,
            R"({"error":"The request has no sequence number: the session expects 2"})" },
        { "a number that is none", "POST", "/" + id, call, "2x", {}, 409,
            R"({"error":"The request has no sequence number: the session expects 2"})" },
        { "a body shorter than its frame", "POST", "/" + id, call.substr(0, call.size() - 1), "2", {}, 400,
            R"({"error":"The body of a step must be one whole frame)" },
        { "a body of two frames", "POST", "/" + id, call + call, "2", {}, 400,
            R"({"error":"The body of a step must be one whole frame)" },
        { "an empty body on a new number", "POST", "/" + id, "", "2", {}, 400,
            R"({"error":"A step with a new sequence number must carry a frame"})" },
        { "a body of two bytes", "POST", "/" + id, "ab", "2", {}, 400,
            R"({"error":"The body of a step must be one whole frame)" },
        { "a page of another site", "POST", "/" + id, call, "2", "http://evil.example", 403,
            R"({"error":"Origin \"http://evil.example\" may not use the tunnel of this server"})" },
        { "an open from another site", "POST", "", "", {}, "http://evil.example", 403,
            R"({"error":"Origin)" },
        { "a GET to open", "GET", "", "", {}, {}, 405, R"({"error":")", "POST" },
        { "a PUT to a session", "PUT", "/" + id, call, "2", {}, 405, R"({"error":")", "POST, DELETE" },
        { "a GET of a session", "GET", "/" + id, "", "2", {}, 405, R"({"error":")", "POST, DELETE" },
    };
    for (const auto& c : cases) {
        const auto reply = client.Send(c.verb, c.path, c.body, c.sequence, c.origin);
        EXPECT_EQ(reply.status, c.status) << c.what << ": " << reply.body;
        EXPECT_TRUE(reply.body.starts_with(c.said)) << c.what << ": " << reply.body;
        EXPECT_EQ(reply.allow, c.allow) << c.what;
        EXPECT_EQ(reply.cacheControl, "no-store") << c.what;
    }
    // The host's own pages, and those let in, may use it.
    EXPECT_EQ(Said(client.Send("POST", "/" + id, call, "2", "http://127.0.0.1:" + std::to_string(Port()))),
        "Result dc");
    if (!Host().allowedOrigin.empty()) {
        EXPECT_EQ(
            Said(client.Send("POST", "/" + id, ReverseCall("ef"), "3", Host().allowedOrigin)), "Result fe");
    }
    // The tunnel's path is not the REST mapping's, nor the page's.
    const auto beside = testkit::Fetch(Port(), boost::beast::http::verb::post, "/remoting/tunnelX");
    EXPECT_EQ(beside.result_int(), 404);
    EXPECT_TRUE(beside.body().starts_with("{\"error\":")) << beside.body();
}

TEST_P(WordTunnelTest, ABodyOverTheLimitIsRefusedAndTheSessionGoesOn)
{
    TTunnelClient client(Port());
    const auto id = client.Open();
    const auto head
        = "POST /remoting/tunnel/" + id + " HTTP/1.1\r\nHost: 127.0.0.1\r\nRemoting-Sequence: 1\r\n";
    const auto tooLarge = testkit::TLoopbackClient::Exchange(
        Port(), head + "Content-Length: " + std::to_string(Host().bodyLimit + 5) + "\r\n\r\n");
    EXPECT_TRUE(tooLarge.starts_with("HTTP/1.1 413 ")) << tooLarge.substr(0, 200);
    TTunnelClient again(Port());
    EXPECT_EQ(Said(again.Step(id, 1, ReverseCall("ab"))), "Result ba");
}

TEST_P(WordTunnelTest, ABodyTooSlowIsCutOffAndTheSessionGoesOn)
{
    if (!Host().cutsOffSlowBodiesQuickly)
        GTEST_SKIP() << "this host's read timeout is 30 s, more than a test should wait";
    TTunnelClient client(Port());
    const auto id = client.Open();
    testkit::TLoopbackClient slow(Port());
    slow.Send("POST /remoting/tunnel/" + id
        + " HTTP/1.1\r\nHost: 127.0.0.1\r\nRemoting-Sequence: 1\r\nContent-Length: 40\r\n\r\n"
        + ReverseCall("ab").substr(0, 5));
    bool closed = false;
    EXPECT_EQ(slow.ReadToEnd(&closed), ""); // cut off at the read timeout
    EXPECT_TRUE(closed);
    // The first client's connection sat idle as long and may be closed too: a new one goes on with
    // the session, as a proxy's would.
    TTunnelClient again(Port());
    EXPECT_EQ(Said(again.Step(id, 1, ReverseCall("ab"))), "Result ba");
}

// A client that goes away while a call-back waits for its answer: the call fails as over TCP, and
// the session, its instance and the thread that ran it are freed within the call-back's timeout.
TEST_P(WordTunnelTest, AClientThatVanishesInACallBackLeavesNothingBehind)
{
    TTunnelClient warm(Port()); // the tunnel, the workers and their threads are made
    const auto warmId = warm.Open();
    EXPECT_EQ(Said(warm.Step(warmId, 1, ReverseCall("ab"))), "Result ba");
    EXPECT_EQ(warm.Send("DELETE", "/" + warmId).status, 204u);
    const auto threads = ThreadsOf(Host().Pid());

    TTunnelClient client(Port());
    const auto id = client.Open();
    EXPECT_EQ(Said(client.Step(id, 1, WordsCall("hi yo"))).substr(0, 8), "Callback");
    client.Drop();
    // A step without a frame is refused (400) while the session lives, and moves none of its clocks.
    EXPECT_TRUE(Eventually(
        [&] { return TTunnelClient(Port()).Step(id, 2, "").status == 404; }, Host().callBackWait + 10s));
    EXPECT_TRUE(Eventually([&] { return ThreadsOf(Host().Pid()) <= threads; }))
        << ThreadsOf(Host().Pid()) << " threads, " << threads << " before";
}

TEST_P(WordTunnelTest, ASessionWithNoRequestEndsAfterTheIdleTimeout)
{
    TTunnelClient client(Port());
    const auto id = client.Open();
    EXPECT_EQ(Said(client.Step(id, 1, ReverseCall("ab"))), "Result ba");
    // Any request to the session would keep it: it is asked once, well after its idle time.
    std::this_thread::sleep_for(Host().idleTimeout + 2s);
    EXPECT_EQ(Said(client.Step(id, 1, "")), "status 404 " + NoSession);
}

TEST_P(WordTunnelTest, TheSessionBeyondTheLimitIsRefusedUntilOneEnds)
{
    TTunnelClient client(Port());
    std::set<std::string> ids;
    for (int i = 0; i < 64; ++i) {
        auto id = client.Open();
        ASSERT_EQ(id.size(), 48u) << "session " << i;
        ids.insert(std::move(id));
    }
    EXPECT_EQ(ids.size(), 64u);
    const auto refused = client.Send("POST", "");
    EXPECT_EQ(refused.status, 503u);
    EXPECT_EQ(refused.body,
        R"({"error":"The server is serving its limit of 64 tunnel sessions; try again later"})");
    EXPECT_EQ(client.Send("DELETE", "/" + *ids.begin()).status, 204u);
    // The ended session is forgotten once its runner has let it go.
    std::string id;
    EXPECT_TRUE(Eventually([&] { return !id.empty() || !(id = client.Open()).empty(); }));
    EXPECT_EQ(Said(client.Step(id, 1, ReverseCall("ab"))), "Result ba");
}

// wordserver's own limit, as it serves by default: the 4097th session at once is refused.
TEST(WordTunnelDefaultsTest, TheSessionBeyondWordserversDefaultLimitIsRefusedUntilOneEnds)
{
    wordserver::TServerContainer3 container { wordserver::TServerPorts { 0, 0 } };
    auto& http = container.DSHTTPService1;
    ASSERT_EQ(http.TunnelMaxSessions, 4096u);
    TTunnelClient client(http.BoundPort());
    std::set<std::string> ids;
    for (int i = 0; i < 4096; ++i) {
        auto id = client.Open();
        ASSERT_EQ(id.size(), 48u) << "session " << i;
        ids.insert(std::move(id));
    }
    const auto refused = client.Send("POST", "");
    EXPECT_EQ(refused.status, 503u);
    EXPECT_EQ(refused.body,
        R"({"error":"The server is serving its limit of 4096 tunnel sessions; try again later"})");
    EXPECT_EQ(client.Send("DELETE", "/" + *ids.begin()).status, 204u);
    EXPECT_TRUE(Eventually([&] { return http.TunnelSessionCount() == 4095; }));
    const auto id = client.Open();
    ASSERT_EQ(id.size(), 48u);
    EXPECT_EQ(Said(client.Step(id, 1, ReverseCall("ab"))), "Result ba");
}

} // namespace
} // namespace service::test
