/*
 * Pins down the conversion between single bytes and UTF-16 units in both directions. One test
 * takes all 256 byte values through a round trip, others fix chosen pairs and the replacement of
 * characters the page lacks, and the last covers the overloads that write into an existing string.
 */
#include "platform/rtl/CodePage.h"

#include <gtest/gtest.h>
#include <set>

namespace {

TEST(CodePageTest, EveryByteMapsToOneUnitAndBack)
{
    std::set<char16_t> units;
    for (int byte = 0; byte <= 0xFF; ++byte) {
        const std::string bytes(1, static_cast<char>(byte));
        const auto text = rtl::AnsiToUnicode(bytes);
        // This must stop the test on failure, since text[0] is read below.
        ASSERT_EQ(text.size(), 1u) << byte;
        EXPECT_EQ(rtl::UnicodeToAnsi(text), bytes) << byte;
        units.insert(text[0]);
    }
    EXPECT_EQ(units.size(), 256u);
}

TEST(CodePageTest, MapsTheWindows1252Characters)
{
    struct Case {
        unsigned char byte;
        char16_t unit;
    };
    // The bytes 0x81, 0x8D, 0x8F, 0x90 and 0x9D map to the control units of the same number, which
    // keeps the round trip free of loss.
    const Case cases[] = {
        { 0x41, u'A' },
        { 0x80, u'\u20AC' },
        { 0x81, u'\u0081' },
        { 0x8D, u'\u008D' },
        { 0x8F, u'\u008F' },
        { 0x90, u'\u0090' },
        { 0x92, u'\u2019' },
        { 0x9D, u'\u009D' },
        { 0x9F, u'\u0178' },
        { 0xA0, u'\u00A0' },
        { 0xE9, u'\u00E9' },
        { 0xFF, u'\u00FF' },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(rtl::AnsiCharToUnicode(c.byte), c.unit) << int(c.byte);
        // Where char is signed, 0xE9 would compare as a negative number without the cast.
        EXPECT_EQ(static_cast<unsigned char>(rtl::UnicodeCharToAnsi(c.unit)), c.byte) << int(c.byte);
    }
}

TEST(CodePageTest, CharactersTheCodePageLacksBecomeTheDefaultCharacter)
{
    struct Case {
        std::u16string text;
        std::string bytes;
    };
    const Case cases[] = {
        { u"a\u0100b", "a?b" }, // a letter outside the page
        { u"\u0080", "?" }, // a C1 control the page gives another meaning
        { u"x\U0001F600y", "x?y" }, // a surrogate pair is one character
        { u"\xDE00\xD83D", "??" }, // two lone halves are two
        { u"\xD83D", "?" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(rtl::UnicodeToAnsi(c.text), c.bytes);
}

TEST(CodePageTest, ReusedStringsAreOverwritten)
{
    // The old content is longer than the new, so a tail left in place would show.
    std::u16string text = u"left over";
    rtl::AnsiToUnicode("ab", text);
    EXPECT_EQ(text, u"ab");
    std::string bytes = "left over";
    rtl::UnicodeToAnsi(u"cd", bytes);
    EXPECT_EQ(bytes, "cd");
}

} // namespace
