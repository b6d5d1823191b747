/*
 * Pins the wire format from both ends: TFrameWriter builds frames, TDSFrameDecoder takes their
 * bytes and yields a frame once it is complete, and the Parse functions read its body. Broken
 * headers must end in EProtocolError in the decoder, broken bodies in the parsers. The later tests
 * compare the writer's in-place methods with frames built from ready-made bytes, where ResultOf
 * supplies the expected side and TTrickleStream a source of short reads.
 */
#include "platform/remoting/Protocol.h"

#include "platform/remoting/Errors.h"
#include "platform/remoting/TDSFrameDecoder.h"

#include <boost/json/serialize.hpp>
#include <gtest/gtest.h>
#include <string>

namespace remoting {
namespace {

using namespace protocol;
using namespace std::string_literals;

// U16(2) is the argument count and has to agree with the two Value calls after it, since ParseCall
// refuses a body with bytes missing or left over.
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
    // Both ends count: cut 0 feeds nothing at first, and cut == frame.size() delivers the whole
    // frame in one piece, the only case in which early may be set.
    for (std::size_t cut = 0; cut <= frame.size(); ++cut) {
        TDSFrameDecoder decoder;
        decoder.Feed(std::string_view(frame).substr(0, cut));
        auto early = decoder.Next();
        if (cut < frame.size()) {
            EXPECT_FALSE(early) << "cut at " << cut;
            decoder.Feed(std::string_view(frame).substr(cut));
        }
        // Next gives a frame out once, so one already held in early must be kept; asking again
        // would find the decoder empty.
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
    // The length is big-endian: 04 00 00 01 is 67108865, one above the limit. The first three
    // cases must fail on the four length bytes alone; the last two bring the kind byte as well,
    // but nothing after it.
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
    // From the empty body up to one byte short of the whole: no prefix may pass as a complete
    // call.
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
    // The limit itself is still allowed: 64 levels pass and 65 throw.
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

// A stream that is not in memory, and hands its bytes out a little at a time.
class TTrickleStream : public rtl::TStream {
public:
    explicit TTrickleStream(std::string bytes)
        : FBytes(std::move(bytes))
    { }

    // Gives at most 1000 bytes a call, whatever was asked, and 0 at the end, so the 3145735-byte
    // value of the test below takes at least 3146 reads. FPosition has to stay within FBytes, as
    // substr throws beyond its end.
    std::size_t Read(void* buffer, std::size_t count) override
    {
        const auto part = std::string_view(FBytes).substr(FPosition, std::min<std::size_t>(count, 1000));
        part.copy(static_cast<char*>(buffer), part.size());
        FPosition += part.size();
        return part.size();
    }
    std::size_t Write(const void*, std::size_t) override { return 0; }
    std::int64_t Seek(std::int64_t offset, rtl::TSeekOrigin origin) override
    {
        const std::int64_t base = origin == rtl::TSeekOrigin::soBeginning ? 0
            : origin == rtl::TSeekOrigin::soCurrent ? static_cast<std::int64_t>(FPosition)
                                                    : static_cast<std::int64_t>(FBytes.size());
        FPosition = static_cast<std::size_t>(base + offset);
        return static_cast<std::int64_t>(FPosition);
    }

private:
    std::string FBytes;
    std::size_t FPosition { 0 };
};

// The frame as it was built from a separate string of the value's bytes.
std::string ResultOf(TValueKind kind, std::string_view bytes)
{
    return TFrameWriter(TFrameKind::Result).Value(kind, bytes).Finish();
}

// Values are written straight into the frame; the frame must not tell.
TEST(ProtocolTest, ValuesWrittenInPlaceMatchTheirBytes)
{
    for (const std::size_t size : { 0, 5, 64 * 1024, 3 * 1024 * 1024 + 7 }) {
        std::string bytes(size, '\0');
        // The i / 7 term stretches the pattern's period from 256 to 896 bytes, so a 1000-byte
        // piece that is repeated or swapped with its neighbour spoils the comparison.
        for (std::size_t i = 0; i < size; ++i)
            bytes[i] = static_cast<char>(i * 131 + i / 7);
        rtl::TMemoryStream memory(bytes);
        memory.Seek(0, rtl::TSeekOrigin::soEnd); // from the start, whatever the position
        TTrickleStream trickle(bytes);
        trickle.Seek(0, rtl::TSeekOrigin::soEnd);
        EXPECT_EQ(TFrameWriter(TFrameKind::Result).StreamValue(memory).Finish(),
            ResultOf(TValueKind::Stream, bytes))
            << "memory stream of " << size;
        EXPECT_EQ(TFrameWriter(TFrameKind::Result).StreamValue(trickle).Finish(),
            ResultOf(TValueKind::Stream, bytes))
            << "stream of " << size;
    }

    struct TStringCase {
        std::u16string text;
        std::string utf8;
    };
    const TStringCase strings[] = {
        { u"", "" },
        { u"abc", "abc" },
        { u"h\u00E9\u20AC", "h\xC3\xA9\xE2\x82\xAC" },
        { u"\U0001F600", "\xF0\x9F\x98\x80" },
        { u"\xDE00\xD83D", "\xED\xB8\x80\xED\xA0\xBD" }, // a pair reversed: two lone halves
        { std::u16string(70000, u'\u00E9'),
            [] {
                std::string e;
                for (int i = 0; i < 70000; ++i)
                    e += "\xC3\xA9";
                return e;
            }() },
    };
    for (const auto& c : strings)
        EXPECT_EQ(TFrameWriter(TFrameKind::Result).StringValue(c.text).Finish(),
            ResultOf(TValueKind::String, c.utf8))
            << c.utf8.size() << " bytes of UTF-8";

    // Serializes to roughly 1.29 MB, with quotes and line ends that need escaping all through the
    // text.
    boost::json::array many;
    for (int i = 0; i < 50000; ++i)
        many.push_back(boost::json::value { { "n", i }, { "s", "\"q\"\n" } });
    const boost::json::value jsons[] = { nullptr, 1.5, "t\u00e9xt", boost::json::array {}, many };
    for (const auto& json : jsons) {
        const auto text = boost::json::serialize(json);
        EXPECT_EQ(TFrameWriter(TFrameKind::Result).JSONValue(json).Finish(), ResultOf(TValueKind::JSON, text))
            << text.substr(0, 40);
        // JSON writes the bare text as Bytes does, without the value kind that JSONValue puts
        // before it.
        EXPECT_EQ(TFrameWriter(TFrameKind::Callback).U16(3).JSON(json).Finish(),
            TFrameWriter(TFrameKind::Callback).U16(3).Bytes(text).Finish())
            << text.substr(0, 40);
    }
}

TEST(ProtocolTest, WriterRefusesAFrameOverTheLimit)
{
    // The payload alone fills the limit, so the bytes that the frame adds around it push it over.
    std::string big(MaxFrameSize, 'x');
    EXPECT_THROW(TFrameWriter(TFrameKind::Result).Value(TValueKind::Stream, big).Finish(), EProtocolError);
}

} // namespace
} // namespace remoting
