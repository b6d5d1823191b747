/*
 * Drives the calendar as a person would, with clicks on its days, month buttons and today line,
 * and then checks its value, its selection and what it paints. Widgets take the default locale
 * when they are made, so each test has it set before it builds a calendar. Tests that depend on
 * the window's layout or painting show it and wait until it is exposed. The last suite repeats one
 * layout check over several locales and fonts.
 */
#include "platform/ui/dates/TMonthCalendar.h"

#include "platform/ui/dates/tests/CalendarCell.h"

#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class MonthCalendar : public testing::Test {
protected:
    // The default locale belongs to the whole process, so this also undoes what an earlier test
    // has set.
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    // Pixels of the circle's red in the cell of the given day.
    static int RedPixelsIn(ui::TMonthCalendar& calendar, int day)
    {
        QTableView& view = *ui::test::CalendarView(calendar);
        // Grabbing the cell's part of the viewport makes the view paint it, so the image includes
        // what paintCell adds.
        const QImage cell
            = view.viewport()->grab(view.visualRect(ui::test::DayCell(calendar, day))).toImage();
        int red = 0;
        for (int y = 0; y < cell.height(); ++y)
            for (int x = 0; x < cell.width(); ++x) {
                const QColor pixel = cell.pixelColor(x, y);
                // Adds 1 for each match. The circle's own (192, 0, 0) counts; black text fails on
                // red, and an edge pixel blended half with white, about (223, 127, 127), fails on
                // green and blue.
                red += pixel.red() > 120 && pixel.green() < 90 && pixel.blue() < 90;
            }
        return red;
    }
};

TEST_F(MonthCalendar, HoldsTheTimeOfDayUntilADayIsPicked)
{
    ui::TMonthCalendar calendar;
    calendar.resize(225, 160);
    const QDateTime designed(QDate(2009, 8, 27), QTime(17, 52, 23));
    calendar.SetDate(designed);
    EXPECT_EQ(calendar.Date(), designed);
    EXPECT_EQ(calendar.selectedDate(), designed.date());

    // A day other than the 27th, because picking the day already selected changes nothing and
    // would leave the time of day in place.
    ui::test::ClickDay(calendar, 5);
    EXPECT_EQ(calendar.Date(), QDateTime(QDate(2009, 8, 5), QTime(0, 0)));
}

TEST_F(MonthCalendar, FirstDayOfWeekComesFromTheLocale)
{
    ui::TMonthCalendar american;
    EXPECT_EQ(american.firstDayOfWeek(), Qt::Sunday);

    // The first calendar keeps the locale it was made with; the new default reaches the one built
    // after it.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    ui::TMonthCalendar german;
    EXPECT_EQ(german.firstDayOfWeek(), Qt::Monday);
}

TEST_F(MonthCalendar, ShowsTodayBelowTheMonth)
{
    ui::TMonthCalendar calendar;
    const QLabel& line = *calendar.findChild<QLabel*>("TodayLine");
    // The format is spelled out instead of taken from ShortDateFormat, so the four-digit year is
    // checked independently.
    EXPECT_EQ(line.text(), "Today: " + QLocale().toString(QDate::currentDate(), "M/d/yyyy"));
    // The calendar is never shown here, so isVisible would be false in any case; isVisibleTo asks
    // whether the line would appear along with it.
    EXPECT_TRUE(line.isVisibleTo(&calendar));

    calendar.SetShowToday(false);
    EXPECT_FALSE(line.isVisibleTo(&calendar));
}

TEST_F(MonthCalendar, CirclesToday)
{
    ui::TMonthCalendar calendar;
    calendar.resize(225, 160);
    calendar.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&calendar));
    // On the 1st the neighbour chosen is the 2nd: the day before lies in another month, which
    // would turn the page, and DayCell would then find that month's cell.
    const QDate today = QDate::currentDate();
    // Another day, so that today's cell is not painted as selected.
    calendar.setSelectedDate(today.day() == 1 ? today.addDays(1) : today.addDays(-1));

    EXPECT_GT(RedPixelsIn(calendar, today.day()), 0);
    calendar.SetShowTodayCircle(false);
    // The same cell without the circle has no red at all, which proves that the red counted before
    // came from the circle.
    EXPECT_EQ(RedPixelsIn(calendar, today.day()), 0);
}

TEST_F(MonthCalendar, ShowingAnotherMonthTakesTheSelectionToTheSameDay)
{
    ui::TMonthCalendar calendar;
    calendar.resize(225, 160);
    calendar.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&calendar));
    int reported = 0;
    QObject::connect(&calendar, &QCalendarWidget::selectionChanged, [&] { ++reported; });
    // The buttons are found by the object names Qt gives them. Clicking them turns the page
    // without choosing a day, which is the case MonthShown handles.
    auto next
        = [&] { QTest::mouseClick(calendar.findChild<QWidget*>("qt_calendar_nextmonth"), Qt::LeftButton); };
    auto previous
        = [&] { QTest::mouseClick(calendar.findChild<QWidget*>("qt_calendar_prevmonth"), Qt::LeftButton); };

    calendar.SetDate(QDateTime(QDate(2009, 8, 5), QTime(17, 52, 23)));
    // SetDate has just reported a selection of its own, so the count starts afresh for the page
    // turn.
    reported = 0;
    next();
    EXPECT_EQ(calendar.selectedDate(), QDate(2009, 9, 5));
    EXPECT_EQ(calendar.Date(), QDateTime(QDate(2009, 9, 5), QTime(0, 0)));
    // Moving the selection into the month already on show must not turn the page again, so one
    // click gives one report.
    EXPECT_EQ(reported, 1);

    // February 2009 has 28 days, so the day becomes min(31, 28) = 28. Going back gives min(28, 31)
    // = 28 and not 31, as the earlier day is not remembered.
    calendar.SetDate(QDateTime(QDate(2009, 1, 31), QTime(0, 0)));
    next();
    EXPECT_EQ(calendar.Date().date(), QDate(2009, 2, 28)) << "the last day of a shorter month";
    previous();
    EXPECT_EQ(calendar.Date().date(), QDate(2009, 1, 28));
}

