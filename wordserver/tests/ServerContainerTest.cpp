/*
 * Runs the string service inside the test process and checks its answers from the outside. The
 * fixture starts a container on ports the system picks and opens one remoting connection to it;
 * tests then call methods over that connection or send raw HTTP through a loopback client. The
 * settings and port tests build containers of their own, because they need a special bind address,
 * an access log or a clash of ports. The same methods are called over both transports, so a change
 * in a reply's text shows up here as a failed string comparison.
 */
#include "wordserver/ServerContainer.h"

#include "platform/remoting/Errors.h"
#include "platform/remoting/TDBXCommand.h"
#include "platform/remoting/TDBXConnection.h"
#include "platform/remoting/tests/TFunctionCallback.h"
#include "platform/rtl/Exception.h"
#include "testkit/TLoopbackClient.h"

#include <boost/json/serialize.hpp>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <regex>
#include <sstream>
#include <unistd.h>

namespace wordserver {
namespace {

using remoting::test::TFunctionCallback;
using testkit::TLoopbackClient;

// The string service in its container, on free loopback ports, reached as its clients reach it.
class ServerContainerTest : public ::testing::Test {
protected:
    // The container asked for port 0, so the real port is known only once it listens; BoundPort
    // gives the one to connect to.
    ServerContainerTest() { Connection.Open("127.0.0.1", Container.DSTCPServerTransport1.BoundPort()); }

    // Gives back a command ready for its arguments. Prepare has to run before a test indexes
    // Parameters(), since no test adds parameters itself; the arguments come first and the result
    // follows the last of them.
    std::unique_ptr<remoting::TDBXCommand> Command(const std::string& text)
    {
        auto command = Connection.CreateCommand();
        command->CommandType = remoting::TDBXCommand::ServerMethod;
        command->Text = text;
        command->Prepare();
        return command;
    }

