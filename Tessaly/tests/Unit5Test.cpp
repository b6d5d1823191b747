/*
 * Drives the date log's form with simulated mouse clicks and key presses, then reads the label,
 * the log and the calendar back. Before each test SetUp fixes the locale, turns an error box into
 * a failure and opens a new form, so no test sees another's log. The expected dates follow from
 * the day the new form's calendar holds, 27 August 2009, and not from today.
 */
#include "Tessaly/Unit5.h"

#include "platform/ui/application/TApplication.h"
#include "platform/ui/dates/TMonthCalendar.h"
#include "platform/ui/dates/tests/CalendarCell.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class DateLog : public testing::Test {
protected:
    void SetUp() override
    {
        // The month name in the log follows the default locale; pinned here, "Aug" does not depend
        // on the machine, nor on a test that changed the locale before.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        ui::TApplication::Instance()->SetErrorPresenter(
            [](const QString& text) { ADD_FAILURE() << "error box: " << text.toStdString(); });
        Open();
    }

    // Called again within a test, it replaces the form with a new one. A failed ASSERT_TRUE leaves
    // only this method; during SetUp it also keeps the test body from running.
    void Open()
    {
        form = std::make_unique<tessaly::TForm5>();
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    }

    // The form must have a child of type T with this object name, as the pointer is dereferenced
    // at once.
    template<typename T> T& Find(const char* name) { return *form->findChild<T*>(name); }
    void Click(const char* button) { QTest::mouseClick(&Find<QPushButton>(button), Qt::LeftButton); }
    void SelectDate() { Click("Button1"); }
    void ClearDates() { Click("Button2"); }

    QString Label() { return Find<QLabel>("Label1").text(); }
    QStringList Log()
    {
        const QString text = Find<QPlainTextEdit>("Memo1").toPlainText();
        // Splitting an empty text would give one empty string, so an emptied log would seem to
        // hold a line.
        return text.isEmpty() ? QStringList() : text.split(u'\n');
    }

    std::unique_ptr<tessaly::TForm5> form;
};

// The form as designed: caption, client size, font and each component's place and caption (the
// label sizes itself to its text, so only its corner is fixed).
TEST_F(DateLog, DesignedWindow)
{
    EXPECT_EQ(form->windowTitle(), "Kestle Select Dates Example");
    EXPECT_EQ(form->size(), QSize(418, 379));
    EXPECT_EQ(form->font().family(), "Tahoma");
    EXPECT_EQ(form->font().pointSize(), 8);
    struct Component {
        const char* name;
        QRect geometry;
        const char* caption; // of a button
    };
    for (const Component& c : { Component { "MonthCalendar1", { 24, 20, 225, 160 }, nullptr },
             Component { "Button1", { 296, 128, 75, 25 }, "Select Date" },
             Component { "Memo1", { 24, 194, 225, 159 }, nullptr },
             Component { "Button2", { 296, 280, 75, 25 }, "Clear Dates" } }) {
        EXPECT_EQ(Find<QWidget>(c.name).geometry(), c.geometry) << c.name;
        // The calendar and the memo have no caption, so only their geometry is compared.
        if (c.caption) {
            EXPECT_EQ(Find<QPushButton>(c.name).text(), c.caption) << c.name;
        }
    }
    EXPECT_EQ(Find<QLabel>("Label1").pos(), QPoint(296, 56));
    EXPECT_EQ(Label(), "Label1");
    EXPECT_TRUE(Log().isEmpty());
}

TEST_F(DateLog, TabVisitsCalendarButtonLogAndButtonInTurn)
{
    // A widget has the focus only while its window is the active one.
    QApplication::setActiveWindow(form.get());
    auto& calendar = Find<ui::TMonthCalendar>("MonthCalendar1");
    calendar.setFocus();
    for (const char* next : { "Button1", "Memo1", "Button2", "MonthCalendar1" }) {
        // Each Tab goes to the widget the previous one reached; the fourth must return to the
        // calendar, which closes the circle.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_TRUE(Find<QWidget>(next).hasFocus()) << "expected focus on " << next;
    }
}

TEST_F(DateLog, SelectDateBeforeTouchingTheCalendarLogsTheInitialDay)
{
    SelectDate();
    EXPECT_EQ(Label(), "Aug-27-2009");
    // The date is longer than "Label1", so the label has to be sized again after its text changes.
    EXPECT_EQ(Find<QLabel>("Label1").size(), Find<QLabel>("Label1").sizeHint());
    EXPECT_EQ(Log(), QStringList({ "Aug-27-2009" }));
    EXPECT_EQ(
        Find<ui::TMonthCalendar>("MonthCalendar1").Date(), QDateTime(QDate(2009, 8, 27), QTime(17, 52, 23)));
}

TEST_F(DateLog, SameDayTwiceLogsTwoEqualLines)
{
    SelectDate();
    SelectDate();
    EXPECT_EQ(Log(), QStringList({ "Aug-27-2009", "Aug-27-2009" }));
}

TEST_F(DateLog, ClearDatesEmptiesTheLogAndKeepsTheLabel)
{
    // Clearing a log that is already empty must do no harm.
    ClearDates();
    EXPECT_TRUE(Log().isEmpty());
    EXPECT_EQ(Label(), "Label1");

    SelectDate();
    SelectDate();
    ClearDates();
    EXPECT_TRUE(Log().isEmpty());
    EXPECT_EQ(Label(), "Aug-27-2009");

    SelectDate();
    // The first entry after clearing is the only line, with no blank one before it.
    EXPECT_EQ(Log(), QStringList({ "Aug-27-2009" }));
}

TEST_F(DateLog, PickedDayBeforeTheTenthHasALeadingZero)
{
    ui::test::ClickDay(Find<ui::TMonthCalendar>("MonthCalendar1"), 5);
    SelectDate();
    ui::test::ClickDay(Find<ui::TMonthCalendar>("MonthCalendar1"), 31);
    SelectDate();
    EXPECT_EQ(Log(), QStringList({ "Aug-05-2009", "Aug-31-2009" }));
}

TEST_F(DateLog, TheNextMonthTakesThePickedDayAlong)
{
    auto& calendar = Find<ui::TMonthCalendar>("MonthCalendar1");
    ui::test::ClickDay(calendar, 5);
    // This is Qt's own object name for the button in its calendar widget. No day is clicked after
    // it, so the logged date shows that turning the page alone moves 5 August to 5 September.
    QTest::mouseClick(calendar.findChild<QWidget*>("qt_calendar_nextmonth"), Qt::LeftButton);
    SelectDate();
    EXPECT_EQ(Log(), QStringList({ "Sep-05-2009" }));
    EXPECT_EQ(calendar.selectedDate(), QDate(2009, 9, 5)) << "the day is highlighted";
}

TEST_F(DateLog, MonthNameComesFromTheLocale)
{
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
    // The form from SetUp was made under the English locale, so a new one is opened under the
    // French. Only the month name changes: the order and the hyphens come from the fixed format.
    Open();
    SelectDate();
    EXPECT_EQ(Log(), QStringList({ QString::fromUtf8("août-27-2009") }));
}

} // namespace
