#include "platform/ui/dates/TMonthCalendar.h"

#include "platform/ui/dates/tests/CalendarCell.h"

#include <QLabel>
#include <gtest/gtest.h>

namespace {

class MonthCalendar : public testing::Test {
protected:
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    // Pixels of the circle's red in the cell of the given day.
    static int RedPixelsIn(ui::TMonthCalendar& calendar, int day)
    {
        QTableView& view = *ui::test::CalendarView(calendar);
        const QImage cell
            = view.viewport()->grab(view.visualRect(ui::test::DayCell(calendar, day))).toImage();
        int red = 0;
        for (int y = 0; y < cell.height(); ++y)
            for (int x = 0; x < cell.width(); ++x) {
                const QColor pixel = cell.pixelColor(x, y);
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

    ui::test::ClickDay(calendar, 5);
    EXPECT_EQ(calendar.Date(), QDateTime(QDate(2009, 8, 5), QTime(0, 0)));
}

TEST_F(MonthCalendar, FirstDayOfWeekComesFromTheLocale)
{
    ui::TMonthCalendar american;
    EXPECT_EQ(american.firstDayOfWeek(), Qt::Sunday);

    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    ui::TMonthCalendar german;
    EXPECT_EQ(german.firstDayOfWeek(), Qt::Monday);
}

TEST_F(MonthCalendar, ShowsTodayBelowTheMonth)
{
    ui::TMonthCalendar calendar;
    const QLabel& line = *calendar.findChild<QLabel*>("TodayLine");
    EXPECT_EQ(line.text(), "Today: " + QLocale().toString(QDate::currentDate(), QLocale::ShortFormat));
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
    const QDate today = QDate::currentDate();
    // Another day, so that today's cell is not painted as selected.
    calendar.setSelectedDate(today.day() == 1 ? today.addDays(1) : today.addDays(-1));

    EXPECT_GT(RedPixelsIn(calendar, today.day()), 0);
    calendar.SetShowTodayCircle(false);
    EXPECT_EQ(RedPixelsIn(calendar, today.day()), 0);
}

} // namespace
