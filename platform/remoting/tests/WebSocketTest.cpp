#include "platform/remoting/Protocol.h"
#include "platform/remoting/TDSOriginPolicy.h"
#include "platform/remoting/tests/ServerFixture.h"
#include "testkit/TLoopbackClient.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>
#include <chrono>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <unistd.h>

namespace remoting::test {
namespace {

namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using boost::asio::ip::tcp;
using protocol::TFrameKind;
using protocol::TValueKind;

std::string TestHostName()
{
    char name[256] = {};
    ::gethostname(name, sizeof name - 1);
    return name;
}

// A WebSocket client of the protocol over loopback; the handshake and every read give up after five
// seconds.
class TWebSocketClient {
public:
    // Connects and shakes hands; the answer's status when the server refuses the upgrade.
    std::optional<unsigned> Open(std::uint16_t port, std::optional<std::string> origin,
        const std::string& path = "/remoting/ws", const std::string& host = {})
    {
        FSocket.next_layer().connect({ boost::asio::ip::make_address("127.0.0.1"), port });
        FSocket.set_option(websocket::stream_base::decorator([origin](websocket::request_type& req) {
            if (origin)
                req.set(http::field::origin, *origin);
        }));
        websocket::response_type res;
        const auto hostField = host.empty() ? "127.0.0.1:" + std::to_string(port) : host;
        const auto ec
            = Within5Seconds([&](auto done) { FSocket.async_handshake(res, hostField, path, done); });
        FSocket.binary(true);
        if (ec)
            return res.result_int();
        return std::nullopt;
    }

    void Send(const std::string& frame) { FSocket.write(boost::asio::buffer(frame)); }
    void SendText(const std::string& text)
    {
        FSocket.text(true);
        FSocket.write(boost::asio::buffer(text));
        FSocket.binary(true);
    }

    void Ping() { FSocket.ping({}); }

    // Sends a close frame with the code, written by hand, since the stream would not send every
    // code; the code of the server's close frame in answer, or nothing if none came.
    std::optional<unsigned> CloseWith(std::uint16_t code)
    {
        // Masked with a key of zeros, so the code goes as it is.
        const unsigned char frame[] = { 0x88, 0x82, 0, 0, 0, 0, static_cast<unsigned char>(code >> 8),
            static_cast<unsigned char>(code & 0xff) };
        boost::asio::write(FSocket.next_layer(), boost::asio::buffer(frame));
        beast::flat_buffer buffer;
        // The read ends with the server's close frame (or with the connection, if none came).
        Within5Seconds([&](auto done) { FSocket.async_read(buffer, done); });
        if (FSocket.reason().code == websocket::close_code::none)
            return std::nullopt;
        return FSocket.reason().code;
    }

    // The next message, or nothing once the server ends the connection.
    std::optional<std::string> Receive()
    {
        beast::flat_buffer buffer;
        if (Within5Seconds([&](auto done) { FSocket.async_read(buffer, done); }))
            return std::nullopt;
        return beast::buffers_to_string(buffer.data());
    }

    // Calls Words over the text; answers each call-back with what `answer` gives.
    std::string Words(
        const std::string& text, const std::function<boost::json::value(const boost::json::value&)>& answer)
    {
        Send(protocol::TFrameWriter(TFrameKind::Call)
                 .ShortString("TTestMethods.Words")
                 .U16(2)
                 .Value(TValueKind::Callback, {})
                 .Value(TValueKind::Stream, text)
                 .Finish());
        for (;;) {
            auto message = Receive();
            if (!message)
                return "(closed)";
            const auto kind = static_cast<TFrameKind>((*message)[4]);
            const auto body = message->substr(5);
            if (kind == TFrameKind::Callback) {
                auto reply = answer(boost::json::parse(body.substr(2)));
                Send(
                    protocol::TFrameWriter(TFrameKind::Answer).Bytes(boost::json::serialize(reply)).Finish());
            } else if (kind == TFrameKind::Result) {
                return body.substr(5);
            } else {
                auto error = protocol::ParseError(body);
                return std::string(error.className) + ": " + std::string(error.message);
            }
        }
    }

private:
    // Runs one asynchronous operation, started by start(done), to its end; throws if it has not ended
    // within five seconds, so that a server that fails to answer fails the test instead of hanging it.
    // (A blocking read would not do: it waits again after the socket's own receive timeout.)
    template<class Start> beast::error_code Within5Seconds(Start&& start)
    {
        std::optional<beast::error_code> result;
        start([&](beast::error_code ec, auto&&...) { result = ec; });
        FIO.restart();
        FIO.run_for(std::chrono::seconds(5));
        if (result)
            return *result;
        FSocket.next_layer().close();
        FIO.restart();
        FIO.run();
        throw std::runtime_error("no answer from the server within five seconds");
    }

