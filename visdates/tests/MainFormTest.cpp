/*
 * Drives the real form with mouse clicks and key presses, and checks its layout, its tab order and
 * the text in its list. ValueForm holds a form whose clock returns the field now, so a test sets
 * now and clicks to get predictable lines; DatetimeVisualizer repeats this over a table of
 * moments. WholeLines builds its form inside the test, after SetUp has changed the default locale,
 * and compares the width of each text with its row.
 */
#include "visdates/MainForm.h"

#include "platform/ui/application/TApplication.h"

#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class ValueForm : public testing::Test {
protected:
    void SetUp() override
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        ui::TApplication::Instance()->SetErrorPresenter(
            [](const QString& text) { ADD_FAILURE() << "error box: " << text.toStdString(); });
        form.show();
        // A fatal failure here skips the test body, so no test clicks on a window that was not
        // shown.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    }

    // The name must be the object name of a child of type T, since the result is dereferenced at
    // once.
    template<typename T> T& Find(const char* name) { return *form.findChild<T*>(name); }
    void Click(const char* button) { QTest::mouseClick(&Find<QPushButton>(button), Qt::LeftButton); }

    QStringList Lines()
    {
        QStringList lines;
        const QListWidget& list = Find<QListWidget>("ListBox1");
        for (int row = 0; row < list.count(); ++row)
            lines << list.item(row)->text();
        return lines;
    }

    // Read by the form's clock at each call, so a new value takes effect at the next click.
    // Declared before form, it is built first and destroyed last.
    QDateTime now;
    visdates::TForm17 form { [this] { return now; } };
};

// The form as designed: caption, client size, font and each component's place and caption.
TEST_F(ValueForm, DesignedWindow)
{
    EXPECT_EQ(form.windowTitle(), "Form17");
    EXPECT_EQ(form.size(), QSize(432, 180));
    EXPECT_EQ(form.font().family(), QString::fromUtf8("微軟正黑體"));
    EXPECT_EQ(form.font().pointSize(), 12);
    struct Component {
        const char* name;
        QRect geometry;
        const char* caption; // of a button
    };
    for (const Component& c : { Component { "Button1", { 36, 22, 195, 44 }, "Datetime Visualizer" },
             Component { "Button2", { 36, 71, 195, 44 }, "TStrings Visualizer" },
             Component { "Button3", { 36, 121, 195, 44 }, "Button1" },
             Component { "ListBox1", { 237, 28, 182, 137 }, nullptr } }) {
        EXPECT_EQ(Find<QWidget>(c.name).geometry(), c.geometry) << c.name;
        if (c.caption) {
            EXPECT_EQ(Find<QPushButton>(c.name).text(), c.caption) << c.name;
        }
    }
    EXPECT_TRUE(Lines().isEmpty());
}

TEST_F(ValueForm, TabVisitsTheButtonsThenTheList)
{
    // Key presses go to the focus widget, which exists only while a window is active.
    QApplication::setActiveWindow(&form);
    Find<QPushButton>("Button1").setFocus();
    // Four Tabs close the circle: the last one must leave the list and return to Button1.
    for (const char* next : { "Button2", "Button3", "ListBox1", "Button1" }) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_TRUE(Find<QWidget>(next).hasFocus()) << "expected focus on " << next;
    }
}

struct Moment {
    const char* what;
    QDateTime now;
    QStringList lines; // four days on, then two days on twice
};

class DatetimeVisualizer : public ValueForm, public testing::WithParamInterface<Moment> { };

TEST_P(DatetimeVisualizer, AppendsFourDaysOnThenTwoDaysOnTwice)
{
    now = GetParam().now;
    Click("Button1");
    EXPECT_EQ(Lines(), GetParam().lines);
}

// At 0:00:00 the time part is left out, and 500 ms later it still is, while 0:00:01 shows as
// 12:00:01 AM. Over the year end, 30 December plus four days gives 1/3/2027 and plus two gives
// 1/1/2027.
INSTANTIATE_TEST_SUITE_P(Moments, DatetimeVisualizer,
    testing::Values(Moment { "Afternoon", QDateTime(QDate(2026, 3, 10), QTime(14, 5, 9)),
                        { "3/14/2026 2:05:09 PM", "3/12/2026 2:05:09 PM", "3/12/2026 2:05:09 PM" } },
        Moment { "Midnight", QDateTime(QDate(2026, 3, 10), QTime(0, 0)),
            { "3/14/2026", "3/12/2026", "3/12/2026" } },
        Moment { "HalfASecondAfterMidnight", QDateTime(QDate(2026, 3, 10), QTime(0, 0, 0, 500)),
            { "3/14/2026", "3/12/2026", "3/12/2026" } },
        Moment { "OneSecondAfterMidnight", QDateTime(QDate(2026, 3, 10), QTime(0, 0, 1)),
            { "3/14/2026 12:00:01 AM", "3/12/2026 12:00:01 AM", "3/12/2026 12:00:01 AM" } },
        Moment { "AcrossTheYearEnd", QDateTime(QDate(2026, 12, 30), QTime(23, 59, 59)),
            { "1/3/2027 11:59:59 PM", "1/1/2027 11:59:59 PM", "1/1/2027 11:59:59 PM" } }),
    [](const auto& info) { return std::string(info.param.what); });

