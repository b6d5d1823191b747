// What the transports write to the service log when a limit is reached or a client breaks the
// protocol: one line each, read from standard error.

#include "platform/remoting/Protocol.h"
#include "platform/remoting/tests/ReadFrame.h"
#include "platform/remoting/tests/ServerFixture.h"
#include "platform/rtl/TLog.h"
#include "testkit/TLoopbackClient.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace remoting::test {
namespace {

using testkit::TLoopbackClient;

using ::testing::HasSubstr;

class ServiceLogTest : public ServerFixture {
protected:
    ServiceLogTest()
    {
        rtl::TLog::Enable(true);
        ::testing::internal::CaptureStderr();
    }
    ~ServiceLogTest() override
    {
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
    TCP.MaxConnections = 1;
    auto first = Connect();
    Command(*first, "TTestMethods.Reverse");
    ASSERT_TRUE(Eventually([&] { return TCP.ConnectionCount() == 1; }));
    TLoopbackClient refused(TCP.BoundPort());
    ReadFrame(refused);
    EXPECT_THAT(Log(),
        HasSubstr("Z tcp: connection refused: The server is serving its limit of 1 connections; try again "
                  "later\n"));
}

TEST_F(ServiceLogTest, AProtocolErrorIsLogged)
{
    TLoopbackClient client(TCP.BoundPort());
    client.Send(std::string("\x7f\0\0\0\x01", 5));
    ReadFrame(client);
    EXPECT_THAT(Log(), HasSubstr("Z tcp: protocol error: Frame of 2130706432 bytes exceeds the limit of "));
}

TEST_F(ServiceLogTest, ARefusedHTTPRequestIsLogged)
{
    TLoopbackClient client(HTTP.BoundPort());
    client.Send("GET / HTTP/1.1\r\nX-Big: " + std::string(9000, 'a') + "\r\n\r\n");
    client.ReadToEnd();
    EXPECT_THAT(Log(), HasSubstr("Z http: request refused with 431: "));
}

} // namespace
} // namespace remoting::test
