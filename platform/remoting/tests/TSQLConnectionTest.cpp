#include "platform/remoting/TSQLConnection.h"

#include "platform/remoting/Errors.h"
#include "platform/remoting/tests/ServerFixture.h"

#include <gtest/gtest.h>

namespace remoting::test {

namespace {

TEST(TSQLConnectionTest, ParametersTheLinesLeaveOutTakeTheDriverDefaults)
{
    TSQLConnection connection;
    connection.Params = { "DriverUnit=RemotingDriver" };
    EXPECT_EQ(connection.ParamValue("HostName"), "localhost");
    EXPECT_EQ(connection.ParamValue("Port"), "211");
    EXPECT_EQ(connection.ParamValue("CommunicationProtocol"), "tcp/ip");
    EXPECT_EQ(connection.ParamValue("BufferKBSize"), "32");
    EXPECT_EQ(connection.ParamValue("DriverUnit"), "RemotingDriver");
    EXPECT_EQ(connection.ParamValue("Unheard"), "");

    connection.SetParamValue("port", "2211");
    connection.SetParamValue("Port", "2212");
    EXPECT_EQ(connection.Params, (std::vector<std::string> { "DriverUnit=RemotingDriver", "Port=2212" }));
    EXPECT_EQ(connection.ParamValue("PORT"), "2212");
    EXPECT_EQ(connection.DBXConnection(), nullptr);
}

TEST(TSQLConnectionTest, SettingsItCannotServeFailAndLeaveItClosed)
{
    struct Case {
        std::string driver;
        std::vector<std::string> params;
        std::string message;
    };
    const Case cases[] = {
        { "Other", {}, "Unknown driver \"Other\"" },
        { "Remoting", { "CommunicationProtocol=http" },
            "Communication protocol \"http\" is not supported; use \"tcp/ip\"" },
        { "Remoting", { "Port=abc" }, "Port \"abc\" is not a number from 1 to 65535" },
        { "Remoting", { "Port=0" }, "Port \"0\" is not a number from 1 to 65535" },
        { "Remoting", { "Port=65536" }, "Port \"65536\" is not a number from 1 to 65535" },
        { "Remoting", { "BufferKBSize=0" }, "BufferKBSize \"0\" is not a number from 1 to 65536" },
    };
    for (const Case& c : cases) {
        TSQLConnection connection;
        connection.DriverName = c.driver;
        connection.Params = c.params;
        try {
            connection.Open();
            ADD_FAILURE() << "opened with " << c.message;
        } catch (const TDBXError& e) {
            EXPECT_EQ(e.Message(), c.message);
        }
        EXPECT_FALSE(connection.Connected());
    }
}

class TSQLConnectionServerTest : public ServerFixture { };

TEST_F(TSQLConnectionServerTest, OpensOnTheGivenHostAndPortAndClosesAgain)
{
    TSQLConnection connection;
    connection.DriverName = "Remoting";
    connection.SetParamValue("HostName", "127.0.0.1");
    connection.SetParamValue("Port", std::to_string(TCP.BoundPort()));
    connection.Open();
    ASSERT_TRUE(connection.Connected());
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
    auto port = TCP.BoundPort();
    Server.Stop();
    TSQLConnection connection;
    connection.DriverName = "Remoting";
    connection.SetParamValue("HostName", "127.0.0.1");
    connection.SetParamValue("Port", std::to_string(port));
    EXPECT_THROW(connection.Open(), TDBXError);
    EXPECT_FALSE(connection.Connected());
}

} // namespace

} // namespace remoting::test
