// The value form's window on every screen of project_add_screen_test: reachable as a whole, its
// list where its anchors put it and framed on every side, and in the locales that write the widest date-time
// lines each line whole in view however large the scale factor makes the font against the screen.

#include "platform/ui/anchors/tests/ScreenChecks.h"
#include "visdates/MainForm.h"

#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QScrollBar>
#include <gtest/gtest.h>

namespace {

using namespace ui::screentest;

TEST(ValueWindow, IsOnTheScreenWithItsListAnchored)
{
    visdates::TForm17 form;
    ShowAsTheProgramDoes(form);
    ExpectFrameOnScreen(form);
    const visdates::TForm17 designed;
    ExpectAnchoredAsDesigned(form, designed);
    ExpectWholeFrame(form, *form.findChild<QListWidget*>("ListBox1"));
}

class ValueWindowInLocale : public testing::TestWithParam<const char*> {
protected:
    void SetUp() override { QLocale::setDefault(QLocale(QString::fromLatin1(GetParam()))); }
    void TearDown() override { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
};

TEST_P(ValueWindowInLocale, ShowsTheWidestDateTimeLineWholeOnTheScreen)
{
    // Two-digit months and days, afternoon: as wide as these lines get.
    visdates::TForm17 form { [] { return QDateTime(QDate(2027, 12, 24), QTime(14, 18, 39)); } };
    ShowAsTheProgramDoes(form);
    for (int click = 0; click < 4; ++click) // enough lines for a vertical scroll bar as well
        QTest::mouseClick(form.findChild<QPushButton*>("Button1"), Qt::LeftButton);
    QCoreApplication::processEvents();

    const QListWidget& list = *form.findChild<QListWidget*>("ListBox1");
    EXPECT_EQ(list.horizontalScrollBar()->maximum(), 0) << "the lines scroll sideways on " << ScreenName();
    for (int row = 0; row < list.count(); ++row) {
        const QString text = list.item(row)->text();
        const QRect line = list.visualItemRect(list.item(row));
        EXPECT_LE(list.fontMetrics().horizontalAdvance(text), line.width())
            << text.toStdString() << " on " << ScreenName();
        EXPECT_LE(line.right(), list.viewport()->rect().right())
            << text.toStdString() << " on " << ScreenName();
    }
    EXPECT_TRUE(form.rect().contains(list.geometry()))
        << "the list box runs off the form on " << ScreenName();
    ExpectFrameOnScreen(form);
}

INSTANTIATE_TEST_SUITE_P(Locales, ValueWindowInLocale, testing::Values("ja_JP", "ko_KR"),
    [](const auto& info) { return std::string(info.param); });

} // namespace
