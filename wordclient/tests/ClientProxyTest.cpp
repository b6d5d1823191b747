/*
 * Checks the client's proxy and its call-back adapter against a string server on a loopback port.
 * The fixture opens one connection, and a test makes its own proxy over it, or over a relay that
 * counts the frames the client sends. Lifetimes are watched from outside: a test keeps weak
 * pointers to call-backs and streams, drops its own references, and looks at which call or scope
 * lets them expire. The last tests need no server: they make a proxy from a null connection and
 * call the adapter directly.
 */
#include "wordclient/ClientProxy.h"

#include "platform/remoting/Errors.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/StrUtils.h"
#include "wordclient/DSUtils.h"
#include "wordclient/tests/FrameCountingRelay.h"
#include "wordclient/tests/Reference.h"
#include "wordclient/tests/StringServer.h"

#include <boost/json.hpp>
#include <gtest/gtest.h>

namespace wordclient::test {

namespace {

namespace json = boost::json;
using remoting::protocol::TFrameKind;

std::string Text(rtl::TStream& stream)
{
    // The bytes are read from the start, wherever an earlier reader or writer left the position.
    stream.SetPosition(0);
    std::string bytes(static_cast<std::size_t>(stream.Size()), '\0');
    stream.ReadBuffer(bytes.data(), bytes.size());
    return bytes;
}

// A callable that answers true and counts its call-backs; `alive` tells whether its closure
// still exists, that is, whether anything still holds the callable.
struct TCountingMethod {
    std::shared_ptr<int> count = std::make_shared<int>(0);
    std::shared_ptr<bool> token = std::make_shared<bool>(true);

    std::unique_ptr<remoting::TDBXCallback> Adapter()
    {
        // The closure takes copies of both shared pointers, so it may outlive the struct that made
        // it. It never uses token; holding it is the point, since token expires only when the
        // closure and the test have both let go.
        return std::make_unique<TDSCallbackWithMethod>([count = count, token = token](const json::value&) {
            ++*count;
            return json::value(true);
        });
    }
};

class ClientProxyTest : public testing::Test {
protected:
    ClientProxyTest() { connection.Open("127.0.0.1", server.Port()); }

    // Declared before the connection, so the server is up when the constructor opens it and is
    // destroyed after it.
    TStringServer server;
    remoting::TDBXConnection connection;
};

TEST_F(ClientProxyTest, EachCommandIsPreparedOnceAndReused)
{
    TFrameCountingRelay relay(server.Port());
    remoting::TDBXConnection relayed;
    relayed.Open("127.0.0.1", relay.Port());
    {
        TServerMethodsClient proxy(&relayed);
        // Making a proxy sends no Prepare; the first call of a method does, and the second call of
        // ReverseString adds a Call frame only: one Prepare for two Calls.
        EXPECT_EQ(relay.Count(TFrameKind::Prepare), 0);
        EXPECT_EQ(proxy.ReverseString(u"abc"), u"cba");
        EXPECT_EQ(proxy.ReverseString(u""), u"");
        EXPECT_EQ(relay.Count(TFrameKind::Prepare), 1);
        EXPECT_EQ(relay.Count(TFrameKind::Call), 2);

        const json::object& first = proxy.TransformString(u"Hello World");
        EXPECT_EQ(json::serialize(first),
            R"({"Original":"Hello World","Upper":"HELLO WORLD","Lower":"hello world","Reverse":"dlroW olleH"})");
        EXPECT_EQ(proxy.TransformString(u"x").at("Upper"), "X");
        EXPECT_EQ(relay.Count(TFrameKind::Prepare), 2);
        EXPECT_EQ(relay.Count(TFrameKind::Call), 4);
    }
    EXPECT_TRUE(relayed.Connected()) << "the proxy borrows the connection";
    relayed.Close();
}

TEST_F(ClientProxyTest, ReverseWordsInStreamReportsEveryWordThroughTheAdapter)
{
    const std::string text = "  Once upon a midnight, dreary -\r\nwhile I pondered\r\n";
    std::vector<std::string> seen;
    TServerMethodsClient proxy(&connection, false);
    auto request = std::make_shared<rtl::TStringStream>(text);
    auto answer
        = proxy.ReverseWordsInStream(std::make_unique<TDSCallbackWithMethod>([&](const json::value& Args) {
              seen.push_back(json::serialize(Args));
              return json::value(nullptr); // anything but false goes on
          }),
            request);

    // A stop count of 0 lets the reference run go to the end, as the call-back here never answers
    // false.
    const auto reference = ReferenceRun(text, 0);
    ASSERT_EQ(seen.size(), reference.words.size());
    for (std::size_t i = 0; i < seen.size(); ++i)
        EXPECT_EQ(seen[i],
            R"({"Original":")" + reference.words[i].first + R"(","Reverse":")" + reference.words[i].second
                + R"("})");
    EXPECT_EQ(Text(*answer), reference.answer);
    EXPECT_EQ(reference.answer, "  ecnO nopu a thgindim, yraerd -\r\nelihw I derednop\r\n");
}

TEST_F(ClientProxyTest, ASecondCallFreesTheFirstCallBackAndTheProxyTheLast)
{
    TCountingMethod first;
    TCountingMethod second;
    std::weak_ptr<bool> firstAlive = first.token;
    std::weak_ptr<bool> secondAlive = second.token;
    {
        TServerMethodsClient proxy(&connection, false);
        auto request = std::make_shared<rtl::TStringStream>("a b");
        proxy.ReverseWordsInStream(first.Adapter(), request);
        // With the test's own token gone, the closure's copy is the last one, so the weak pointer
        // now tells whether the call-back is still held.
        first.token.reset();
        EXPECT_FALSE(firstAlive.expired()) << "the command holds the call-back until the next call";

        proxy.ReverseWordsInStream(second.Adapter(), request);
        second.token.reset();
        EXPECT_TRUE(firstAlive.expired());
        EXPECT_FALSE(secondAlive.expired());
        // The request "a b" has two words, so each adapter was called twice; the second run added
        // nothing to the first one's count.
        EXPECT_EQ(*first.count, 2);
        EXPECT_EQ(*second.count, 2);
    }
    EXPECT_TRUE(secondAlive.expired());
}

