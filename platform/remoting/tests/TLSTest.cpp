/*
 * Runs a server on loopback with TLS on both its TCP and its HTTP port, and checks calls, refused
 * certificates, stalled handshakes, reloads and the way connections end. The fixture copies a
 * certificate and key to a live pair of files, builds a policy from them, hands both transports a
 * pointer to that policy and then starts the server. Tests that change the certificate copy
 * another pair over the live files and call Reload. The clients range from TDBXConnection over TCP
 * or the tunnel to a bare TLS stream, a WebSocket, plaintext sockets and the openssl tool. The
 * certificates are shared by the suite, while server and policy are built anew for each test.
 */
#include "platform/net/TTLSPolicy.h"
#include "platform/remoting/Errors.h"
#include "platform/remoting/Protocol.h"
#include "platform/remoting/TDBXCommand.h"
#include "platform/remoting/TDBXConnection.h"
#include "platform/remoting/TDSHTTPService.h"
#include "platform/remoting/TDSServer.h"
#include "platform/remoting/TDSServerClass.h"
#include "platform/remoting/TDSTCPServerTransport.h"
#include "platform/remoting/tests/TCountingCallback.h"
#include "platform/remoting/tests/TestMethods.h"
#include "platform/rtl/TLog.h"
#include "testkit/Fetch.h"
#include "testkit/TLoopbackClient.h"
#include "testkit/TTestCertificates.h"

#include <algorithm>
#include <atomic>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>
#include <filesystem>
#include <fstream>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <optional>
#include <thread>

namespace remoting::test {
namespace {

using namespace std::chrono_literals;
namespace asio = boost::asio;
namespace fs = std::filesystem;
namespace http = boost::beast::http;

// A bare TLS client, for what the server does with the connection beneath the protocols.
class TSecureClient {
public:
    // Sets up the TLS side without connecting; the two-argument constructor delegates here and
    // then calls Connect.
    explicit TSecureClient(const std::string& ca)
    {
        FContext.load_verify_file(ca);
        FContext.set_verify_mode(asio::ssl::verify_peer);
        // The stream is made after the context is configured, because an SSL object takes over the
        // context's verify mode when it is created. That is why FStream is an optional and not
        // built in the initializer list.
        FStream.emplace(FIO, FContext);
        SSL_set1_host(FStream->native_handle(), "localhost");
    }
    TSecureClient(std::uint16_t port, const std::string& ca)
        : TSecureClient(ca)
    {
        Connect(port);
    }

    void Connect(std::uint16_t port)
    {
        // TCP first, then TLS over it. Both calls are the throwing overloads, so a refused
        // connection or handshake ends the test with an exception.
        FStream->next_layer().connect({ asio::ip::make_address("127.0.0.1"), port });
        FStream->handshake(asio::ssl::stream_base::client);
    }

    // A REST call; its answer's status.
    unsigned Get(bool keepAlive)
    {
        http::request<http::empty_body> request(
            http::verb::get, "/remoting/rest/TTestMethods/Reverse/abc", 11);
        request.set(http::field::host, "localhost");
        // The request is HTTP/1.1, where connections persist by default: false adds "Connection:
        // close", true leaves the connection open for End to wait on.
        request.keep_alive(keepAlive);
        http::write(*FStream, request);
        http::response<http::string_body> response;
        http::read(*FStream, FBuffer, response);
        return response.result_int();
    }

    // How the server ended the connection: eof after TLS's close alert, stream_truncated without.
    boost::system::error_code End()
    {
        char sink[256];
        boost::system::error_code ec;
        // Throws away whatever still arrives and stops at the first error, which is the end of the
        // connection. It blocks until then and has no deadline of its own, so a caller needs a
        // server that is going to close.
        while (!ec)
            FStream->read_some(asio::buffer(sink), ec);
        return ec;
    }

private:
    // The stream refers to FIO and is declared after it, so it is destroyed first. Keep this
    // order.
    asio::io_context FIO;
    asio::ssl::context FContext { asio::ssl::context::tls_client };
    std::optional<asio::ssl::stream<asio::ip::tcp::socket>> FStream;
    boost::beast::flat_buffer FBuffer;
};

// A server with TLS on both transports. Its pair is read from live.pem and live.key, which a case
// replaces with another certificate and reloads, as a renewal does.
class TLSTest : public ::testing::Test {
protected:
    // One set of certificates serves the whole suite, so the live files outlast a single test and
    // keep whatever the last Install wrote.
    static void SetUpTestSuite() { Certificates = new testkit::TTestCertificates; }
    static void TearDownTestSuite() { delete Certificates; }

