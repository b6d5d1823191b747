#include "platform/remoting/TDSFrameDecoder.h"
#include "platform/remoting/TDSHTTPService.h"
#include "platform/remoting/TDSServer.h"
#include "platform/remoting/TDSServerClass.h"
#include "platform/remoting/TDSTCPServerTransport.h"
#include "platform/remoting/tests/ReadFrame.h"
#include "platform/remoting/tests/TTunnelClient.h"
#include "platform/remoting/tests/TestMethods.h"
#include "platform/signin/TSignIn.h"
#include "testkit/Fetch.h"
#include "testkit/TLoopbackClient.h"
#include "testkit/TTestUsersFile.h"

#include <boost/beast/http.hpp>
#include <gtest/gtest.h>

namespace remoting::test {
namespace {

namespace http = boost::beast::http;
using protocol::TFrameKind;
using protocol::TFrameWriter;
using testkit::TTestUsersFile;

std::string Basic(const std::string& name, const std::string& password)
{
    return testkit::TTestUsersFile::BasicAuthorization(name, password);
}

// The frame's kind and, for an Error, "<class>: <message>"; "Result" for a Result.
std::string Answer(const std::string& frame)
{
    if (frame.size() < 5)
        return "(no frame)";
    TDSFrameDecoder decoder;
    decoder.Feed(frame);
    const auto decoded = decoder.Next();
    if (!decoded)
        return "(bad frame)";
    if (decoded->kind == TFrameKind::Result)
        return "Result";
    if (decoded->kind != TFrameKind::Error)
        return "kind " + std::to_string(static_cast<int>(decoded->kind));
    const auto error = protocol::ParseError(decoded->body);
    return std::string(error.className) + ": " + std::string(error.message);
}

std::string SignInFrame(const std::string& name, const std::string& password)
{
    return TFrameWriter(TFrameKind::SignIn).ShortString(name).ShortString(password).Finish();
}

std::string EchoFrame()
{
    return TFrameWriter(TFrameKind::Call)
        .ShortString("TTestMethods.Echo")
        .U16(1)
        .JSONValue(boost::json::value(7))
        .Finish();
}

constexpr const char* Wrong = "ESignInFailed: Wrong user name or password";

// A server with the test class on TCP and HTTP on loopback that lets in only the users of a file.
class SignInTest : public ::testing::Test {
protected:
    SignInTest()
    {
        ServerClass.OnGetClass = [](TDSServerClass&, const TDSClass*& cls) { cls = &TTestMethods::Class(); };
        TCP.Port = 0;
        TCP.BindAddress = "127.0.0.1";
        HTTP.HttpPort = 0;
        HTTP.BindAddress = "127.0.0.1";
        HTTP.ThreadCount = 2;
        HTTP.AddPage("/", "text/html; charset=utf-8", "<p>page</p>");
        Server.SignIn = std::make_shared<signin::TSignIn>(Users.Path());
        Server.Start();
        TTestMethods::Echoes = 0;
    }
    ~SignInTest() override { Server.Stop(); }

    std::string Exchange(testkit::TLoopbackClient& client, const std::string& frame)
    {
        client.Send(frame);
        return Answer(ReadFrame(client));
    }

    testkit::TResponse Http(http::verb verb, const std::string& target, const std::string& authorization,
        testkit::THeaders headers = {})
    {
        if (!authorization.empty())
            headers.emplace_back("Authorization", authorization);
        return testkit::Fetch(HTTP.BoundPort(), verb, target, {}, headers);
    }

