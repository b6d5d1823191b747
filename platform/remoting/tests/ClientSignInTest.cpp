// The client's sign-in against servers written out here: the SignIn frame over TCP, Basic
// authentication on every request of the tunnel, the refusals as the form shows them, and no password
// in the clear to another machine.

#include "platform/remoting/Errors.h"
#include "platform/remoting/Protocol.h"
#include "platform/remoting/TDBXCommand.h"
#include "platform/remoting/TDBXConnection.h"
#include "platform/remoting/TSQLConnection.h"
#include "testkit/OwnNetworkAddress.h"
#include "testkit/TScriptedServer.h"

#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/http/write.hpp>
#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <thread>

namespace remoting::test {

namespace {

using namespace std::string_literals;
using boost::asio::ip::tcp;
using protocol::TFrameKind;
using protocol::TValueKind;
namespace http = boost::beast::http;

bool Eventually(const std::function<bool()>& condition)
{
    for (int i = 0; i < 200 && !condition(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return condition();
}

TFrameKind KindOf(const std::string& frame)
{
    return static_cast<TFrameKind>(frame.at(protocol::LengthSize));
}

// A whole frame, its length included; empty once the client has closed the connection.
std::string ReadFrameFrom(tcp::socket& socket)
{
    std::string header(protocol::LengthSize, '\0');
    boost::system::error_code ec;
    boost::asio::read(socket, boost::asio::buffer(header), ec);
    if (ec)
        return {};
    std::size_t length = 0;
    for (unsigned char c : header)
        length = length << 8 | c;
    std::string frame = header + std::string(length, '\0');
    boost::asio::read(socket, boost::asio::buffer(frame.data() + protocol::LengthSize, length), ec);
    return ec ? std::string() : frame;
}

const std::string SignedIn = protocol::TFrameWriter(TFrameKind::Result).Value(TValueKind::Null, {}).Finish();
// The answers of a server with one method that takes a string and gives "ok".
const std::string StringToString
    = protocol::TFrameWriter(TFrameKind::Signature).U8(2).U8(1).U8(1).Finish(); // String, String
const std::string Ok = protocol::TFrameWriter(TFrameKind::Result).Value(TValueKind::String, "ok").Finish();

// The frames of a call of the one method on an open connection: its result.
std::u16string CallOnce(TDBXConnection& connection)
{
    auto command = connection.CreateCommand();
    command->CommandType = TDBXCommand::ServerMethod;
    command->Text = "TMethods.Echo";
    command->Prepare();
    command->Parameters()[0].Value().SetWideString(u"x");
    command->ExecuteUpdate();
    return command->Parameters()[1].Value().GetWideString();
}

// A TCP server that records every frame the client sends and answers it by its kind; a kind
// without an answer closes the connection.
class TFrameServer {
public:
    explicit TFrameServer(std::map<TFrameKind, std::string> answers, const std::string& address = "127.0.0.1")
        : FAnswers(std::move(answers))
        , FServer([this](tcp::socket& socket) { Serve(socket); }, address)
    { }

    std::uint16_t Port() const { return FServer.Port(); }
    int Connections() const { return FServer.Connections(); }
    int Ended() const { return FServer.Ended(); }
    std::vector<std::string> Frames() const
    {
        const std::lock_guard lock(FLock);
        return FFrames;
    }

private:
    void Serve(tcp::socket& socket)
    {
        for (auto frame = ReadFrameFrom(socket); !frame.empty(); frame = ReadFrameFrom(socket)) {
            {
                const std::lock_guard lock(FLock);
                FFrames.push_back(frame);
            }
            const auto answer = FAnswers.find(KindOf(frame));
            if (answer == FAnswers.end())
                return;
            boost::asio::write(socket, boost::asio::buffer(answer->second));
        }
    }

    const std::map<TFrameKind, std::string> FAnswers;
    mutable std::mutex FLock;
    std::vector<std::string> FFrames;
    testkit::TScriptedServer FServer; // last: it serves as soon as it is made
};

std::map<TFrameKind, std::string> AServerThatSignsIn()
{
    return { { TFrameKind::SignIn, SignedIn }, { TFrameKind::Prepare, StringToString },
        { TFrameKind::Call, Ok } };
}

// What a tunnel request carried that the tests look at.
struct TSeenRequest {
    http::verb method;
    std::string target;
    std::string authorization;
};

const std::string SessionId(48, 'a');

// A server's tunnel that answers every step first with "no frame yet", then with the frame for the
// step's kind; its opening answer is the test's.
class TTunnelServer {
public:
    explicit TTunnelServer(http::response<http::string_body> opening = Opened())
        : FOpening(std::move(opening))
        , FServer([this](tcp::socket& socket) { Serve(socket); })
    { }

    static http::response<http::string_body> Opened()
    {
        http::response<http::string_body> response { http::status::created, 11 };
        response.body() = R"({"session":")" + SessionId + R"("})";
        return response;
    }

    static http::response<http::string_body> Refusal(http::status status, const std::string& error)
    {
        http::response<http::string_body> response { status, 11 };
        if (status == http::status::unauthorized)
            response.set(http::field::www_authenticate, R"(Basic realm="Marrowind", charset="UTF-8")");
        if (status == http::status::too_many_requests)
            response.set(http::field::retry_after, "8");
        response.set(http::field::content_type, "application/json");
        response.body() = R"({"error":")" + error + R"("})";
        return response;
    }

    std::uint16_t Port() const { return FServer.Port(); }
    int Connections() const { return FServer.Connections(); }
    std::vector<TSeenRequest> Requests() const
    {
        const std::lock_guard lock(FLock);
        return FRequests;
    }

private:
    void Serve(tcp::socket& socket)
    {
        boost::beast::flat_buffer buffer;
        for (;;) {
            http::request<http::string_body> request;
            boost::system::error_code ec;
            http::read(socket, buffer, request, ec);
            if (ec)
                return;
            {
                const std::lock_guard lock(FLock);
                FRequests.push_back({ request.method(), std::string(request.target()),
                    std::string(request[http::field::authorization]) });
            }
            auto response = Answer(request);
            response.keep_alive(true);
            response.prepare_payload();
            http::write(socket, response);
        }
    }

    http::response<http::string_body> Answer(const http::request<http::string_body>& request)
    {
        if (request.target() == "/remoting/tunnel")
            return FOpening;
        if (request.method() == http::verb::delete_)
            return { http::status::no_content, 11 };
        const std::string sequence(request["Remoting-Sequence"]);
        if (!request.body().empty())
            FSteps[sequence] = request.body();
        if (FPolled.insert(sequence).second)
            return { http::status::no_content, 11 };
        http::response<http::string_body> response { http::status::ok, 11 };
        response.set("Remoting-Sequence", sequence);
        response.body() = KindOf(FSteps[sequence]) == TFrameKind::Prepare ? StringToString : Ok;
        return response;
    }

    const http::response<http::string_body> FOpening;
    std::set<std::string> FPolled; // steps answered "no frame yet" once
    std::map<std::string, std::string> FSteps; // the frame of each step, which a poll does not repeat
    mutable std::mutex FLock;
    std::vector<TSeenRequest> FRequests;
    testkit::TScriptedServer FServer; // last: it serves as soon as it is made
};

// Named, not written in braces at each use: GCC 12 takes an aggregate so made for uninitialised.
const TDBXTLSSettings Plain;
const TDBXSignInSettings Nobody;
const TDBXSignInSettings Alice { "alice", "s3cret" };
const TDBXSignInSettings Zoe { "zo\u00EB", "p\u00E4ssw\u00F6rd \u20AC" }; // UTF-8 in both
constexpr auto Wait = TDBXConnection::DefaultReadTimeout;

TEST(ClientSignInTest, OverTCPTheSignInFrameGoesFirstWithTheNameAndPassword)
{
    TFrameServer server(AServerThatSignsIn());
    TSQLConnection connection;
    connection.DriverName = "Remoting";
    connection.Params = { "HostName=127.0.0.1", "Port=" + std::to_string(server.Port()),
        "DSAuthenticationUser=" + Zoe.user, "DSAuthenticationPassword=" + Zoe.password };
    connection.Open();
    EXPECT_EQ(CallOnce(*connection.DBXConnection()), u"ok");

    const auto frames = server.Frames();
    ASSERT_EQ(frames.size(), 3u);
    // Kind 8, then each text as a u16 length and its UTF-8 bytes.
    EXPECT_EQ(frames[0], "\0\0\0\x17\x08\0\x04zo\xC3\xAB\0\x0Ep\xC3\xA4ssw\xC3\xB6rd \xE2\x82\xAC"s);
    EXPECT_EQ(KindOf(frames[1]), TFrameKind::Prepare);
    EXPECT_EQ(KindOf(frames[2]), TFrameKind::Call);
    EXPECT_EQ(server.Connections(), 1);
}

TEST(ClientSignInTest, WithoutAUserNameNothingOfASignInIsSent)
{
    TFrameServer tcp(AServerThatSignsIn());
    TDBXConnection connection;
    connection.Open("127.0.0.1", tcp.Port());
    EXPECT_EQ(CallOnce(connection), u"ok");
    ASSERT_FALSE(tcp.Frames().empty());
    EXPECT_EQ(KindOf(tcp.Frames()[0]), TFrameKind::Prepare);

    TTunnelServer tunnel;
    TDBXConnection overHTTP;
    overHTTP.OpenTunnel("127.0.0.1", tunnel.Port());
    EXPECT_EQ(CallOnce(overHTTP), u"ok");
    overHTTP.Close();
    ASSERT_FALSE(tunnel.Requests().empty());
    for (const auto& request : tunnel.Requests())
        EXPECT_EQ(request.authorization, "") << request.target;
}

TEST(ClientSignInTest, EveryTunnelRequestCarriesBasicAuthentication)
{
    TTunnelServer server;
    {
        TDBXConnection connection;
        connection.OpenTunnel("127.0.0.1", server.Port(), {}, Wait, Plain, Alice);
        EXPECT_EQ(CallOnce(connection), u"ok");
    }
    const auto requests = server.Requests();
    // The opening, the prepare and the call each polled once, and the end.
    ASSERT_EQ(requests.size(), 6u);
    EXPECT_EQ(requests.front().target, "/remoting/tunnel");
    EXPECT_EQ(requests.back().method, http::verb::delete_);
    for (const auto& request : requests)
        EXPECT_EQ(request.authorization, "Basic YWxpY2U6czNjcmV0") << request.target; // alice:s3cret

    TTunnelServer utf8;
    TDBXConnection connection;
    connection.OpenTunnel("127.0.0.1", utf8.Port(), {}, Wait, Plain, Zoe);
    EXPECT_EQ(utf8.Requests().at(0).authorization, "Basic em/Dqzpww6Rzc3fDtnJkIOKCrA==");
}

// A refusal reads as the same "<class>: <message>" whichever transport brought it, and leaves the
// connection closed.
TEST(ClientSignInTest, ARefusedSignInFailsTheOpenWithTheServersWordsOnEitherTransport)
{
    const std::string wrong = "Wrong user name or password";
    const std::string throttled = "Too many failed sign-ins from this address; try again in 8 s";
    const std::string asks = "This server asks for a user name and password";
    struct Case {
        std::string refusal; // the server's class over TCP, the status over HTTP
        std::string message;
        TDBXSignInSettings signIn;
        std::string className;
    };
    const Case cases[] = {
        { "ESignInFailed", wrong, Alice, "ESignInFailed" },
        { "ESignInThrottled", throttled, Alice, "ESignInThrottled" },
        { "401", wrong, Alice, "ESignInFailed" },
        { "429", throttled, Alice, "ESignInThrottled" },
        { "401", asks, Nobody, "ESignInRequired" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.refusal + " " + c.message);
        const bool http = std::isdigit(static_cast<unsigned char>(c.refusal[0]));
        std::optional<TFrameServer> tcpServer;
        std::optional<TTunnelServer> tunnelServer;
        TDBXConnection connection;
        try {
            if (http) {
                tunnelServer.emplace(
                    TTunnelServer::Refusal(static_cast<http::status>(std::stoi(c.refusal)), c.message));
                connection.OpenTunnel("127.0.0.1", tunnelServer->Port(), {}, Wait, Plain, c.signIn);
            } else {
                tcpServer.emplace(std::map<TFrameKind, std::string> {
                    { TFrameKind::SignIn, protocol::ErrorFrame(c.refusal, c.message) } });
                connection.Open("127.0.0.1", tcpServer->Port(), 32, Wait, Plain, c.signIn);
            }
            ADD_FAILURE() << "signed in";
        } catch (const ERemoteException& e) {
            EXPECT_EQ(std::string(e.ClassName()) + ": " + e.Message(), c.className + ": " + c.message);
        }
        EXPECT_FALSE(connection.Connected());
        if (tcpServer) {
            EXPECT_TRUE(Eventually([&] { return tcpServer->Ended() == 1; })) << "the connection was closed";
        }
    }
}

TEST(ClientSignInTest, APasswordGoesInTheClearOnlyToThisMachine)
{
    const auto refusal = [](const std::string& host, std::uint16_t port) {
        return "The password would travel in the clear to " + host + ":" + std::to_string(port)
            + ", which is not this machine: use TLS to sign in there";
    };
    // A documentation address that nothing here answers: a connection tried would time out or fail
    // with another text.
    for (const char* host : { "192.0.2.1", "::ffff:192.0.2.1" }) {
        SCOPED_TRACE(host);
        TDBXConnection connection;
        for (const bool http : { false, true }) {
            try {
                if (http)
                    connection.OpenTunnel(host, 8080, {}, Wait, Plain, Alice);
                else
                    connection.Open(host, 211, 32, Wait, Plain, Alice);
                ADD_FAILURE() << "opened";
            } catch (const TDBXError& e) {
                EXPECT_EQ(e.Message(), refusal(host, http ? 8080 : 211));
            }
        }
    }

    if (const auto own = testkit::OwnNetworkAddress()) {
        SCOPED_TRACE(*own);
        TFrameServer server(AServerThatSignsIn(), *own);
        TDBXConnection connection;
        EXPECT_THROW(connection.Open(*own, server.Port(), 32, Wait, Plain, Alice), TDBXError);
        EXPECT_THROW(connection.OpenTunnel(*own, server.Port(), {}, Wait, Plain, Alice), TDBXError);
        connection.Open(*own, server.Port()); // without a user name it may go there
        connection.Close();
        EXPECT_TRUE(Eventually([&] { return server.Ended() == 1; })) << "the connection without a password";
        EXPECT_EQ(server.Connections(), 1) << "only the connection without a password was made";
        EXPECT_EQ(server.Frames().size(), 0u);
    }

    // Every name for this machine signs in as it would with TLS.
    struct Case {
        const char* host;
        const char* bind;
    };
    for (const Case& c : { Case { "localhost", "127.0.0.1" }, Case { "127.0.0.1", "127.0.0.1" },
             Case { "127.4.5.6", "127.4.5.6" }, Case { "::1", "::1" },
             Case { "::ffff:127.0.0.1", "127.0.0.1" } }) {
        SCOPED_TRACE(c.host);
        TFrameServer server(AServerThatSignsIn(), c.bind);
        TDBXConnection connection;
        connection.Open(c.host, server.Port(), 32, Wait, Plain, Alice);
        EXPECT_EQ(CallOnce(connection), u"ok");
        ASSERT_FALSE(server.Frames().empty());
        EXPECT_EQ(KindOf(server.Frames()[0]), TFrameKind::SignIn);
    }
}

TEST(ClientSignInTest, AUserNameWithAColonIsRefusedBeforeAnythingIsSent)
{
    TFrameServer server(AServerThatSignsIn());
    TDBXConnection connection;
    try {
        connection.Open("127.0.0.1", server.Port(), 32, Wait, Plain, TDBXSignInSettings { "al:ice", "x" });
        ADD_FAILURE() << "opened";
    } catch (const TDBXError& e) {
        EXPECT_EQ(e.Message(), "The user name \"al:ice\" has a ':', which no user name may have");
    }
    EXPECT_FALSE(connection.Connected());
    EXPECT_EQ(server.Connections(), 0);
}

} // namespace

} // namespace remoting::test