    TLSTest()
    {
        // Puts the usual pair back before the policy is built from the files: the test before may
        // have left an expired certificate or a key that does not match.
        Install(Certificates->Server());
        TLS = std::make_unique<net::TTLSPolicy>(LiveCert(), LiveKey());
        ServerClass.OnGetClass = [](TDSServerClass&, const TDSClass*& cls) { cls = &TTestMethods::Class(); };
        // Port 0 lets the system pick a free port. The tests ask BoundPort() for it once the
        // server has started.
        TCP.Port = 0;
        TCP.BindAddress = "127.0.0.1";
        // Short, because several tests sit through this timeout until the server closes the
        // connection.
        TCP.ReadTimeout = 500ms;
        // A plain pointer: the fixture keeps ownership, so the policy must stay alive as long as
        // the server may use it.
        TCP.TLS = TLS.get();
        HTTP.HttpPort = 0;
        HTTP.BindAddress = "127.0.0.1";
        HTTP.ReadTimeout = 500ms;
        HTTP.ThreadCount = 2;
        HTTP.TLS = TLS.get();
        Server.Start();
    }
    // Stops the server while the policy and the transports still exist, since members are
    // destroyed after this body. A test that stopped the server itself makes this the second Stop.
    ~TLSTest() override { Server.Stop(); }

    static std::string LiveCert() { return Certificates->Folder() + "/live.pem"; }
    static std::string LiveKey() { return Certificates->Folder() + "/live.key"; }
    // Overwrites the live pair; the tests then call Reload to have the policy take it up. The
    // default key fits the server, wrong-host and expired certificates alike, so a mismatch needs
    // the key argument.
    static void Install(const std::string& cert, const std::string& key = Certificates->Key())
    {
        fs::copy_file(cert, LiveCert(), fs::copy_options::overwrite_existing);
        fs::copy_file(key, LiveKey(), fs::copy_options::overwrite_existing);
    }

    static TDBXTLSSettings Trusting() { return { true, Certificates->CA() }; }
    // TLS with the system's trust store alone, which knows nothing of the test's CA.
    static TDBXTLSSettings SystemStore() { return { true, std::string() }; }

    static std::unique_ptr<TDBXCommand> Command(TDBXConnection& connection, const std::string& text)
    {
        // Kind and text are set before Prepare, and callers index Parameters() straight after it
        // without having added any themselves.
        auto command = connection.CreateCommand();
        command->CommandType = TDBXCommand::ServerMethod;
        command->Text = text;
        command->Prepare();
        return command;
    }

    // Words over the connection: the call-backs counted, and the result's lines.
    static std::string Words(TDBXConnection& connection, const std::string& text, int& count)
    {
        // Parameter 0 is the call-back, 1 the stream of words and 2 the result. The server calls
        // back once a word and writes each answer on a line, so "one two three" gives a count of 3
        // and three lines of "true".
        auto command = Command(connection, "TTestMethods.Words");
        command->Parameters()[0].Value().SetCallbackValue(
            std::make_unique<remoting::test::TCountingCallback>(count));
        command->Parameters()[1].Value().SetStream(std::make_shared<rtl::TStringStream>(text), true);
        command->ExecuteUpdate();
        auto result = command->Parameters()[2].Value().GetStream(false);
        // The cast is to a reference, so a result stream of another kind throws instead of being
        // misread. The bytes are copied into the string before the stream and the command go out
        // of scope.
        return std::string(dynamic_cast<rtl::TMemoryStream&>(*result).Bytes());
    }

    static std::u16string Reverse(TDBXConnection& connection, std::u16string_view value)
    {
        // Parameter 0 takes the text and parameter 1 brings back the result.
        auto command = Command(connection, "TTestMethods.Reverse");
        command->Parameters()[0].Value().SetWideString(value);
        command->ExecuteUpdate();
        return command->Parameters()[1].Value().GetWideString();
    }

    static bool Eventually(const std::function<bool()>& condition)
    {
        // Polls up to 500 times, 10 ms apart, so it gives up after about 5 s. The condition is
        // evaluated once more for the return value, so it must be repeatable and stay true once it
        // has become true.
        for (int i = 0; i < 500 && !condition(); ++i)
            std::this_thread::sleep_for(10ms);
        return condition();
    }

