/*
 * Starts the real server program as a child process, reads its two ports from the banner it
 * prints, and calls its methods through the client component. The fixture does this anew for each
 * test and transport: the ports must be known before the connection can open, and a command can be
 * prepared once it is open. Tests of failures also look at whether the connection still counts as
 * open afterwards. The path prefix test builds a server and connection of its own, as it concerns
 * the tunnel alone.
 */
#include "platform/remoting/Errors.h"
#include "platform/remoting/TDBXCommand.h"
#include "platform/remoting/TSQLConnection.h"
#include "platform/remoting/tests/TFunctionCallback.h"
#include "testkit/TChildProcess.h"

#include <boost/json/serialize.hpp>
#include <csignal>
#include <gtest/gtest.h>
#include <regex>

namespace wordserver::test {
namespace {

using namespace std::chrono_literals;
using remoting::test::TFunctionCallback;
using testkit::TChildProcess;

struct TPorts {
    std::uint16_t tcp { 0 };
    std::uint16_t http { 0 };
};

// The real wordserver program, serving on free ports until it is killed.
TChildProcess Wordserver()
{
    TChildProcess::TOptions options;
    options.errors = TChildProcess::TErrors::WithOutput;
    return TChildProcess(WORDSERVER_PATH, { "--no-console", "--tcp-port", "0", "--http-port", "0" }, options);
}

// The ports from the server's banner; zeros if it printed none.
TPorts PortsOf(TChildProcess& server)
{
    server.WaitForOutput("HTTP port", 10s);
    // The wait is for the words alone; the number and line end that the pattern below needs may
    // still be on their way, so the rest of the line is read first.
    server.ReadLine();
    std::smatch ports;
    // The matches point into this string, so it has to be a named one that outlives them.
    const std::string banner = server.Out();
    // Both lines must stand together and end in a line break, so a number read halfway cannot
    // match: "TCP/IP port 40001" followed by "HTTP port 40002" gives { 40001, 40002 }.
    if (!std::regex_search(banner, ports, std::regex("TCP/IP port ([0-9]+)\nHTTP port ([0-9]+)\n")))
        return {};
    return { static_cast<std::uint16_t>(std::stoi(ports[1])),
        static_cast<std::uint16_t>(std::stoi(ports[2])) };
}

// The real wordserver program on free ports, reached by the client component over its TCP port
// (the default) or through the tunnel on its HTTP port; every case runs over both and must see
// the same.
class TunnelClientTest : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override
    {
        const auto ports = PortsOf(Server);
        // A fatal failure here keeps the test body from running, so no case goes on without a
        // server.
        ASSERT_NE(ports.http, 0) << Server.Out();
        TCPPort = ports.tcp;
        HTTPPort = ports.http;
        Connection.DriverName = "Remoting";
        Connection.SetParamValue("HostName", "127.0.0.1");
        if (Tunnel()) {
            Connection.SetParamValue("CommunicationProtocol", "http");
            Connection.SetParamValue("Port", std::to_string(HTTPPort));
        } else {
            Connection.SetParamValue("Port", std::to_string(TCPPort)); // the protocol left to its default
        }
        Connection.Open();
    }

    bool Tunnel() const { return GetParam() == "http"; }

    // Preparing already asks the server: a name it does not know throws here, before there are
    // parameters to fill.
    std::unique_ptr<remoting::TDBXCommand> Command(const std::string& text)
    {
        auto command = Connection.DBXConnection()->CreateCommand();
        command->CommandType = remoting::TDBXCommand::ServerMethod;
        command->Text = text;
        command->Prepare();
        return command;
    }

    // ReverseWordsInStream over the text, each call-back answered as `answer` says; the words seen.
    std::string Words(const std::string& text, std::vector<std::string>& seen,
        const std::function<bool(std::size_t)>& answer)
    {
        auto words = Command("TServerMethods.ReverseWordsInStream");
        // The call-back holds references to the caller's list and answer, which is sound because
        // it runs while ExecuteUpdate below is still waiting.
        words->Parameters()[0].Value().SetCallbackValue(
            std::make_unique<TFunctionCallback>([&](const boost::json::value& arg) {
                // The word is stored before the answer is asked for, so `answer` gets a count from
                // 1: the first word gives 1.
                seen.push_back(boost::json::serialize(arg));
                return boost::json::value(answer(seen.size()));
            }));
        words->Parameters()[1].Value().SetStream(std::make_shared<rtl::TStringStream>(text), true);
        words->ExecuteUpdate();
        return std::string(
            dynamic_cast<rtl::TMemoryStream&>(*words->Parameters()[2].Value().GetStream(false)).Bytes());
    }

    std::u16string Reverse(std::u16string_view text)
    {
        auto reverse = Command("TServerMethods.ReverseString");
        reverse->Parameters()[0].Value().SetWideString(text);
        reverse->ExecuteUpdate();
        return reverse->Parameters()[1].Value().GetWideString();
    }

