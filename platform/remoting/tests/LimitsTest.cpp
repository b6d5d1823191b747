// The limits that keep a misbehaving client from holding the server's resources: timeouts on the
// TCP transport, its connection cap, and the HTTP service ending the connection of a refused request.

#include "platform/remoting/Errors.h"
#include "platform/remoting/tests/ReadFrame.h"
#include "platform/remoting/tests/ServerFixture.h"
#include "testkit/TLoopbackClient.h"

#include <chrono>
#include <functional>
#include <thread>

namespace remoting::test {
namespace {

using testkit::TLoopbackClient;

using namespace std::chrono_literals;
using protocol::TFrameKind;
using protocol::TFrameWriter;
using protocol::TValueKind;

class LimitsTest : public ServerFixture {
protected:
    // Read per connection as it is accepted, so they may be set while the server runs.
    LimitsTest()
    {
        // Long enough that a 32 MiB frame is read whole within it on a busy machine under a sanitizer.
        TCP.ReadTimeout = 1000ms;
        TCP.IdleTimeout = 2000ms;
    }

    static std::string WordsCall(std::string_view text)
    {
        return TFrameWriter(TFrameKind::Call)
            .ShortString("TTestMethods.Words")
            .U16(2)
            .Value(TValueKind::Callback, {})
            .Value(TValueKind::Stream, text)
            .Finish();
    }

