/*
 * Two tables of cases, one for patterns and one for the default format, each run through a single
 * parameterized test. A case names its own locale, so the results do not hang on the default
 * locale of the machine. A new rule needs just another row.
 */
#include "platform/ui/dates/DateTimeFormat.h"

#include <gtest/gtest.h>

namespace {

// Evening has two digits in its day, hour, minute and second; Morning has one in each, so it shows
// whether a field is padded.
const QDateTime Evening(QDate(2009, 8, 27), QTime(17, 52, 23));
const QDateTime Morning(QDate(2009, 8, 5), QTime(9, 4, 3));
const QLocale English(QLocale::English, QLocale::UnitedStates);

struct FormatCase {
    const char* format;
    QDateTime value;
    QLocale locale;
    QString expected;
};

class FormatDateTimeCases : public testing::TestWithParam<FormatCase> { };

TEST_P(FormatDateTimeCases, FormatsByPattern)
{
    const FormatCase& c = GetParam();
    // The pattern is added to the message because several cases share the same value and locale.
    EXPECT_EQ(ui::FormatDateTime(QString::fromUtf8(c.format), c.value, c.locale), c.expected) << c.format;
}

// The French row shows that "MMM" is the locale's short name and not a cut to three letters.
// "mm/dd hh" and "hh:mm:ss" cover both meanings of "mm", and the quoted rows hold letters that
// would otherwise be fields.
INSTANTIATE_TEST_SUITE_P(Patterns, FormatDateTimeCases,
    testing::Values(FormatCase { "MMM-DD-YYYY", Evening, English, "Aug-27-2009" },
        FormatCase { "mmm-dd-yyyy", Evening, English, "Aug-27-2009" },
        FormatCase { "MMM-DD-YYYY", Morning, English, "Aug-05-2009" },
        FormatCase { "MMM-DD-YYYY", Evening, QLocale(QLocale::French, QLocale::France), "août-27-2009" },
        FormatCase { "d/m/yy", Morning, English, "5/8/09" },
        FormatCase { "dddd, mmmm d", Evening, English, "Thursday, August 27" },
        FormatCase { "ddd", Evening, English, "Thu" },
        FormatCase { "mm/dd hh", Morning, English, "08/05 09" },
        FormatCase { "hh:mm:ss", Morning, English, "09:04:03" },
        FormatCase { "h:n:s", Morning, English, "9:4:3" },
        FormatCase { "'MMM' MMM", Evening, English, "MMM Aug" },
        FormatCase { "\"DD\"-DD", Evening, English, "DD-27" },
        FormatCase { "yyyy-mm-dd", QDateTime(QDate(987, 1, 2), QTime(0, 0)), English, "0987-01-02" },
        FormatCase { "c", Evening, English, "8/27/2009 5:52:23 PM" }));

struct DefaultCase {
    QDateTime value;
    QLocale locale;
    QString expected;
};

class DefaultFormatCases : public testing::TestWithParam<DefaultCase> { };

// The date alone at exactly midnight, to the second; otherwise the long time follows, without the
// time zone Qt's long time formats carry.
TEST_P(DefaultFormatCases, ShowsDateAndTimeUnlessMidnight)
{
    const DefaultCase& c = GetParam();
    EXPECT_EQ(ui::DateTimeToStr(c.value, c.locale), c.expected);
}

// The rows around midnight mark the limit: 999 milliseconds still give the date alone, one full
// second brings the time back as 12:00:01 AM. The other locales check the order of the date, the
// four-digit year and a long time that ends without its zone.
INSTANTIATE_TEST_SUITE_P(Values, DefaultFormatCases,
    testing::Values(DefaultCase { Evening, English, "8/27/2009 5:52:23 PM" },
        DefaultCase { QDateTime(QDate(2009, 8, 27), QTime(0, 0)), English, "8/27/2009" },
        DefaultCase { QDateTime(QDate(2009, 8, 27), QTime(0, 0, 0, 999)), English, "8/27/2009" },
        DefaultCase { QDateTime(QDate(2009, 8, 27), QTime(0, 0, 1)), English, "8/27/2009 12:00:01 AM" },
        DefaultCase { Evening, QLocale(QLocale::German, QLocale::Germany), "27.08.2009 17:52:23" },
        DefaultCase { QDateTime(QDate(2027, 1, 4), QTime(7, 39, 5)), English, "1/4/2027 7:39:05 AM" },
        DefaultCase { Evening, QLocale(QLocale::English, QLocale::UnitedKingdom), "27/08/2009 17:52:23" },
        DefaultCase { Evening, QLocale(QLocale::Korean, QLocale::SouthKorea),
            QString::fromUtf8("2009. 8. 27. 오후 5시 52분 23초") }));

} // namespace
