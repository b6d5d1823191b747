#include "platform/remoting/Protocol.h"

#include "platform/remoting/Errors.h"
#include "platform/remoting/TDSFrameDecoder.h"

#include <gtest/gtest.h>
#include <string>

namespace remoting {
namespace {

using namespace protocol;
using namespace std::string_literals;

std::string CallFrame(std::string_view text, std::string_view stream)
{
    return TFrameWriter(TFrameKind::Call)
        .ShortString(text)
        .U16(2)
        .Value(TValueKind::String, "h\xC3\xA9")
        .Value(TValueKind::Stream, stream)
        .Finish();
}

TEST(ProtocolTest, CallSurvivesAnySplitOfTheByteStream)
{
    const auto stream = "a\0b\xFF\r\n"s; // streams are raw bytes: NUL, 0xFF and line ends stay
    auto frame = CallFrame("TTestMethods.Copy", stream);
    for (std::size_t cut = 0; cut <= frame.size(); ++cut) {
        TDSFrameDecoder decoder;
        decoder.Feed(std::string_view(frame).substr(0, cut));
        auto early = decoder.Next();
        if (cut < frame.size()) {
            EXPECT_FALSE(early) << "cut at " << cut;
            decoder.Feed(std::string_view(frame).substr(cut));
        }
        auto got = early ? early : decoder.Next();
        ASSERT_TRUE(got) << "cut at " << cut;
        ASSERT_EQ(got->kind, TFrameKind::Call);
        auto call = ParseCall(got->body);
        EXPECT_EQ(call.text, "TTestMethods.Copy");
        ASSERT_EQ(call.args.size(), 2u);
        EXPECT_EQ(call.args[0].kind, TValueKind::String);
        EXPECT_EQ(call.args[0].bytes, "h\xC3\xA9");
        EXPECT_EQ(call.args[1].bytes, stream);
        EXPECT_TRUE(decoder.Empty());
    }
}

TEST(ProtocolTest, BackToBackFramesComeOutInOrder)
{
    TDSFrameDecoder decoder;
    decoder.Feed(
        TFrameWriter(TFrameKind::Answer).Bytes("true").Finish() + ErrorFrame("EConvertError", "bad"));
    auto first = decoder.Next();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->kind, TFrameKind::Answer);
    EXPECT_EQ(first->body, "true");
    auto second = decoder.Next();
    ASSERT_TRUE(second);
    auto error = ParseError(second->body);
    EXPECT_EQ(error.className, "EConvertError");
    EXPECT_EQ(error.message, "bad");
    EXPECT_FALSE(decoder.Next());
}

TEST(ProtocolTest, BadHeadersFailBeforeTheBodyArrives)
{
    struct Case {
        std::string bytes;
        std::string error;
    };
    const Case cases[] = {
        { "\x04\x00\x00\x01"s, "Frame of 67108865 bytes exceeds the limit of 67108864 bytes" },
        { "\xFF\xFF\xFF\xFF"s, "Frame of 4294967295 bytes exceeds the limit of 67108864 bytes" },
        { "\0\0\0\0"s, "Empty frame" },
        { "\0\0\0\x05\x09"s, "Unknown frame kind 9" },
        { "\0\0\0\x05\0"s, "Unknown frame kind 0" },
    };
    for (const auto& c : cases) {
        TDSFrameDecoder decoder;
        decoder.Feed(c.bytes);
        try {
            decoder.Next();
            ADD_FAILURE() << "no error for " << c.error;
        } catch (const EProtocolError& e) {
            EXPECT_EQ(e.Message(), c.error);
        }
    }
}

TEST(ProtocolTest, MalformedBodiesFailCleanly)
{
    auto body = [](std::string frame) { return frame.substr(LengthSize + 1); };
    auto call = body(CallFrame("TTestMethods.Copy", "xyz"));
    for (std::size_t size = 0; size < call.size(); ++size)
        EXPECT_THROW(ParseCall(call.substr(0, size)), EProtocolError) << size;
    EXPECT_THROW(ParseCall(call + "!"), EProtocolError);
    EXPECT_THROW(ParseResult("\x07\0\0\0\0"s), EProtocolError); // unknown value kind
    EXPECT_THROW(ParseSignature("\0"s), EProtocolError); // no result
    EXPECT_THROW(ParseCallback("\x01"s), EProtocolError);
}

TEST(ProtocolTest, JSONNestingIsLimited)
{
    auto nested = [](std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); };
    EXPECT_NO_THROW(ParseJSON(nested(MaxJSONDepth)));
    try {
        ParseJSON(nested(MaxJSONDepth + 1));
        ADD_FAILURE() << "too deep JSON was accepted";
    } catch (const EProtocolError& e) {
        EXPECT_EQ(e.Message(), "JSON nested deeper than 64 levels");
    }
    EXPECT_THROW(ParseJSON("{\"a\":"), EProtocolError);
    // A lone surrogate, as UTF-16 reversal can make it, travels as its own three bytes.
    EXPECT_EQ(ParseJSON("\"\xED\xA0\xBD\"").as_string().size(), 3u);
}

TEST(ProtocolTest, WriterRefusesAFrameOverTheLimit)
{
    std::string big(MaxFrameSize, 'x');
    EXPECT_THROW(TFrameWriter(TFrameKind::Result).Value(TValueKind::Stream, big).Finish(), EProtocolError);
}

} // namespace
} // namespace remoting
