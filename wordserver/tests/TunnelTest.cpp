// The framed protocol over plain HTTP requests, against the console server's HTTP service on
// loopback: the word stream with its call-backs, the other methods, the errors, and what a hostile
// or careless client sends.

#include "platform/remoting/Protocol.h"
#include "platform/remoting/tests/TTunnelClient.h"
#include "service/tests/WordTunnelSteps.h"
#include "testkit/TLoopbackClient.h"
#include "wordserver/ServerContainer.h"

#include <boost/json/parse.hpp>
#include <chrono>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <set>
#include <thread>

namespace wordserver {
namespace {

using namespace std::chrono_literals;
using remoting::protocol::TFrameKind;
using remoting::protocol::TValueKind;
using remoting::test::TTunnelClient;
using service::test::ReverseCall;
using service::test::RunWords;
using service::test::Said;
using service::test::WordsCall;
using TReply = TTunnelClient::TReply;

// Linux lists one entry here for each thread of the process. The server runs inside the test
// process, so its threads are counted too.
std::size_t ThreadCount()
{
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task"))
        ++count;
    return count;
}

// Asks every 10 ms and once more at the end, so a condition that comes true during the last sleep
// still counts. The default of 5 s makes up to 500 rounds; below 10 ms there are none, and the
// condition is asked just once. The time the condition itself takes comes on top.
bool Eventually(const std::function<bool()>& condition, std::chrono::milliseconds patience = 5s)
{
    for (auto i = patience.count() / 10; i > 0 && !condition(); --i)
        std::this_thread::sleep_for(10ms);
    return condition();
}

// Runs the server's container inside the test process, a new one for each test, which lets the
// tests read the session count directly instead of through a request.
class TunnelTest : public ::testing::Test {
protected:
    // Short timeouts, so that what a vanished client leaves behind goes within the test.
    static constexpr auto ReadTimeout = 500ms;
    // Has to stay well above ReadTimeout: the test of the slow body sits out a read timeout and
    // then goes on with its session, which a shorter idle time would have ended.
    static constexpr auto IdleTimeout = 1500ms;

    TunnelTest()
    {
        auto& http = Container.DSHTTPService1;
        // The settings are changed while the service is stopped. As the port is given as 0, it may
        // be another one after the restart, so it is asked for through Port() and not kept.
        http.Stop();
        http.ReadTimeout = ReadTimeout;
        http.TunnelPollTimeout = 300ms;
        http.TunnelIdleTimeout = IdleTimeout;
        // The one foreign origin let in; the test of the refused requests uses it for a step that
        // must succeed.
        http.OriginPolicy.AllowedOrigins = { "http://app.example:8000" };
        http.Start();
    }

    std::uint16_t Port() { return Container.DSHTTPService1.BoundPort(); }
    std::size_t Sessions() { return Container.DSHTTPService1.TunnelSessionCount(); }

    TServerContainer3 Container { TServerPorts { 0, 0 } };
};

TEST_F(TunnelTest, WordStreamGoesOnUntilTheFirstFalse)
{
    TTunnelClient client(Port());
    const auto id = client.Open();
    ASSERT_EQ(id.size(), 48u);
    // One count serves all the runs below, because the session numbers its steps from its opening
    // on and not from the start of a call.
    std::uint64_t sequence = 0;
    struct TCase {
        std::vector<std::string> answers;
        const char* result;
        int callbacks;
    };
    // The first case has one answer for three call-backs, so the last answer given also serves the
    // rest. A word answered with false is asked about but not reversed: "true", "false" gives two
    // call-backs and turns only "hi" round. The last case shows that nothing but a real false
    // stops the run: null, 0 and the string "no" let it go on.
    const TCase cases[] = {
        { { "true" }, "Result ih oy ereht", 3 },
        { { "true", "false" }, "Result ih yo there", 2 },
        { { "false" }, "Result hi yo there", 1 },
        { { "null", "0", R"("no")", "[]" }, "Result ih oy ereht", 3 },
    };
    for (const auto& c : cases) {
        int callbacks = 0;
        EXPECT_EQ(RunWords(client, id, sequence, "hi yo there", c.answers, &callbacks), c.result);
        EXPECT_EQ(callbacks, c.callbacks);
    }
    int callbacks = 0;
    // A text without words asks nothing and still gives a result, an empty one; "Result " is what
    // Said puts before it.
    EXPECT_EQ(RunWords(client, id, sequence, "", { "true" }, &callbacks), "Result ");
    EXPECT_EQ(callbacks, 0);
}

TEST_F(TunnelTest, EachStepIsOneExchangeWithAWholeAnswerThatNoCacheKeeps)
{
    TTunnelClient client(Port());
    const auto open = client.Send("POST", "");
    EXPECT_EQ(open.status, 201u);
    EXPECT_EQ(open.contentType, "application/json");
    EXPECT_EQ(open.cacheControl, "no-store");
    const auto id = std::string(boost::json::parse(open.body).at("session").as_string());
    // The id goes into the path of the later requests, and lower-case hex digits need no escaping
    // there.
    EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos) << id;

