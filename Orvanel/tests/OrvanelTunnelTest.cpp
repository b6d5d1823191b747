// The framed protocol over plain HTTP requests through webhost and Orvanel.so on loopback: the word
// stream with its call-backs, the other methods, the errors, what a hostile client sends, and what
// this host must show of its own: steps answered later from threads that are no request worker's,
// runs in progress that leave the REST requests their workers, and what a vanished or idle client
// leaves behind (with the extension of short timeouts).

#include "platform/remoting/Protocol.h"
#include "platform/remoting/tests/TTunnelClient.h"
#include "platform/webhost/tests/THostProcess.h"
#include "service/tests/WordTunnelSteps.h"
#include "testkit/Fetch.h"

#include <boost/json/parse.hpp>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <thread>

namespace {

using namespace std::chrono_literals;
using remoting::protocol::TFrameKind;
using remoting::protocol::TValueKind;
using remoting::test::TTunnelClient;
using service::test::ReverseCall;
using service::test::RunWords;
using service::test::Said;
using service::test::WordsCall;
using webhost::testing::THostProcess;
using TReply = TTunnelClient::TReply;

const std::string NoSession = R"({"error":"No such tunnel session"})";

std::string WaitCall(int milliseconds)
{
    return TTunnelClient::Call(
        "TPacedMethods.Wait", { { TValueKind::String, std::to_string(milliseconds) } });
}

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

class OrvanelTunnelTest : public ::testing::Test {
protected:
    std::uint16_t Port() const { return Host.Port(); }

    THostProcess Host { WEBHOST_PROGRAM, { ORVANEL_LIBRARY, "--port", "0" } };
};

TEST_F(OrvanelTunnelTest, WordStreamGoesOnUntilTheFirstFalse)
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
        { { "null", "0", R"("no")" }, "Result ih oy ereht", 3 },
    };
    for (const auto& c : cases) {
        int callbacks = 0;
        EXPECT_EQ(RunWords(client, id, sequence, "hi yo there", c.answers, &callbacks), c.result);
        EXPECT_EQ(callbacks, c.callbacks);
    }
}

TEST_F(OrvanelTunnelTest, EachStepIsOneExchangeOnAKeptConnectionWithAWholeAnswer)
{
    TTunnelClient client(Port());
    const auto open = client.Send("POST", "");
    EXPECT_EQ(open.status, 201u);
    EXPECT_EQ(open.contentType, "application/json");
    EXPECT_EQ(open.cacheControl, "no-store");
    EXPECT_TRUE(open.kept);
    const auto id = std::string(boost::json::parse(open.body).at("session").as_string());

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
    EXPECT_TRUE(end.kept);
    EXPECT_EQ(Said(client.Step(id, 4, ReverseCall("abc"))), "status 404 " + NoSession);
    EXPECT_EQ(client.Send("DELETE", "/" + id).status, 404u);
}

TEST_F(OrvanelTunnelTest, TheOtherMethodsAndTheErrorsAnswerAsOverTCP)
{
    TTunnelClient client(Port());
    const auto id = client.Open();
    EXPECT_EQ(Said(client.Step(id, 1, ReverseCall("abc"))), "Result cba");
    EXPECT_EQ(Said(client.Step(id, 2,
                  TTunnelClient::Call(
                      "TServerMethods.TransformString", { { TValueKind::String, "Hello World" } }))),
        R"(Result {"Original":"Hello World","Upper":"HELLO WORLD","Lower":"hello world","Reverse":"dlroW olleH"})");
    EXPECT_THAT(Said(client.Step(id, 3, TTunnelClient::Call("TServerMethods.Nope", {}))),
        ::testing::StartsWith("Error EMethodNotFound: "));
    EXPECT_EQ(Said(client.Step(id, 4, WordsCall("hi yo"))).substr(0, 8), "Callback");
    EXPECT_EQ(Said(client.Step(id, 5, remoting::protocol::ErrorFrame("EAbort", "stopped by the user"))),
        "Error EAbort: stopped by the user");
    EXPECT_EQ(Said(client.Step(id, 6, WordsCall("hi yo"))).substr(0, 8), "Callback");
    EXPECT_EQ(Said(client.Step(id, 7, TTunnelClient::Answer(std::string(65, '[') + std::string(65, ']')))),
        "Error EProtocolError: JSON nested deeper than 64 levels");
    EXPECT_EQ(Said(client.Step(id, 8, ReverseCall("ab"))), "Result ba");

    // Where a TCP connection would be closed after its Error frame, the session ends after the answer.
    EXPECT_THAT(Said(client.Step(id, 9, std::string("\0\0\0\x01\x09", 5))),
        ::testing::StartsWith("Error EProtocolError: "));
    EXPECT_EQ(Said(client.Step(id, 10, ReverseCall("ab"))), "status 404 " + NoSession);
}

