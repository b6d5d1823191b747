/*
 * Checks TSQLConnection from its "Name=value" lines to working calls over TCP and over the HTTP
 * tunnel. Defaults, validation and tunnel paths are tested without a server. The other tests use a
 * real server on loopback, or a silent one to make a call time out. A test sets the parameters,
 * calls Open, and then works through DBXConnection(), which is null before Open and after Close.
 * Where opening or a call fails, the tests also check that Connected() is false afterwards.
 */
#include "platform/remoting/TSQLConnection.h"

#include "platform/remoting/Errors.h"
#include "platform/remoting/TDBXTunnelChannel.h"
#include "platform/remoting/tests/ServerFixture.h"
#include "testkit/TSilentServer.h"

#include <chrono>
#include <gtest/gtest.h>
#include <thread>

namespace remoting::test {

namespace {

TEST(TSQLConnectionTest, ParametersTheLinesLeaveOutTakeTheDriverDefaults)
{
    TSQLConnection connection;
    connection.Params = { "DriverUnit=RemotingDriver" };
    // The defaults are answered on reading and not written into Params, as the comparison of the
    // lines below shows. A name that is neither given nor known reads as an empty string.
    EXPECT_EQ(connection.ParamValue("HostName"), "localhost");
    EXPECT_EQ(connection.ParamValue("Port"), "211");
    EXPECT_EQ(connection.ParamValue("CommunicationProtocol"), "tcp/ip");
    EXPECT_EQ(connection.ParamValue("BufferKBSize"), "32");
    EXPECT_EQ(connection.ParamValue("ReadTimeout"), "30000");
    EXPECT_EQ(connection.ParamValue("URLPath"), "");
    EXPECT_EQ(connection.ParamValue("DriverUnit"), "RemotingDriver");
    EXPECT_EQ(connection.ParamValue("Unheard"), "");

    connection.SetParamValue("port", "2211");
    connection.SetParamValue("Port", "2212");
    // Names match without regard to case: the second call replaced the line of the first instead
    // of adding one, and the line given at the start is untouched.
    EXPECT_EQ(connection.Params, (std::vector<std::string> { "DriverUnit=RemotingDriver", "Port=2212" }));
    EXPECT_EQ(connection.ParamValue("PORT"), "2212");
    EXPECT_EQ(connection.DBXConnection(), nullptr);
}

TEST(TSQLConnectionTest, TheDefaultPortIsTheProtocols)
{
    TSQLConnection connection;
    connection.SetParamValue("CommunicationProtocol", "http");
    // The default is worked out from the protocol at the time of reading, so switching back to
    // tcp/ip gives 211 again. A port that was set wins over either default.
    EXPECT_EQ(connection.ParamValue("Port"), "8080");
    connection.SetParamValue("CommunicationProtocol", "tcp/ip");
    EXPECT_EQ(connection.ParamValue("Port"), "211");
    connection.SetParamValue("CommunicationProtocol", "http");
    connection.SetParamValue("Port", "9090");
    EXPECT_EQ(connection.ParamValue("Port"), "9090");
}

TEST(TSQLConnectionTest, SettingsItCannotServeFailAndLeaveItClosed)
{
    struct Case {
        std::string driver;
        std::vector<std::string> params;
        std::string message;
    };
    // The numbers sit on the edges of their ranges: 0 and 65536 fall just outside 1 to 65535, and
    // -1 just below a read timeout's lowest value, 0. The highest, 86400000 ms, is 24 hours.
    const Case cases[] = {
        { "Other", {}, "Unknown driver \"Other\"" },
        { "Remoting", { "CommunicationProtocol=https" },
            "Communication protocol \"https\" is not supported; use \"tcp/ip\" or \"http\"" },
        { "Remoting", { "CommunicationProtocol=http", "URLPath=/app?x=1" },
            "URLPath \"/app?x=1\" is not a plain path (such as /app)" },
        { "Remoting", { "Port=abc" }, "Port \"abc\" is not a number from 1 to 65535" },
        { "Remoting", { "Port=0" }, "Port \"0\" is not a number from 1 to 65535" },
        { "Remoting", { "Port=65536" }, "Port \"65536\" is not a number from 1 to 65535" },
        { "Remoting", { "BufferKBSize=0" }, "BufferKBSize \"0\" is not a number from 1 to 65536" },
        { "Remoting", { "ReadTimeout=-1" }, "ReadTimeout \"-1\" is not a number from 0 to 86400000" },
        { "Remoting", { "ReadTimeout=soon" }, "ReadTimeout \"soon\" is not a number from 0 to 86400000" },
    };
    for (const Case& c : cases) {
        TSQLConnection connection;
        connection.DriverName = c.driver;
        connection.Params = c.params;
        try {
            connection.Open();
            ADD_FAILURE() << "opened with " << c.message;
        } catch (const TDBXError& e) {
            // The whole message is compared, so a change of wording in the driver has to be made
            // here too.
            EXPECT_EQ(e.Message(), c.message);
        }
        EXPECT_FALSE(connection.Connected());
    }
}

// A suite of its own, because GoogleTest does not allow TEST and TEST_F, with their different
// fixture classes, under one suite name.
class TSQLConnectionServerTest : public ServerFixture { };

TEST_F(TSQLConnectionServerTest, OpensOnTheGivenHostAndPortAndClosesAgain)
{
    TSQLConnection connection;
    connection.DriverName = "Remoting";
    connection.SetParamValue("HostName", "127.0.0.1");
    connection.SetParamValue("Port", std::to_string(TCP.BoundPort()));
    connection.Open();
    ASSERT_TRUE(connection.Connected());
    // An ASSERT, since the pointer is dereferenced on the next line.
    ASSERT_NE(connection.DBXConnection(), nullptr);
    auto command = Command(*connection.DBXConnection(), "TTestMethods.Reverse");
    command->Parameters()[0].Value().SetWideString(u"hi");
    command->ExecuteUpdate();
    EXPECT_EQ(command->Parameters()[1].Value().GetWideString(), u"ih");
    EXPECT_TRUE(Eventually([&] { return TCP.ConnectionCount() == 1; }));

    connection.Close();
    EXPECT_EQ(connection.DBXConnection(), nullptr);
    EXPECT_TRUE(Eventually([&] { return TCP.ConnectionCount() == 0; }));
}

TEST_F(TSQLConnectionServerTest, AServerThatIsNotThereFailsToOpen)
{
    // Read while the server is still running; once it has stopped, nothing of its own listens
    // there and the connection is refused.
    auto port = TCP.BoundPort();
    Server.Stop();
    TSQLConnection connection;
    connection.DriverName = "Remoting";
    connection.SetParamValue("HostName", "127.0.0.1");
    connection.SetParamValue("Port", std::to_string(port));
    EXPECT_THROW(connection.Open(), TDBXError);
    EXPECT_FALSE(connection.Connected());
}

TEST(TSQLConnectionTimeoutTest, AServerThatNeverAnswersFailsTheCallOnceTheReadTimeoutRunsOut)
{
    testkit::TSilentServer silent;
    TSQLConnection connection;
    connection.DriverName = "Remoting";
    connection.SetParamValue("HostName", "127.0.0.1");
    connection.SetParamValue("Port", std::to_string(silent.Port()));
    connection.SetParamValue("ReadTimeout", "200");
    // Opening over TCP succeeds although the peer says nothing. The first answer is awaited in
    // Prepare, so the timeout shows there.
    connection.Open();
    auto command = connection.DBXConnection()->CreateCommand();
    command->CommandType = TDBXCommand::ServerMethod;
    command->Text = "TServerMethods.ReverseString";
    const auto start = std::chrono::steady_clock::now();
    try {
        command->Prepare();
        ADD_FAILURE() << "an answer from a silent server";
    } catch (const EConnectionLost& e) {
        EXPECT_EQ(e.Message(), "Timed out after 200 ms waiting for the peer");
    }
    // The limit is loose for slow machines, yet below the default read timeout of 30000 ms, so a
    // setting of 200 that was ignored would be noticed.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    EXPECT_FALSE(connection.Connected()) << "the connection is of no further use";
}

TEST_F(TSQLConnectionServerTest, TheHTTPPortIsNamedAsSuch)
{
    TSQLConnection connection;
    connection.DriverName = "Remoting";
    connection.SetParamValue("HostName", "127.0.0.1");
    connection.SetParamValue("Port", std::to_string(HTTP.BoundPort()));
    // As with the silent server, Open alone does not reveal the wrong port; the server's first
    // answer does, while the command is being set up.
    connection.Open();
    try {
        Command(*connection.DBXConnection(), "TTestMethods.Reverse");
        ADD_FAILURE() << "a Remoting answer from the HTTP port";
    } catch (const EProtocolError& e) {
        EXPECT_EQ(e.Message(),
            "The server at 127.0.0.1:" + std::to_string(HTTP.BoundPort())
                + " answered as an HTTP server: this is its HTTP port; connect to its Remoting TCP port "
                  "instead (211 unless the server was told otherwise)");
    }
    EXPECT_FALSE(connection.Connected());
}

TEST(TunnelPathTest, APrefixGoesBeforeTheTunnelsPath)
{
    // An empty prefix and a lone slash add nothing. A missing leading slash is added and a
    // trailing one dropped, so "app" and "/app/" give the same path.
    const std::pair<std::string, std::string> cases[] = {
        { "", "/remoting/tunnel" },
        { "/", "/remoting/tunnel" },
        { "app", "/app/remoting/tunnel" },
        { "/app/", "/app/remoting/tunnel" },
        { "/a/b", "/a/b/remoting/tunnel" },
    };
    for (const auto& [prefix, path] : cases)
        EXPECT_EQ(TDBXTunnelChannel::TunnelPath(prefix), path) << prefix;
    // These would change the request and not just its path: a query, a space that ends the target,
    // a fragment, and a line break that would start a header of its own.
    for (const char* bad : { "/app?x", "/a b", "/a#b", "/a\r\nX: y" })
        EXPECT_THROW(TDBXTunnelChannel::TunnelPath(bad), TDBXError) << bad;
}

// The tunnel with a short long poll, so that a call that takes a while is answered "no frame yet"
// a few times before its result, and at most one session.
class TunnelConnectionTest : public ::testing::Test {
protected:
    TunnelConnectionTest()
    {
        ServerClass.OnGetClass = [](TDSServerClass&, const TDSClass*& cls) { cls = &TTestMethods::Class(); };
        HTTP.HttpPort = 0;
        HTTP.BindAddress = "127.0.0.1";
        HTTP.ThreadCount = 2;
        HTTP.TunnelPollTimeout = std::chrono::milliseconds(10);
        HTTP.TunnelMaxSessions = 1;
        // The held state is static in TTestMethods and so outlives a test; it is reset before the
        // server can take a call.
        TTestMethods::ResetHeld();
        Server.Start();
        Connection.DriverName = "Remoting";
        // Set after Start, because the port is not known before.
        Connection.Params = { "HostName=127.0.0.1", "CommunicationProtocol=http",
            "Port=" + std::to_string(HTTP.BoundPort()) };
    }
    ~TunnelConnectionTest() override
    {
        // First of the three, so that a test which ended early leaves no call held while the
        // connection closes and the server stops.
        TTestMethods::ReleaseHeld();
        Connection.Close();
        Server.Stop();
    }

