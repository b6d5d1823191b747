/*
 * Drives a real panel in a shown window with simulated touches and mouse input, and checks the
 * events its handler receives. The input goes through Qt's event delivery, so these tests cover
 * what the recognizer tests cannot: mapping from a child to panel coordinates, mouse events made
 * up from touches, the inertia timer and errors thrown by the handler. Timing is real here, so
 * pauses between the steps decide whether a lift glides.
 */
#include "platform/ui/gesture/TPanel.h"

#include "platform/rtl/Exception.h"
#include "platform/ui/application/TApplication.h"

#include <QElapsedTimer>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <vector>

namespace {

using ui::TGestureEventInfo;
using ui::TInteractiveGestureFlags;
using ui::TPoint;

bool WaitUntil(const std::function<bool()>& done, int timeoutMs = 5000)
{
    QElapsedTimer timer;
    timer.start();
    // qWait keeps the event loop running, without which the panel's inertia timer would never
    // fire. The condition is asked once more at the end, so success in the last wait still counts.
    while (!done() && timer.elapsed() < timeoutMs)
        QTest::qWait(10);
    return done();
}

// A window with a panel at 40,30 and a child on it that takes no input of its own, as a picture.
class Panel : public testing::Test {
protected:
    Panel()
    {
        window.resize(400, 300);
        // The window owns the panel and the panel owns the picture through Qt's parent links, so
        // the plain pointers need no delete.
        panel = new ui::TPanel(&window);
        panel->setGeometry(40, 30, 300, 200);
        panel->Touch().InteractiveGestures = { ui::igPan };
        panel->Touch().InteractiveGestureOptions
            = { ui::igoPanSingleFingerHorizontal, ui::igoPanInertia, ui::igoParentPassthrough };
        panel->OnGesture = [this](QObject* sender, const TGestureEventInfo& info, bool& handled) {
            EXPECT_EQ(sender, panel);
            EXPECT_FALSE(handled);
            events.push_back(info);
        };
        picture = new QWidget(panel);
        picture->setGeometry(100, 50, 150, 100);
        window.show();
        // Input is sent once the window is on screen, as its position is needed to map global
        // points.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    // One finger from `from` to `to` (in `on`'s coordinates) in `steps` moves, `pauseMs` apart.
    void Swipe(QWidget* on, QPoint from, QPoint to, int steps, int pauseMs, int restMs)
    {
        // Each touchEvent sequence is sent when the temporary object dies at the end of its
        // statement, so press, moves and release arrive as separate events.
        QTest::touchEvent(&window, device).press(0, from, on);
        for (int i = 1; i <= steps; ++i) {
            QTest::qWait(pauseMs);
            QTest::touchEvent(&window, device).move(0, from + (to - from) * i / steps, on);
        }
        // A rest longer than the 100 ms velocity window leaves the release as the sole sample, and
        // the pan ends without a glide. With no rest the swipe becomes a flick.
        QTest::qWait(restMs);
        QTest::touchEvent(&window, device).release(0, to, on);
    }

    int Count(ui::TInteractiveGestureFlag flag) const
    {
        return static_cast<int>(std::count_if(events.begin(), events.end(),
            [flag](const TGestureEventInfo& e) { return e.Flags.Contains(flag); }));
    }

    static inline QPointingDevice* device = QTest::createTouchDevice();
    QWidget window;
    ui::TPanel* panel;
    QWidget* picture;
    std::vector<TGestureEventInfo> events;
};

TEST_F(Panel, TouchOnAChildPansThePanelInItsClientCoordinates)
{
    // The picture sits at 100,50 in the panel, so its point 120,50 is the panel's 220,100 and the
    // lift at 20,50 is 120,100.
    Swipe(picture, { 120, 50 }, { 20, 50 }, 5, 5, 200);

    ASSERT_GE(events.size(), 3u);
    for (const auto& event : events)
        EXPECT_EQ(event.GestureID, 260);
    EXPECT_EQ(events.front().Flags, TInteractiveGestureFlags({ ui::gfBegin }));
    EXPECT_EQ(events.front().Location, (TPoint { 220, 100 }));
    EXPECT_EQ(events.back().Flags, TInteractiveGestureFlags({ ui::gfEnd }));
    EXPECT_EQ(events.back().Location, (TPoint { 120, 100 }));
    EXPECT_EQ(Count(ui::gfBegin), 1) << "no second pan from mouse events made up from the touches";
    EXPECT_EQ(Count(ui::gfInertia), 0) << "the finger rested before it lifted";
}

TEST_F(Panel, FlickGlidesOnAfterTheLiftUntilTheEndEvent)
{
    Swipe(panel, { 250, 100 }, { 50, 100 }, 10, 8, 0);
    const std::size_t lifted = events.size();
    // The glide runs on the panel's own timer, so the test has to wait for the end event instead
    // of ticking.
    ASSERT_TRUE(WaitUntil([&] { return Count(ui::gfEnd) == 1; }));

    ASSERT_GT(events.size(), lifted + 2);
    int previousStep = 1 << 30;
    // Compares each glide event with the one before it, starting from the last event counted at
    // the lift; the end event is left out because it does not move.
    for (std::size_t i = lifted; i + 1 < events.size(); ++i) {
        EXPECT_EQ(events[i].Flags, TInteractiveGestureFlags({ ui::gfInertia }));
        const int step = events[i - 1].Location.X - events[i].Location.X;
        EXPECT_GT(step, 0);
        EXPECT_LE(step, previousStep);
        previousStep = step;
    }
    EXPECT_TRUE(events.back().Flags.Contains(ui::gfEnd));
}

TEST_F(Panel, LeftButtonDragPansAndOtherButtonsDoNot)
{
    // A right-button drag far beyond the threshold: neither its press nor its moves reach the
    // recognizer.
    QTest::mousePress(picture, Qt::RightButton, {}, { 100, 50 });
    QTest::mouseMove(picture, { 10, 50 }, 10);
    QTest::mouseRelease(picture, Qt::RightButton, {}, { 10, 50 }, 10);
    EXPECT_TRUE(events.empty());

    QTest::mousePress(picture, Qt::LeftButton, {}, { 100, 50 });
    QTest::mouseMove(picture, { 60, 52 }, 10);
    QTest::mouseMove(picture, { 10, 55 }, 10);
    // The release repeats the last place after a 300 ms delay, so it adds neither a plain event
    // nor a glide. That makes four events: the begin, two places and the end.
    QTest::mouseRelease(picture, Qt::LeftButton, {}, { 10, 55 }, 300);
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[0].Location, (TPoint { 200, 100 }));
    EXPECT_EQ(events[1].Location, (TPoint { 160, 102 }));
    EXPECT_EQ(events[2].Location, (TPoint { 110, 105 }));
    EXPECT_EQ(events[3].Flags, TInteractiveGestureFlags({ ui::gfEnd }));
}

TEST_F(Panel, SecondFingerEndsThePan)
{
    QTest::touchEvent(&window, device).press(0, { 200, 100 }, panel);
    QTest::touchEvent(&window, device).move(0, { 150, 100 }, panel);
    // The first finger is listed as stationary so that the event carries two points, which is what
    // makes the panel cancel the pan.
    QTest::touchEvent(&window, device).stationary(0).press(1, { 100, 150 }, panel);
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back().Flags, TInteractiveGestureFlags({ ui::gfEnd }));
    const std::size_t ended = events.size();
    // Both fingers move and lift, but the panel no longer tracks either of them, so the count must
    // stay as it was.
    QTest::touchEvent(&window, device).move(0, { 50, 100 }, panel).move(1, { 50, 150 }, panel);
    QTest::touchEvent(&window, device).release(0, { 50, 100 }, panel).release(1, { 50, 150 }, panel);
    EXPECT_EQ(events.size(), ended);
}

