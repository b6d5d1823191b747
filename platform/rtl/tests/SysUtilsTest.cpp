/*
 * Pins down which texts StrToInt reads as a 32-bit integer and what error the others give. Leading
 * spaces, one sign and leading zeros are accepted.
 */
#include "platform/rtl/SysUtils.h"

#include "platform/rtl/Exception.h"

#include <gtest/gtest.h>

namespace {

TEST(StrToIntTest, ReadsSignedDecimalsAcrossTheWholeRange)
{
    struct Case {
        std::u16string_view text;
        std::int32_t value;
    };
    for (const Case& c : { Case { u"0", 0 }, Case { u"10000", 10000 }, Case { u"-5", -5 }, Case { u"+7", 7 },
             Case { u"007", 7 }, Case { u"2147483647", 2147483647 }, Case { u"-2147483648", INT32_MIN },
             Case { u" 5", 5 }, Case { u"   -12", -12 } })
        EXPECT_EQ(rtl::StrToInt(c.text), c.value) << c.value;
}

TEST(StrToIntTest, AnythingElseIsAConvertErrorQuotingTheText)
{
    // Spaces pass in front only: a tab, a space after the sign or one at the end is refused.
    // 2147483648 and -2147483649 lie one step outside the range.
    for (std::u16string_view text : { u"", u"abc", u"-", u"12a", u"   ", u"- 1", u"\t1", u"1 ", u"1.5",
             u"2147483648", u"-2147483649", u"99999999999999999999" }) {
        // Caught by hand rather than with EXPECT_THROW, because the message is checked as well.
        try {
            rtl::StrToInt(text);
            ADD_FAILURE() << "no error";
        } catch (const rtl::EConvertError& e) {
            // Narrowing unit by unit is enough here, as the texts are all ASCII.
            std::string utf8(text.begin(), text.end());
            EXPECT_EQ(e.Message(), "'" + utf8 + "' is not a valid integer value");
            EXPECT_STREQ(e.ClassName(), "EConvertError");
        }
    }
}

} // namespace
