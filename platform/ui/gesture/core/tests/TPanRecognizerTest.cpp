/*
 * Checks the pan recognizer without widgets or a real clock: the tests pass in points with
 * timestamps they advance by hand. The fixture allows horizontal panning with inertia and
 * passthrough, and collects the delivered events for comparison. Drag leaves the finger down, so a
 * test chooses for itself how the contact ends, and Glide plays the timer's part by ticking until
 * the glide rests.
 */
#include "platform/ui/gesture/core/TPanRecognizer.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

using ui::TGestureEventInfo;
using ui::TPoint;

class PanRecognizer : public testing::Test {
protected:
    PanRecognizer()
    {
        pan.Touch.InteractiveGestures = { ui::igPan };
        pan.Touch.InteractiveGestureOptions
            = { ui::igoPanSingleFingerHorizontal, ui::igoPanInertia, ui::igoParentPassthrough };
        pan.SetOnGesture([this](const TGestureEventInfo& info) { events.push_back(info); });
    }

    // A finger moving from `from` by `step` every 10 ms, `count` times.
    void Drag(TPoint from, TPoint step, int count)
    {
        // The press carries the current time and each move comes 10 ms later, so a drag of five
        // moves covers 1000 to 1050.
        pan.Press(from, time);
        for (int i = 1; i <= count; ++i)
            pan.Move({ from.X + i * step.X, from.Y + i * step.Y }, time += 10);
    }

    void Glide()
    {
        // The tick limit turns a glide that never rests into a failed check instead of an endless
        // loop.
        for (int tick = 0; pan.Gliding() && tick < 10000; ++tick)
            pan.Tick();
    }

    std::vector<TPoint> Locations() const
    {
        std::vector<TPoint> locations;
        for (const auto& event : events)
            locations.push_back(event.Location);
        return locations;
    }

    ui::TPanRecognizer pan { 10 };
    std::vector<TGestureEventInfo> events;
    std::uint64_t time = 1000;
};

TEST_F(PanRecognizer, BeginsAtThePressPointOnceTheThresholdIsPassedAndFollowsTheFinger)
{
    pan.Press({ 300, 50 }, time);
    pan.Move({ 295, 50 }, time += 10);
    EXPECT_TRUE(events.empty()) << "5 pixels are below the threshold";

    // Ten pixels sideways just reach the threshold of 10, so this one move raises two events: the
    // begin at the press point and a plain one at 290,51.
    pan.Move({ 290, 51 }, time += 10);
    pan.Move({ 200, 52 }, time += 10);
    ASSERT_EQ(events.size(), 3u);
    for (const auto& event : events)
        EXPECT_EQ(event.GestureID, ui::igiPan);
    EXPECT_EQ(events[0].Flags, ui::TInteractiveGestureFlags({ ui::gfBegin }));
    EXPECT_EQ(Locations(), (std::vector<TPoint> { { 300, 50 }, { 290, 51 }, { 200, 52 } }));
    EXPECT_TRUE(events[1].Flags.Empty());
    EXPECT_TRUE(events[2].Flags.Empty());
}

TEST_F(PanRecognizer, SlowLiftEndsWithoutInertia)
{
    Drag({ 300, 50 }, { -10, 0 }, 5);
    // The lift at 1550 pushes all samples up to 1050 out of the 100 ms window. One sample is left,
    // which gives no velocity and so no glide.
    pan.Release({ 250, 50 }, time += 500);
    EXPECT_FALSE(pan.Gliding());
    EXPECT_EQ(events.back().Flags, ui::TInteractiveGestureFlags({ ui::gfEnd }));
    EXPECT_EQ(events.back().Location, (TPoint { 250, 50 }));
}

TEST_F(PanRecognizer, FlickGlidesOnWithShrinkingStepsUntilTheEndEvent)
{
    Drag({ 300, 50 }, { -20, 3 }, 5);
    // From 1000 to 1060 the finger went 100 pixels left, about 1.67 pixels per ms, so the first 10
    // ms tick moves 17 pixels. The lift repeats the last place and adds no event of its own.
    pan.Release({ 200, 65 }, time += 10);
    ASSERT_TRUE(pan.Gliding());
    const std::size_t lifted = events.size();
    Glide();

    ASSERT_FALSE(pan.Gliding());
    ASSERT_GT(events.size(), lifted + 2);
    EXPECT_EQ(events.back().Flags, ui::TInteractiveGestureFlags({ ui::gfInertia, ui::gfEnd }));
    int previousStep = 1 << 30;
    // The loop stops short of the last event, which is the end and moves nothing. Its first step
    // is measured from the last event before the glide.
    for (std::size_t i = lifted; i + 1 < events.size(); ++i) {
        EXPECT_EQ(events[i].Flags, ui::TInteractiveGestureFlags({ ui::gfInertia }));
        const int step = events[i - 1].Location.X - events[i].Location.X;
        EXPECT_GT(step, 0) << "glides on to the left, event " << i;
        EXPECT_LE(step, previousStep) << "event " << i;
        EXPECT_EQ(events[i].Location.Y, 65) << "no glide along the rail that is not allowed";
        previousStep = step;
    }
    // The checks in the loop would also pass with equal steps; this one demands that the glide
    // really slowed down.
    EXPECT_LT(previousStep, events[lifted - 1].Location.X - events[lifted].Location.X);
    EXPECT_EQ(events.back().Location, events[events.size() - 2].Location);
}

