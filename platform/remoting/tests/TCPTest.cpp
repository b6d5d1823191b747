#include "platform/remoting/Errors.h"
#include "platform/remoting/TDSFrameDecoder.h"
#include "platform/remoting/TDSRESTPath.h"
#include "platform/remoting/tests/ReadFrame.h"
#include "platform/remoting/tests/ServerFixture.h"
#include "testkit/TLoopbackClient.h"

#include <atomic>
#include <boost/json/serialize.hpp>
#include <latch>

namespace remoting::test {
namespace {

using testkit::TLoopbackClient;

using namespace std::string_literals;
using protocol::TFrameKind;
using protocol::TValueKind;

// A call-back that answers through a function and counts the live call-back objects.
class TAnswers : public TDBXCallback {
public:
    using TFunction = std::function<boost::json::value(const boost::json::value&)>;
    explicit TAnswers(TFunction answer)
        : FAnswer(std::move(answer))
    {
        ++Live;
    }
    ~TAnswers() override { --Live; }
    boost::json::value Execute(const boost::json::value& arg) override { return FAnswer(arg); }

    // Clients on several threads at once make and free call-backs (TwoClientsAtOnce...).
    static inline std::atomic<int> Live { 0 };

private:
    TFunction FAnswer;
};

class TCPTest : public ServerFixture {
protected:
    using ServerFixture::ServerFixture;

    // Runs Words over text with the answers given; returns the result text and the words seen.
    std::string Words(TDBXConnection& connection, const std::string& text, TAnswers::TFunction answer,
        std::vector<std::string>* seen = nullptr)
    {
        auto command = Command(connection, "TTestMethods.Words");
        command->Parameters()[0].Value().SetCallbackValue(
            std::make_unique<TAnswers>([&, answer](const boost::json::value& arg) {
                if (seen)
                    seen->push_back(std::string(arg.at("Word").as_string()));
                return answer(arg);
            }));
        command->Parameters()[1].Value().SetStream(std::make_shared<rtl::TStringStream>(text), true);
        command->ExecuteUpdate();
        auto result = command->Parameters()[2].Value().GetStream(false);
        return std::string(dynamic_cast<rtl::TMemoryStream&>(*result).Bytes());
    }

    std::u16string Reverse(TDBXConnection& connection, std::u16string_view value)
    {
        auto command = Command(connection, "TTestMethods.Reverse");
        command->Parameters()[0].Value().SetWideString(value);
        command->ExecuteUpdate();
        return command->Parameters()[1].Value().GetWideString();
    }