TEST_F(ClientProxyTest, WithoutInstanceOwnershipTheCallerKeepsBothStreams)
{
    std::weak_ptr<rtl::TStream> requestAlive;
    std::shared_ptr<rtl::TStream> answer;
    {
        TServerMethodsClient proxy(&connection, false);
        auto request = std::make_shared<rtl::TStringStream>("abc def");
        requestAlive = request;
        // The temporary is gone at the end of this statement, but the closure keeps its own copies
        // of the counter and the token.
        answer = proxy.ReverseWordsInStream(TCountingMethod().Adapter(), request);
        request.reset();
        EXPECT_TRUE(requestAlive.expired()) << "the proxy kept the caller's stream";
    }
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer.use_count(), 1) << "the answer is the caller's alone";
    EXPECT_EQ(Text(*answer), "cba fed");
}

TEST_F(ClientProxyTest, WithInstanceOwnershipTheCommandHoldsBothStreams)
{
    std::weak_ptr<rtl::TStream> requestAlive;
    std::weak_ptr<rtl::TStream> answerAlive;
    {
        TServerMethodsClient proxy(&connection);
        auto request = std::make_shared<rtl::TStringStream>("abc def");
        requestAlive = request;
        // The request is moved in and the answer released below, so that whatever keeps the two
        // streams alive afterwards is the proxy.
        auto answer = proxy.ReverseWordsInStream(TCountingMethod().Adapter(), std::move(request));
        answerAlive = answer;
        EXPECT_EQ(Text(*answer), "cba fed");
        answer.reset();
        EXPECT_FALSE(requestAlive.expired());
        EXPECT_FALSE(answerAlive.expired());

        auto next = proxy.ReverseWordsInStream(
            TCountingMethod().Adapter(), std::make_shared<rtl::TStringStream>("x"));
        EXPECT_TRUE(requestAlive.expired()) << "the next stream frees the one before";
        EXPECT_TRUE(answerAlive.expired()) << "the next result frees the one before";
        // next is destroyed before the proxy, being declared after it; the expiry seen outside the
        // block is therefore the proxy's doing.
        answerAlive = next;
    }
    EXPECT_TRUE(answerAlive.expired()) << "the proxy frees the last result";
}

TEST_F(ClientProxyTest, AnErrorInTheCallableReachesTheCallerWithItsClassAndMessage)
{
    TServerMethodsClient proxy(&connection, false);
    auto request = std::make_shared<rtl::TStringStream>("abc def");
    try {
        proxy.ReverseWordsInStream(
            std::make_unique<TDSCallbackWithMethod>([](const json::value&) -> json::value {
                // Thrown on the client's side in the middle of a server call. It has to come out
                // of ReverseWordsInStream with its class and message, and leave the connection fit
                // for the next call.
                throw rtl::EConvertError("'x' is not a valid integer value");
            }),
            request);
        ADD_FAILURE() << "no error";
    } catch (const rtl::Exception& e) {
        EXPECT_STREQ(e.ClassName(), "EConvertError");
        EXPECT_EQ(e.Message(), "'x' is not a valid integer value");
    }
    EXPECT_EQ(proxy.ReverseString(u"ab"), u"ba") << "the connection goes on";
}

TEST(ClientProxyErrorTest, ANullConnectionMakesNoProxy)
{
    for (bool viaOwnerFlag : { false, true }) {
        try {
            // Both ways of making the proxy are tried, with the ownership flag and without, as
            // each has to refuse a null connection.
            if (viaOwnerFlag)
                TServerMethodsClient(nullptr, false);
            else
                TServerMethodsClient { nullptr };
            ADD_FAILURE() << "made a proxy";
        } catch (const rtl::EInvalidOperation& e) {
            EXPECT_EQ(e.Message(), "Connection cannot be nil.  Make sure the connection has been opened.");
        }
    }
}

TEST(DSUtilsTest, TheAdapterForwardsTheCallablesAnswerUntouched)
{
    const json::value argument = json::parse(R"({"Original":"ab","Reverse":"ba"})");
    // False and null are among the answers because the adapter must not read a meaning into them:
    // whoever called Execute decides what they stand for.
    for (const json::value& answer :
        { json::value(true), json::value(false), json::value(nullptr), json::parse(R"({"a":[1,2]})") }) {
        const json::value* seen = nullptr;
        TDSCallbackWithMethod adapter([&](const json::value& Args) {
            seen = &Args;
            return answer;
        });
        EXPECT_EQ(adapter.Execute(argument), answer);
        EXPECT_EQ(seen, &argument) << "the argument is passed on, not copied";
    }
}

TEST(DSUtilsTest, AnAdapterWithoutACallableFailsItsAssertion)
{
    // Making the adapter from an empty callable is accepted; the failure comes when Execute needs
    // it.
    TDSCallbackWithMethod adapter { TDSCallbackMethod() };
    try {
        adapter.Execute(json::value(true));
        ADD_FAILURE() << "no error";
    } catch (const rtl::EAssertionFailed& e) {
        EXPECT_EQ(e.Message(), "Assertion failure");
    }
}

} // namespace

} // namespace wordclient::test