    // Declared before Connection and so destroyed after it: the connection is taken down while its
    // server still runs.
    TChildProcess Server = Wordserver();
    std::uint16_t TCPPort { 0 };
    std::uint16_t HTTPPort { 0 };
    remoting::TSQLConnection Connection;
};

// The names are spelled out because a test name may not hold the slash of "tcp/ip".
INSTANTIATE_TEST_SUITE_P(Transports, TunnelClientTest, ::testing::Values("tcp/ip", "http"),
    [](const auto& info) { return info.param == "http" ? std::string("HTTP") : std::string("TCP"); });

TEST_P(TunnelClientTest, AWordStreamAnswersEachCallBackAndStopsAtTheFirstFalse)
{
    std::vector<std::string> seen;
    // The third word is shown to the call-back, but the false leaves it as it was: "one" and "two"
    // are reversed, "three" stays, and "four" is not asked about.
    EXPECT_EQ(Words("one two three four", seen, [](std::size_t n) { return n != 3; }), "eno owt three four");
    EXPECT_EQ(seen,
        (std::vector<std::string> { R"({"Original":"one","Reverse":"eno"})",
            R"({"Original":"two","Reverse":"owt"})", R"({"Original":"three","Reverse":"eerht"})" }));

    seen.clear();
    EXPECT_EQ(Words("ab cd", seen, [](std::size_t) { return true; }), "ba dc")
        << "a second run on the session";
    EXPECT_EQ(seen.size(), 2u);
}

TEST_P(TunnelClientTest, ReverseStringAndTransformStringComeBack)
{
    EXPECT_EQ(Reverse(u"abc"), u"cba");
    auto transform = Command("TServerMethods.TransformString");
    transform->Parameters()[0].Value().SetWideString(u"Hi");
    transform->ExecuteUpdate();
    EXPECT_EQ(boost::json::serialize(transform->Parameters()[1].Value().GetJSONValue()),
        R"({"Original":"Hi","Upper":"HI","Lower":"hi","Reverse":"iH"})");
}

TEST_P(TunnelClientTest, AnUnknownMethodIsTheServersErrorAndTheConnectionServesOn)
{
    // The error comes out of Prepare inside Command, so nothing is executed here.
    try {
        Command("TServerMethods.NoSuch");
        ADD_FAILURE() << "prepared a method the server does not have";
    } catch (const remoting::ERemoteException& e) {
        EXPECT_STREQ(e.ClassName(), "EMethodNotFound");
        EXPECT_EQ(e.Message(), "Server method TServerMethods.NoSuch not found");
    }
    ASSERT_TRUE(Connection.Connected());
    EXPECT_EQ(Reverse(u"ab"), u"ba");
}

TEST_P(TunnelClientTest, AServerThatGoesAwayDuringTheRunFailsTheCall)
{
    std::vector<std::string> seen;
    try {
        // The second call-back kills the server and still returns true, so that answer has nowhere
        // to go and the run fails inside ExecuteUpdate.
        Words("one two three four", seen, [this](std::size_t n) {
            if (n == 2)
                Server.Kill(); // its sockets close with it, and nothing listens on its ports
            return true;
        });
        ADD_FAILURE() << "a result from a server that is gone";
    } catch (const remoting::EConnectionLost&) { }
    // The two are "one" and "two"; a third would mean that the run went on after the kill.
    EXPECT_EQ(seen.size(), 2u);
    EXPECT_FALSE(Connection.Connected());
}

TEST_P(TunnelClientTest, TheOtherTransportsPortIsNamedAsSuch)
{
    Connection.Close();
    // The port alone is swapped. The protocol stays as SetUp left it, so the client speaks HTTP to
    // the TCP port, or the framed protocol to the HTTP port.
    Connection.SetParamValue("Port", std::to_string(Tunnel() ? TCPPort : HTTPPort));
    const std::string expected = Tunnel() ? "The server at 127.0.0.1:" + std::to_string(TCPPort)
            + " did not answer in HTTP: this is not its HTTP port; connect to the port of its HTTP service "
              "instead (8080 unless the server was told otherwise)"
                                          : "The server at 127.0.0.1:" + std::to_string(HTTPPort)
            + " answered as an HTTP server: this is its HTTP port; connect to its Remoting TCP port "
              "instead (211 unless the server was told otherwise)";
    // Opening and preparing share the block, so the error may come from either step.
    try {
        Connection.Open();
        Command("TServerMethods.ReverseString");
        ADD_FAILURE() << "a Remoting answer from the other port";
    } catch (const remoting::EProtocolError& e) {
        EXPECT_EQ(e.Message(), expected);
    }
    EXPECT_FALSE(Connection.Connected());
}

TEST(TunnelPathTest, APrefixThatTheHostDoesNotServeIsNamed)
{
    auto server = Wordserver();
    const auto port = std::to_string(PortsOf(server).http);
    remoting::TSQLConnection connection;
    connection.DriverName = "Remoting";
    connection.Params
        = { "HostName=127.0.0.1", "CommunicationProtocol=http", "Port=" + port, "URLPath=/app/" };
    try {
        connection.Open();
        ADD_FAILURE() << "a tunnel under a prefix the server does not have";
    } catch (const remoting::TDBXError& e) {
        // The prefix "/app/" is put before "remoting/tunnel". The text after the bracket is left
        // open, and shown if the start does not match.
        EXPECT_TRUE(e.Message().starts_with(
            "The server at 127.0.0.1:" + port + " has no Remoting tunnel at /app/remoting/tunnel ("))
            << e.Message();
    }
    EXPECT_FALSE(connection.Connected());
}

} // namespace
} // namespace wordserver::test