    const auto first = client.Step(id, 1, WordsCall("hi yo"));
    EXPECT_EQ(Said(first), R"(Callback {"Original":"hi","Reverse":"ih"})");
    // The answer carries the number of the step it belongs to.
    EXPECT_EQ(first.sequence, "1");
    EXPECT_EQ(first.contentType, "application/octet-stream");
    EXPECT_EQ(first.cacheControl, "no-store");
    EXPECT_TRUE(first.kept);
    EXPECT_EQ(Said(client.Step(id, 2, TTunnelClient::Answer("true"))),
        R"(Callback {"Original":"yo","Reverse":"oy"})");
    EXPECT_EQ(Said(client.Step(id, 3, TTunnelClient::Answer("false"))), "Result ih yo");

    // Ending the session is final: the next step is refused although its number 4 would be the
    // right one, and a second DELETE finds nothing to end.
    const auto end = client.Send("DELETE", "/" + id);
    EXPECT_EQ(end.status, 204u);
    EXPECT_EQ(end.cacheControl, "no-store");
    EXPECT_EQ(
        Said(client.Step(id, 4, ReverseCall("abc"))), R"(status 404 {"error":"No such tunnel session"})");
    EXPECT_EQ(client.Send("DELETE", "/" + id).status, 404u);
}

TEST_F(TunnelTest, TheOtherMethodsAnswerAsOverTCP)
{
    // The calls share one session, so each also shows that the one before it left the session
    // ready for the next number.
    TTunnelClient client(Port());
    const auto id = client.Open();
    EXPECT_EQ(Said(client.Step(id, 1, ReverseCall("abc"))), "Result cba");
    EXPECT_EQ(Said(client.Step(id, 2, ReverseCall(""))), "Result ");
    EXPECT_EQ(Said(client.Step(id, 3,
                  TTunnelClient::Call(
                      "TServerMethods.TransformString", { { TValueKind::String, "Hello World" } }))),
        R"(Result {"Original":"Hello World","Upper":"HELLO WORLD","Lower":"hello world","Reverse":"dlroW olleH"})");
    const auto signature = client.Step(id, 4,
        remoting::protocol::TFrameWriter(TFrameKind::Prepare).Bytes(service::test::WordsMethod).Finish());
    // The first four bytes are the length of the frame and are skipped. The length 5 is given so
    // that the comparison covers exactly these bytes.
    EXPECT_EQ(signature.body.substr(4), std::string("\x02\x03\x04\x03\x03", 5));
}

// Errors in frames are those of TCP, each in a 200; where TCP would close the connection, the
// session ends after the answer.
TEST_F(TunnelTest, ErrorsInFramesAreAnsweredAsOverTCP)
{
    // The last field tells whether a second step on the same session still works.
    struct TCase {
        const char* what;
        std::string frame;
        const char* said; // the start of what the step says
        bool sessionGoesOn;
    };
    // The raw frames give their size explicitly, since a zero byte would otherwise end the string
    // at once. In those of five bytes the length is 1 and counts the kind alone, so the frame is
    // whole but carries nothing. With a known kind that spoils just the call; with an unknown kind
    // it ends the session.
    const TCase cases[] = {
        { "an unknown method", TTunnelClient::Call("TServerMethods.Nope", { { TValueKind::String, "x" } }),
            "Error EMethodNotFound: ", true },
        { "a call without a body", std::string("\0\0\0\x01\x03", 5), "Error EProtocolError: ", true },
        { "arguments of the wrong kind",
            TTunnelClient::Call("TServerMethods.ReverseString", { { TValueKind::Stream, "x" } }),
            "Error EArgumentException: ", true },
        { "an unknown frame kind", std::string("\0\0\0\x01\x09", 5), "Error EProtocolError: ", false },
        { "a frame of length zero", std::string("\0\0\0\0", 4), "Error EProtocolError: ", false },
        { "an answer with no call-back asked", TTunnelClient::Answer("true"),
            "Error EProtocolError: ", false },
    };
    for (const auto& c : cases) {
        // Each case opens its own session, since some of the frames end theirs.
        TTunnelClient client(Port());
        const auto id = client.Open();
        const auto said = Said(client.Step(id, 1, c.frame));
        EXPECT_TRUE(said.starts_with(c.said)) << c.what << ": " << said;
        // Number 2 is accepted where the session goes on, so a step answered with an error has
        // used up its number like any other.
        EXPECT_EQ(Said(client.Step(id, 2, ReverseCall("ab"))),
            c.sessionGoesOn ? "Result ba" : R"(status 404 {"error":"No such tunnel session"})")
            << c.what;
    }
}

TEST_F(TunnelTest, ACallBackAnsweredWithAnErrorEndsTheCallWithThatError)
{
    TTunnelClient client(Port());
    const auto id = client.Open();
    EXPECT_EQ(Said(client.Step(id, 1, WordsCall("hi yo"))).substr(0, 8), "Callback");
    // The error frame takes the place of the answer, and its class and message come back unchanged
    // as the outcome of the call.
    EXPECT_EQ(Said(client.Step(id, 2, remoting::protocol::ErrorFrame("EAbort", "stopped by the user"))),
        "Error EAbort: stopped by the user");
    // A new call is needed, because an answer is accepted only while a call-back waits for one.
    EXPECT_EQ(Said(client.Step(id, 3, WordsCall("hi yo"))).substr(0, 8), "Callback");
    // 65 opening and 65 closing brackets are well-formed JSON, one level beyond the 64 allowed.
    const auto deep = std::string(65, '[') + std::string(65, ']');
    EXPECT_EQ(Said(client.Step(id, 4, TTunnelClient::Answer(deep))),
        "Error EProtocolError: JSON nested deeper than 64 levels");
    // The refused answer ended its call but not the session, which takes the next number as usual.
    EXPECT_EQ(Said(client.Step(id, 5, ReverseCall("ab"))), "Result ba");
}

// A client that lost an answer asks again with the same number: it gets the same answer, and
// nothing runs again. Were the repeated answer fed to the method again, the run would move on a word.
TEST_F(TunnelTest, ARequestSentAgainIsAnsweredAgainWithNothingRunTwice)
{
    TTunnelClient client(Port());
    const auto id = client.Open();
    const auto first = client.Step(id, 1, WordsCall("ab cd ef"));
    EXPECT_EQ(Said(first), R"(Callback {"Original":"ab","Reverse":"ba"})");
    // Bodies are compared whole, so the repeat has to match the first answer byte for byte.
    EXPECT_EQ(client.Step(id, 1, WordsCall("ab cd ef")).body, first.body);
    const auto second = client.Step(id, 2, TTunnelClient::Answer("true"));
    EXPECT_EQ(Said(second), R"(Callback {"Original":"cd","Reverse":"dc"})");
    EXPECT_EQ(client.Step(id, 2, TTunnelClient::Answer("true")).body, second.body);
    TTunnelClient other(Port()); // a proxy may send it again on a connection of its own
    // The body is empty, which a new number would not allow: a repeat is recognised by its number,
    // and the answer is the kept one.
    EXPECT_EQ(other.Step(id, 2, "").body, second.body);
    EXPECT_EQ(Said(client.Step(id, 3, TTunnelClient::Answer("false"))), "Result ba cd ef");
    // A final result is kept for repeats just as a call-back is.
    EXPECT_EQ(Said(client.Step(id, 3, "")), "Result ba cd ef");
    EXPECT_EQ(Said(client.Step(id, 4, ReverseCall("xy"))), "Result yx");
}

// What no client of the protocol sends: each is refused with a clear status and an {"error": ...}
// body, and the session it named goes on as before.
TEST_F(TunnelTest, HostileRequestsAreRefusedAndTheSessionGoesOn)
{
    TTunnelClient client(Port());
    const auto id = client.Open();
    ASSERT_EQ(Said(client.Step(id, 1, ReverseCall("ab"))), "Result ba");
    // Changes the last digit to one that surely differs: 0 becomes 1, and any other digit becomes
    // 0. The rest of the id stays right.
    auto otherSecret = id;
    otherSecret.back() = otherSecret.back() == '0' ? '1' : '0';
    auto upper = id;
    // toupper is undefined for negative values, which a plain char may have, hence the cast to
    // unsigned char.
    for (auto& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const auto call = ReverseCall("cd");
    const std::string noSession = R"({"error":"No such tunnel session"})";
    // An empty sequence or origin stands for a request without that header. Where allow is not
    // given, the answer must have no Allow value either.
    struct TCase {
        const char* what;
        std::string verb, path, body;
        std::optional<std::string> sequence, origin;
        unsigned status;
        std::string said; // the body, or the start of it
        std::string allow = {};
    };
    // Step 1 has been taken, so 2 is the number expected throughout. The cases of a wrong id,
    // body, origin or verb mostly carry this right number, so that the refusal is not owed to the
    // number.
    const TCase cases[] = {
        { "a guessed id", "POST", "/" + std::string(48, '7'), call, "2", {}, 404, noSession },
        { "the right key with another secret", "POST", "/" + otherSecret, call, "2", {}, 404, noSession },
        { "a truncated id", "POST", "/" + id.substr(0, 47), call, "2", {}, 404, noSession },
        { "an id in capitals", "POST", "/" + upper, call, "2", {}, 404, noSession },
        { "an id with more path", "POST", "/" + id + "/x", call, "2", {}, 404, noSession },
        { "no id at all", "POST", "/", call, "2", {}, 404, noSession },
        { "a number out of order", "POST", "/" + id, call, "4", {}, 409,
            R"({"error":"Sequence number 4 is out of order: the session expects 2"})" },
        { "an old number", "POST", "/" + id, call, "0", {}, 409,
            R"({"error":"Sequence number 0 is out of order: the session expects 2"})" },
        { "no number", "POST", "/" + id, call, {}, {}, 409,
            R"({"error":"The request has no sequence number: the session expects 2"})" },
        { "a number that is none", "POST", "/" + id, call, "2x", {}, 409,
            R"({"error":"The request has no sequence number: the session expects 2"})" },
        { "a body shorter than its frame", "POST", "/" + id, call.substr(0, call.size() - 1), "2", {}, 400,
            R"({"error":"The body of a step must be one whole frame)" },
        { "a body of two frames", "POST", "/" + id, call + call, "2", {}, 400,
            R"({"error":"The body of a step must be one whole frame)" },
        { "an empty body on a new number", "POST", "/" + id, "", "2", {}, 400,
            R"({"error":"A step with a new sequence number must carry a frame"})" },
        { "a body of two bytes", "POST", "/" + id, "ab", "2", {}, 400,
            R"({"error":"The body of a step must be one whole frame)" },
        { "a page of another site", "POST", "/" + id, call, "2", "http://evil.example", 403,
            R"({"error":"Origin \"http://evil.example\" may not use the tunnel of this server"})" },
        { "an open from another site", "POST", "", "", {}, "http://evil.example", 403,
            R"({"error":"Origin)" },
        { "a GET to open", "GET", "", "", {}, {}, 405, R"({"error":")", "POST" },
        { "a PUT to a session", "PUT", "/" + id, call, "2", {}, 405, R"({"error":")", "POST, DELETE" },
        { "a GET of a session", "GET", "/" + id, "", "2", {}, 405, R"({"error":")", "POST, DELETE" },
    };
    // The cases run in turn against one session. Were one of them to use up number 2, the cases
    // after it would be told of another expected number.
    for (const auto& c : cases) {
        const auto reply = client.Send(c.verb, c.path, c.body, c.sequence, c.origin);
        EXPECT_EQ(reply.status, c.status) << c.what << ": " << reply.body;
        EXPECT_TRUE(reply.body.starts_with(c.said)) << c.what << ": " << reply.body;
        EXPECT_EQ(reply.allow, c.allow) << c.what;
        EXPECT_EQ(reply.cacheControl, "no-store") << c.what;
    }
    // The session's own pages, and those let in, may use it.
    EXPECT_EQ(Said(client.Send("POST", "/" + id, call, "2", "http://127.0.0.1:" + std::to_string(Port()))),
        "Result dc");
    // The step just before used number 2, which was still free after all the refusals, so this one
    // is 3. Its origin is the one that the constructor lets in.
    EXPECT_EQ(
        Said(client.Send("POST", "/" + id, ReverseCall("ef"), "3", "http://app.example:8000")), "Result fe");
}

TEST_F(TunnelTest, ABodyOverTheLimitOrTooSlowIsRefusedAndTheSessionGoesOn)
{
    TTunnelClient client(Port());
    const auto id = client.Open();
    // Both requests below claim number 1; neither may use it up.
    const auto head
        = "POST /remoting/tunnel/" + id + " HTTP/1.1\r\nHost: 127.0.0.1\r\nRemoting-Sequence: 1\r\n";
    // Just the head is sent, so the refusal rests on the announced length: 64 << 20 is 67108864,
    // and with 5 more the head announces 67108869 bytes.
    const auto tooLarge = testkit::TLoopbackClient::Exchange(
        Port(), head + "Content-Length: " + std::to_string((64 << 20) + 5) + "\r\n\r\n");
    EXPECT_TRUE(tooLarge.starts_with("HTTP/1.1 413 ")) << tooLarge.substr(0, 200);

    testkit::TLoopbackClient slow(Port());
    // Announces 40 bytes and sends 5, which leaves the server waiting for the rest until its read
    // timeout.
    slow.Send(head + "Content-Length: 40\r\n\r\n" + ReverseCall("ab").substr(0, 5));
    bool closed = false;
    EXPECT_EQ(slow.ReadToEnd(&closed), ""); // cut off at the read timeout
    EXPECT_TRUE(closed);

    // The first client's connection sat idle as long and may be closed too: a new one goes on with
    // the session, as a proxy's would.
    TTunnelClient again(Port());
    // Number 1 is still the next one, so neither the body too large nor the one cut short counted
    // as a step.
    EXPECT_EQ(Said(again.Step(id, 1, ReverseCall("ab"))), "Result ba");
}

// A client that goes away while a call-back waits for its answer: the call fails as over TCP, and the
// session, its instance and the thread that ran it are freed within the read timeout.
TEST_F(TunnelTest, AClientThatVanishesInACallBackLeavesNothingBehind)
{
    // Taken before there is a client, with the service already running, so that the server's
    // standing threads are part of the count.
    const auto threads = ThreadCount();
    {
        // The client lives in this block alone: its end drops the connection while the method
        // waits for an answer to "hi".
        TTunnelClient client(Port());
        const auto id = client.Open();
        EXPECT_EQ(Said(client.Step(id, 1, WordsCall("hi yo"))).substr(0, 8), "Callback");
        EXPECT_EQ(Sessions(), 1u);
    }
    EXPECT_TRUE(Eventually([&] { return Sessions() == 0; }, ReadTimeout + 3s));
    // Asks for no more threads than before rather than the same number, as others may have ended
    // meanwhile.
    EXPECT_TRUE(Eventually([&] { return ThreadCount() <= threads; }))
        << ThreadCount() << " threads, " << threads << " before";
}

TEST_F(TunnelTest, ASessionWithNoRequestEndsAfterTheIdleTimeout)
{
    TTunnelClient client(Port());
    const auto id = client.Open();
    EXPECT_EQ(Said(client.Step(id, 1, ReverseCall("ab"))), "Result ba");
    // Reading the count sends no request, so polling it does not keep the session alive.
    EXPECT_EQ(Sessions(), 1u);
    EXPECT_TRUE(Eventually([&] { return Sessions() == 0; }, IdleTimeout + 3s));
    EXPECT_EQ(
        Said(client.Step(id, 2, ReverseCall("ab"))), R"(status 404 {"error":"No such tunnel session"})");
}

TEST_F(TunnelTest, TheSessionBeyondTheLimitIsRefusedUntilOneEnds)
{
    auto& http = Container.DSHTTPService1;
    // The short timeouts of the fixture would end the first sessions while later ones are still
    // being opened. The client is made after the restart, since the port may have changed.
    http.Stop();
    http.TunnelIdleTimeout = 2min; // none ends by itself while the others are opened
    http.ReadTimeout = 30s;
    http.Start();
    TTunnelClient client(Port());
    // A set, so that its size also shows that no id was given out twice.
    std::set<std::string> ids;
    for (int i = 0; i < 4096; ++i) {
        auto id = client.Open();
        // Fatal, so that the first refused opening stops the loop and names the session it came
        // to.
        ASSERT_EQ(id.size(), 48u) << "session " << i;
        ids.insert(std::move(id));
    }
    EXPECT_EQ(ids.size(), 4096u);
    const auto refused = client.Send("POST", "");
    EXPECT_EQ(refused.status, 503u);
    EXPECT_EQ(refused.body,
        R"({"error":"The server is serving its limit of 4096 tunnel sessions; try again later"})");
    // Which session ends does not matter; the first in the set is as good as another.
    EXPECT_EQ(client.Send("DELETE", "/" + *ids.begin()).status, 204u);
    // The count may fall a little after the 204 has arrived, so it is polled before the freed
    // place is used.
    EXPECT_TRUE(Eventually([&] { return Sessions() == 4095; }));
    const auto id = client.Open();
    ASSERT_EQ(id.size(), 48u);
    EXPECT_EQ(Said(client.Step(id, 1, ReverseCall("ab"))), "Result ba");
}

} // namespace
} // namespace wordserver