    static bool Eventually(const std::function<bool()>& condition)
    {
        for (int i = 0; i < 500 && !condition(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return condition();
    }

    // The service and the class registration refer to Server, so they follow it and are destroyed
    // before it.
    TDSServer Server;
    TDSHTTPService HTTP { Server };
    TDSServerClass ServerClass { Server };
    TSQLConnection Connection;
};

TEST_F(TunnelConnectionTest, ACallLongerThanThePollIsAskedForAgainUntilItsResultComes)
{
    Connection.Open();
    auto command = Connection.DBXConnection()->CreateCommand();
    command->CommandType = TDBXCommand::ServerMethod;
    command->Text = "TTestMethods.Hold";
    command->Prepare();
    command->Parameters()[0].Value().SetWideString(u"held");
    // ExecuteUpdate blocks this thread until the method is released, so another thread must do
    // that. It waits until the call is held, then 100 ms more, about ten polls of 10 ms. If the
    // wait gives up, it releases all the same, and the test does not hang.
    std::thread release([] {
        Eventually([] { return TTestMethods::Holding == 1; });
        std::this_thread::sleep_for(std::chrono::milliseconds(100)); // several polls go unanswered
        TTestMethods::ReleaseHeld();
    });
    command->ExecuteUpdate();
    release.join();
    EXPECT_EQ(command->Parameters()[1].Value().GetWideString(), u"held");
}

TEST_F(TunnelConnectionTest, ClosingEndsTheSessionAndASessionBeyondTheLimitIsTheServersBusyError)
{
    Connection.Open();
    // Checked without waiting: the session must exist by the time Open returns.
    EXPECT_EQ(HTTP.TunnelSessionCount(), 1u);
    TSQLConnection second;
    second.DriverName = "Remoting";
    second.Params = Connection.Params;
    try {
        second.Open();
        ADD_FAILURE() << "a session beyond the limit";
    } catch (const ERemoteException& e) {
        // The refusal is raised on the server and arrives with its class name, which tells it from
        // a failure of the connection itself.
        EXPECT_STREQ(e.ClassName(), "EServerBusy");
        EXPECT_EQ(e.Message(), "The server is serving its limit of 1 tunnel sessions; try again later");
    }
    EXPECT_FALSE(second.Connected());

    Connection.Close();
    EXPECT_TRUE(Eventually([&] { return HTTP.TunnelSessionCount() == 0; }))
        << "the session ended long before its idle time";
    // The same object whose Open failed is used again, so a refused attempt must leave it fit for
    // another, and the session that was closed must have made room.
    second.Open();
    EXPECT_TRUE(second.Connected());
}

} // namespace

} // namespace remoting::test
