// The HTTP server both HTTP servers are (listener, session, route table) over loopback, with small
// handlers: what every request may make it hold, what it tells a client that waits for
// "100 Continue", the connection limit, and a handler that answers from a thread of its own.

#include "platform/net/THTTPServer.h"

#include "platform/net/TEventLoops.h"
#include "platform/net/THTTPBudget.h"
#include "testkit/TLoopbackClient.h"

#include <boost/asio/ip/address.hpp>
#include <chrono>
#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <memory>
#include <thread>
#include <vector>

namespace net::test {
namespace {

using namespace std::chrono_literals;
using testkit::TLoopbackClient;
namespace http = boost::beast::http;

// Builds the answers of the routes and, as Settings.ErrorAnswer, those of the server's own
// refusals.
THTTPResponse Text(unsigned status, std::string_view text)
{
    THTTPResponse response { static_cast<http::status>(status), 11 };
    response.set(http::field::content_type, "text/plain");
    response.body() = std::string(text);
    // Sets Content-Length from the body, so it has to follow the assignment of the body.
    response.prepare_payload();
    return response;
}

// Polls every 10 ms, 300 times for the default 3 s. The condition is asked once more at the end,
// even after it held, so it must be repeatable and stay true.
bool Eventually(const std::function<bool()>& condition, std::chrono::milliseconds patience = 3s)
{
    for (auto i = patience.count() / 10; i > 0 && !condition(); --i)
        std::this_thread::sleep_for(10ms);
    return condition();
}

// A budget with no room for any large body.
class TFullBudget : public THTTPBudget {
public:
    // A returned text is a refusal: whoever asks for room here is turned down, whatever the size.
    std::optional<std::string> TryTakeBody(std::uint64_t) override { return "no room"; }
    void Take(std::uint64_t) override { }
    void Give(std::uint64_t) override { }
};

// A server on one event loop whose route "/echo" answers the length of the body it got.
class THTTPServerTest : public ::testing::Test {
protected:
    // Only prepares Settings and Routes; a test may still change both before it calls Serve.
    THTTPServerTest()
    {
        Settings.LogName = "test";
        Settings.ReadTimeout = 3s;
        Settings.BodyLimit = 1 << 20;
        Settings.ErrorAnswer = Text;
        Routes.Add("/echo",
            [](THTTPCall call) { call.Answer(Text(200, std::to_string(call.Request().body().size()))); });
    }

    ~THTTPServerTest() override
    {
        // FServer is null when a test ends without having called Serve.
        if (FServer)
            FServer->Stop(1s);
        // The loops stop before the join, so that no handler adds to Threads while it is walked. A
        // thread left unjoined would end the whole program when the vector is destroyed.
        FLoops.Stop();
        for (auto& thread : Threads)
            thread.join();
    }

    void Serve()
    {
        FServer = std::make_unique<THTTPServer>(FLoops, Settings, Routes);
        // Port 0 lets the system pick a free port, which Port() then tells, so tests running side
        // by side don't collide. A failed ASSERT leaves only Serve, not the test that called it.
        ASSERT_FALSE(FServer->Listen({ boost::asio::ip::make_address("127.0.0.1"), 0 }));
        FServer->Start();
        FLoops.Start();
    }

    std::uint16_t Port() const { return FServer->Port(); }
    std::size_t Connections() const { return FServer->ConnectionCount(); }