    TTestUsersFile Users { { { "ann", "ann's pass", TTestUsersFile::TMethod::Yescrypt },
        { "bob", "bob's pass", TTestUsersFile::TMethod::SHA512 } } };
    TDSServer Server;
    TDSTCPServerTransport TCP { Server };
    TDSHTTPService HTTP { Server };
    TDSServerClass ServerClass { Server };
};

TEST_F(SignInTest, TCPRefusesCallsUntilASignInAndKeepsTheConnectionThroughout)
{
    testkit::TLoopbackClient client(TCP.BoundPort());
    const std::string required
        = "ESignInRequired: This server asks for a user name and password: sign in first";
    const std::pair<std::string, std::string> steps[] = {
        { EchoFrame(), required },
        { TFrameWriter(TFrameKind::Prepare).ShortString("TTestMethods.Echo").Finish(), required },
        { SignInFrame("ann", "bob's pass"), Wrong },
        { SignInFrame("carl", "ann's pass"), Wrong }, // an unknown name: the same answer
        { EchoFrame(), required }, { SignInFrame("ann", "ann's pass"), "Result" }, { EchoFrame(), "Result" },
        { SignInFrame("bob", "bob's pass"), "EProtocolError: Already signed in" },
        { EchoFrame(), "Result" }, // still signed in, as ann
    };
    int step = 0;
    for (const auto& [frame, expected] : steps)
        EXPECT_EQ(Exchange(client, frame), expected) << "step " << ++step;
    EXPECT_EQ(TTestMethods::Echoes, 2);
}

TEST_F(SignInTest, HTTPAsksEveryRouteAndRunsNothingItRefuses)
{
    const testkit::THeaders upgrade { { "Upgrade", "websocket" }, { "Connection", "Upgrade" },
        { "Sec-WebSocket-Version", "13" }, { "Sec-WebSocket-Key", "dGhlIHNhbXBsZSBub25jZQ==" } };
    struct TRoute {
        const char* what;
        http::verb verb;
        const char* target;
        testkit::THeaders headers;
        unsigned admitted;
    };
    const TRoute routes[] = {
        { "REST", http::verb::get, "/remoting/rest/TTestMethods/Echo/7", {}, 200 },
        { "page", http::verb::get, "/", {}, 200 },
        { "WebSocket handshake", http::verb::get, "/remoting/ws", upgrade, 101 },
        { "tunnel open", http::verb::post, "/remoting/tunnel", {}, 201 },
    };
    struct TCredentials {
        std::string authorization;
        unsigned status;
        const char* error;
    };
    const TCredentials credentials[] = {
        { "", 401, "This server asks for a user name and password" },
        { "Bearer abc", 401, "This server asks for a user name and password" },
        { Basic("ann", "wrong"), 401, "Wrong user name or password" },
        { Basic("nobody", "ann's pass"), 401, "Wrong user name or password" },
    };
    for (const auto& route : routes) {
        const int echoes = TTestMethods::Echoes;
        for (const auto& c : credentials) {
            SCOPED_TRACE(std::string(route.what) + " with \"" + c.authorization + "\"");
            const auto response = Http(route.verb, route.target, c.authorization, route.headers);
            EXPECT_EQ(response.result_int(), c.status);
            EXPECT_EQ(
                response[http::field::www_authenticate], "Basic realm=\"Marrowind\", charset=\"UTF-8\"");
            EXPECT_EQ(response.body(), std::string("{\"error\":\"") + c.error + "\"}");
        }
        EXPECT_EQ(TTestMethods::Echoes, echoes);
        if (route.admitted == 101) {
            EXPECT_EQ(HTTP.WebSocketCount(), 0u);
        }
        if (route.admitted == 201) {
            EXPECT_EQ(HTTP.TunnelSessionCount(), 0u);
        }
        // The wrong tries all come from one address: the right one after each route's two clears
        // them before the throttle's wait begins.
        SCOPED_TRACE(route.what);
        EXPECT_EQ(Http(route.verb, route.target, Basic("bob", "bob's pass"), route.headers).result_int(),
            route.admitted);
    }
    EXPECT_EQ(TTestMethods::Echoes, 1);
}

TEST_F(SignInTest, ATunnelSessionBelongsToTheUserWhoOpenedIt)
{
    TTunnelClient ann(HTTP.BoundPort());
    ann.Authorization = Basic("ann", "ann's pass");
    const auto id = ann.Open();
    ASSERT_FALSE(id.empty());
    const auto echo = EchoFrame();
    TTunnelClient bob(HTTP.BoundPort());
    bob.Authorization = Basic("bob", "bob's pass");
    EXPECT_EQ(bob.Step(id, 1, echo).status, 404u);
    EXPECT_EQ(bob.Send("DELETE", "/" + id).status, 404u);
    TTunnelClient nobody(HTTP.BoundPort());
    EXPECT_EQ(nobody.Step(id, 1, echo).status, 401u);
    EXPECT_EQ(TTestMethods::Echoes, 0);
    EXPECT_EQ(Answer(ann.Step(id, 1, echo).body), "Result");
    EXPECT_EQ(TTestMethods::Echoes, 1);
}

// Three wrong tries from an address are free; the fourth is refused unchecked, on every transport
// of the server, while a client from elsewhere signs in as ever.
TEST_F(SignInTest, TheFourthWrongTryFromAnAddressIsThrottledWhileAnotherAddressSignsIn)
{
    testkit::TLoopbackClient attacker(TCP.BoundPort());
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Exchange(attacker, SignInFrame("ann", "guess")), Wrong) << "try " << i + 1;
    const std::string throttled
        = "ESignInThrottled: Too many failed sign-ins from this address; try again in 1 s";
    EXPECT_EQ(Exchange(attacker, SignInFrame("ann", "guess")), throttled);
    // The right password too: inside the wait nothing is looked at.
    EXPECT_EQ(Exchange(attacker, SignInFrame("ann", "ann's pass")), throttled);
    const auto rest = Http(http::verb::get, "/remoting/rest/TTestMethods/Echo/7", Basic("ann", "guess"));
    EXPECT_EQ(rest.result_int(), 429u);
    EXPECT_EQ(rest[http::field::retry_after], "1");
    EXPECT_EQ(rest.body(), "{\"error\":\"Too many failed sign-ins from this address; try again in 1 s\"}");

    testkit::TLoopbackClient elsewhere(TCP.BoundPort(), "127.0.0.1", std::chrono::seconds(5), "127.0.0.2");
    EXPECT_EQ(Exchange(elsewhere, SignInFrame("ann", "ann's pass")), "Result");
    EXPECT_EQ(Exchange(elsewhere, EchoFrame()), "Result");
}

TEST(SignInOpenServer, ASignInToAServerWithoutUsersIsAnsweredNull)
{
    TDSServer server;
    TDSTCPServerTransport tcp { server };
    TDSServerClass serverClass { server };
    serverClass.OnGetClass = [](TDSServerClass&, const TDSClass*& cls) { cls = &TTestMethods::Class(); };
    tcp.Port = 0;
    tcp.BindAddress = "127.0.0.1";
    server.Start();
    testkit::TLoopbackClient client(tcp.BoundPort());
    for (const auto& frame :
        { EchoFrame(), SignInFrame("anyone", "anything"), SignInFrame("again", ""), EchoFrame() }) {
        client.Send(frame);
        EXPECT_EQ(Answer(ReadFrame(client)), "Result");
    }
    server.Stop();
}

} // namespace
} // namespace remoting::test