    // Boils a response down to its status and body. "HTTP/1.1 " is nine characters long, so the
    // search from 9 finds the space behind the code: "HTTP/1.1 200 OK" becomes "HTTP/1.1 200". The
    // body starts four characters after the start of the blank line's "\r\n\r\n". The target goes
    // out as given, so a space in it must already be written as %20.
    std::string Rest(const std::string& target)
    {
        TLoopbackClient client(Container.DSHTTPService1.BoundPort());
        client.Send("GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
        auto response = client.ReadToEnd();
        return response.substr(0, response.find(' ', 9)) + " "
            + response.substr(response.find("\r\n\r\n") + 4);
    }

    // Declared before Connection, so that it is listening when the constructor connects and is
    // destroyed only after the connection is gone.
    TServerContainer3 Container { TServerPorts { 0, 0 } };
    remoting::TDBXConnection Connection;
};

TEST_F(ServerContainerTest, ServesTheThreeMethodsOverTCP)
{
    auto reverse = Command("TServerMethods.ReverseString");
    reverse->Parameters()[0].Value().SetWideString(u"abc");
    reverse->ExecuteUpdate();
    EXPECT_EQ(reverse->Parameters()[1].Value().GetWideString(), u"cba");

    auto transform = Command("TServerMethods.TransformString");
    transform->Parameters()[0].Value().SetWideString(u"Hello World");
    transform->ExecuteUpdate();
    EXPECT_EQ(boost::json::serialize(transform->Parameters()[1].Value().GetJSONValue()),
        R"({"Original":"Hello World","Upper":"HELLO WORLD","Lower":"hello world","Reverse":"dlroW olleH"})");

    auto words = Command("TServerMethods.ReverseWordsInStream");
    std::vector<std::string> seen;
    words->Parameters()[0].Value().SetCallbackValue(
        std::make_unique<TFunctionCallback>([&](const boost::json::value& arg) {
            seen.push_back(boost::json::serialize(arg));
            // True for the first two words and false for the third, which asks the server to stop.
            // The third word has then been reported but not reversed, and the fourth is never
            // reported: "one two three four" gives "eno owt three four" and three entries in
            // `seen`.
            return boost::json::value(seen.size() != 3);
        }));
    words->Parameters()[1].Value().SetStream(
        std::make_shared<rtl::TStringStream>("one two three four"), true);
    words->ExecuteUpdate();
    auto result = words->Parameters()[2].Value().GetStream(false);
    EXPECT_EQ(dynamic_cast<rtl::TMemoryStream&>(*result).Bytes(), "eno owt three four");
    // An assertion that ends the test, because the lines below index `seen`.
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0], R"({"Original":"one","Reverse":"eno"})");
    EXPECT_EQ(seen[2], R"({"Original":"three","Reverse":"eerht"})");
}

TEST_F(ServerContainerTest, ServesTheThreeMethodsOverREST)
{
    EXPECT_EQ(Rest("/remoting/rest/TServerMethods/ReverseString/abc"), R"(HTTP/1.1 200 {"result":["cba"]})");
    EXPECT_EQ(Rest("/remoting/rest/TServerMethods/TransformString/Hello%20World"),
        R"(HTTP/1.1 200 {"result":[{"Original":"Hello World","Upper":"HELLO WORLD","Lower":"hello world","Reverse":"dlroW olleH"}]})");
    // A call-back cannot be given in a URL, so this method is refused with 400, while an unknown
    // method gets 404.
    auto words = Rest("/remoting/rest/TServerMethods/ReverseWordsInStream/abc");
    EXPECT_TRUE(
        words.starts_with("HTTP/1.1 400 {\"error\":\"TServerMethods.ReverseWordsInStream takes a call-back"))
        << words;
    EXPECT_TRUE(Rest("/remoting/rest/TServerMethods/NoSuch/abc").starts_with("HTTP/1.1 404 {\"error\":"));
}

TEST_F(ServerContainerTest, AMissingCallBackIsRefusedWithAClearError)
{
    // Parameter 0 is left unset on purpose; the server sees it as a null call-back and its error
    // comes back as an exception on the client.
    auto words = Command("TServerMethods.ReverseWordsInStream");
    words->Parameters()[1].Value().SetStream(std::make_shared<rtl::TStringStream>("a b"), true);
    try {
        words->ExecuteUpdate();
        ADD_FAILURE();
    } catch (const remoting::ERemoteException& e) {
        EXPECT_STREQ(e.ClassName(), "EArgumentException");
        EXPECT_EQ(
            e.Message(), "Argument 0 of TServerMethods.ReverseWordsInStream must be a call-back, not null");
    }
}

TEST(ServerContainerSettingsTest, BothListenersBindTheAddressGiven)
{
    TServerContainer3 container { TServerSettings { .ports = { 0, 0 }, .bindAddress = "::1" } };
    const auto tcp = container.DSTCPServerTransport1.BoundPort();
    const auto http = container.DSHTTPService1.BoundPort();
    remoting::TDBXConnection connection;
    connection.Open("::1", tcp);
    EXPECT_TRUE(connection.Connected());
    TLoopbackClient client(http, "::1");
    // Sent without the helper of the fixture, which connects to the IPv4 loopback address only.
    client.Send("GET /remoting/rest/TServerMethods/ReverseString/ab HTTP/1.1\r\nConnection: close\r\n\r\n");
    EXPECT_TRUE(client.ReadToEnd().ends_with(R"({"result":["ba"]})"));
    for (auto port : { tcp, http })
        EXPECT_THROW(TLoopbackClient(port, "127.0.0.1"), boost::system::system_error)
            << "IPv4 reached port " << port;
}

TEST(ServerContainerSettingsTest, TheAccessLogHasALineForEveryAnswer)
{
    // The process id in the name keeps test runs going on at the same time from sharing a log.
    const auto path
        = std::filesystem::temp_directory_path() / ("wordserver-access-" + std::to_string(::getpid()));
    {
        TServerContainer3 container { TServerSettings { .ports = { 0, 0 },
            .bindAddress = "127.0.0.1",
            .accessLog = std::make_shared<net::TAccessLog>(path.string()) } };
        // One request that succeeds, one for an unknown path in HTTP/1.0, and one that is no valid
        // request line. Each is read to its end before the next is sent, which fixes the order of
        // the log lines.
        for (const std::string request : { "GET /remoting/rest/TServerMethods/ReverseString/ab HTTP/1.1\r\n",
                 "GET /nowhere HTTP/1.0\r\n", "BAD\r\n" }) {
            TLoopbackClient client(container.DSHTTPService1.BoundPort());
            client.Send(request + "Connection: close\r\n\r\n");
            client.ReadToEnd();
        }
    }
    std::stringstream log;
    log << std::ifstream(path).rdbuf();
    std::filesystem::remove(path);
    // The whole log must match, so a missing, extra or misplaced line fails. The 17 is the length
    // of {"result":["ba"]}; the sizes of the error bodies are left open. A request that could not
    // be parsed is logged as "-".
    const std::regex lines(
        "127\\.0\\.0\\.1 - - \\[[^\\]]+\\] \"GET /remoting/rest/TServerMethods/ReverseString/ab "
        "HTTP/1\\.1\" 200 17\n"
        "127\\.0\\.0\\.1 - - \\[[^\\]]+\\] \"GET /nowhere HTTP/1\\.0\" 404 [0-9]+\n"
        "127\\.0\\.0\\.1 - - \\[[^\\]]+\\] \"-\" 400 [0-9]+\n");
    EXPECT_TRUE(std::regex_match(log.str(), lines)) << log.str();
}

TEST(ServerContainerPortTest, APortInUseFailsTheContainer)
{
    // Stays alive to the end of the test and so keeps its port taken while the second container
    // tries to bind it.
    TServerContainer3 first { TServerPorts { 0, 0 } };
    auto port = first.DSTCPServerTransport1.BoundPort();
    try {
        TServerContainer3 second { TServerPorts { port, 0 } };
        ADD_FAILURE() << "the second container started";
    } catch (const rtl::Exception& e) {
        EXPECT_STREQ(e.ClassName(), "ESocketError");
        EXPECT_EQ(e.Message(),
            "Could not bind socket on port " + std::to_string(port) + ": Address already in use");
    }
}

} // namespace
} // namespace wordserver