    THTTPSettings Settings;
    THTTPRoutes Routes;
    // Threads that handlers start; the destructor joins them, so each must come to an end by
    // itself.
    std::vector<std::thread> Threads;

private:
    TEventLoops FLoops { 1, "test: event loop" };
    std::unique_ptr<THTTPServer> FServer;
};

// The head of a chunked request without any chunk: a test appends the chunks, the closing "0"
// chunk and the trailers.
const std::string Chunked = "POST /echo HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n";

TEST_F(THTTPServerTest, AnAnswerFromAnotherThreadLeavesNothingOfTheConnectionThere)
{
    // As a worker's task would, the thread keeps what it was given until long after it answered.
    std::promise<void> go;
    // A shared future can be copied into the handler's thread. Should the test end early, the
    // destroyed promise also wakes the thread, and the fixture can join it.
    auto goes = go.get_future().share();
    std::atomic<bool> emptied { false };
    Routes.Add("/later", [&](THTTPCall call) {
        // The call is moved into the thread, so the handler returns to the loop without having
        // answered.
        Threads.emplace_back([call = std::move(call), goes, &emptied]() mutable {
            call.Answer(Text(200, "later"));
            // Read after Answer, while the thread still owns its call object.
            emptied = call.Answered();
            goes.wait();
        });
    });
    Serve();
    {
        TLoopbackClient client(Port());
        client.Send("GET /later HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
        EXPECT_NE(client.ReadToEnd().find("\r\n\r\nlater"), std::string::npos);
    }
    // The thread notes it after the answer went: the client may have read it before.
    EXPECT_TRUE(Eventually([&] { return emptied.load(); }));
    // The connection ends on its loop, while the thread still runs: the loop serves on meanwhile.
    EXPECT_TRUE(Eventually([&] { return Connections() == 0; }));
    // The thread is still waiting here, so this answer shows that it does not hold up the only
    // loop. A GET has no body, hence the length "0".
    EXPECT_NE(TLoopbackClient::Exchange(Port(), "GET /echo HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n")
                  .find("\r\n\r\n0"),
        std::string::npos);
    // Lets the thread finish; the fixture's join would wait for it otherwise.
    go.set_value();
}

TEST_F(THTTPServerTest, ChunkExtensionsAndTrailersCountAgainstTheHeaderLimit)
{
    Serve();
    std::string manyExtensions;
    // Each round is a chunk of one byte with an extension of about 100 bytes: small alone, but
    // some 20 KB over the 200 rounds.
    for (int i = 0; i < 200; ++i)
        manyExtensions += "1;e=" + std::string(100, 'x') + "\r\na\r\n";
    struct TCase {
        const char* what;
        std::string request;
        const char* status;
    };
    // The bodies themselves are at most 200 bytes, far below BodyLimit, so a 431 can only come
    // from the extensions or trailers.
    const TCase cases[] = {
        { "a small extension and trailer", Chunked + "7;a=b\r\nabcdefg\r\n0\r\nX-T: t\r\n\r\n",
            "HTTP/1.1 200 " },
        { "one extension of 4 MiB", Chunked + "7;" + std::string(4 << 20, 'e') + "\r\nabcdefg\r\n0\r\n\r\n",
            "HTTP/1.1 431 " },
        { "many that add up", Chunked + manyExtensions + "0\r\n\r\n", "HTTP/1.1 431 " },
        { "a trailer over the header limit", Chunked + "0\r\nX-T: " + std::string(10000, 't') + "\r\n\r\n",
            "HTTP/1.1 431 " },
        { "a trailer of 4 MiB", Chunked + "0\r\nX-T: " + std::string(4 << 20, 't') + "\r\n\r\n",
            "HTTP/1.1 431 " },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        bool closed = false;
        // The first request doesn't ask for a close, yet the server is expected to close after
        // each of these, the accepted one included.
        const auto answer = TLoopbackClient::Exchange(Port(), c.request, &closed);
        EXPECT_TRUE(answer.starts_with(c.status)) << answer.substr(0, 200);
        EXPECT_TRUE(closed);
    }
}

TEST_F(THTTPServerTest, AClientThatExpectsContinueGetsItOrItsRefusalBeforeItSendsTheBody)
{
    // Declared before the server starts, because Settings keeps only its address.
    TFullBudget budget;
    Settings.Budget = &budget;
    Serve();
    const auto head = [](std::size_t length) {
        return "POST /echo HTTP/1.1\r\nHost: x\r\nExpect: 100-continue\r\nContent-Length: "
            + std::to_string(length) + "\r\n\r\n";
    };
    {
        SCOPED_TRACE("a body that may come");
        TLoopbackClient client(Port(), "127.0.0.1", 1s);
        // Only the head goes out; the body waits for the interim answer, as a client that sends
        // Expect would do.
        client.Send(head(5));
        EXPECT_EQ(client.ReadUntil("\r\n\r\n"), "HTTP/1.1 100 Continue\r\n\r\n");
        // "HTTP/1.1 100 Continue" and its two line ends are 25 bytes. They are taken out here so
        // that ReadResponse starts at the final answer.
        client.Read(25);
        client.Send("hello");
        const auto answer = client.ReadResponse();
        EXPECT_EQ(answer.result_int(), 200);
        EXPECT_EQ(answer.body(), "5");
    }
    struct TCase {
        const char* what;
        std::size_t length;
        unsigned status;
    };
    // 2 MiB exceeds the BodyLimit of 1 MiB and gives 413. 100000 bytes fit the limit but find no
    // room in the budget, which gives 503. The 5 bytes above passed under the same budget.
    for (const auto& c :
        { TCase { "beyond the body limit", 2 << 20, 413 }, TCase { "beyond the budget", 100000, 503 } }) {
        SCOPED_TRACE(c.what);
        TLoopbackClient client(Port(), "127.0.0.1", 1s);
        client.Send(head(c.length));
        const auto answer = client.ReadResponse();
        EXPECT_EQ(answer.result_int(), c.status);
        // The announced body was never sent, so the connection cannot go on to another request.
        EXPECT_FALSE(answer.keep_alive());
    }
}

TEST_F(THTTPServerTest, AnUnsupportedTransferCodingIsRefusedBeforeTheBody)
{
    Serve();
    TLoopbackClient client(Port(), "127.0.0.1", 1s);
    // No chunk follows the head: a server that waited for the body before refusing would leave the
    // client without an answer.
    client.Send("POST /echo HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: gzip, chunked\r\n\r\n");
    const auto answer = client.ReadResponse();
    EXPECT_EQ(answer.result_int(), 501);
    EXPECT_FALSE(answer.keep_alive());
}

TEST_F(THTTPServerTest, ConnectionsBeyondTheLimitAreAnswered503AndClosed)
{
    Settings.MaxConnections = 2;
    Serve();
    const std::string request = "GET /echo HTTP/1.1\r\nHost: x\r\n\r\n";
    // Keeps the clients alive, and with them their connections, until the test closes one.
    std::vector<std::unique_ptr<TLoopbackClient>> served;
    for (int i = 0; i < 2; ++i) {
        served.push_back(std::make_unique<TLoopbackClient>(Port()));
        served.back()->Send(request);
        // Reading the answer makes sure that the connection is counted before the next one comes.
        ASSERT_EQ(served.back()->ReadResponse().result_int(), 200);
    }
    {
        TLoopbackClient refused(Port());
        refused.Send(request);
        bool closed = false;
        const auto answer = refused.ReadToEnd(&closed);
        EXPECT_TRUE(answer.starts_with("HTTP/1.1 503 ")) << answer;
        EXPECT_NE(answer.find("Connection: close\r\n"), std::string::npos) << answer;
        EXPECT_NE(answer.find("limit of 2 connections"), std::string::npos) << answer;
        EXPECT_TRUE(closed);
    }
    served.front()->Close();
    // The server notices the close on its own loop some time later; connecting at once could still
    // meet the limit.
    ASSERT_TRUE(Eventually([&] { return Connections() <= 1; }));
    TLoopbackClient next(Port());
    next.Send(request);
    EXPECT_EQ(next.ReadResponse().result_int(), 200);
}

} // namespace
} // namespace net::test