    static std::string AnswerFrame(std::string_view json)
    {
        return TFrameWriter(TFrameKind::Answer).Bytes(json).Finish();
    }
};

TEST_F(LimitsTest, AClientThatFallsSilentIsCutOffAndItsSessionFreed)
{
    struct TCase {
        const char* name;
        std::function<void(TLoopbackClient&)> start;
        std::chrono::milliseconds notBefore;
    };
    const TCase cases[] = {
        { "connects and sends nothing", [](TLoopbackClient&) {}, 1700ms },
        { "half a request", [](TLoopbackClient& c) { c.Send(WordsCall("a b").substr(0, 9)); }, 800ms },
        { "no answer to a call-back",
            [](TLoopbackClient& c) {
                c.Send(WordsCall("a b"));
                ASSERT_FALSE(ReadFrame(c).empty());
            },
            800ms },
        { "half an answer",
            [](TLoopbackClient& c) {
                c.Send(WordsCall("a b"));
                ASSERT_FALSE(ReadFrame(c).empty());
                c.Send(AnswerFrame("true").substr(0, 6));
            },
            800ms },
        { "reads nothing of a big answer",
            [](TLoopbackClient& c) {
                c.Send(TFrameWriter(TFrameKind::Call)
                           .ShortString("TTestMethods.Copy")
                           .U16(1)
                           .Value(TValueKind::Stream, std::string(32 << 20, 'x'))
                           .Finish());
            },
            800ms },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TLoopbackClient client(TCP.BoundPort());
        const auto since = std::chrono::steady_clock::now();
        c.start(client);
        ASSERT_TRUE(Eventually([&] { return TCP.ConnectionCount() == 1; }));
        EXPECT_TRUE(Eventually([&] { return TCP.ConnectionCount() == 0 && TTestMethods::Live == 0; }, 6s));
        EXPECT_GE(std::chrono::steady_clock::now() - since, c.notBefore);
        bool closed = false;
        client.ReadToEnd(&closed);
        EXPECT_TRUE(closed);
    }
    // Meanwhile, and after, a client that keeps up is served.
    auto connection = Connect();
    auto reverse = Command(*connection, "TTestMethods.Reverse");
    reverse->Parameters()[0].Value().SetWideString(u"ok");
    reverse->ExecuteUpdate();
    EXPECT_EQ(reverse->Parameters()[1].Value().GetWideString(), u"ko");
}

TEST_F(LimitsTest, AClientThatKeepsUpIsNotCutOff)
{
    // Answers come within the read timeout, but the call as a whole takes longer: only silence counts.
    TLoopbackClient client(TCP.BoundPort());
    client.Send(WordsCall("a b c d e"));
    for (int word = 0; word < 5; ++word) {
        ASSERT_FALSE(ReadFrame(client).empty()) << word;
        std::this_thread::sleep_for(150ms);
        client.Send(AnswerFrame("true"));
    }
    auto result = ReadFrame(client);
    ASSERT_GT(result.size(), 4u);
    EXPECT_EQ(static_cast<TFrameKind>(result[4]), TFrameKind::Result);
}

// Sends `bytes` one at a time, 50 ms apart, and says whether the server closed the connection
// before the last one; whatever it sent meanwhile is kept in `received`.
bool CutOffWhileDripping(TLoopbackClient& client, const std::string& bytes, std::string* received = nullptr)
{
    for (char byte : bytes) {
        if (::send(client.Handle(), &byte, 1, MSG_NOSIGNAL) != 1)
            return true;
        std::this_thread::sleep_for(50ms);
        if (client.ClosedByPeer(received))
            return true;
    }
    return false;
}

TEST_F(LimitsTest, TheReadTimeoutBoundsAWholeFrameNotSilence)
{
    // 1 s for a frame; each case drips one for a good deal longer, never silent for 1 s.
    const auto call = TFrameWriter(TFrameKind::Call)
                          .ShortString("TTestMethods.Reverse")
                          .U16(1)
                          .Value(TValueKind::String, "dripping")
                          .Finish();
    {
        SCOPED_TRACE("a request");
        TLoopbackClient client(TCP.BoundPort());
        std::string received;
        EXPECT_TRUE(CutOffWhileDripping(client, call, &received));
        EXPECT_EQ(received, "");
    }
    {
        SCOPED_TRACE("a call-back's answer");
        TLoopbackClient client(TCP.BoundPort());
        client.Send(WordsCall("a b"));
        ASSERT_FALSE(ReadFrame(client).empty());
        EXPECT_TRUE(CutOffWhileDripping(client, AnswerFrame(R"({"a long answer":"dripped"})")));
    }
    {
        SCOPED_TRACE("an answer read slowly");
        const std::size_t size = 32 << 20;
        TLoopbackClient client(TCP.BoundPort());
        client.Send(TFrameWriter(TFrameKind::Call)
                        .ShortString("TTestMethods.Copy")
                        .U16(1)
                        .Value(TValueKind::Stream, std::string(size, 'x'))
                        .Finish());
        // 128 KiB every 20 ms: the server always has room to write soon, but the answer takes 5 s.
        std::size_t got = 0;
        const auto since = std::chrono::steady_clock::now();
        while (got < size && std::chrono::steady_clock::now() - since < 8s) {
            auto piece = client.Read(128 * 1024);
            if (piece.empty())
                break;
            got += piece.size();
            std::this_thread::sleep_for(20ms);
        }
        EXPECT_LT(got, size / 2);
    }
    // A large copy under a sanitizer on a busy machine may take its time before it is written.
    EXPECT_TRUE(Eventually([&] { return TCP.ConnectionCount() == 0 && TTestMethods::Live == 0; }, 10s));
}

TEST_F(LimitsTest, ALargeFrameBeyondTheServersByteBudgetIsRefusedWithAClearError)
{
    Server.Stop();
    Server.MaxBytesInFlight = 1 << 20;
    Server.Start();
    const auto copy = [](std::size_t size) {
        return TFrameWriter(TFrameKind::Call)
            .ShortString("TTestMethods.Copy")
            .U16(1)
            .Value(TValueKind::Stream, std::string(size, 'c'))
            .Finish();
    };
    const auto large = copy(800 * 1024);
    TLoopbackClient holding(TCP.BoundPort());
    holding.Send(large.substr(0, 1000)); // its frame's bytes are taken until it ends
    ASSERT_TRUE(Eventually([&] { return Server.Budget().Used() > 0; }));

    TLoopbackClient refused(TCP.BoundPort());
    refused.Send(large);
    const auto error = ReadFrame(refused);
    ASSERT_GT(error.size(), 5u);
    EXPECT_EQ(static_cast<TFrameKind>(error[4]), TFrameKind::Error);
    const auto message = protocol::ParseError(std::string_view(error).substr(5));
    EXPECT_EQ(message.className, "EServerBusy");
    EXPECT_TRUE(message.message.starts_with("The server has no room now for a frame of 819"))
        << message.message;
    bool closed = false;
    refused.ReadToEnd(&closed);
    EXPECT_TRUE(closed);

    // A small call is never refused; once the holder is cut off, the large one is served.
    auto connection = Connect();
    auto reverse = Command(*connection, "TTestMethods.Reverse");
    reverse->Parameters()[0].Value().SetWideString(u"small");
    EXPECT_NO_THROW(reverse->ExecuteUpdate());
    EXPECT_TRUE(Eventually([&] { return Server.Budget().Used() == 0; }));
    TLoopbackClient served(TCP.BoundPort());
    served.Send(large);
    const auto result = ReadFrame(served);
    ASSERT_GT(result.size(), 800u * 1024);
    EXPECT_EQ(static_cast<TFrameKind>(result[4]), TFrameKind::Result);
    EXPECT_TRUE(Eventually([&] { return Server.Budget().Used() == 0; }));
}

TEST_F(LimitsTest, ConnectionsBeyondTheCapAreRefusedWithAClearError)
{
    Server.MaxConnections = 2;
    auto first = Connect();
    auto second = Connect();
    Command(*first, "TTestMethods.Reverse");
    Command(*second, "TTestMethods.Reverse");
    ASSERT_TRUE(Eventually([&] { return TCP.ConnectionCount() == 2; }));

    auto third = Connect();
    try {
        Command(*third, "TTestMethods.Reverse");
        FAIL() << "a third connection was served";
    } catch (const rtl::Exception& e) {
        EXPECT_STREQ(e.ClassName(), "EServerBusy");
        EXPECT_EQ(e.Message(), "The server is serving its limit of 2 connections; try again later");
    }
    // The refused connection is closed by the server, also when the client sends on and on.
    TLoopbackClient refused(TCP.BoundPort());
    refused.Send(TFrameWriter(TFrameKind::Prepare).Bytes("TTestMethods.Reverse").Finish());
    auto error = ReadFrame(refused);
    ASSERT_GT(error.size(), 4u);
    EXPECT_EQ(static_cast<TFrameKind>(error[4]), TFrameKind::Error);
    bool closed = false;
    refused.ReadToEnd(&closed);
    EXPECT_TRUE(closed);

    first->Close();
    ASSERT_TRUE(Eventually([&] { return TCP.ConnectionCount() == 1; }));
    auto fourth = Connect();
    EXPECT_NO_THROW(Command(*fourth, "TTestMethods.Reverse"));
}

// Beyond the calls that may run at once, a request is refused as busy, and its connection is kept
// for the next one.
TEST_F(LimitsTest, ACallBeyondTheLimitOfCallsAtOnceIsRefusedAndItsConnectionKept)
{
    Server.MaxCalls = 1;
    TLoopbackClient running(TCP.BoundPort());
    running.Send(WordsCall("a b"));
    ASSERT_FALSE(ReadFrame(running).empty()); // the first call-back: the call is in progress
    const auto reverse = TFrameWriter(TFrameKind::Call)
                             .ShortString("TTestMethods.Reverse")
                             .U16(1)
                             .Value(TValueKind::String, "abc")
                             .Finish();
    TLoopbackClient refused(TCP.BoundPort());
    refused.Send(reverse);
    const auto error = ReadFrame(refused);
    ASSERT_GT(error.size(), 5u);
    ASSERT_EQ(static_cast<TFrameKind>(error[4]), TFrameKind::Error);
    const auto parsed = protocol::ParseError(std::string_view(error).substr(5));
    EXPECT_EQ(parsed.className, "EServerBusy");
    EXPECT_EQ(parsed.message, "The server is running its limit of 1 calls at once; try again later");

    // The running call ends; the refused connection calls again, and is served.
    running.Send(AnswerFrame("false"));
    const auto result = ReadFrame(running);
    ASSERT_GT(result.size(), 5u);
    EXPECT_EQ(static_cast<TFrameKind>(result[4]), TFrameKind::Result);
    // The call gives its place back just after its result is written, so a client of another
    // connection may still be a moment early.
    std::string answer;
    for (int attempt = 0; attempt < 200; ++attempt) {
        refused.Send(reverse);
        answer = ReadFrame(refused);
        if (answer.size() <= 4 || static_cast<TFrameKind>(answer[4]) != TFrameKind::Error)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(answer.substr(10), "cba");
}

class HTTPLimitsTest : public ServerFixture {
protected:
    using ServerFixture::ServerFixture;

    static std::string Request(const std::string& method, const std::string& target, bool close = false)
    {
        return method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n"
            + (close ? "Connection: close\r\n" : "") + "\r\n";
    }

    static int Count(const std::string& text, const std::string& part)
    {
        int count = 0;
        for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
            ++count;
        return count;
    }
};

// The refusals of hostile requests, in the clear and inside TLS, where the same bytes must meet the
// same answers.
class HTTPHostileTest : public HTTPLimitsTest, public ::testing::WithParamInterface<testkit::TTransport> {
protected:
    HTTPHostileTest()
        : HTTPLimitsTest(GetParam())
    { }
};

INSTANTIATE_TEST_SUITE_P(Transports, HTTPHostileTest,
    ::testing::Values(testkit::TTransport::Plain, testkit::TTransport::TLS),
    [](const auto& info) { return std::string(testkit::Name(info.param)); });

TEST_P(HTTPHostileTest, ARefusedRequestEndsTheConnection)
{
    struct TCase {
        std::string request;
        const char* status;
        bool ends;
    };
    const std::string path = "/remoting/rest/TTestMethods/Reverse/";
    const TCase cases[] = {
        { Request("BREW", path + "x"), "HTTP/1.1 405 ", true },
        { Request("GET", path + "a%zz"), "HTTP/1.1 400 ", true },
        { Request("GET", "/remoting/rest/TTestMethods/Reverse/a/b"), "HTTP/1.1 400 ", true },
        { Request("GET", path + std::string(20000, 'p')), "HTTP/1.1 431 ", true },
        { Request("GET", "/remoting/rest/TTestMethods/NoSuchMethod/x"), "HTTP/1.1 404 ", false },
        { Request("GET", path + "x"), "HTTP/1.1 200 ", false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.request.substr(0, 60));
        // A good request follows on the same connection: it is answered only if the connection lives.
        TLoopbackClient client(HTTP.BoundPort());
        StartTransport(client);
        client.Send(c.request + Request("GET", path + "next", true));
        bool closed = false;
        auto answer = client.ReadToEnd(&closed);
        EXPECT_TRUE(answer.starts_with(c.status)) << answer.substr(0, 40);
        EXPECT_TRUE(closed);
        EXPECT_EQ(Count(answer, "HTTP/1.1 "), c.ends ? 1 : 2);
    }
}

// Whatever a request makes the service hold besides its body counts against the header limit: a
// chunk extension or a trailer is no way round it, and is answered rather than dropped.
TEST_P(HTTPHostileTest, ChunkExtensionsAndTrailersAreBoundedByTheHeaderLimit)
{
    const std::string chunked = "POST /remoting/rest/TTestMethods/Reverse HTTP/1.1\r\nHost: x\r\n"
                                "Transfer-Encoding: chunked\r\n\r\n";
    struct TCase {
        const char* what;
        std::string request;
        const char* status;
    };
    const TCase cases[] = {
        { "a 7-byte body with a 16 MiB extension",
            chunked + "7;" + std::string(16 << 20, 'e') + "\r\n[\"abc\"]\r\n0\r\n\r\n", "HTTP/1.1 431 " },
        { "a trailer of 100 KiB",
            chunked + "7\r\n[\"abc\"]\r\n0\r\nX-T: " + std::string(100 << 10, 't') + "\r\n\r\n",
            "HTTP/1.1 431 " },
        { "a small extension and trailer", chunked + "7;a=b\r\n[\"abc\"]\r\n0\r\nX-T: t\r\n\r\n",
            "HTTP/1.1 200 " },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TLoopbackClient client(HTTP.BoundPort());
        StartTransport(client);
        client.Send(c.request);
        const auto answer = client.ReadUntil("\r\n\r\n");
        EXPECT_TRUE(answer.starts_with(c.status)) << answer.substr(0, 100);
    }
}

TEST_F(HTTPLimitsTest, AClientThatExpectsContinueGetsItOrTheRefusalBeforeItSendsTheBody)
{
    Server.Stop();
    Server.MaxBytesInFlight = 1 << 20;
    Server.Start();
    const auto head = [](std::size_t length) {
        return "POST /remoting/rest/TTestMethods/Reverse HTTP/1.1\r\nHost: x\r\nExpect: 100-continue\r\n"
               "Content-Length: "
            + std::to_string(length) + "\r\n\r\n";
    };
    TLoopbackClient client(HTTP.BoundPort(), "127.0.0.1", 500ms);
    client.Send(head(7));
    EXPECT_EQ(client.ReadUntil("\r\n\r\n"), "HTTP/1.1 100 Continue\r\n\r\n");
    client.Read(25);
    client.Send("[\"abc\"]");
    EXPECT_EQ(client.ReadResponse().body(), R"({"result":["cba"]})");
    for (const auto& [length, status] :
        { std::pair { std::size_t(2) << 20, 503 }, std::pair { std::size_t(100) << 20, 413 } }) {
        SCOPED_TRACE(length);
        TLoopbackClient refused(HTTP.BoundPort(), "127.0.0.1", 500ms);
        refused.Send(head(length));
        EXPECT_EQ(refused.ReadResponse().result_int(), status);
    }
}

TEST_F(HTTPLimitsTest, ALargeBodyBeyondTheServersByteBudgetIsRefusedWithAClearError)
{
    Server.Stop();
    Server.MaxBytesInFlight = 1 << 20;
    Server.Start();
    const std::string value(800 * 1024, 'b');
    const auto post
        = "POST /remoting/rest/TTestMethods/Reverse HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: "
        + std::to_string(value.size() + 4) + "\r\n\r\n[\"" + value + "\"]";
    TLoopbackClient holding(HTTP.BoundPort());
    holding.Send(post.substr(0, 2000)); // its body's length is taken until it ends
    ASSERT_TRUE(Eventually([&] { return Server.Budget().Used() > 0; }));

    TLoopbackClient refused(HTTP.BoundPort());
    refused.Send(post);
    bool closed = false;
    const auto answer = refused.ReadToEnd(&closed);
    EXPECT_TRUE(answer.starts_with("HTTP/1.1 503 ")) << answer.substr(0, 60);
    EXPECT_NE(
        answer.find(R"({"error":"The server has no room now for a body of 819204 bytes)"), std::string::npos)
        << answer;
    EXPECT_TRUE(closed);

    // Once the holder is cut off by the read timeout, the same request is served.
    EXPECT_TRUE(Eventually([&] { return Server.Budget().Used() == 0; }));
    TLoopbackClient served(HTTP.BoundPort());
    served.Send(post);
    const auto result = served.Read(12);
    EXPECT_EQ(result, "HTTP/1.1 200");
}

} // namespace
} // namespace remoting::test
