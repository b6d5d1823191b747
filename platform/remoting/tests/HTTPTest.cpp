/*
 * Writes raw HTTP/1.1 text to the fixture's HTTP service over loopback sockets and checks the
 * bytes that come back and how each connection ends. Tests that need other settings change them on
 * HTTP and restart the server, then ask for the bound port again. Calls that must still be running
 * at a given moment use TTestMethods::Hold, whose state is static: it is reset first, Holding
 * shows when the call has arrived, and ReleaseHeld lets it finish. The tests cover kept
 * connections, shutdown, origins, page headers, malformed input and memory use.
 */
#include "platform/net/TAllocatorPolicy.h"
#include "platform/remoting/tests/ServerFixture.h"
#include "testkit/TLoopbackClient.h"

#include <fstream>
#include <memory>
#include <optional>
#include <vector>

namespace remoting::test {
namespace {

using testkit::TLoopbackClient;

class HTTPTest : public ServerFixture {
protected:
    // With close set, the server ends the connection after its answer, so a client can read to the
    // end; without it the connection stays open for more requests. Content-Length is written even
    // for an empty body, as 0.
    static std::string Request(
        const std::string& method, const std::string& target, const std::string& body = {}, bool close = true)
    {
        return method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n"
            + (close ? "Connection: close\r\n" : "") + "Content-Length: " + std::to_string(body.size())
            + "\r\n\r\n" + body;
    }

    std::string Exchange(const std::string& request)
    {
        // The port is asked for on every call because several tests restart the server.
        return TLoopbackClient::Exchange(HTTP.BoundPort(), request);
    }

