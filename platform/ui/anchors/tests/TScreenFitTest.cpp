/*
 * Checks TScreenFit on real windows: one too tall for the screen, resizable or fixed, and one that
 * fits. Sizes are taken from the primary screen's available area, so the tall form is too tall on
 * any screen. Each test prepares the form first and shows it last, because the placement is made
 * on showing.
 */
#include "platform/ui/anchors/TScreenFit.h"

#include "platform/ui/anchors/TAnchors.h"

#include <QLabel>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// A form taller than the screen, as the offscreen platform's screen is, with a control anchored
// to all four edges.
class TallForm : public testing::Test {
protected:
    // The geometry and the property are set before TAnchors is made, and TScreenFit comes after
    // it.
    void SetUp() override
    {
        available = QGuiApplication::primaryScreen()->availableGeometry();
        form.resize(400, available.height() + 100);
        stretched.setGeometry(10, 10, 380, available.height() + 80);
        stretched.setProperty(ui::TAnchors::Property, "left,top,right,bottom");
        new ui::TAnchors(&form);
        new ui::TScreenFit(&form);
        // Starts above the top of the area, so a form that was never placed would fail the tests.
        form.move(available.x() + 50, available.y() - 50);
    }

    void Show()
    {
        form.show();
        // A failed ASSERT leaves only this method; the test that called it goes on.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    }

    QRect available;
    QWidget form;
    // Declared after the form, so it is destroyed first and the form does not try to delete it as
    // its child.
    QLabel stretched { &form };
};

TEST_F(TallForm, ShownWithItsFrameAtTheTopLeftAndShrunkToTheScreen)
{
    Show();
    const QRect frame = form.frameGeometry();
    EXPECT_TRUE(available.contains(frame))
        << "frame " << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height();
    EXPECT_EQ(frame.topLeft(), available.topLeft());
    EXPECT_EQ(frame.height(), available.height());
    // Only the height is too large, so the width is kept.
    EXPECT_EQ(form.width(), 400);
    // The anchors follow: the control keeps its distances to the edges.
    EXPECT_EQ(stretched.geometry(), QRect(10, 10, 380, form.height() - 20));
}

TEST_F(TallForm, AFixedSizeFormKeepsItsSizeWithItsTitleBarOnTheScreen)
{
    // Must come before the show, so that the form is already fixed when it is placed.
    form.setFixedSize(form.size());
    const QSize designed = form.size();
    Show();
    EXPECT_EQ(form.size(), designed);
    EXPECT_EQ(form.frameGeometry().topLeft(), available.topLeft());
}

TEST_F(TallForm, APersonsLaterMoveIsLeftAlone)
{
    Show();
    // 40 pixels above the area, where a second placement would be noticed.
    const QPoint elsewhere = available.topLeft() + QPoint(30, -40);
    form.move(elsewhere);
    QCoreApplication::processEvents();
    // Partly off the screen, where the person put it.
    EXPECT_LT(form.frameGeometry().top(), available.top());
    // Still right of the corner, so the form was not put back there.
    EXPECT_GT(form.frameGeometry().left(), available.left());
}

TEST(TScreenFitTest, AWindowThatFitsStaysWhereItIs)
{
    QWidget form;
    form.setGeometry(120, 140, 300, 200);
    new ui::TScreenFit(&form);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    EXPECT_EQ(form.geometry(), QRect(120, 140, 300, 200));
}

} // namespace
