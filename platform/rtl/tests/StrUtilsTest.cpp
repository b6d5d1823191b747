/*
 * Table-driven checks of the string helpers: reversal, ASCII case mapping, and conversion between
 * UTF-16 and UTF-8. Each table pairs an input with its exact output. Together they pin down that
 * the helpers work on code units rather than on characters, so unpaired surrogates are ordinary
 * input that must survive, while malformed UTF-8 must raise an error.
 */
#include "platform/rtl/StrUtils.h"

#include "platform/rtl/Exception.h"

#include <gtest/gtest.h>

namespace {

TEST(StrUtilsTest, ReverseStringReversesCodeUnits)
{
    struct Case {
        std::u16string text;
        std::u16string reversed;
    };
    // The last literal is split before its final "a" because a hex escape takes in every hex digit
    // that follows it.
    const Case cases[] = {
        { u"", u"" },
        { u"abc", u"cba" },
        { u"\u00C9t\u00E9", u"\u00E9t\u00C9" },
        { u"\U0001F600", u"\xDE00\xD83D" }, // the halves of a pair swap places
        { u"a\U0001F600b",
            u"b\xDE00\xD83D"
            u"a" },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(rtl::ReverseString(c.text), c.reversed);
        // The target starts non-empty to show that the two-argument form replaces what was there
        // instead of appending to it.
        std::u16string into = u"left over";
        rtl::ReverseString(c.text, into);
        EXPECT_EQ(into, c.reversed);
    }
}

TEST(StrUtilsTest, CaseMappingsTouchAsciiLettersOnly)
{
    struct Case {
        std::u16string text;
        std::u16string upper;
        std::u16string lower;
    };
    const Case cases[] = {
        { u"", u"", u"" }, { u"Hello World", u"HELLO WORLD", u"hello world" },
        { u"\u00C9t\u00E9", u"\u00C9T\u00E9", u"\u00C9t\u00E9" },
        { u"@[`{az AZ", u"@[`{AZ AZ", u"@[`{az az" }, // the neighbours of the letter ranges
        { u"\u0131i\u0130I", u"\u0131I\u0130I", u"\u0131i\u0130i" }, // no locale rules
        { u"\xFF41\xFF21", u"\xFF41\xFF21", u"\xFF41\xFF21" }, // full-width letters stay
    };
    for (const auto& c : cases) {
        EXPECT_EQ(rtl::UpperCase(c.text), c.upper);
        EXPECT_EQ(rtl::LowerCase(c.text), c.lower);
    }
}

TEST(StrUtilsTest, Utf8RoundTripKeepsEveryUtf16String)
{
    struct Case {
        std::u16string text;
        std::string utf8;
    };
    // U+1F600 is the pair D83D DE00 and takes four bytes. With the halves swapped they form no
    // pair, so each takes three bytes.
    const Case cases[] = {
        { u"", "" }, { u"abc", "abc" }, { u"\u00E9", "\xC3\xA9" }, { u"\u20AC", "\xE2\x82\xAC" },
        { u"\U0001F600", "\xF0\x9F\x98\x80" },
        { u"\xDE00\xD83D", "\xED\xB8\x80\xED\xA0\xBD" }, // lone halves as their own sequences
    };
    for (const auto& c : cases) {
        EXPECT_EQ(rtl::Utf16ToUtf8(c.text), c.utf8);
        EXPECT_EQ(rtl::Utf8ToUtf16(c.utf8), c.text);
    }
}

TEST(StrUtilsTest, MalformedUtf8IsAConvertError)
{
    // In order: a continuation byte alone, a lead byte with nothing after it, a lead byte followed
    // by "(", overlong forms of "/" in two and three bytes, a value just above U+10FFFF, a
    // five-byte form, and a euro sign cut off after valid text.
    const std::string cases[] = {
        "\x80",
        "\xC3",
        "\xC3(",
        "\xC0\xAF",
        "\xE0\x80\xAF",
        "\xF4\x90\x80\x80",
        "\xF8\x88\x80\x80\x80",
        "a\xE2\x82",
    };
    for (const auto& bytes : cases)
        EXPECT_THROW(rtl::Utf8ToUtf16(bytes), rtl::EConvertError) << testing::PrintToString(bytes);
}

} // namespace
