// The HTTP tunnel's long poll, its steps that overlap, its ends and its memory, with calls that
// run for as long as a test needs (TTestMethods::Hold) and count their runs (TTestMethods::Calls).

#include "platform/net/TAllocatorPolicy.h"
#include "platform/remoting/tests/ServerFixture.h"
#include "platform/remoting/tests/TTunnelClient.h"

#include <chrono>
#include <fstream>

namespace remoting::test {
namespace {

using namespace std::chrono_literals;
using protocol::TFrameKind;
using protocol::TValueKind;

std::string StringCall(const std::string& method, const std::string& text = "")
{
    return TTunnelClient::Call("TTestMethods." + method, { { TValueKind::String, text } });
}

std::string CallOf(const std::string& method)
{
    return TTunnelClient::Call("TTestMethods." + method, {});
}

// The string a Result frame carries, or what else the answer was.
std::string ResultOf(const TTunnelClient::TReply& reply)
{
    if (reply.status != 200)
        return "status " + std::to_string(reply.status);
    if (TTunnelClient::KindOf(reply.body) != TFrameKind::Result)
        return "frame of kind " + std::to_string(reply.body.size() > 4 ? reply.body[4] : -1);
    return reply.body.substr(10);
}

class TunnelTest : public ServerFixture {
protected:
    TunnelTest()
    {
        TTestMethods::ResetHeld();
        Restart(10s);
    }
    ~TunnelTest() override { TTestMethods::ReleaseHeld(); }