    static std::string CallFrame(std::string_view text, std::string_view stream)
    {
        return protocol::TFrameWriter(TFrameKind::Call)
            .ShortString(text)
            .U16(2)
            .Value(TValueKind::Callback, {})
            .Value(TValueKind::Stream, stream)
            .Finish();
    }
};

TEST_F(TCPTest, CarriesStringsJSONAndStreams)
{
    auto connection = Connect();
    auto reverse = Command(*connection, "TTestMethods.Reverse");
    ASSERT_EQ(reverse->Parameters().Count(), 2u);
    for (std::u16string value : { u"abc", u"", u"\U0001F600x", u"\xE9t\xE9" }) {
        reverse->Parameters()[0].Value().SetWideString(value);
        reverse->ExecuteUpdate(); // the prepared command is used again
        EXPECT_EQ(
            reverse->Parameters()[1].Value().GetWideString(), std::u16string(value.rbegin(), value.rend()));
    }

    auto describe = Command(*connection, "TTestMethods.Describe");
    describe->Parameters()[0].Value().SetWideString(u"ab");
    describe->ExecuteUpdate();
    EXPECT_EQ(boost::json::serialize(describe->Parameters()[1].Value().GetJSONValue()),
        R"({"Value":"ab","Length":2})");

    auto copy = Command(*connection, "TTestMethods.Copy");
    std::string bytes = "\0\xFF\r\n binary"s;
    copy->Parameters()[0].Value().SetStream(std::make_shared<rtl::TStringStream>(bytes), true);
    copy->ExecuteUpdate();
    auto result = copy->Parameters()[1].Value().GetStream(true);
    EXPECT_EQ(dynamic_cast<rtl::TMemoryStream&>(*result).Bytes(), bytes);
    EXPECT_EQ(result->Position(), 0);
}

TEST_F(TCPTest, CallBacksArriveInOrderAndFalseStops)
{
    auto connection = Connect();
    std::vector<std::string> seen;
    int count = 0;
    auto result = Words(
        *connection, "one two three four five",
        [&](const boost::json::value&) { return boost::json::value(++count != 3); }, &seen);
    EXPECT_EQ(seen, (std::vector<std::string> { "one", "two", "three" }));
    EXPECT_EQ(result, "true\ntrue\nfalse\n");
}

TEST_F(TCPTest, OnlyFalseStops)
{
    auto connection = Connect();
    std::vector<boost::json::value> answers { nullptr, 7, "no", boost::json::object {},
        boost::json::value {} };
    std::size_t next = 0;
    auto result = Words(*connection, "a b c d e", [&](const boost::json::value&) { return answers[next++]; });
    EXPECT_EQ(result, "null\n7\n\"no\"\n{}\nnull\n");
}

TEST_F(TCPTest, ACallBackErrorReachesTheServerAndFailsTheCall)
{
    auto connection = Connect();
    try {
        Words(*connection, "a b c", [](const boost::json::value& arg) -> boost::json::value {
            if (arg.at("Word") == "b")
                throw rtl::EConvertError("'b' is not a number");
            return true;
        });
        ADD_FAILURE() << "the call did not fail";
    } catch (const ERemoteException& e) {
        EXPECT_STREQ(e.ClassName(), "EConvertError");
        EXPECT_EQ(e.Message(), "'b' is not a number");
    }
    EXPECT_EQ(Reverse(*connection, u"ok"), u"ko"); // the connection goes on
}

TEST_F(TCPTest, ErrorsCarryClassNameAndMessage)
{
    auto connection = Connect();
    auto fail = Command(*connection, "TTestMethods.Fail");
    fail->Parameters()[0].Value().SetWideString(u"x1");
    try {
        fail->ExecuteUpdate();
        ADD_FAILURE();
    } catch (const ERemoteException& e) {
        EXPECT_STREQ(e.ClassName(), "EConvertError");
        EXPECT_EQ(e.Message(), "'x1' is not a valid integer value");
    }
    try {
        Command(*connection, "TTestMethods.NoSuch");
        ADD_FAILURE();
    } catch (const ERemoteException& e) {
        EXPECT_STREQ(e.ClassName(), "EMethodNotFound");
        EXPECT_EQ(e.Message(), "Server method TTestMethods.NoSuch not found");
    }
    auto reverse = Command(*connection, "TTestMethods.Reverse"); // no value set: null is refused
    EXPECT_THROW(reverse->ExecuteUpdate(), ERemoteException);
    EXPECT_THROW(reverse->Parameters()[0].Value().SetStream(nullptr, false), TDBXError);
    EXPECT_THROW(reverse->Parameters()[2], TDBXError);
    EXPECT_EQ(Reverse(*connection, u"ok"), u"ko");
}

TEST_F(TCPTest, TwoClientsAtOnceEachWithItsOwnSession)
{
    auto first = Connect();
    auto second = Connect();
    auto calls = [&](TDBXConnection& c) {
        auto command = Command(c, "TTestMethods.Calls");
        command->ExecuteUpdate();
        return command->Parameters()[0].Value().GetWideString();
    };
    EXPECT_EQ(calls(*first), u"1");
    EXPECT_EQ(calls(*first), u"2");
    EXPECT_EQ(calls(*second), u"1");
    EXPECT_EQ(TTestMethods::Live, 2);

    // Both calls wait inside a call-back until the other has reached one: they run at once.
    std::latch bothInside(2);
    auto run = [&](TDBXConnection& c, std::string* out) {
        bool waited = false;
        *out = Words(c, "x y", [&](const boost::json::value&) {
            if (!std::exchange(waited, true))
                bothInside.arrive_and_wait();
            return boost::json::value(true);
        });
    };
    std::string a, b;
    std::thread other([&] { run(*second, &b); });
    run(*first, &a);
    other.join();
    EXPECT_EQ(a, "true\ntrue\n");
    EXPECT_EQ(b, "true\ntrue\n");
}

TEST_F(TCPTest, AClientLostInACallBackFreesItsSessionAndDisturbsNoOne)
{
    auto steady = Connect();
    EXPECT_EQ(Reverse(*steady, u"ab"), u"ba");
    {
        TLoopbackClient lost(TCP.BoundPort());
        lost.Send(CallFrame("TTestMethods.Words", "a b c"));
        auto header = lost.Read(protocol::LengthSize + 1);
        ASSERT_EQ(header.size(), protocol::LengthSize + 1);
        EXPECT_EQ(static_cast<TFrameKind>(header.back()), TFrameKind::Callback);
        EXPECT_EQ(TTestMethods::Live, 2);
    }
    EXPECT_TRUE(Eventually([] { return TTestMethods::Live == 1; }));
    EXPECT_TRUE(Eventually([&] { return TCP.ConnectionCount() == 1; }));
    EXPECT_EQ(Reverse(*steady, u"cd"), u"dc");
}

// What a hostile client sends on the TCP port, in the clear and inside TLS: the frames are the same
// bytes either way, and so must be the server's answers.
class TCPHostileTest : public TCPTest, public ::testing::WithParamInterface<testkit::TTransport> {
protected:
    TCPHostileTest()
        : TCPTest(GetParam())
    { }
};

INSTANTIATE_TEST_SUITE_P(Transports, TCPHostileTest,
    ::testing::Values(testkit::TTransport::Plain, testkit::TTransport::TLS),
    [](const auto& info) { return std::string(testkit::Name(info.param)); });

// A frame that breaks the framing ends the connection; a sound frame whose body does not parse is
// answered and the connection goes on. Every error text is valid UTF-8, whatever it quotes.
TEST_P(TCPHostileTest, BadBytesGetAnErrorAndOnlyBrokenFramingClosesTheConnection)
{
    using protocol::TFrameWriter;
    struct Case {
        std::string bytes;
        std::string className;
        std::string message;
        bool closes;
    };
    const Case cases[] = {
        { "\x04\x00\x00\x01"s, "EProtocolError",
            "Frame of 67108865 bytes exceeds the limit of 67108864 bytes", true },
        { "GET / HTTP/1.1\r\n\r\n"s, "EProtocolError",
            "Frame of 1195725856 bytes exceeds the limit of 67108864 bytes", true },
        { "\0\0\0\x02\x42x"s, "EProtocolError", "Unknown frame kind 66", true },
        { "\0\0\0\x02\x04x"s, "EProtocolError", "Unexpected frame kind 4 from the client", true },
        { TFrameWriter(TFrameKind::Call)
                .ShortString("TTestMethods.Echo")
                .U16(1)
                .Value(TValueKind::JSON, std::string(100, '[') + std::string(100, ']'))
                .Finish(),
            "EProtocolError", "JSON nested deeper than 64 levels", false },
        { "\0\0\0\x01\x03"s, "EProtocolError", "Frame ends in the middle of a field", false },
        { TFrameWriter(TFrameKind::Call)
                .ShortString("TTestMethods.Echo")
                .U16(1)
                .U8(2)
                .U32(100)
                .Bytes("[1]")
                .Finish(),
            "EProtocolError", "Frame ends in the middle of a field", false },
        { TFrameWriter(TFrameKind::Call)
                .ShortString("TTestMethods.Echo")
                .U16(3)
                .Value(TValueKind::JSON, "1")
                .Finish(),
            "EProtocolError", "Frame ends in the middle of a field", false },
        { TFrameWriter(TFrameKind::Prepare).Bytes("\xFF\xFE").Finish(), "EMethodNotFound",
            "Command \"\\xFF\\xFE\" is not of the form Class.Method", false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        TLoopbackClient raw(TCP.BoundPort());
        StartTransport(raw);
        raw.Send(c.bytes);
        TDSFrameDecoder decoder;
        decoder.Feed(ReadFrame(raw));
        auto frame = decoder.Next();
        ASSERT_TRUE(frame);
        ASSERT_EQ(frame->kind, TFrameKind::Error);
        auto error = protocol::ParseError(frame->body);
        EXPECT_EQ(error.className, c.className);
        EXPECT_EQ(error.message, c.message);
        EXPECT_TRUE(IsUtf8(error.message));
        if (c.closes) {
            bool closed = false;
            raw.ReadToEnd(&closed);
            EXPECT_TRUE(closed);
        } else {
            raw.Send(TFrameWriter(TFrameKind::Prepare).Bytes("TTestMethods.Reverse").Finish());
            const auto next = ReadFrame(raw);
            EXPECT_TRUE(next.size() > 4 && next[4] == static_cast<char>(TFrameKind::Signature)) << "closed";
        }
    }
    auto connection = Connect();
    EXPECT_EQ(Reverse(*connection, u"up"), u"pu");
}

// What a client sends back in a call-back's place: an Error frame comes back whole as the call's
// error, an answer that is not JSON is refused and the connection goes on.
TEST_P(TCPHostileTest, ACallBacksErrorComesBackWholeAndABadAnswerIsRefused)
{
    using protocol::TFrameWriter;
    const auto words = TFrameWriter(TFrameKind::Call)
                           .ShortString("TTestMethods.Words")
                           .U16(2)
                           .Value(TValueKind::Callback, {})
                           .Value(TValueKind::Stream, "one")
                           .Finish();
    struct Case {
        const char* what;
        std::string answer;
        std::string className;
        std::string message;
    };
    const Case cases[] = {
        { "an error with zero bytes",
            TFrameWriter(TFrameKind::Error).ShortString("E\r\n\0x"s).Bytes("m\0n"s).Finish(), "E\r\n\0x"s,
            "m\0n"s },
        { "an error that is not UTF-8",
            TFrameWriter(TFrameKind::Error).ShortString("E\xFF").Bytes("\xC0\xAF").Finish(), "E\\xFF",
            "\\xC0\\xAF" },
        { "an answer that is not JSON", TFrameWriter(TFrameKind::Answer).Bytes("{nope").Finish(),
            "EProtocolError", "Malformed JSON: " },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TLoopbackClient raw(TCP.BoundPort());
        StartTransport(raw);
        raw.Send(words);
        const auto callback = ReadFrame(raw);
        ASSERT_TRUE(callback.size() > 4 && callback[4] == static_cast<char>(TFrameKind::Callback));
        raw.Send(c.answer);
        TDSFrameDecoder decoder;
        decoder.Feed(ReadFrame(raw));
        auto frame = decoder.Next();
        ASSERT_TRUE(frame);
        ASSERT_EQ(frame->kind, TFrameKind::Error);
        auto error = protocol::ParseError(frame->body);
        EXPECT_EQ(error.className, c.className);
        EXPECT_TRUE(error.message.starts_with(c.message)) << error.message;
        raw.Send(TFrameWriter(TFrameKind::Prepare).Bytes("TTestMethods.Reverse").Finish());
        const auto next = ReadFrame(raw);
        EXPECT_TRUE(next.size() > 4 && next[4] == static_cast<char>(TFrameKind::Signature)) << "closed";
    }
}

TEST_F(TCPTest, StopEndsListenerConnectionsAndSessionsPromptly)
{
    TLoopbackClient idle(TCP.BoundPort());
    auto busy = Connect();
    std::latch inCallBack(1);
    std::thread caller([&] {
        EXPECT_THROW(Words(*busy, "a b",
                         [&](const boost::json::value&) {
                             inCallBack.count_down();
                             std::this_thread::sleep_for(std::chrono::milliseconds(200));
                             return boost::json::value(true);
                         }),
            rtl::Exception);
    });
    inCallBack.wait();
    EXPECT_TRUE(Eventually([&] { return TCP.ConnectionCount() == 2; }));
    Server.Stop();
    Server.Stop(); // does nothing the second time
    EXPECT_EQ(TTestMethods::Live, 0);
    EXPECT_EQ(TCP.ConnectionCount(), 0u);
    bool closed = false;
    idle.ReadToEnd(&closed);
    EXPECT_TRUE(closed);
    caller.join();

    Server.Start();
    Server.Start();
    auto again = Connect();
    EXPECT_EQ(Reverse(*again, u"re"), u"er");
}

TEST_F(TCPTest, ParametersOwnCallBacksAndFollowTheInstanceOwnerFlag)
{
    auto connection = Connect();
    {
        auto command = Command(*connection, "TTestMethods.Words");
        auto& callback = command->Parameters()[0].Value();
        callback.SetCallbackValue(std::make_unique<TAnswers>([](const boost::json::value&) { return true; }));
        EXPECT_EQ(TAnswers::Live, 1);
        callback.SetCallbackValue(std::make_unique<TAnswers>([](const boost::json::value&) { return true; }));
        EXPECT_EQ(TAnswers::Live, 1); // the first was freed

        auto input = std::make_shared<rtl::TStringStream>("w");
        command->Parameters()[1].Value().SetStream(input, false);
        command->ExecuteUpdate();
        EXPECT_EQ(input.use_count(), 1); // still the caller's alone
        auto kept = command->Parameters()[2].Value().GetStream(true);
        EXPECT_EQ(kept.use_count(), 2); // the parameter keeps its own
        auto taken = command->Parameters()[2].Value().GetStream(false);
        EXPECT_EQ(taken.use_count(), 2); // ours and kept: the parameter let go
        kept.reset();
        command.reset();
        EXPECT_EQ(TAnswers::Live, 0); // freed with the command
        EXPECT_EQ(std::string(dynamic_cast<rtl::TMemoryStream&>(*taken).Bytes()), "true\n");
    }
    auto command = Command(*connection, "TTestMethods.Copy");
    std::weak_ptr<rtl::TStream> owned;
    {
        auto input = std::make_shared<rtl::TStringStream>("x");
        owned = input;
        command->Parameters()[0].Value().SetStream(std::move(input), true);
    }
    EXPECT_FALSE(owned.expired()); // the parameter keeps what it owns
    command->Parameters()[0].Value().SetStream(std::make_shared<rtl::TStringStream>("y"), true);
    EXPECT_TRUE(owned.expired()); // until the next value
}

} // namespace
} // namespace remoting::test