    static inline testkit::TTestCertificates* Certificates = nullptr;
    // Declared before the server and the transports, so that it is destroyed after them: they hold
    // plain pointers to it.
    std::unique_ptr<net::TTLSPolicy> TLS;
    TDSServer Server;
    TDSTCPServerTransport TCP { Server };
    TDSHTTPService HTTP { Server };
    TDSServerClass ServerClass { Server };
};

TEST_F(TLSTest, AWordStreamWithCallBacksOverTCPAndTheTunnel)
{
    // The same calls go over both routes, each on a new connection, so a failure in one is told
    // from the other by the trace.
    for (const bool tunnel : { false, true }) {
        SCOPED_TRACE(tunnel ? "tunnel" : "tcp");
        TDBXConnection connection;
        if (tunnel)
            connection.OpenTunnel("localhost", HTTP.BoundPort(), {}, 5s, Trusting());
        else
            connection.Open("localhost", TCP.BoundPort(), 32, 5s, Trusting());
        int count = 0;
        EXPECT_EQ(Words(connection, "one two three", count), "true\ntrue\ntrue\n");
        EXPECT_EQ(count, 3);
        // A large frame, many TLS records long, both ways.
        const std::u16string large(300000, u'x');
        // A TLS record holds at most 16,384 bytes, so 300,000 characters need at least 19 of them
        // even at one byte each. A run of one letter reads the same reversed: what is checked here
        // is that nothing is lost or altered, not the order.
        EXPECT_EQ(Reverse(connection, large), large);
    }
}

// Words over wss://: each call-back is answered true, as often as the server asks; the result.
std::string WordsOverWebSocket(std::uint16_t port, const std::string& ca, const std::string& text, int& count)
{
    using protocol::TFrameKind;
    namespace asio = boost::asio;
    namespace websocket = boost::beast::websocket;
    asio::io_context io;
    asio::ssl::context context(asio::ssl::context::tls_client);
    context.load_verify_file(ca);
    context.set_verify_mode(asio::ssl::verify_peer);
    // Three layers, WebSocket over TLS over TCP. They are opened from the inside out below:
    // connect, TLS handshake, then the WebSocket upgrade.
    websocket::stream<asio::ssl::stream<asio::ip::tcp::socket>> socket(io, context);
    SSL_set1_host(socket.next_layer().native_handle(), "localhost");
    socket.next_layer().next_layer().connect({ asio::ip::make_address("127.0.0.1"), port });
    socket.next_layer().handshake(asio::ssl::stream_base::client);
    socket.handshake("localhost:" + std::to_string(port), "/remoting/ws");
    // Frames are binary data; a text message would have to be valid UTF-8.
    socket.binary(true);
    // Builds by hand the call that Words makes through a command: the method's name, a count of
    // two parameters, an empty call-back value and the stream's text.
    socket.write(asio::buffer(protocol::TFrameWriter(TFrameKind::Call)
                                  .ShortString("TTestMethods.Words")
                                  .U16(2)
                                  .Value(protocol::TValueKind::Callback, {})
                                  .Value(protocol::TValueKind::Stream, text)
                                  .Finish()));
    for (;;) {
        boost::beast::flat_buffer buffer;
        socket.read(buffer);
        const auto message = boost::beast::buffers_to_string(buffer.data());
        // Four bytes come before the kind. at() throws on a message too short to have one, so a
        // malformed answer fails the test rather than being read past its end.
        const auto kind = static_cast<TFrameKind>(message.at(4));
        if (kind != TFrameKind::Callback) {
            boost::system::error_code ignored; // the server may have ended the connection first
            socket.close(websocket::close_code::normal, ignored);
            // A result's text starts at offset 10, behind the kind and five further bytes. Any
            // other kind is returned with "error: " in front, so that the comparison in the test
            // prints what the server said.
            return kind == TFrameKind::Result ? message.substr(10) : "error: " + message.substr(5);
        }
        ++count;
        // The answer is the JSON text true, the same value TCountingCallback returns, which is why
        // both routes expect the same lines.
        socket.write(asio::buffer(protocol::TFrameWriter(TFrameKind::Answer).Bytes("true").Finish()));
    }
}

TEST_F(TLSTest, AWordStreamWithCallBacksOverSecureWebSocket)
{
    int count = 0;
    // Four words make four call-backs, and so four lines.
    EXPECT_EQ(WordsOverWebSocket(HTTP.BoundPort(), Certificates->CA(), "alpha beta gamma delta", count),
        "true\ntrue\ntrue\ntrue\n");
    EXPECT_EQ(count, 4);
}

TEST_F(TLSTest, RESTAndThePagesOverHTTPS)
{
    // GET passes the argument as the last part of the path, POST as a JSON array in the body.
    // Either way the answer wraps the results in an array under "result".
    const auto get = testkit::FetchSecure(
        HTTP.BoundPort(), http::verb::get, "/remoting/rest/TTestMethods/Reverse/abc", Certificates->CA());
    EXPECT_EQ(get.result_int(), 200);
    EXPECT_EQ(get.body(), R"({"result":["cba"]})");
    const auto post = testkit::FetchSecure(HTTP.BoundPort(), http::verb::post,
        "/remoting/rest/TTestMethods/Describe", Certificates->CA(), R"(["ab"])");
    EXPECT_EQ(post.result_int(), 200);
    EXPECT_EQ(post.body(), R"({"result":[{"Value":"ab","Length":2}]})");
}

TEST_F(TLSTest, TheClientSaysWhyACertificateIsRefused)
{
    struct TCase {
        const char* name;
        std::string cert;
        TDBXTLSSettings tls;
        std::string host;
        std::string says;
    };
    // In the first case the certificate is the usual one and the client's trust store is what
    // differs. The two mismatch cases serve one certificate and vary what the client dials,
    // because a name and an address are matched differently but must be reported alike.
    const TCase cases[] {
        { "unknown issuer", Certificates->Server(), SystemStore(), "localhost", "unknown issuer" },
        { "name mismatch", Certificates->WrongHost(), Trusting(), "localhost", "name mismatch" },
        { "address mismatch", Certificates->WrongHost(), Trusting(), "127.0.0.1", "name mismatch" },
        { "expired", Certificates->Expired(), Trusting(), "localhost", "expired" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Install(c.cert);
        // Without a successful reload the server would go on presenting the previous case's
        // certificate, so the test stops here if it fails. An empty optional means success.
        ASSERT_EQ(TLS->Reload(), std::nullopt);
        for (const bool tunnel : { false, true }) {
            TDBXConnection connection;
            // Just ETLSError is caught: a failure of another type, such as a plain lost
            // connection, escapes and fails the test.
            try {
                if (tunnel)
                    connection.OpenTunnel(c.host, HTTP.BoundPort(), {}, 5s, c.tls);
                else
                    connection.Open(c.host, TCP.BoundPort(), 32, 5s, c.tls);
                ADD_FAILURE() << "connected";
            } catch (const ETLSError& e) {
                EXPECT_NE(e.Message().find(c.says), std::string::npos) << e.Message();
            }
        }
    }
}

TEST_F(TLSTest, APlaintextClientIsClosedAndHoldsNoSlot)
{
    bool closed = false;
    auto answer
        = testkit::TLoopbackClient::Exchange(HTTP.BoundPort(), "GET / HTTP/1.1\r\nHost: x\r\n\r\n", &closed);
    EXPECT_TRUE(closed);
    EXPECT_EQ(answer.find("HTTP/1.1"), std::string::npos) << "answered in plaintext";

    testkit::TLoopbackClient plain(TCP.BoundPort());
    // A complete frame in plaintext: the length 0x10 is 16, and 16 bytes follow. The server is
    // thus not waiting for more of the frame, and it is the missing TLS that ends the connection.
    // The explicit length keeps the zero bytes.
    plain.Send(std::string("\0\0\0\x10", 4) + std::string(16, 'x'));
    plain.ReadToEnd(&closed);
    EXPECT_TRUE(closed);
    // Waited for, because the client can see the close before the server has given the slot back.
    EXPECT_TRUE(Eventually([&] { return TCP.ConnectionCount() == 0; }));
}

TEST_F(TLSTest, AHandshakeThatNeverCompletesIsClosedWithinTheReadTimeout)
{
    // Nothing at all, and the first bytes of a record that never comes whole.
    for (const std::string& sent : { std::string(), std::string("\x16\x03\x01\x02\x00\x01", 6) }) {
        // The second input announces a record of 0x0200 = 512 bytes and sends one of them, so the
        // handshake cannot go on. Both ports are tried with both inputs.
        for (const auto port : { TCP.BoundPort(), HTTP.BoundPort() }) {
            // The 10 s given here are far above the server's 500 ms read timeout, so the server
            // should be the one to end the wait.
            testkit::TLoopbackClient silent(port, "127.0.0.1", 10s);
            if (!sent.empty())
                silent.Send(sent);
            bool closed = false;
            silent.ReadToEnd(&closed);
            EXPECT_TRUE(closed) << "port " << port;
        }
    }
    EXPECT_TRUE(Eventually([&] { return TCP.ConnectionCount() == 0; }));
}

// Inside TLS the same deadlines hold as in plaintext: a frame begun and never finished ends the
// connection at the read timeout, and frees its slot.
TEST_F(TLSTest, AFrameBegunInsideTLSAndNeverFinishedEndsTheConnection)
{
    namespace asio = boost::asio;
    asio::io_context io;
    asio::ssl::context context(asio::ssl::context::tls_client);
    context.load_verify_file(Certificates->CA());
    asio::ssl::stream<asio::ip::tcp::socket> stream(io, context);
    stream.next_layer().connect({ asio::ip::make_address("127.0.0.1"), TCP.BoundPort() });
    stream.handshake(asio::ssl::stream_base::client);
    // Announces a frame of 0x40 = 64 bytes and sends none of them.
    asio::write(stream, asio::buffer(std::string("\0\0\0\x40", 4)));
    char byte;
    boost::system::error_code ec;
    stream.read_some(asio::buffer(&byte, 1), ec);
    // Either way of ending is accepted, since the deadline is the point here. A byte received
    // instead would leave ec empty and fail the check.
    EXPECT_TRUE(ec == asio::error::eof || ec == asio::ssl::error::stream_truncated) << ec.message();
    EXPECT_TRUE(Eventually([&] { return TCP.ConnectionCount() == 0; }));
}

TEST_F(TLSTest, AReloadWhileCallsRunFailsNoneAndAFailedOneKeepsTheOldPair)
{
    std::atomic<bool> stop { false };
    std::atomic<int> failures { 0 }, calls { 0 };
    std::vector<std::thread> clients;
    // Three clients run at once. The first opens its new connections through the tunnel, the other
    // two over TCP, so reloads meet handshakes on both ports.
    for (int i = 0; i < 3; ++i)
        clients.emplace_back([&, i] {
            // An exception that left the thread's function would end the whole process, so it is
            // caught here and counted as a failure.
            try {
                // One connection kept for all its calls, and one new connection per call.
                TDBXConnection kept;
                // Its handshake is done once, so its later calls show that a reload leaves
                // established connections alone; the fresh ones below shake hands while reloads go
                // on.
                kept.Open("localhost", TCP.BoundPort(), 32, 5s, Trusting());
                while (!stop) {
                    int count = 0;
                    if (Words(kept, "a b", count) != "true\ntrue\n")
                        ++failures;
                    TDBXConnection fresh;
                    if (i == 0)
                        fresh.OpenTunnel("localhost", HTTP.BoundPort(), {}, 5s, Trusting());
                    else
                        fresh.Open("localhost", TCP.BoundPort(), 32, 5s, Trusting());
                    if (Reverse(fresh, u"ab") != u"ba")
                        ++failures;
                    ++calls;
                }
            } catch (const std::exception& e) {
                ADD_FAILURE() << e.what();
                ++failures;
            }
        });
    // Twenty reloads, 20 ms apart, spread over at least 400 ms of calls. The pair has the same
    // content each time, so the clients' checks must go on succeeding.
    for (int i = 0; i < 20; ++i) {
        Install(Certificates->Server());
        EXPECT_EQ(TLS->Reload(), std::nullopt);
        std::this_thread::sleep_for(20ms);
    }
    // A renewal half written: the key does not match. The old pair stays.
    Install(Certificates->Server(), Certificates->OtherKey());
    const auto failure = TLS->Reload();
    ASSERT_TRUE(failure.has_value());
    EXPECT_NE(failure->find("does not belong to the certificate"), std::string::npos) << *failure;
    // Holds the clients back from stopping until at least 21 rounds are done, so that the count of
    // failures rests on a fair number of calls.
    EXPECT_TRUE(Eventually([&] { return calls.load() > 20; }));
    stop = true;
    for (auto& client : clients)
        client.join();
    EXPECT_EQ(failures, 0);
    // A new handshake while the live files still hold the mismatched pair: it succeeds because the
    // policy kept the last pair it could use.
    TDBXConnection after;
    after.Open("localhost", TCP.BoundPort(), 32, 5s, Trusting());
    EXPECT_EQ(Reverse(after, u"xy"), u"yx");
}

TEST_F(TLSTest, ACertificateOrKeyThatCannotBeUsedIsRefusedWithWhy)
{
    const auto folder = Certificates->Folder();
    // The temporary stream is closed at the end of the statement, so the file is complete before a
    // case reads it.
    std::ofstream(folder + "/garbage.pem") << "not a certificate\n";
    struct TCase {
        std::string cert, key, says;
    };
    // The messages separate three stages: a file that cannot be read, one that is read but holds
    // no usable certificate or key, and two usable ones that do not match. A certificate with an
    // empty key path is refused too.
    const TCase cases[] {
        { folder + "/missing.pem", Certificates->Key(), "Cannot read the TLS certificate" },
        { Certificates->Server(), folder + "/missing.key", "Cannot read the TLS key" },
        { folder + "/garbage.pem", Certificates->Key(), "cannot be used" },
        { Certificates->Server(), folder + "/garbage.pem", "cannot be used" },
        { Certificates->Server(), Certificates->OtherKey(), "does not belong to the certificate" },
        { Certificates->Server(), "", "go together" },
    };
    for (const auto& c : cases) {
        try {
            net::TTLSPolicy::FromFiles(c.cert, c.key);
            ADD_FAILURE() << c.cert << " " << c.key << " accepted";
        } catch (const net::ETLSSetup& e) {
            EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
        }
    }
    // Both paths empty means no TLS: a null policy, not an error.
    EXPECT_EQ(net::TTLSPolicy::FromFiles("", ""), nullptr);
}

// What an outdated or careless client offers is refused: the old protocol versions, and suites
// without forward secrecy or with CBC and SHA-1; a current client gets TLS 1.3, and ALPN http/1.1
// on the HTTP port.
TEST_F(TLSTest, OldVersionsAndWeakSuitesAreRefused)
{
    const auto connect = "127.0.0.1:" + std::to_string(TCP.BoundPort());
    const auto connectHTTP = "127.0.0.1:" + std::to_string(HTTP.BoundPort());
    struct TCase {
        std::vector<std::string> args;
        bool accepted;
    };
    // AES128-GCM-SHA256 and AES256-SHA256 use an RSA key exchange, without forward secrecy;
    // ECDHE-ECDSA-AES128-SHA has it, but with CBC and SHA-1. The last case is the control: it
    // shows that TLS 1.2 itself is accepted, so the refusals come from the suites.
    const TCase cases[] {
        { { "-connect", connect, "-tls1" }, false },
        { { "-connect", connect, "-tls1_1" }, false },
        { { "-connect", connect, "-tls1_2", "-cipher", "AES128-GCM-SHA256" }, false },
        { { "-connect", connect, "-tls1_2", "-cipher", "ECDHE-ECDSA-AES128-SHA" }, false },
        { { "-connect", connectHTTP, "-tls1_2", "-cipher", "AES256-SHA256" }, false },
        { { "-connect", connect, "-tls1_2" }, true },
    };
    for (const auto& c : cases) {
        // The case's arguments follow the common ones. A named suite then becomes, for example,
        // "AES128-GCM-SHA256:@SECLEVEL=0"; a case without one gets "ALL:@SECLEVEL=0".
        std::vector<std::string> args { "s_client", "-brief", "-CAfile", Certificates->CA() };
        args.insert(args.end(), c.args.begin(), c.args.end());
        // The library's default security level keeps old versions and suites off on the client's
        // side too: lowered there, so that it is the server that refuses.
        if (const auto cipher = std::find(args.begin(), args.end(), "-cipher"); cipher != args.end())
            *(cipher + 1) += ":@SECLEVEL=0";
        else
            args.insert(args.end(), { "-cipher", "ALL:@SECLEVEL=0" });
        std::string output;
        const int code = Certificates->OpenSSL(args, &output);
        SCOPED_TRACE(output);
        // Acceptance takes both a zero exit code and the tool's line about the connection.
        EXPECT_EQ(code == 0 && output.find("CONNECTION ESTABLISHED") != std::string::npos, c.accepted)
            << c.args.back();
    }
    // The client offers h2 first, so the expected http/1.1 is the server's choice and not just the
    // client's first wish.
    std::string output;
    EXPECT_EQ(Certificates->OpenSSL({ "s_client", "-CAfile", Certificates->CA(), "-connect", connectHTTP,
                                        "-alpn", "h2,http/1.1" },
                  &output),
        0);
    EXPECT_NE(output.find("ALPN protocol: http/1.1"), std::string::npos) << output;
}

// Every way the server ends a TLS connection, on either port, ends TLS too: the client reads the
// close alert, not a connection cut short (which it could not tell from an attack).
TEST_F(TLSTest, TheServerEndsEveryTLSConnectionWithTheCloseAlert)
{
    // Set before a client connects, for the last case below, which does nothing and waits for this
    // timeout.
    TCP.IdleTimeout = 300ms;
    struct TCase {
        const char* name;
        bool http;
        std::function<void(TSecureClient&)> then; // what the client does before it waits for the end
    };
    const TCase cases[] {
        { "an answer with Connection: close", true, [](TSecureClient& c) { EXPECT_EQ(c.Get(false), 200u); } },
        { "the read timeout after a kept-alive answer", true,
            [](TSecureClient& c) { EXPECT_EQ(c.Get(true), 200u); } },
        { "the read timeout right after the handshake", true, [](TSecureClient&) {} },
        { "the idle timeout on the TCP port", false, [](TSecureClient&) {} },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TSecureClient client(c.http ? HTTP.BoundPort() : TCP.BoundPort(), Certificates->CA());
        c.then(client);
        // Plain eof comes from the close alert; a socket closed without it would give
        // stream_truncated.
        EXPECT_EQ(client.End(), asio::error::eof);
    }
}

TEST_F(TLSTest, AServerThatStopsEndsItsIdleTLSConnectionsWithTheCloseAlert)
{
    TSecureClient http(HTTP.BoundPort(), Certificates->CA());
    // A finished call leaves this connection idle between two requests, the state in which Stop
    // has to find it.
    EXPECT_EQ(http.Get(true), 200u);
    TSecureClient tcp(TCP.BoundPort(), Certificates->CA());
    // The client's handshake can return before the server counts the connection, so wait until
    // Stop has it to close.
    EXPECT_TRUE(Eventually([&] { return TCP.ConnectionCount() == 1; }));
    Server.Stop();
    EXPECT_EQ(http.End(), asio::error::eof);
    EXPECT_EQ(tcp.End(), asio::error::eof);
}

// A failed handshake is logged with the peer's address and why, once: a flood of them makes one
// line a second.
TEST_F(TLSTest, AFailedHandshakeIsLoggedOnceWithThePeerAndWhy)
{
    for (const bool http : { true, false }) {
        SCOPED_TRACE(http ? "http" : "tcp");
        // A policy of its own for each port: the other port's line a second does not hold this one's back.
        Server.Stop();
        // Replacing the policy destroys the old one, to which the transports still point. Hence
        // the stop before it, and the new pointers before the start.
        TLS = std::make_unique<net::TTLSPolicy>(LiveCert(), LiveKey());
        TCP.TLS = TLS.get();
        HTTP.TLS = TLS.get();
        Server.Start();
        // Read after the restart, because port 0 is resolved when the server starts.
        const auto bound = http ? HTTP.BoundPort() : TCP.BoundPort();
        rtl::TLog::Enable(true);
        ::testing::internal::CaptureStderr();
        // Five failures in quick succession, which must fall within one second for the single line
        // expected below. The TCP port gets the same HTTP request, so that both ports log the same
        // reason.
        for (int i = 0; i < 5; ++i) {
            bool closed = false;
            testkit::TLoopbackClient::Exchange(bound, "GET / HTTP/1.1\r\nHost: x\r\n\r\n", &closed);
        }
        const auto log = ::testing::internal::GetCapturedStderr();
        rtl::TLog::Enable(false);
        std::size_t lines = 0;
        // Counts the matches by searching on from one character past the last one found.
        for (auto at = log.find("TLS handshake with 127.0.0.1 failed: "); at != std::string::npos;
             at = log.find("TLS handshake with 127.0.0.1 failed: ", at + 1))
            ++lines;
        EXPECT_EQ(lines, 1u) << log;
        EXPECT_THAT(log, ::testing::HasSubstr("failed: http request")) << log;
    }
}

} // namespace
} // namespace remoting::test