TEST_F(PanRecognizer, OnlyTheMotionJustBeforeTheLiftSetsTheGlide)
{
    Drag({ 300, 50 }, { -20, 0 }, 5);
    pan.Move({ 200, 50 }, time += 300); // the finger rests before it lifts
    // Two samples 10 ms apart remain in the window, both at 200,50. The velocity is therefore
    // computed, unlike after the slow lift, but comes to zero, and the inertia does not become
    // active.
    pan.Release({ 200, 50 }, time += 10);
    EXPECT_FALSE(pan.Gliding());
    EXPECT_EQ(events.back().Flags, ui::TInteractiveGestureFlags({ ui::gfEnd }));
}

TEST_F(PanRecognizer, WithoutTheInertiaOptionTheLiftEndsThePan)
{
    pan.Touch.InteractiveGestureOptions -= ui::igoPanInertia;
    Drag({ 300, 50 }, { -20, 0 }, 5);
    // This lift would have glided: 120 pixels in 60 ms make 2 pixels per ms. As it also moves from
    // 200 to 180, a plain event at 180 goes out before the end.
    pan.Release({ 180, 50 }, time += 10);
    EXPECT_FALSE(pan.Gliding());
    EXPECT_EQ(events.back().Flags, ui::TInteractiveGestureFlags({ ui::gfEnd }));
}

TEST_F(PanRecognizer, MotionAlongARailThatIsNotAllowedIsNotTaken)
{
    // The press is taken because its direction is still unknown. The first move goes 3 pixels
    // sideways and 30 down, which picks the vertical rail and rejects the contact for good.
    EXPECT_TRUE(pan.Press({ 300, 50 }, time));
    EXPECT_FALSE(pan.Move({ 303, 80 }, time += 10));
    EXPECT_FALSE(pan.Move({ 250, 80 }, time += 10)) << "once left to others, the contact stays theirs";
    EXPECT_FALSE(pan.Release({ 250, 80 }, time += 10));
    EXPECT_TRUE(events.empty());
}

TEST_F(PanRecognizer, WithoutPassthroughTheControlHoldsWhatItDoesNotPan)
{
    pan.Touch.InteractiveGestureOptions -= ui::igoParentPassthrough;
    pan.Press({ 300, 50 }, time);
    // The same downward move as in the test before is rejected here too, but the answer turns to
    // true, so the parent does not get it.
    EXPECT_TRUE(pan.Move({ 303, 80 }, time += 10));
    EXPECT_TRUE(pan.Release({ 303, 80 }, time += 10));
    EXPECT_TRUE(events.empty());
}

TEST_F(PanRecognizer, VerticalRailPansWhenAllowed)
{
    pan.Touch.InteractiveGestureOptions += ui::igoPanSingleFingerVertical;
    // Each move of 15 pixels exceeds the threshold, so the first one already yields the begin and
    // the event at 300,65.
    Drag({ 300, 50 }, { 0, 15 }, 2);
    EXPECT_EQ(Locations(), (std::vector<TPoint> { { 300, 50 }, { 300, 65 }, { 300, 80 } }));
}

TEST_F(PanRecognizer, ControlWithoutThePanGestureTakesNoContact)
{
    pan.Touch.InteractiveGestures = {};
    // The refused press leaves the recognizer idle, and the move after it is refused for that
    // reason.
    EXPECT_FALSE(pan.Press({ 300, 50 }, time));
    EXPECT_FALSE(pan.Move({ 200, 50 }, time += 10));
    EXPECT_TRUE(events.empty());
}

TEST_F(PanRecognizer, TapIsNoPan)
{
    pan.Press({ 300, 50 }, time);
    // Two pixels leave the contact pending, and a pending contact is released without any event.
    pan.Release({ 302, 50 }, time += 50);
    EXPECT_TRUE(events.empty());
}

TEST_F(PanRecognizer, CancelEndsThePanWhereItIs)
{
    Drag({ 300, 50 }, { -20, 0 }, 3);
    pan.Cancel();
    EXPECT_EQ(events.back().Flags, ui::TInteractiveGestureFlags({ ui::gfEnd }));
    EXPECT_EQ(events.back().Location, (TPoint { 240, 50 }));
    // After Cancel the recognizer is idle, so this move counts as one without a press.
    pan.Move({ 100, 50 }, time += 10);
    EXPECT_EQ(events.back().Location, (TPoint { 240, 50 })) << "nothing after the end";
}

TEST_F(PanRecognizer, NewContactDuringAGlideEndsTheGlideFirst)
{
    Drag({ 300, 50 }, { -20, 0 }, 5);
    pan.Release({ 200, 50 }, time += 10);
    pan.Tick();
    ASSERT_TRUE(pan.Gliding());
    // One tick has carried the glide from 200 to 183. The end event must repeat that place and not
    // jump to the new press at 100.
    const TPoint stopped = events.back().Location;

    pan.Press({ 100, 50 }, time += 10);
    EXPECT_FALSE(pan.Gliding());
    EXPECT_EQ(events.back().Flags, ui::TInteractiveGestureFlags({ ui::gfInertia, ui::gfEnd }));
    EXPECT_EQ(events.back().Location, stopped);
}

} // namespace