// The second click, three seconds later, must add three new lines and leave the first three with
// their old time.
TEST_F(ValueForm, DatetimeVisualizerAppendsWithTheLaterTime)
{
    now = QDateTime(QDate(2026, 3, 10), QTime(14, 5, 9));
    Click("Button1");
    now = now.addSecs(3);
    Click("Button1");
    EXPECT_EQ(Lines(),
        QStringList({ "3/14/2026 2:05:09 PM", "3/12/2026 2:05:09 PM", "3/12/2026 2:05:09 PM",
            "3/14/2026 2:05:12 PM", "3/12/2026 2:05:12 PM", "3/12/2026 2:05:12 PM" }));
}

TEST_F(ValueForm, TStringsVisualizerLeavesExactlyTheSampleStrings)
{
    const QStringList sample { QString::fromUtf8("모루벤"), "Talvik", QString::fromUtf8("하누림소") };
    now = QDateTime(QDate(2026, 3, 10), QTime(14, 5, 9));
    // Two clicks put six lines in the list, which the sample must replace; the second click on
    // Button2 must not double it.
    Click("Button1");
    Click("Button1");
    Click("Button2");
    EXPECT_EQ(Lines(), sample);
    Click("Button2");
    EXPECT_EQ(Lines(), sample);
}

TEST_F(ValueForm, Button3DoesNothing)
{
    // Filled first, so that a Button3 that cleared the list would be noticed.
    Click("Button2");
    const QStringList before = Lines();
    Click("Button3");
    EXPECT_EQ(Lines(), before);
}

TEST_F(ValueForm, ItemsAreEighteenPixelsHigh)
{
    Click("Button2");
    const QListWidget& list = Find<QListWidget>("ListBox1");
    EXPECT_EQ(list.visualItemRect(list.item(0)).height(), 18);
}

// A date-time line is read whole in every locale, however much wider than the designed list box
// the locale writes it: no part of it is left for sideways scrolling.
class WholeLines : public testing::TestWithParam<const char*> {
protected:
    void SetUp() override { QLocale::setDefault(QLocale(QString::fromLatin1(GetParam()))); }
    // The default locale is process-wide and would otherwise carry over to the tests that follow.
    void TearDown() override { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
};

TEST_P(WholeLines, TheWidestDateTimeLineIsWhollyInView)
{
    // Two-digit months and days, afternoon: as wide as these lines get.
    visdates::TForm17 form { [] { return QDateTime(QDate(2027, 12, 24), QTime(14, 18, 39)); } };
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    // Each click appends three lines, so there are 12; at 18 pixels each they need 216, more than
    // the designed list height of 137.
    for (int click = 0; click < 4; ++click) // enough lines for a vertical scroll bar as well
        QTest::mouseClick(form.findChild<QPushButton*>("Button1"), Qt::LeftButton);
    // Lets pending layout and resize events run before anything is measured.
    QCoreApplication::processEvents();
    QListWidget& list = *form.findChild<QListWidget*>("ListBox1");
    EXPECT_EQ(list.horizontalScrollBar()->maximum(), 0) << "the lines scroll sideways";
    for (int row = 0; row < list.count(); ++row) {
        const QString text = list.item(row)->text();
        EXPECT_LE(list.fontMetrics().horizontalAdvance(text), list.visualItemRect(list.item(row)).width())
            << text.toStdString();
        // Measured against the viewport, not the list box, because the viewport leaves out the
        // vertical scroll bar.
        EXPECT_LE(list.visualItemRect(list.item(row)).right(), list.viewport()->rect().right());
    }
    EXPECT_TRUE(form.rect().contains(list.geometry())) << "the list box runs off the form";
}

INSTANTIATE_TEST_SUITE_P(Locales, WholeLines,
    testing::Values("ja_JP", "ko_KR", "zh_TW", "en_US", "de_DE", "fr_FR", "ar_EG", "ru_RU"),
    [](const auto& info) { return std::string(info.param); });

} // namespace