    void Restart(std::chrono::milliseconds pollTimeout)
    {
        Server.Stop();
        HTTP.TunnelPollTimeout = pollTimeout;
        HTTP.ReadTimeout = 5s; // the kept connections stay while a test waits
        Server.Start();
    }
};

// A client that gave up on a step and sent it again, on another connection: the older request is let
// go at once with no frame, the newer gets the frame, and the call ran once.
TEST_F(TunnelTest, OfTwoRequestsAtOnceTheOlderIsAnsweredWithNoFrameAtOnce)
{
    TTunnelClient first(HTTP.BoundPort()), second(HTTP.BoundPort());
    const auto id = first.Open();
    first.SendOnly("POST", "/" + id, StringCall("Hold", "held"), "1");
    ASSERT_TRUE(Eventually([] { return TTestMethods::Holding == 1; }));
    second.SendOnly("POST", "/" + id, "", "1");
    const auto older = first.Receive();
    EXPECT_EQ(older.status, 204u);
    EXPECT_EQ(older.sequence, "1");
    EXPECT_EQ(older.body, "");
    EXPECT_TRUE(older.kept);
    EXPECT_EQ(TTestMethods::Holding, 1); // the newer still waits
    TTestMethods::ReleaseHeld();
    EXPECT_EQ(ResultOf(second.Receive()), "held");
    EXPECT_EQ(ResultOf(first.Step(id, 1, "")), "held");
    EXPECT_EQ(TTestMethods::Holding, 0);

    // Each number runs its call once, however often it is asked for.
    EXPECT_EQ(ResultOf(first.Step(id, 2, CallOf("Calls"))), "1");
    EXPECT_EQ(ResultOf(second.Step(id, 2, CallOf("Calls"))), "1");
    EXPECT_EQ(ResultOf(first.Step(id, 2, "")), "1");
    EXPECT_EQ(ResultOf(first.Step(id, 3, CallOf("Calls"))), "2");
}

// A frame that takes longer than the long poll: the step is answered with no frame and the same
// number, and asked again until the frame is there. A new number is refused meanwhile.
TEST_F(TunnelTest, AStepWhoseFrameIsLateIsAnsweredWithNoFrameAfterThePoll)
{
    Restart(200ms);
    TTunnelClient client(HTTP.BoundPort());
    const auto id = client.Open();
    const auto late = client.Step(id, 1, StringCall("Hold", "late"));
    EXPECT_EQ(late.status, 204u);
    EXPECT_EQ(late.sequence, "1");
    EXPECT_EQ(late.cacheControl, "no-store");
    EXPECT_EQ(client.Step(id, 1, "").status, 204u);
    const auto early = client.Step(id, 2, StringCall("Reverse", "ab"));
    EXPECT_EQ(early.status, 409u);
    EXPECT_EQ(early.body, R"({"error":"Sequence number 2 is out of order: the session expects 1"})");
    TTestMethods::ReleaseHeld();
    EXPECT_EQ(ResultOf(client.Step(id, 1, "")), "late");
    EXPECT_EQ(ResultOf(client.Step(id, 2, StringCall("Reverse", "ab"))), "ba");
}

// DELETE, and the server's stop, end a session whose step waits: the step is answered with no frame,
// the session and its instance are freed once the call is over, and later requests get 404.
TEST_F(TunnelTest, AnEndedSessionAnswersItsWaitingStepAndIsFreed)
{
    TTunnelClient client(HTTP.BoundPort()), other(HTTP.BoundPort());
    const auto id = client.Open();
    client.SendOnly("POST", "/" + id, StringCall("Hold", "x"), "1");
    ASSERT_TRUE(Eventually([] { return TTestMethods::Holding == 1; }));
    EXPECT_EQ(TTestMethods::Live, 1);
    EXPECT_EQ(other.Send("DELETE", "/" + id).status, 204u);
    EXPECT_EQ(client.Receive().status, 204u);
    EXPECT_EQ(client.Step(id, 1, "").status, 404u);
    TTestMethods::ReleaseHeld();
    EXPECT_TRUE(Eventually([&] { return HTTP.TunnelSessionCount() == 0 && TTestMethods::Live == 0; }));

    TTestMethods::ResetHeld();
    const auto stopped = client.Open();
    client.SendOnly("POST", "/" + stopped, StringCall("Hold", "y"), "1");
    ASSERT_TRUE(Eventually([] { return TTestMethods::Holding == 1; }));
    std::thread release([] {
        std::this_thread::sleep_for(200ms);
        TTestMethods::ReleaseHeld();
    });
    Server.Stop();
    release.join();
    const auto answer = client.Receive();
    EXPECT_EQ(answer.status, 204u);
    EXPECT_EQ(TTestMethods::Live, 0);
}

// Sessions of large calls, then their end: the service goes back to within 10 % + 10 MB of its size
// before them.
TEST_F(TunnelTest, MemoryGoesBackAfterTunnelSessionsEnd)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers' allocators keep freed memory on purpose";
#endif
    net::TAllocatorPolicy::Apply(); // as wordserver's main() does
    const auto resident = [] {
        std::ifstream status("/proc/self/status");
        for (std::string line; std::getline(status, line);)
            if (line.starts_with("VmRSS:"))
                return std::stoull(line.substr(6)) * 1024;
        return 0ull;
    };
    TTunnelClient warm(HTTP.BoundPort());
    EXPECT_EQ(ResultOf(warm.Step(warm.Open(), 1, StringCall("Reverse", "warm"))), "mraw");
    const auto large = StringCall("Reverse", std::string(16 << 20, 'r'));
    std::this_thread::sleep_for(100ms);
    const auto idle = resident();
    std::vector<std::unique_ptr<TTunnelClient>> clients;
    std::vector<std::string> ids;
    for (int i = 0; i < 4; ++i) {
        clients.push_back(std::make_unique<TTunnelClient>(HTTP.BoundPort()));
        ids.push_back(clients.back()->Open());
        EXPECT_EQ(clients.back()->Step(ids.back(), 1, large).body.size(), 10u + (16 << 20));
    }
    const auto peak = resident();
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(clients[i]->Send("DELETE", "/" + ids[i]).status, 204u);
    clients.clear(); // what the clients read is this process's too
    const auto allowed = idle + idle / 10 + 10 * 1024 * 1024;
    EXPECT_TRUE(Eventually([&] { return resident() <= allowed; }, 5s))
        << "idle " << idle << ", peak " << peak << ", now " << resident() << " bytes";
}

} // namespace
} // namespace remoting::test