// A client that lost an answer asks again with the same number, on any connection: it gets the same
// answer, and nothing runs again (the run would move on a word).
TEST_F(OrvanelTunnelTest, ARequestSentAgainIsAnsweredAgainWithNothingRunTwice)
{
    TTunnelClient client(Port()), other(Port());
    const auto id = client.Open();
    const auto first = client.Step(id, 1, WordsCall("ab cd ef"));
    EXPECT_EQ(Said(first), R"(Callback {"Original":"ab","Reverse":"ba"})");
    EXPECT_EQ(client.Step(id, 1, WordsCall("ab cd ef")).body, first.body);
    const auto second = client.Step(id, 2, TTunnelClient::Answer("true"));
    EXPECT_EQ(Said(second), R"(Callback {"Original":"cd","Reverse":"dc"})");
    EXPECT_EQ(other.Step(id, 2, "").body, second.body);
    EXPECT_EQ(Said(other.Step(id, 3, TTunnelClient::Answer("false"))), "Result ba cd ef");
    EXPECT_EQ(Said(client.Step(id, 3, "")), "Result ba cd ef");
}

// Refused with a clear status and an {"error": ...} body; the session named goes on as before.
TEST_F(OrvanelTunnelTest, HostileRequestsAreRefusedAndTheSessionGoesOn)
{
    TTunnelClient client(Port());
    const auto id = client.Open();
    ASSERT_EQ(Said(client.Step(id, 1, ReverseCall("ab"))), "Result ba");
    auto otherSecret = id;
    otherSecret.back() = otherSecret.back() == '0' ? '1' : '0';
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
        { "an id with more path", "POST", "/" + id + "/x", call, "2", {}, 404, NoSession },
        { "a number out of order", "POST", "/" + id, call, "4", {}, 409,
            R"({"error":"Sequence number 4 is out of order: the session expects 2"})" },
        { "no number", "POST", "/" + id, call, {}, {}, 409,
            R"({"error":"The request has no sequence number: the session expects 2"})" },
        { "a body of two frames", "POST", "/" + id, call + call, "2", {}, 400,
            R"({"error":"The body of a step must be one whole frame)" },
        { "an empty body on a new number", "POST", "/" + id, "", "2", {}, 400,
            R"({"error":"A step with a new sequence number must carry a frame"})" },
        { "a page of another site", "POST", "/" + id, call, "2", "http://evil.example", 403,
            R"({"error":"Origin \"http://evil.example\" may not use the tunnel of this server"})" },
        { "a GET to open", "GET", "", "", {}, {}, 405, R"({"error":")", "POST" },
        { "a PUT to a session", "PUT", "/" + id, call, "2", {}, 405, R"({"error":")", "POST, DELETE" },
    };
    for (const auto& c : cases) {
        const auto reply = client.Send(c.verb, c.path, c.body, c.sequence, c.origin);
        EXPECT_EQ(reply.status, c.status) << c.what << ": " << reply.body;
        EXPECT_TRUE(reply.body.starts_with(c.said)) << c.what << ": " << reply.body;
        EXPECT_EQ(reply.allow, c.allow) << c.what;
        EXPECT_EQ(reply.cacheControl, "no-store") << c.what;
    }
    // The host's own pages may use it; the tunnel's path is not the REST mapping's, nor the page's.
    EXPECT_EQ(Said(client.Send("POST", "/" + id, call, "2", "http://127.0.0.1:" + std::to_string(Port()))),
        "Result dc");
    const auto beside = testkit::Fetch(Port(), boost::beast::http::verb::post, "/remoting/tunnelX");
    EXPECT_EQ(beside.result_int(), 404);
    EXPECT_THAT(beside.body(), ::testing::StartsWith("{\"error\":"));
}

