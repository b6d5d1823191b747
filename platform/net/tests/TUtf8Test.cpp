/*
 * Checks which byte sequences TUtf8 accepts under both surrogate settings, and what Escaped makes
 * of text that mixes valid and invalid bytes.
 */
#include "platform/net/TUtf8.h"

#include <gtest/gtest.h>

namespace net {
namespace {

using TSurrogates = TUtf8::TSurrogates;

TEST(TUtf8Test, TellsWellFormedSequencesFromTheRest)
{
    struct TCase {
        const char* what;
        std::string bytes;
        bool valid;
    };
    // The last literal is split because "\x82a" would be read as one hex escape.
    const TCase cases[] = {
        { "ASCII", "abc", true },
        { "two, three and four bytes", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", true },
        { "a byte that starts nothing", "\xFF", false },
        { "a continuation byte alone", "\x80", false },
        { "an overlong two-byte slash", "\xC0\xAF", false },
        { "an overlong three-byte slash", "\xE0\x80\xAF", false },
        { "an overlong four-byte form", "\xF0\x80\x80\xAF", false },
        { "beyond U+10FFFF", "\xF4\x90\x80\x80", false },
        { "cut short", "\xE2\x82", false },
        { "cut short before ASCII",
            "\xE2\x82"
            "a",
            false },
    };
    // None of these holds a surrogate, so both settings must agree.
    for (const auto& c : cases) {
        EXPECT_EQ(TUtf8::IsValid(c.bytes, TSurrogates::Allowed), c.valid) << c.what;
        EXPECT_EQ(TUtf8::IsValid(c.bytes, TSurrogates::Refused), c.valid) << c.what;
    }
    EXPECT_TRUE(TUtf8::IsValid("\xED\xA0\x80", TSurrogates::Allowed));
    EXPECT_FALSE(TUtf8::IsValid("\xED\xA0\x80", TSurrogates::Refused));
}

TEST(TUtf8Test, EscapesWhatIsNotUtf8AndKeepsTheRest)
{
    EXPECT_EQ(TUtf8::Escaped("Command \"\xFF\xFE\" \xC3\xA9"), "Command \"\\xFF\\xFE\" \xC3\xA9");
    // A sequence cut short is escaped byte by byte, its valid lead byte included.
    EXPECT_EQ(TUtf8::Escaped("a\xE2\x82"), "a\\xE2\\x82");
    EXPECT_EQ(TUtf8::Escaped("\xED\xA0\x80"), "\\xED\\xA0\\x80");
    // Control characters are valid UTF-8 and stay. The explicit length of 5 keeps the zero byte
    // and the "x" after it.
    EXPECT_EQ(TUtf8::Escaped(std::string("E\r\n\0x", 5)), std::string("E\r\n\0x", 5));
}

} // namespace
} // namespace net
