/*
 * Checks how the reader turns a stream's bytes into UTF-16 text: how it picks the encoding, how it
 * joins characters that are split between two buffers, and where in the stream it starts.
 */
#include "platform/rtl/TStreamReader.h"

#include <gtest/gtest.h>

namespace {

struct Case {
    const char* what;
    std::string bytes;
    rtl::TEncoding encoding;
    std::u16string text;
};

TEST(TStreamReaderTest, ByteOrderMarkDecidesElseTheGivenEncoding)
{
    // A mark wins over the encoding passed in and does not appear in the text. Without one, the
    // same kind of text depends on the argument: byte 0x80 read as ANSI is the euro sign. The
    // UTF-16 cases give their length because they contain zero bytes.
    const Case cases[] = {
        { "plain ASCII", "hi\r\nyo", rtl::TEncoding::UTF8, u"hi\r\nyo" },
        { "UTF-8 without a mark", "\xC3\xA9t\xC3\xA9", rtl::TEncoding::UTF8, u"\u00E9t\u00E9" },
        { "8-bit without a mark", "\xC9t\xE9 \x80", rtl::TEncoding::ANSI, u"\u00C9t\u00E9 \u20AC" },
        { "UTF-8 mark over ANSI", "\xEF\xBB\xBF\xC3\xA9", rtl::TEncoding::ANSI, u"\u00E9" },
        { "UTF-16 LE mark",
            std::string("\xFF\xFE"
                        "a\0\xAC\x20",
                6),
            rtl::TEncoding::UTF8, u"a\u20AC" },
        { "UTF-16 BE mark", std::string("\xFE\xFF\0a\x20\xAC", 6), rtl::TEncoding::ANSI, u"a\u20AC" },
        { "empty", "", rtl::TEncoding::UTF8, u"" },
    };
    for (const Case& c : cases) {
        rtl::TStringStream stream(c.bytes);
        EXPECT_EQ(rtl::TStreamReader(stream, c.encoding).ReadToEnd(), c.text) << c.what;
    }
}

TEST(TStreamReaderTest, TextLongerThanTheBufferKeepsCharactersCutAtItsEdge)
{
    std::string bytes;
    std::u16string expected;
    for (int i = 0; i < 1000; ++i) {
        bytes += "a\xE2\x82\xAC"; // four bytes, so the euro signs straddle 1024-byte buffers too
        expected += u"a\u20AC";
    }
    rtl::TStringStream stream(bytes);
    stream.SetPosition(0);
    // A buffer of 1023 bytes holds 255 whole groups of four and three bytes of the next, so the
    // first cut falls inside a euro sign, before its last byte.
    EXPECT_EQ(rtl::TStreamReader(stream, rtl::TEncoding::UTF8, true, 1023).ReadToEnd(), expected);
}

TEST(TStreamReaderTest, ReadsFromTheStreamsPosition)
{
    rtl::TStringStream stream("skip:rest");
    // Position 5 is just after "skip:", and the reader must not go back to the start.
    stream.SetPosition(5);
    EXPECT_EQ(rtl::TStreamReader(stream).ReadToEnd(), u"rest");
}

} // namespace