// More word-stream runs in progress, each waiting for its call-back's answer, than the extension has
// request workers and module instances: each runs on a call thread of the tunnel, so a REST request
// still gets a worker, and every run then goes on where it stood.
TEST_F(OrvanelTunnelTest, RunsInProgressLeaveTheRESTRequestsTheirWorkers)
{
    constexpr int Runs = 40; // beyond the pool's 25 workers and the cache's 32 instances
    std::vector<std::unique_ptr<TTunnelClient>> clients;
    std::vector<std::string> ids;
    for (int i = 0; i < Runs; ++i) {
        clients.push_back(std::make_unique<TTunnelClient>(Port()));
        ids.push_back(clients.back()->Open());
        ASSERT_EQ(Said(clients.back()->Step(ids.back(), 1, WordsCall("hi yo"))),
            R"(Callback {"Original":"hi","Reverse":"ih"})")
            << "run " << i;
    }
    const auto rest = testkit::Get(Port(), "/remoting/rest/TServerMethods/ReverseString/abc");
    EXPECT_EQ(rest.result_int(), 200);
    EXPECT_EQ(rest.body(), R"({"result":["cba"]})");
    for (int i = 0; i < Runs; ++i)
        EXPECT_EQ(Said(clients[i]->Step(ids[i], 2, TTunnelClient::Answer("false"))), "Result hi yo")
            << "run " << i;
}

TEST_F(OrvanelTunnelTest, TheHostStopsCleanlyWithSessionsOpen)
{
    TTunnelClient client(Port());
    const auto id = client.Open();
    EXPECT_EQ(Said(client.Step(id, 1, WordsCall("hi yo"))).substr(0, 8), "Callback");
    client.Drop();
    EXPECT_EQ(Host.Stop(SIGTERM), 0);
}

// A host that handles each request on its own thread cannot be told a request is pending: the
// tunnel is refused there with a clear error, and REST is served as ever.
TEST(OrvanelHttpdTunnelTest, AHostNamedHttpdExeRefusesTheTunnelClearly)
{
    const std::string copy = THostProcess::CopyProgramAs(WEBHOST_PROGRAM, "httpd.exe");
    {
        THostProcess host(copy, { ORVANEL_LIBRARY, "--port", "0" });
        TTunnelClient client(host.Port());
        const auto refused = client.Send("POST", "");
        EXPECT_EQ(refused.status, 501u);
        EXPECT_THAT(refused.body, ::testing::HasSubstr("finish a request later"));
        EXPECT_EQ(testkit::Get(host.Port(), "/remoting/rest/TServerMethods/ReverseString/abc").body(),
            R"({"result":["cba"]})");
        EXPECT_EQ(host.Stop(SIGTERM), 0);
    }
    std::filesystem::remove_all(std::filesystem::path(copy).parent_path());
}

// The extension of short timeouts: a long poll of 2 s, an idle time of 3 s, a call-back's answer
// awaited 1 s, 64 sessions at most.
class OrvanelTunnelTimeoutTest : public ::testing::Test {
protected:
    std::uint16_t Port() const { return Host.Port(); }

    THostProcess Host { WEBHOST_PROGRAM, { SHORT_TIMEOUTS_LIBRARY, "--port", "0" } };
};

// A step whose frame is later than the long poll is answered with no frame, from the tunnel's own
// thread, and asked again until the frame is there.
TEST_F(OrvanelTunnelTimeoutTest, AStepWhoseFrameIsLateIsAnsweredWithNoFrameAfterThePoll)
{
    TTunnelClient client(Port());
    const auto id = client.Open();
    const auto late = client.Step(id, 1, WaitCall(3000));
    EXPECT_EQ(late.status, 204u);
    EXPECT_EQ(late.sequence, "1");
    EXPECT_EQ(late.cacheControl, "no-store");
    EXPECT_TRUE(late.kept);
    TReply reply = client.Step(id, 1, "");
    for (int i = 0; i < 5 && reply.status == 204; ++i)
        reply = client.Step(id, 1, "");
    EXPECT_EQ(Said(reply), "Result 3000");
}

// Of two steps at once with the same number, on two connections, the older is answered at once
// with no frame (though its frame comes within the poll) and the newer gets the frame.
TEST_F(OrvanelTunnelTimeoutTest, OfTwoStepsAtOnceTheOlderIsAnsweredWithNoFrame)
{
    TTunnelClient first(Port()), second(Port());
    const auto id = first.Open();
    first.SendOnly("POST", "/" + id, WaitCall(1500), "1");
    // Until the first has reached the session, the second is a new number without a frame.
    TReply newer;
    for (int i = 0; i < 500 && newer.status != 200 && newer.status != 204; ++i)
        newer = second.Step(id, 1, "");
    const auto older = first.Receive();
    EXPECT_EQ(older.status, 204u);
    EXPECT_EQ(older.body, "");
    EXPECT_EQ(Said(newer), "Result 1500");
}