    // Returns what follows the first blank line, or an empty string if there is none, so a cut-off
    // header looks like an empty body. Nothing is decoded: a chunked body would come back with its
    // chunk sizes.
    static std::string BodyOf(const std::string& response)
    {
        auto end = response.find("\r\n\r\n");
        return end == std::string::npos ? std::string {} : response.substr(end + 4);
    }
};

TEST_F(HTTPTest, AnswersRESTCallsOverLoopback)
{
    auto get = Exchange(Request("GET", "/remoting/rest/TTestMethods/Reverse/Hello%20World"));
    EXPECT_TRUE(get.starts_with("HTTP/1.1 200 OK\r\n")) << get;
    EXPECT_NE(get.find("Content-Type: application/json\r\n"), std::string::npos);
    EXPECT_EQ(BodyOf(get), R"({"result":["dlroW olleH"]})");

    auto post = Exchange(Request("POST", "/remoting/rest/TTestMethods/Describe", R"(["abc"])"));
    EXPECT_EQ(BodyOf(post), R"({"result":[{"Value":"abc","Length":3}]})");

    // A path outside the REST context gets its error as JSON too.
    auto missing = Exchange(Request("GET", "/elsewhere"));
    EXPECT_TRUE(missing.starts_with("HTTP/1.1 404 ")) << missing;
    EXPECT_EQ(BodyOf(missing), R"({"error":"Path /elsewhere not found"})");

    auto failing = Exchange(Request("GET", "/remoting/rest/TTestMethods/Fail/z"));
    EXPECT_TRUE(failing.starts_with("HTTP/1.1 500 ")) << failing;
}

TEST_F(HTTPTest, KeepsTheConnectionForTheNextRequest)
{
    TLoopbackClient client(HTTP.BoundPort());
    // Both requests go out in one piece, so the second may already be read along with the first
    // and must not be lost. Only the second asks for close, which lets ReadToEnd finish.
    client.Send(Request("GET", "/remoting/rest/TTestMethods/Reverse/ab", {}, false)
        + Request("GET", "/remoting/rest/TTestMethods/Reverse/cd"));
    auto both = client.ReadToEnd();
    EXPECT_NE(both.find(R"({"result":["ba"]})"), std::string::npos) << both;
    EXPECT_NE(both.find(R"({"result":["dc"]})"), std::string::npos) << both;
}

TEST_F(HTTPTest, CutsOffClientsThatHoldHalfARequestOrNothing)
{
    TLoopbackClient half(HTTP.BoundPort());
    // The blank line that ends the header is missing, so the request never becomes complete.
    half.Send("GET /remoting/rest/TTestMethods/Reverse/a HTTP/1.1\r\nHost: x\r\n");
    TLoopbackClient silent(HTTP.BoundPort());
    bool closed = false;
    // The unfinished request is dropped without any answer, not even an error.
    EXPECT_EQ(half.ReadToEnd(&closed), "");
    EXPECT_TRUE(closed);
    // Still true from the first client; without the reset the next check could pass on the old
    // value.
    closed = false;
    silent.ReadToEnd(&closed);
    EXPECT_TRUE(closed);
    // Cutting those two off must leave the service able to serve others.
    EXPECT_EQ(
        BodyOf(Exchange(Request("GET", "/remoting/rest/TTestMethods/Reverse/ok"))), R"({"result":["ko"]})");
}

TEST_F(HTTPTest, StopClosesKeptConnectionsAndStartServesAgain)
{
    HTTP.ReadTimeout = std::chrono::seconds(30); // only Stop can end the kept connection now
    Server.Stop();
    Server.Start();
    TLoopbackClient kept(HTTP.BoundPort());
    kept.Send(Request("GET", "/remoting/rest/TTestMethods/Reverse/ab", {}, false));
    // Seeing the status line proves that the request was served, so Stop meets a kept connection
    // and not one still waiting to be accepted.
    EXPECT_NE(kept.Read(20).find("HTTP/1.1 200"), std::string::npos);
    Server.Stop();
    bool closed = false;
    kept.ReadToEnd(&closed);
    EXPECT_TRUE(closed);
    Server.Start();
    EXPECT_EQ(
        BodyOf(Exchange(Request("GET", "/remoting/rest/TTestMethods/Reverse/cd"))), R"({"result":["dc"]})");
}

TEST_F(HTTPTest, ALongCallHoldsUpNoOtherConnectionOfItsEventLoop)
{
    Server.Stop();
    HTTP.ThreadCount = 1; // both connections on the same event loop
    HTTP.ReadTimeout = std::chrono::seconds(10);
    Server.Start();
    // The hold state is static and so outlives a single test; clear what an earlier one left.
    TTestMethods::ResetHeld();
    // A failed ASSERT returns from the test at once. The destructor still releases the held call
    // then, before the fixture is torn down; on the normal path it releases a second time.
    struct TRelease {
        ~TRelease() { TTestMethods::ReleaseHeld(); }
    } release;
    // A large body, as a call that takes long has.
    const std::string large(100 * 1024, 'x');
    TLoopbackClient held(HTTP.BoundPort());
    held.Send(Request("POST", "/remoting/rest/TTestMethods/Hold", "[\"" + large + "\"]"));
    // Wait until the call is inside Hold, or the quick request could be answered before there is
    // anything to hold it up.
    ASSERT_TRUE(Eventually([] { return TTestMethods::Holding == 1; }));

    // With a single event loop thread, this would get no answer if that thread ran the held method
    // itself.
    auto quick = Exchange(Request("GET", "/remoting/rest/TTestMethods/Reverse/ab"));
    EXPECT_EQ(BodyOf(quick), R"({"result":["ba"]})");
    EXPECT_EQ(TTestMethods::Holding, 1); // answered while the other call still runs
    TTestMethods::ReleaseHeld();
    // The whole text comes back, so serving the other connection in between did not disturb this
    // one's data.
    EXPECT_EQ(BodyOf(held.ReadToEnd()), R"({"result":[")" + large + R"("]})");
}

// A POST's JSON body in a text/plain form needs no preflight: a page of any site could send it from a
// visitor's browser, and only its Origin tells.
TEST_F(HTTPTest, ARESTCallFromAnotherOriginIsRefusedUnlessAllowed)
{
    Server.Stop();
    HTTP.OriginPolicy.AllowedOrigins = { "http://app.test:8000" };
    Server.Start();
    const auto own = "127.0.0.1:" + std::to_string(HTTP.BoundPort());
    struct TCase {
        std::string method;
        // nullopt leaves the field out altogether, while the text "null" is sent as it stands and
        // is refused.
        std::optional<std::string> origin;
        std::string target;
        std::string status;
        // Empty means that the answer's body is not compared.
        std::string body;
    } cases[] = {
        { "POST", "http://evil.test", "/remoting/rest/TTestMethods/Describe", "403",
            R"({"error":"Origin \"http://evil.test\" may not call the methods of this server"})" },
        { "POST", "http://" + own + ".evil.test", "/remoting/rest/TTestMethods/Describe", "403", {} },
        { "POST", "null", "/remoting/rest/TTestMethods/Describe", "403", {} },
        { "POST", "http://" + own, "/remoting/rest/TTestMethods/Describe", "200",
            R"({"result":[{"Value":"abc","Length":3}]})" },
        { "POST", "http://app.test:8000", "/remoting/rest/TTestMethods/Describe", "200", {} },
        { "POST", std::nullopt, "/remoting/rest/TTestMethods/Describe", "200", {} }, // not a browser
        { "PUT", "http://evil.test", "/remoting/rest/TTestMethods/Describe", "403", {} },
        { "POST", "http://evil.test", "/", "403", {} }, // a page's path takes POSTs to REST
        { "GET", "http://evil.test", "/remoting/rest/TTestMethods/Reverse/ab", "200",
            R"({"result":["ba"]})" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.method + " " + c.target + " from " + c.origin.value_or("(none)"));
        const std::string body = c.method == "GET" ? "" : R"(["abc"])";
        // Written out here because Request() sends a Host without a port, which would not match
        // the origin, and has no place for Origin or Content-Type.
        const auto answer = Exchange(c.method + " " + c.target + " HTTP/1.1\r\nHost: " + own
            + "\r\nConnection: close\r\nContent-Type: text/plain\r\n"
            + (c.origin ? "Origin: " + *c.origin + "\r\n" : "")
            + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
        EXPECT_TRUE(answer.starts_with("HTTP/1.1 " + c.status + " ")) << answer;
        if (!c.body.empty()) {
            EXPECT_EQ(BodyOf(answer), c.body);
        }
    }
}

TEST_F(HTTPTest, APageGoesOutWithFieldsThatLetItRunOnlyItsOwnScripts)
{
    Server.Stop();
    // The page is added while the server is stopped, so it is there from the next Start on.
    HTTP.AddPage("/", "text/html; charset=utf-8", "<p>page</p>");
    Server.Start();
    const auto host = "127.0.0.1:" + std::to_string(HTTP.BoundPort());
    // Gives the value of the first field with exactly this name, case included, or nullopt if it
    // is absent.
    const auto FieldOf
        = [](const std::string& answer, const std::string& name) -> std::optional<std::string> {
        const auto start = answer.find("\r\n" + name + ": ");
        if (start == std::string::npos)
            return std::nullopt;
        // Skips the line break before the name and the colon and space after it, two characters
        // each: for the 15 characters of X-Frame-Options the value begins 19 after start.
        const auto value = start + name.size() + 4;
        return answer.substr(value, answer.find("\r\n", value) - value);
    };
    const auto page = Exchange("GET / HTTP/1.1\r\nHost: " + host + "\r\nConnection: close\r\n\r\n");
    EXPECT_EQ(BodyOf(page), "<p>page</p>");
    // The ws and wss sources are built from the request's own Host field, port included.
    EXPECT_EQ(FieldOf(page, "Content-Security-Policy"),
        "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self'; connect-src 'self' ws://"
            + host + " wss://" + host + "; base-uri 'none'; form-action 'none'; frame-ancestors 'none'");
    EXPECT_EQ(FieldOf(page, "X-Content-Type-Options"), "nosniff");
    EXPECT_EQ(FieldOf(page, "Referrer-Policy"), "no-referrer");
    EXPECT_EQ(FieldOf(page, "X-Frame-Options"), "DENY");
    // A Host field that is no host[:port] would write policy of its own into the field.
    const auto odd = Exchange("GET / HTTP/1.1\r\nHost: x; script-src *\r\nConnection: close\r\n\r\n");
    const auto policy = FieldOf(odd, "Content-Security-Policy");
    // Fatal, because the lines below dereference the optional.
    ASSERT_TRUE(policy);
    EXPECT_EQ(policy->find("script-src *"), std::string::npos) << *policy;
    // The semicolon right after 'self' shows that no WebSocket source was added for the odd host.
    EXPECT_NE(policy->find("connect-src 'self';"), std::string::npos) << *policy;
    // Answers that are no page are not sniffed either.
    EXPECT_EQ(
        FieldOf(Exchange(Request("GET", "/remoting/rest/TTestMethods/Reverse/ab")), "X-Content-Type-Options"),
        "nosniff");
}

// How a connection ended, seen from the client: cleanly, with a reset, or not yet (five seconds).
enum class TEnd { Clean, Reset, Open };

// Reads until recv delivers nothing more, adding the data to rest if given. A return of 0 is an
// orderly close; an error other than ECONNRESET, such as a receive timeout, counts as Open.
TEnd EndOf(TLoopbackClient& client, std::string* rest = nullptr)
{
    char buffer[4096];
    for (;;) {
        auto n = ::recv(client.Handle(), buffer, sizeof buffer, 0);
        if (n > 0 && rest)
            rest->append(buffer, static_cast<std::size_t>(n));
        if (n > 0)
            continue;
        return n == 0 ? TEnd::Clean : errno == ECONNRESET ? TEnd::Reset : TEnd::Open;
    }
}

TEST_F(HTTPTest, StopAnswersRequestsInProgressAndClosesIdleConnectionsWithoutAReset)
{
    Server.Stop();
    HTTP.ReadTimeout = std::chrono::seconds(5);
    Server.Start();
    TTestMethods::ResetHeld();
    struct TRelease {
        ~TRelease() { TTestMethods::ReleaseHeld(); }
    } release;
    // Saved before Stop, since the connection attempts made during the shutdown need it.
    const auto port = HTTP.BoundPort();
    TLoopbackClient idle(port);
    idle.Send(Request("GET", "/remoting/rest/TTestMethods/Reverse/ab", {}, false));
    EXPECT_NE(idle.Read(20).find("HTTP/1.1 200"), std::string::npos);
    TLoopbackClient running(port);
    // Does not ask for close, so a "Connection: close" in the answer can only be the server's own
    // decision on stopping.
    running.Send(
        Request("POST", "/remoting/rest/TTestMethods/Hold", "[\"" + std::string(100000, 'r') + "\"]", false));
    ASSERT_TRUE(Eventually([] { return TTestMethods::Holding == 1; }));
    const auto half = Request("GET", "/remoting/rest/TTestMethods/Reverse/cd", {}, false);
    TLoopbackClient sending(port);
    // Thirty characters end inside the path, after "GET /remoting/rest/TTestMethod", so the server
    // has begun a request that it cannot answer yet.
    sending.Send(half.substr(0, 30));

    // Runs on its own thread because the held call is released only further down; a Stop that
    // waits for it here would block the test for good.
    std::thread stop([&] { Server.Stop(); });
    // Tries new connections until one is refused, which shows that Stop has taken effect. One that
    // still succeeds is closed at once as late goes out of scope.
    EXPECT_TRUE(Eventually([&] {
        try {
            TLoopbackClient late(port);
            return false;
        } catch (const std::exception&) {
            return true; // no longer accepting
        }
    }));
    // The idle connection ends while the other two are still unfinished: it does not wait for
    // them.
    EXPECT_EQ(EndOf(idle), TEnd::Clean);
    // The rest arrives after the shutdown has begun, and the request must still be answered in
    // full.
    sending.Send(half.substr(30));
    TTestMethods::ReleaseHeld();
    for (auto* client : { &sending, &running }) {
        std::string answer;
        EXPECT_EQ(EndOf(*client, &answer), TEnd::Clean);
        EXPECT_TRUE(answer.starts_with("HTTP/1.1 200 ")) << answer.substr(0, 100);
        EXPECT_NE(answer.find("Connection: close\r\n"), std::string::npos) << answer.substr(0, 200);
    }
    // Only EXPECT is used since the thread was started: an ASSERT that returned early would
    // destroy a joinable std::thread and so terminate the process.
    stop.join();
}

TEST_F(HTTPTest, AnswersMalformedRequestsWithAnError)
{
    auto reply = Exchange("NONSENSE\r\n\r\n");
    EXPECT_TRUE(reply.starts_with("HTTP/1.1 400 ")) << reply;
    // Only the beginning is compared, as the message may go on with the parser's reason.
    EXPECT_TRUE(BodyOf(reply).starts_with(R"({"error":"Malformed HTTP request)")) << reply;
}

// The resident size of this process, which runs the server.
std::size_t ResidentBytes()
{
    // The kernel reports this in kB: for "VmRSS: 2000 kB", substr(6) drops the label, stoull skips
    // the blanks and stops at the unit, and the result is 2000 * 1024 = 2048000. Without such a
    // line the result is 0.
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with("VmRSS:"))
            return std::stoull(line.substr(6)) * 1024;
    return 0;
}

// Large calls whose clients keep their connections, idle after the answers: the service goes back
// to within 10 % + 10 MB of its idle size in a few seconds, though no connection closes.
TEST_F(HTTPTest, MemoryGoesBackWhileClientsKeepIdleConnections)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers' allocators keep freed memory on purpose";
#endif
    net::TAllocatorPolicy::Apply(); // as wordserver's main() does
    Server.Stop();
    HTTP.ReadTimeout = std::chrono::seconds(30); // the kept connections stay for the whole test
    Server.Start();
    constexpr int Clients = 4;
    const std::string target = "/remoting/rest/TTestMethods/Reverse";
    std::vector<std::unique_ptr<TLoopbackClient>> clients;
    // A small call on each connection first, so that the idle size already includes open
    // connections that have been used.
    for (int i = 0; i < Clients; ++i) {
        clients.push_back(std::make_unique<TLoopbackClient>(HTTP.BoundPort()));
        clients.back()->Send(Request("POST", target, R"(["warm"])", false));
        ASSERT_EQ(clients.back()->ReadResponse().result_int(), 200);
    }
    // Built before the idle size is taken, so the test's own 16 MiB of request text is part of it;
    // client and server share this process.
    const auto call = Request("POST", target, "[\"" + std::string(16 << 20, 'r') + "\"]", false);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const std::size_t idle = ResidentBytes();

    // All are sent before any answer is read, so that the large calls can overlap.
    for (auto& client : clients)
        client->Send(call);
    for (auto& client : clients) {
        const auto answer = client->ReadResponse();
        ASSERT_EQ(answer.result_int(), 200);
        // A closed connection would give its memory back anyway and prove nothing.
        ASSERT_TRUE(answer.keep_alive());
    }
    const std::size_t peak = ResidentBytes();
    // With 200 MiB idle, for example, this allows 200 + 20 + 10 = 230 MiB.
    const std::size_t allowed = idle + idle / 10 + 10 * 1024 * 1024;
    // Polled, because memory may go back some time after the last answer; peak serves only the
    // message.
    EXPECT_TRUE(Eventually([&] { return ResidentBytes() <= allowed; }, std::chrono::seconds(5)))
        << "idle " << idle << ", peak " << peak << ", now " << ResidentBytes() << " bytes";
}

} // namespace
} // namespace remoting::test