    boost::asio::io_context FIO;
    websocket::stream<tcp::socket> FSocket { FIO };
};

std::string ReverseCall(const std::string& text)
{
    return protocol::TFrameWriter(TFrameKind::Call)
        .ShortString("TTestMethods.Reverse")
        .U16(1)
        .Value(TValueKind::String, text)
        .Finish();
}

std::string ErrorOf(const std::string& frame)
{
    auto error = protocol::ParseError(std::string_view(frame).substr(5));
    return std::string(error.className) + ": " + std::string(error.message);
}

class WebSocketTest : public ServerFixture { };

struct TProcessStatus {
    long threads { 0 };
    long addressSpaceKiB { 0 };
};

TProcessStatus ProcessStatus()
{
    TProcessStatus status;
    std::ifstream file("/proc/self/status");
    for (std::string line; std::getline(file, line);) {
        if (line.rfind("Threads:", 0) == 0)
            status.threads = std::stol(line.substr(8));
        else if (line.rfind("VmSize:", 0) == 0)
            status.addressSpaceKiB = std::stol(line.substr(7));
    }
    return status;
}

TEST_F(WebSocketTest, CallsAndCallBacksGoOverOneConnectionWithItsOwnSession)
{
    TWebSocketClient client;
    ASSERT_EQ(client.Open(HTTP.BoundPort(), std::nullopt), std::nullopt);
    int count = 0;
    EXPECT_EQ(client.Words("one two three four",
                  [&](const boost::json::value& arg) {
                      EXPECT_EQ(arg.at("Word").as_string(),
                          std::vector<const char*>({ "one", "two", "three" })[count]);
                      return boost::json::value(++count != 3);
                  }),
        "true\ntrue\nfalse\n");
    EXPECT_EQ(count, 3);
    client.Send(ReverseCall("abc"));
    EXPECT_EQ(client.Receive()->substr(5),
        std::string("\x01\x00\x00\x00\x03"
                    "cba",
            8));
    EXPECT_EQ(TTestMethods::Live, 1); // the session's instance, kept between calls
    EXPECT_EQ(HTTP.WebSocketCount(), 1u);
}

TEST_F(WebSocketTest, AHandshakeFromAForeignOriginIsRefusedBeforeTheUpgrade)
{
    HTTP.Stop();
    HTTP.OriginPolicy.AllowedOrigins = { "http://app.test:8000" };
    HTTP.OriginPolicy.ServerNames = { "words.test:443" };
    HTTP.Start();
    const auto port = HTTP.BoundPort();
    const auto onPort = [port](const std::string& host) { return host + ':' + std::to_string(port); };
    const auto own = onPort("127.0.0.1");
    struct TCase {
        std::optional<std::string> origin;
        std::string path;
        std::optional<unsigned> refusal;
        std::string host {}; // the Host field, if not the address connected to
    } cases[] = {
        { "http://" + own, "/remoting/ws", std::nullopt },
        { "HTTP://" + own + "/", "/remoting/ws", std::nullopt },
        { "http://" + onPort("localhost"), "/remoting/ws", std::nullopt, onPort("localhost") },
        { "http://" + onPort(TestHostName()), "/remoting/ws", std::nullopt, onPort(TestHostName()) },
        { "https://words.test", "/remoting/ws", std::nullopt, "words.test" }, // behind a proxy
        { "http://app.test:8000", "/remoting/ws", std::nullopt },
        { std::nullopt, "/remoting/ws?x=1", std::nullopt }, // not a browser
        { "http://evil.test", "/remoting/ws", 403 },
        { "http://" + own + ".evil.test", "/remoting/ws", 403 },
        { "http://127.0.0.1:" + std::to_string(port + 1), "/remoting/ws", 403 },
        { "null", "/remoting/ws", 403 },
        { "http://app.test:8001", "/remoting/ws", 403 },
        // DNS rebinding: a page of the attacker's site, its name pointed at this machine since, sends
        // its own site in Origin and Host alike.
        { "http://" + onPort("rebind.evil.example"), "/remoting/ws", 403, onPort("rebind.evil.example") },
        { "http://" + onPort("words.test"), "/remoting/ws", 403, onPort("words.test") }, // not its port
        { "http://" + own, "/remoting/other", 404 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.origin.value_or("(none)") + " " + c.path + " Host: " + c.host);
        TWebSocketClient client;
        EXPECT_EQ(client.Open(port, c.origin, c.path, c.host), c.refusal);
        if (!c.refusal) {
            client.Send(ReverseCall("ab"));
            EXPECT_EQ(client.Receive()->substr(10), "ba");
        }
    }
}

// The key's answer proves to the client that the server read its handshake; a key that is no
// 16-byte nonce is no WebSocket client's.
TEST_F(WebSocketTest, AHandshakeWhoseKeyIsNot16BytesInBase64IsRefusedBeforeTheUpgrade)
{
    const auto handshake = [](const std::string& key) {
        return "GET /remoting/ws HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
               "Sec-WebSocket-Version: 13\r\n"
            + (key.empty() ? std::string() : "Sec-WebSocket-Key: " + key + "\r\n") + "\r\n";
    };
    struct TCase {
        std::string key;
        const char* status;
    } cases[] = {
        { "dGhlIHNhbXBsZSBub25jZQ==", "HTTP/1.1 101 " },
        { "", "HTTP/1.1 400 " },
        { "c2hvcnQ=", "HTTP/1.1 400 " }, // 5 bytes
        { "dGhlIHNhbXBsZSBub25jZSE=", "HTTP/1.1 400 " }, // 17 bytes
        { "dGhlIHNhbXBsZSBub25jZR==", "HTTP/1.1 400 " }, // bits past the 16th byte
        { "dGhlIHNhbXBsZSBub25j!Q==", "HTTP/1.1 400 " },
        { std::string(200, 'A'), "HTTP/1.1 400 " },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        testkit::TLoopbackClient client(HTTP.BoundPort());
        client.Send(handshake(c.key));
        const auto answer = client.ReadUntil("\r\n\r\n");
        EXPECT_TRUE(answer.starts_with(c.status)) << answer;
    }
    EXPECT_TRUE(Eventually([&] { return HTTP.WebSocketCount() == 0; }));
}

TEST_F(WebSocketTest, MessagesThatAreNotExactlyOneFrameAreRefusedAndEndTheConnection)
{
    const auto call = ReverseCall("abc");
    struct TCase {
        const char* name;
        std::function<void(TWebSocketClient&)> send;
        std::string error;
    } cases[] = {
        { "text", [](TWebSocketClient& c) { c.SendText("hello"); },
            "EProtocolError: A WebSocket message of the protocol must be binary, not text" },
        { "two frames", [&](TWebSocketClient& c) { c.Send(call + call); },
            "EProtocolError: A WebSocket message must carry exactly one frame" },
        { "half a frame", [&](TWebSocketClient& c) { c.Send(call.substr(0, 9)); },
            "EProtocolError: A WebSocket message must carry exactly one frame" },
        { "empty", [](TWebSocketClient& c) { c.Send(""); },
            "EProtocolError: An empty WebSocket message carries no frame" },
        { "bad kind", [](TWebSocketClient& c) { c.Send(std::string("\0\0\0\1\x63", 5)); },
            "EProtocolError: " },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TWebSocketClient client;
        ASSERT_EQ(client.Open(HTTP.BoundPort(), std::nullopt), std::nullopt);
        c.send(client);
        auto answer = client.Receive();
        ASSERT_TRUE(answer);
        EXPECT_EQ(ErrorOf(*answer).substr(0, c.error.size()), c.error);
        EXPECT_EQ(client.Receive(), std::nullopt); // closed
    }
    // A sound frame whose body does not parse is answered, and the connection goes on.
    TWebSocketClient client;
    ASSERT_EQ(client.Open(HTTP.BoundPort(), std::nullopt), std::nullopt);
    client.Send(std::string("\0\0\0\1\x03", 5));
    EXPECT_EQ(ErrorOf(*client.Receive()).substr(0, 16), "EProtocolError: ");
    client.Send(call);
    EXPECT_EQ(client.Receive()->substr(10), "cba");
    EXPECT_TRUE(Eventually([&] { return TTestMethods::Live == 1; }));
}

TEST_F(WebSocketTest, LimitsHoldAsOverTCP)
{
    HTTP.Stop();
    Server.MaxConnections = 1;
    HTTP.WebSocketIdleTimeout = std::chrono::milliseconds(300);
    HTTP.Start();
    TWebSocketClient first, second;
    ASSERT_EQ(first.Open(HTTP.BoundPort(), std::nullopt), std::nullopt);
    EXPECT_EQ(second.Open(HTTP.BoundPort(), std::nullopt), 503u);
    // The first says nothing: it is cut off after the idle time, and its place is free again.
    EXPECT_EQ(first.Receive(), std::nullopt);
    EXPECT_TRUE(Eventually([&] { return HTTP.WebSocketCount() == 0; }));
    TWebSocketClient third;
    EXPECT_EQ(third.Open(HTTP.BoundPort(), std::nullopt), std::nullopt);
}

// A close code that no peer may send is a protocol error, answered with 1002 and not echoed.
TEST_F(WebSocketTest, ACloseCodeThatMayNotBeSentIsAnsweredWithAProtocolError)
{
    const struct {
        std::uint16_t code;
        unsigned answer;
    } cases[] = {
        { 1000, 1000 },
        { 1001, 1001 },
        { 1011, 1011 },
        { 3000, 3000 },
        { 4999, 4999 }, // echoed
        { 0, 1002 },
        { 999, 1002 },
        { 1004, 1002 },
        { 1005, 1002 },
        { 1006, 1002 },
        { 1015, 1002 },
        { 2999, 1002 },
        { 5000, 1002 },
        { 65535, 1002 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        TWebSocketClient client;
        ASSERT_EQ(client.Open(HTTP.BoundPort(), std::nullopt), std::nullopt);
        EXPECT_EQ(client.CloseWith(c.code), c.answer);
    }
    EXPECT_TRUE(Eventually([&] { return HTTP.WebSocketCount() == 0; }));
}

// A ping is no request: the connection it comes on is still idle, and the idle timeout holds, not
// the read timeout of a request under way.
TEST_F(WebSocketTest, APingWhileIdleBeginsNoRequest)
{
    HTTP.Stop();
    HTTP.WebSocketIdleTimeout = std::chrono::seconds(3);
    HTTP.Start(); // with the fixture's read timeout of 300 ms
    TWebSocketClient client;
    ASSERT_EQ(client.Open(HTTP.BoundPort(), std::nullopt), std::nullopt);
    client.Ping();
    std::this_thread::sleep_for(std::chrono::milliseconds(900));
    client.Send(ReverseCall("abc"));
    auto answer = client.Receive();
    ASSERT_TRUE(answer) << "closed after the ping";
    EXPECT_EQ(answer->substr(10), "cba");
}

// A connection that ends takes its session, its thread and the thread's memory with it at once,
// not when the next connection comes.
TEST_F(WebSocketTest, ClosedConnectionsLeaveNoThreadOrAddressSpaceBehind)
{
    const auto before = ProcessStatus();
    {
        std::vector<std::unique_ptr<TWebSocketClient>> clients;
        for (int i = 0; i < 500; ++i) {
            clients.push_back(std::make_unique<TWebSocketClient>());
            ASSERT_EQ(clients.back()->Open(HTTP.BoundPort(), std::nullopt), std::nullopt);
        }
        for (auto& client : clients)
            EXPECT_EQ(client->CloseWith(1000), 1000u);
    }
    ASSERT_TRUE(Eventually([&] { return HTTP.WebSocketCount() == 0; }));
    // Threads that run calls are kept a moment for the next ones.
    EXPECT_TRUE(
        Eventually([&] { return ProcessStatus().threads <= before.threads; }, std::chrono::seconds(5)))
        << ProcessStatus().threads << " threads, " << before.threads << " before";
    // Each thread's stack is address space: 500 of them held would be 4 GiB and more; the margin
    // is for the allocator's arenas, which the sanitizers' builds grow by a few hundred MiB.
    EXPECT_LT(ProcessStatus().addressSpaceKiB, before.addressSpaceKiB + 1024 * 1024);
}

TEST_F(WebSocketTest, StopEndsAConnectionWaitingForACallBacksAnswer)
{
    TWebSocketClient client;
    ASSERT_EQ(client.Open(HTTP.BoundPort(), std::nullopt), std::nullopt);
    client.Send(protocol::TFrameWriter(TFrameKind::Call)
                    .ShortString("TTestMethods.Words")
                    .U16(2)
                    .Value(TValueKind::Callback, {})
                    .Value(TValueKind::Stream, "a b")
                    .Finish());
    ASSERT_TRUE(client.Receive()); // the first call-back, left unanswered
    const auto start = std::chrono::steady_clock::now();
    Server.Stop();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    EXPECT_EQ(TTestMethods::Live, 0);
}

TEST(OriginPolicyTest, AnOriginIsTheServersOwnByTheServersNamesAndPort)
{
    EXPECT_EQ(TDSOriginPolicy::Normalized("HTTP://Example.Test:80/"), "http://example.test");
    EXPECT_EQ(TDSOriginPolicy::Normalized("https://example.test:443"), "https://example.test");
    EXPECT_EQ(TDSOriginPolicy::Normalized("https://example.test:80"), "https://example.test:80");
    TDSOriginPolicy policy;
    policy.AllowedOrigins = { "http://app.example:8000" };
    policy.ServerNames = { "localhost", "myhost", "127.0.0.1", "[::1]", "words.example:443" };
    policy.Port = 8080;
    const std::pair<std::optional<std::string>, bool> cases[] = {
        { std::nullopt, true }, // no page
        { "http://127.0.0.1:8080", true },
        { "HTTP://LocalHost:8080/", true },
        { "http://myhost:8080", true },
        { "https://127.0.0.1:8080", true },
        { "http://[0:0::1]:8080", true }, // another spelling of [::1]
        { "https://words.example", true },
        { "https://words.example:443", true },
        { "http://app.example:8000", true },
        { "http://127.0.0.1:8081", false },
        { "http://127.0.0.1", false },
        { "http://127.0.0.1:99999", false },
        { "http://words.example", false },
        { "http://words.example:8080", false }, // a name given with a port is reached on that one
        { "http://rebind.evil.example:8080", false },
        { "http://localhost.evil.example:8080", false },
        { "http://app.example:8001", false },
        { "ws://127.0.0.1:8080", false },
        { "file://", false },
        { "null", false },
        { "", false },
    };
    for (const auto& [origin, allowed] : cases) {
        SCOPED_TRACE(origin.value_or("(none)"));
        EXPECT_EQ(policy.Allows(origin), allowed);
    }
    policy.AllowedOrigins = { "*" };
    EXPECT_TRUE(policy.Allows("http://anywhere.test"));
}

TEST(OriginPolicyTest, AServerIsKnownByItsBoundAddressesLocalhostAndTheHostName)
{
    TDSOriginPolicy given;
    given.ServerNames = { "words.example" };
    const auto loopback = given.ForServer("127.0.0.1", 8080);
    EXPECT_EQ(loopback.Port, 8080);
    const std::string own[] = { "http://words.example:8080", "http://127.0.0.1:8080", "http://localhost:8080",
        "http://" + TestHostName() + ":8080" };
    for (const auto& origin : own)
        EXPECT_TRUE(loopback.Allows(std::string_view(origin))) << origin;
    // Every interface's address for the unspecified one; IPv6 ones only for ::.
    EXPECT_TRUE(given.ForServer("0.0.0.0", 8080).Allows("http://127.0.0.1:8080"));
    EXPECT_FALSE(given.ForServer("0.0.0.0", 8080).Allows("http://[::1]:8080"));
    EXPECT_TRUE(given.ForServer("::", 8080).Allows("http://127.0.0.1:8080"));
    EXPECT_FALSE(given.ForServer("127.0.0.1", 8080).Allows("http://127.0.0.2:8080"));
}

TEST(OriginPolicyTest, ServerNamesAreHostsWithAnOptionalPort)
{
    using TList = std::vector<std::string>;
    EXPECT_EQ(TDSOriginPolicy::ParseNames(" Words.Example, words.example:443,[::1]:8080 ,"),
        (TList { "words.example", "words.example:443", "[::1]:8080" }));
    for (const char* bad : { "http://words.example", "words.example/", "a b",
             "words.example:", "words.example:65536", "user@words.example", "[::1" }) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(TDSOriginPolicy::ParseNames(bad), std::invalid_argument);
    }
}

TEST(OriginPolicyTest, AListOfOriginsLosesTheSpacesAroundItsEntriesAndRefusesWhatIsNoOrigin)
{
    using TList = std::vector<std::string>;
    EXPECT_EQ(TDSOriginPolicy::ParseList("http://a.example:8000, http://b.example"),
        (TList { "http://a.example:8000", "http://b.example" }));
    EXPECT_EQ(TDSOriginPolicy::ParseList(" https://[::1]:8443 ,,*\t"), (TList { "https://[::1]:8443", "*" }));
    EXPECT_EQ(TDSOriginPolicy::ParseList(""), TList {});
    for (const char* bad : { "a.example", "http://a.example/", "http://a.example:8000/app", "http://",
             "http://a.example:", "http://a.example:80x", "http://a b.example", "://a.example",
             "http://user@a.example" }) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(
            TDSOriginPolicy::ParseList(std::string("http://ok.example,") + bad), std::invalid_argument);
    }
}

} // namespace
} // namespace remoting::test