TEST_F(Panel, WithoutThePanGestureNothingIsRaised)
{
    panel->Touch().InteractiveGestures = {};
    // Touch and mouse are both tried, as they reach the recognizer by different paths; each is
    // refused at the press.
    Swipe(panel, { 250, 100 }, { 50, 100 }, 4, 5, 0);
    QTest::mousePress(panel, Qt::LeftButton, {}, { 250, 100 });
    QTest::mouseMove(panel, { 50, 100 }, 10);
    QTest::mouseRelease(panel, Qt::LeftButton, {}, { 50, 100 }, 10);
    EXPECT_TRUE(events.empty());
}

TEST_F(Panel, ErrorInTheGestureHandlerGoesToTheErrorBox)
{
    QStringList shown;
    ui::TApplication::Instance()->SetErrorPresenter([&](const QString& text) { shown << text; });
    // Replaces the fixture's handler with one that throws on each event. The pan has to go on
    // regardless, or fewer than four messages would be shown.
    panel->OnGesture
        = [](QObject*, const TGestureEventInfo&, bool&) { throw rtl::EInvalidOperation("no scroll"); };
    // The first move covers 50 pixels and raises the begin and a plain event together, the second
    // adds one more, and the rest of 200 ms makes the lift a single end event.
    Swipe(panel, { 250, 100 }, { 150, 100 }, 2, 5, 200);
    EXPECT_EQ(shown.size(), 4); // begin, two moves, the end
    EXPECT_EQ(shown.value(0), "no scroll");
}

} // namespace
