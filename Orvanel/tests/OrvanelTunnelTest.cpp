// The tunnel through webhost and Orvanel.so on loopback, what this host must show of its own (what
// every host of the tunnel answers alike is in service/tests/WordTunnelTest.cpp): steps answered
// later from threads that are no request worker's, runs in progress that leave the REST requests
// their workers, a clean stop with sessions open, and a host that cannot finish a request later.

#include "platform/remoting/Protocol.h"
#include "platform/remoting/tests/TTunnelClient.h"
#include "platform/webhost/tests/THostProcess.h"
#include "service/tests/WordTunnelSteps.h"
#include "testkit/Fetch.h"

#include <chrono>
#include <csignal>
#include <filesystem>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <thread>

namespace {

using namespace std::chrono_literals;
using remoting::protocol::TValueKind;
using remoting::test::TTunnelClient;
using service::test::Said;
using service::test::WordsCall;
using webhost::testing::THostProcess;
using TReply = TTunnelClient::TReply;

std::string WaitCall(int milliseconds)
{
    return TTunnelClient::Call(
        "TPacedMethods.Wait", { { TValueKind::String, std::to_string(milliseconds) } });
}

class OrvanelTunnelTest : public ::testing::Test {
protected:
    std::uint16_t Port() const { return Host.Port(); }

    THostProcess Host { WEBHOST_PROGRAM, { ORVANEL_LIBRARY, "--port", "0" } };
};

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

} // namespace