// Whether the server has sent anything on the connection, without waiting.
bool Answered(testkit::TLoopbackClient& connection)
{
    pollfd ready { connection.Handle(), POLLIN, 0 };
    return ::poll(&ready, 1, 0) > 0;
}

// More steps waiting for their frames than the extension has request workers and module
// instances: none holds one, so a REST request is answered while every one of them still waits
// (were they held, it would wait for the first of them to run out its poll).
TEST_F(OrvanelTunnelTimeoutTest, WaitingStepsHoldNoWorker)
{
    constexpr int Steps = 40;
    std::vector<std::unique_ptr<TTunnelClient>> clients;
    for (int i = 0; i < Steps; ++i) {
        clients.push_back(std::make_unique<TTunnelClient>(Port()));
        const auto id = clients.back()->Open();
        ASSERT_EQ(id.size(), 48u);
        clients.back()->SendOnly("POST", "/" + id, WaitCall(4000), "1");
    }
    const auto rest = testkit::Get(Port(), "/remoting/rest/TServerMethods/ReverseString/abc");
    EXPECT_EQ(rest.body(), R"({"result":["cba"]})");
    int answered = 0;
    for (auto& client : clients)
        answered += Answered(client->Connection()) ? 1 : 0;
    EXPECT_EQ(answered, 0);
    for (auto& client : clients)
        EXPECT_EQ(client->Receive().status, 204u); // the long poll ran out
}

// A client that goes away while a call-back waits for its answer: the call fails as over TCP, and
// the session, its instance and the thread that ran it are freed within the call-back's timeout.
TEST_F(OrvanelTunnelTimeoutTest, AClientThatVanishesInACallBackLeavesNothingBehind)
{
    TTunnelClient warm(Port()); // the tunnel, the workers and their threads are made
    const auto warmId = warm.Open();
    EXPECT_EQ(Said(warm.Step(warmId, 1, ReverseCall("ab"))), "Result ba");
    EXPECT_EQ(warm.Send("DELETE", "/" + warmId).status, 204u);
    const auto threads = ThreadsOf(Host.Pid());

    TTunnelClient client(Port());
    const auto id = client.Open();
    EXPECT_EQ(Said(client.Step(id, 1, WordsCall("hi yo"))).substr(0, 8), "Callback");
    client.Drop();
    // A step without a frame is refused (400) while the session lives, and moves none of its clocks.
    EXPECT_TRUE(Eventually([&] { return TTunnelClient(Port()).Step(id, 2, "").status == 404; }));
    EXPECT_TRUE(Eventually([&] { return ThreadsOf(Host.Pid()) <= threads; }))
        << ThreadsOf(Host.Pid()) << " threads, " << threads << " before";
}

TEST_F(OrvanelTunnelTimeoutTest, ASessionWithNoRequestEndsAfterTheIdleTimeout)
{
    TTunnelClient client(Port());
    const auto id = client.Open();
    EXPECT_EQ(Said(client.Step(id, 1, ReverseCall("ab"))), "Result ba");
    // Any request to the session would keep it: it is asked once, well after its idle time.
    std::this_thread::sleep_for(5s);
    EXPECT_EQ(Said(client.Step(id, 1, "")), "status 404 " + NoSession);
}

TEST_F(OrvanelTunnelTimeoutTest, TheSessionBeyondTheLimitIsRefusedUntilOneEnds)
{
    TTunnelClient client(Port());
    std::vector<std::string> ids;
    for (int i = 0; i < 64; ++i)
        ids.push_back(client.Open());
    const auto refused = client.Send("POST", "");
    EXPECT_EQ(refused.status, 503u);
    EXPECT_EQ(refused.body,
        R"({"error":"The server is serving its limit of 64 tunnel sessions; try again later"})");
    EXPECT_EQ(client.Send("DELETE", "/" + ids.front()).status, 204u);
    // The ended session is forgotten once its runner has let it go.
    std::string id;
    EXPECT_TRUE(Eventually([&] { return !id.empty() || !(id = client.Open()).empty(); }));
    EXPECT_EQ(Said(client.Step(id, 1, ReverseCall("ab"))), "Result ba");
}

} // namespace
