// What the transports write to the service log when a limit is reached or a client breaks the
// protocol: one line each, read from standard error.

#include "platform/remoting/Protocol.h"
#include "platform/remoting/TDSFrameDecoder.h"
#include "platform/remoting/tests/ReadFrame.h"
#include "platform/remoting/tests/ServerFixture.h"
#include "platform/rtl/TLog.h"
#include "testkit/Fetch.h"
#include "testkit/TLoopbackClient.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace remoting::test {
namespace {

using testkit::TLoopbackClient;

using ::testing::HasSubstr;

// Captures standard error from construction until Log is called, which a test does once, after the
// traffic it checks. The server is already running when the capture starts, as ServerFixture's
// constructor comes first, and it still runs when this destructor ends the capture.
class ServiceLogTest : public ServerFixture {
protected:
    ServiceLogTest()
    {
        rtl::TLog::Enable(true);
        ::testing::internal::CaptureStderr();
    }
    ~ServiceLogTest() override
    {
        // A test that stops early on an ASSERT never reaches Log. GoogleTest allows one stderr
        // capture at a time, so one left open would make the next test's CaptureStderr fail.
        if (!FLog)
            Log();
        rtl::TLog::Enable(false);
    }

    // What was logged so far; the capture ends.
    std::string Log()
    {
        FLog = true;
        return ::testing::internal::GetCapturedStderr();
    }

private:
    bool FLog { false };
};

TEST_F(ServiceLogTest, ARefusedConnectionIsLogged)
{
    Server.MaxConnections = 1;
    auto first = Connect();
    Command(*first, "TTestMethods.Reverse");
    // Another thread counts the connection; without the wait the second client could arrive while
    // the limit of 1 still has room.
    ASSERT_TRUE(Eventually([&] { return TCP.ConnectionCount() == 1; }));
    TLoopbackClient refused(TCP.BoundPort());
    // The frame's content is not checked; reading it holds the test until the server has answered
    // the refused client.
    ReadFrame(refused);
    EXPECT_THAT(Log(),
        HasSubstr("Z tcp: connection refused: The server is serving its limit of 1 connections; try again "
                  "later\n"));
}

TEST_F(ServiceLogTest, AProtocolErrorIsLogged)
{
    TLoopbackClient client(TCP.BoundPort());
    // The explicit 5 keeps the NUL bytes. The length 7F 00 00 00 is 2130706432, which the decoder
    // refuses without waiting for a body.
    client.Send(std::string("\x7f\0\0\0\x01", 5));
    ReadFrame(client);
    EXPECT_THAT(Log(), HasSubstr("Z tcp: protocol error: Frame of 2130706432 bytes exceeds the limit of "));
}

TEST_F(ServiceLogTest, ARefusedHTTPRequestIsLogged)
{
    TLoopbackClient client(HTTP.BoundPort());
    // The 9000-byte header value is there to draw status 431, Request Header Fields Too Large.
    client.Send("GET / HTTP/1.1\r\nX-Big: " + std::string(9000, 'a') + "\r\n\r\n");
    client.ReadToEnd();
    EXPECT_THAT(Log(), HasSubstr("Z http: request refused with 431: "));
}

// A method that fails with what none of the system's error classes is reaches the transports'
// last-resort catch: its client is told that the server failed (what failed is logged, not sent),
// the log gets a line, and the server serves on.
struct TForeignFailure {
    // Sent to TTestMethods.Throw, over REST as the last path segment.
    const char* argument;
    const char* what; // as the transports log it
};
constexpr TForeignFailure ForeignFailures[] = {
    { "logic", "a fault of the method's own" },
    { "int", "an unknown error" },
};

TEST_F(ServiceLogTest, AForeignExceptionOverTCPEndsTheConnectionWithAnErrorFrame)
{
    // Log ends the capture, so the expected lines are gathered here and compared after both
    // failures have run.
    std::vector<std::string> logged;
    for (const auto& c : ForeignFailures) {
        SCOPED_TRACE(c.argument);
        TLoopbackClient raw(TCP.BoundPort());
        raw.Send(protocol::TFrameWriter(protocol::TFrameKind::Call)
                     .ShortString("TTestMethods.Throw")
                     .U16(1)
                     .Value(protocol::TValueKind::String, c.argument)
                     .Finish());
        TDSFrameDecoder decoder;
        // If no whole frame comes, ReadFrame returns an empty string, Next finds nothing and the
        // ASSERT ends the test.
        decoder.Feed(ReadFrame(raw));
        const auto frame = decoder.Next();
        ASSERT_TRUE(frame);
        ASSERT_EQ(frame->kind, protocol::TFrameKind::Error);
        const auto error = protocol::ParseError(frame->body);
        EXPECT_EQ(error.className, "Exception");
        EXPECT_EQ(error.message, "Internal server error");
        bool closed = false;
        raw.ReadToEnd(&closed);
        EXPECT_TRUE(closed);
        logged.push_back(std::string("Z tcp: call failed: ") + c.what + "\n");
    }
    // The failed calls' connections are closed, so a new one shows that the server still works;
    // parameter 0 is the input and 1 the result.
    auto connection = Connect();
    auto reverse = Command(*connection, "TTestMethods.Reverse");
    reverse->Parameters()[0].Value().SetWideString(u"ok");
    reverse->ExecuteUpdate();
    EXPECT_EQ(reverse->Parameters()[1].Value().GetWideString(), u"ko");
    const auto log = Log();
    for (const auto& line : logged)
        EXPECT_THAT(log, HasSubstr(line));
}

TEST_F(ServiceLogTest, AForeignExceptionOverRESTIsA500WithTheJSONError)
{
    std::vector<std::string> logged;
    for (const auto& c : ForeignFailures) {
        SCOPED_TRACE(c.argument);
        const auto target = std::string("/remoting/rest/TTestMethods/Throw/") + c.argument;
        const auto response = testkit::Get(HTTP.BoundPort(), target);
        EXPECT_EQ(response.result_int(), 500);
        EXPECT_EQ(response[boost::beast::http::field::content_type], "application/json");
        EXPECT_EQ(response.body(), R"({"error":"Internal server error"})");
        // Over REST a failure leaves two lines: one with the cause, which the client is not told,
        // and one with the status, target and body it got.
        logged.push_back(std::string("Z rest: call failed: ") + c.what + "\n");
        logged.push_back("Z http: 500 for GET " + target + ": " + response.body() + "\n");
    }
    const auto answer = testkit::Get(HTTP.BoundPort(), "/remoting/rest/TTestMethods/Reverse/ok");
    EXPECT_EQ(answer.result_int(), 200);
    EXPECT_EQ(answer.body(), R"({"result":["ko"]})");
    const auto log = Log();
    for (const auto& line : logged)
        EXPECT_THAT(log, HasSubstr(line));
}

} // namespace
} // namespace remoting::test