TEST_F(MonthCalendar, AClickOnTheTodayLineSelectsToday)
{
    ui::TMonthCalendar calendar;
    calendar.resize(225, 160);
    // A date far from today, so the click has to change the page as well as the day.
    calendar.SetDate(QDateTime(QDate(2009, 8, 27), QTime(17, 52, 23)));
    calendar.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&calendar));
    QTest::mouseClick(calendar.findChild<QLabel*>("TodayLine"), Qt::LeftButton);
    EXPECT_EQ(calendar.Date(), QDate::currentDate().startOfDay());
    EXPECT_EQ(calendar.yearShown(), QDate::currentDate().year());
    EXPECT_EQ(calendar.monthShown(), QDate::currentDate().month());
}

struct LocaleCase {
    const char* locale;
    const char* font; // what the system puts in place of the designed font there
    // Lets the test framework print a case by its locale in messages.
    friend std::ostream& operator<<(std::ostream& out, const LocaleCase& c) { return out << c.locale; }
};

class CalendarInLocale : public testing::TestWithParam<LocaleCase> { };

// At the designed size, in the designed 8 pt, the whole month is in sight whatever the locale and
// its font: the day names, six weeks of seven days and the today line, none of it cut.
TEST_P(CalendarInLocale, ShowsEveryDayAndEveryNameAtTheDesignedSize)
{
    QLocale::setDefault(QLocale(GetParam().locale));
    QWidget form;
    QFont font(GetParam().font);
    font.setPointSize(8);
    // Set on the form before the calendar exists, so the calendar inherits the font as it would in
    // a real window.
    form.setFont(font);
    ui::TMonthCalendar calendar(&form);
    calendar.setGeometry(24, 20, 225, 160);
    calendar.SetDate(QDateTime(QDate(2009, 8, 27), QTime(17, 52, 23)));
    form.resize(300, 200);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));

    QTableView& grid = *ui::test::CalendarView(calendar);
    const QAbstractItemModel& model = *grid.model();
    // The model counts the day names as its first row, above the six weeks.
    ASSERT_EQ(model.rowCount(), 7);
    ASSERT_EQ(model.columnCount(), 7);
    // Both this and visualRect are in viewport coordinates, so a cell scrolled out of sight falls
    // outside it.
    const QRect inView = grid.viewport()->rect();
    const QFontMetrics metrics(grid.font());
    for (int row = 0; row < 7; ++row)
        for (int column = 0; column < 7; ++column) {
            const QModelIndex cell = model.index(row, column);
            const QRect rect = grid.visualRect(cell);
            EXPECT_TRUE(inView.contains(rect)) << "row " << row << " column " << column << " is cut";
            const QString text = cell.data(Qt::DisplayRole).toString();
            // Holds for the names because they shrink: a width of 225 gives 225 / 7 = 32 per
            // column, less 6 for margins, so a short name wider than 26 pixels switches all of
            // them to one letter.
            EXPECT_LE(metrics.horizontalAdvance(text), rect.width()) << text.toStdString();
            EXPECT_GE(rect.height(), metrics.capHeight() + 2) << text.toStdString();
        }
    const QLabel& today = *calendar.findChild<QLabel*>("TodayLine");
    EXPECT_TRUE(calendar.rect().contains(today.geometry())) << "the today line is cut";
    EXPECT_GE(today.height(), today.fontMetrics().height());

    // Saturday's column can be clicked: the first Saturday of August 2009 is the 1st.
    ui::test::ClickDay(calendar, 1);
    EXPECT_EQ(calendar.Date().date(), QDate(2009, 8, 1));
    // This suite has no SetUp to reset the default, so it is put back for the tests that follow.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

// The locale becomes the end of each test's name, so it must be unique in the list and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Locales, CalendarInLocale,
    testing::Values(LocaleCase { "en_US", "DejaVu Sans" }, LocaleCase { "de_DE", "DejaVu Sans" },
        LocaleCase { "fr_FR", "DejaVu Sans" }, LocaleCase { "ar_EG", "DejaVu Sans" },
        LocaleCase { "ja_JP", "Noto Sans CJK JP" }, LocaleCase { "zh_TW", "Noto Sans CJK TC" },
        LocaleCase { "ko_KR", "Noto Sans CJK KR" }),
    [](const testing::TestParamInfo<LocaleCase>& info) { return std::string(info.param.locale); });

} // namespace
