/*
 * Checks the inertia processor's glides against the formulas of uniform deceleration: a speed v
 * slowed by a lasts v / a and covers v² / (2a). The fixture connects a recording sink and a
 * hand-moved clock; a test gives initial values, advances the clock, calls Process and compares
 * the recorded events with figures worked out beforehand. The parameterized tests add boundaries
 * and elastic margins, and the last test checks the one-axis calculation directly, without a
 * processor or clock. Most glide tests set no deceleration and so depend on a default of 0.001
 * px/ms².
 */
#include "platform/com/ComObject.h"
#include "platform/com/TConnectionPoint.h"
#include "platform/rtl/Exception.h"
#include "touch/TInertiaAxis.h"
#include "touch/tests/RecordingSink.h"

#include <cmath>
#include <gtest/gtest.h>

namespace touch::test {
namespace {

class InertiaProcessorTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The clock has to be in place before a test gives initial values, because the glide is
        // timed from that moment.
        Inertia->SetClock(Time.Clock());
        ASSERT_NE(ConnectEvents(Inertia.get(), Sink.get()), 0u);
    }

    // Calls Process every stepMs until it reports completion; answers the time that took.
    double RunToCompletion(double stepMs = 10, double limitMs = 100000)
    {
        double start = Time.Now;
        bool completed = false;
        // The limit keeps a glide that never completes from hanging the test. The result is a
        // whole number of steps, so it can exceed the true duration by up to one step, which is
        // why the tests allow that much tolerance.
        while (!completed && Time.Now - start < limitMs) {
            Time.Now += stepMs;
            Inertia->Process(completed);
        }
        EXPECT_TRUE(completed) << "the glide did not end";
        return Time.Now - start;
    }

    // Adds up the single steps, so that they can be checked apart from the cumulative values the
    // processor reports itself.
    float SumX() const
    {
        float sum = 0;
        for (const auto& e : Sink->OfKind(TEvent::Delta))
            sum += e.TranslationDeltaX;
        return sum;
    }

    // Declared before the processor, so it is destroyed after it: the processor's clock refers to
    // this object.
    TManualClock Time;
    RefPtr<IInertiaProcessor> Inertia = CreateComObject<IInertiaProcessor>(CLSID_InertiaProcessor);
    RefPtr<TRecordingSink> Sink = TRecordingSink::Create();
};

TEST_F(InertiaProcessorTest, OnePixelPerMillisecondAtDeceleration0001GlidesAbout500PxIn1000Ms)
{
    Inertia->put_DesiredDeceleration(0.001f);
    Inertia->put_InitialOriginX(100);
    Inertia->put_InitialOriginY(50);
    Inertia->put_InitialVelocityX(1);
    double duration = RunToCompletion();
    // The duration is 1 / 0.001 = 1000 ms and the distance 1² / 0.002 = 500 px, so an origin of
    // 100 ends at 600.
    EXPECT_NEAR(duration, 1000, 10);
    EXPECT_NEAR(SumX(), 500, 0.5);
    const auto& completed = Sink->Events.back();
    EXPECT_EQ(completed.Type, TEvent::Completed);
    EXPECT_NEAR(completed.X, 600, 0.5);
    EXPECT_FLOAT_EQ(completed.Y, 50);
    EXPECT_NEAR(completed.CumulativeTranslationX, 500, 0.5);
    // The glide slows: every step is shorter than the one before.
    auto deltas = Sink->OfKind(TEvent::Delta);
    // With 10 ms steps the first is 9.95 px, the second 9.85, and so on, each 0.1 px shorter.
    for (std::size_t i = 1; i < deltas.size(); ++i)
        EXPECT_LT(deltas[i].TranslationDeltaX, deltas[i - 1].TranslationDeltaX);
}

TEST_F(InertiaProcessorTest, DecelerationActsAlongThePath)
{
    // 3-4-5: speed 0.5 px/ms at 0.001 px/ms² ends after 500 ms, 125 px along (0.6, 0.8).
    Inertia->put_InitialVelocityX(0.3f);
    Inertia->put_InitialVelocityY(-0.4f);
    double duration = RunToCompletion(5);
    EXPECT_NEAR(duration, 500, 5);
    const auto& completed = Sink->Events.back();
    // Slowing each coordinate by 0.001 on its own would end at 45 and -80 instead, and bend the
    // path.
    EXPECT_NEAR(completed.CumulativeTranslationX, 75, 0.01);
    EXPECT_NEAR(completed.CumulativeTranslationY, -100, 0.01);
}

TEST_F(InertiaProcessorTest, TheGlideDoesNotDependOnHowOftenItIsProcessed)
{
    auto other = CreateComObject<IInertiaProcessor>(CLSID_InertiaProcessor);
    auto otherSink = TRecordingSink::Create();
    ConnectEvents(other.get(), otherSink.get());
    other->SetClock(Time.Clock());
    for (auto* p : { Inertia.get(), other.get() }) {
        p->put_InitialVelocityX(0.8f);
        p->put_InitialAngularVelocity(0.002f);
        p->put_DesiredAngularDeceleration(0.00001f);
    }
    // One processor is called every millisecond, the other only every 37 ms. Adding up approximate
    // steps would make them drift apart; computing the position from the elapsed time does not.
    bool a = false, b = false;
    for (int ms = 1; ms <= 300; ++ms) {
        Time.Now += 1;
        Inertia->Process(a);
        if (ms % 37 == 0)
            other->Process(b);
    }
    // The last multiple of 37 is 296, so this call brings the second processor to 300 ms as well.
    // The movement would last 800 ms and is still under way, while the rotation ended at 200 ms.
    other->Process(b);
    EXPECT_NEAR(
        Sink->Events.back().CumulativeTranslationX, otherSink->Events.back().CumulativeTranslationX, 1e-3);
    EXPECT_NEAR(Sink->Events.back().CumulativeRotation, otherSink->Events.back().CumulativeRotation, 1e-6);
}

TEST_F(InertiaProcessorTest, RotationSlowsAtTheAngularDeceleration)
{
    // 0.002 rad/ms at 0.00001 rad/ms² turns for 200 ms and 0.2 rad in all.
    Inertia->put_InitialAngularVelocity(0.002f);
    Inertia->put_DesiredAngularDeceleration(0.00001f);
    EXPECT_NEAR(RunToCompletion(), 200, 10);
    const auto& completed = Sink->Events.back();
    EXPECT_NEAR(completed.CumulativeRotation, 0.2, 1e-5);
    EXPECT_FLOAT_EQ(completed.CumulativeTranslationX, 0);
}

TEST_F(InertiaProcessorTest, ProcessRaisesDeltasAndOneCompletedButNeverStarted)
{
    Inertia->put_InitialVelocityY(0.5f);
    RunToCompletion();
    EXPECT_TRUE(Sink->OfKind(TEvent::Started).empty());
    EXPECT_EQ(Sink->OfKind(TEvent::Completed).size(), 1u);
    // The glide lasts 0.5 / 0.001 = 500 ms, about 50 steps of 10 ms, so 10 is a loose lower bound.
    EXPECT_GT(Sink->OfKind(TEvent::Delta).size(), 10u);
    for (const auto& e : Sink->OfKind(TEvent::Delta)) {
        EXPECT_FLOAT_EQ(e.ScaleDelta, 1);
        EXPECT_FLOAT_EQ(e.ExpansionDelta, 0);
    }
    // Later calls only report completion.
    Sink->Events.clear();
    bool completed = false;
    Time.Now += 10;
    Inertia->Process(completed);
    EXPECT_TRUE(completed);
    EXPECT_TRUE(Sink->Events.empty());
}

TEST_F(InertiaProcessorTest, EventsArriveInsideProcess)
{
    bool inside = false;
    int outside = 0;
    // Counts the events that arrive while no Process call is running, such as from a timer or from
    // a setter.
    Sink->OnEvent = [&](const TEvent&) { outside += inside ? 0 : 1; };
    Inertia->put_InitialVelocityX(1);
    bool completed = false;
    while (!completed) {
        Time.Now += 10;
        inside = true;
        Inertia->Process(completed);
        inside = false;
    }
    EXPECT_EQ(outside, 0);
    EXPECT_FALSE(Sink->Events.empty());
}

TEST_F(InertiaProcessorTest, NothingToDoCompletesAtOnce)
{
    bool completed = false;
    Inertia->Process(completed);
    EXPECT_TRUE(completed);
    EXPECT_TRUE(Sink->Events.empty()) << "no glide was ever given";

    // Giving an origin alone already counts as a glide. Having no velocity, it ends in the first
    // Process with a Completed at the origin and no Delta, whereas the call above had no glide to
    // complete.
    Inertia->put_InitialOriginX(40); // a glide without velocity
    Inertia->Process(completed);
    EXPECT_TRUE(completed);
    ASSERT_EQ(Sink->Events.size(), 1u);
    EXPECT_EQ(Sink->Events[0].Type, TEvent::Completed);
    EXPECT_FLOAT_EQ(Sink->Events[0].X, 40);
}

TEST_F(InertiaProcessorTest, TheGlideStartsWhenItIsGivenNotAtTheFirstProcess)
{
    Inertia->put_InitialVelocityX(1);
    Time.Now += 10;
    bool completed = false;
    Inertia->Process(completed);
    ASSERT_EQ(Sink->Events.size(), 1u);
    // After 10 ms the distance is 1 · 10 - 0.001 · 10² / 2 = 9.95 px. Timed from the first
    // Process, the step would have been 0.
    EXPECT_NEAR(Sink->Events[0].TranslationDeltaX, 10 - 0.05, 1e-4);
}

TEST_F(InertiaProcessorTest, BoundariesSetLongBeforeTheReleaseDoNotStartTheGlideEarly)
{
    // As a glow spot does: boundaries when it is made, velocities when its finger lifts.
    Inertia->put_BoundaryRight(10000);
    Inertia->put_ElasticMarginRight(200);
    // If setting the boundaries started the clock, the 1000 ms glide would be long over by the
    // next Process, which would report completion.
    Time.Now += 60000;
    Inertia->put_InitialVelocityX(1);
    Time.Now += 10;
    // Starts as true so that the check below proves Process wrote false.
    bool completed = true;
    Inertia->Process(completed);
    EXPECT_FALSE(completed);
    ASSERT_EQ(Sink->Events.size(), 1u);
    EXPECT_NEAR(Sink->Events[0].TranslationDeltaX, 10 - 0.05, 1e-4);
}

TEST_F(InertiaProcessorTest, NewInitialValuesStartANewGlide)
{
    Inertia->put_InitialVelocityX(1);
    Time.Now += 100;
    bool completed = false;
    Inertia->Process(completed);
    ASSERT_FALSE(completed);
    // The first glide is still running, 95 px along. The new one counts from zero and covers 0.5²
    // / 0.002 = 125 px to the left; a total carried over would give -30.
    Inertia->put_InitialOriginX(0);
    Inertia->put_InitialVelocityX(-0.5f);
    Sink->Events.clear();
    RunToCompletion();
    EXPECT_NEAR(Sink->Events.back().CumulativeTranslationX, -125, 0.01);
}

TEST_F(InertiaProcessorTest, ResetDropsTheGlide)
{
    Inertia->put_InitialVelocityX(1);
    // Dropping a glide raises no Completed: a sink hears nothing more of it, and Process answers
    // as if none had been given.
    Inertia->Reset();
    bool completed = false;
    Time.Now += 10;
    Inertia->Process(completed);
    EXPECT_TRUE(completed);
    EXPECT_TRUE(Sink->Events.empty());
}

TEST_F(InertiaProcessorTest, UnusableSettingsAreRefused)
{
    EXPECT_THROW(Inertia->put_DesiredDeceleration(0), rtl::EArgumentException);
    EXPECT_THROW(Inertia->put_DesiredDeceleration(-0.001f), rtl::EArgumentException);
    EXPECT_THROW(Inertia->put_DesiredAngularDeceleration(NAN), rtl::EArgumentException);
    EXPECT_THROW(Inertia->put_InitialVelocityX(INFINITY), rtl::EArgumentException);
    EXPECT_THROW(Inertia->put_InitialOriginY(NAN), rtl::EArgumentException);
    EXPECT_THROW(Inertia->put_ElasticMarginTop(-1), rtl::EArgumentException);
    EXPECT_THROW(Inertia->put_BoundaryLeft(NAN), rtl::EArgumentException);
    // An infinite boundary is allowed and means there is none on that side, while NaN is refused
    // for boundaries too.
    EXPECT_NO_THROW(Inertia->put_BoundaryRight(INFINITY));
}

// Boundaries: the glide of an origin from 500 towards a boundary at 1000 with a margin of 200.
struct BoundaryCase {
    const char* Name;
    float Velocity; // px/ms, positive towards the boundary
    float Margin;
    float Start;
    float ExpectedEnd; // where the origin comes to rest
};

class InertiaBoundaryTest : public InertiaProcessorTest, public testing::WithParamInterface<BoundaryCase> { };

TEST_P(InertiaBoundaryTest, BoundariesStopTheGlide)
{
    const auto& c = GetParam();
    // The same glide, once towards the right boundary and once towards the left (mirrored).
    for (int side : { +1, -1 }) {
        SCOPED_TRACE(side > 0 ? "right" : "left");
        // Both passes share one processor and sink. The old events have to go, and the new initial
        // values start a second glide after the first has completed.
        Sink->Events.clear();
        Inertia->put_BoundaryLeft(-1000);
        Inertia->put_BoundaryRight(1000);
        Inertia->put_ElasticMarginLeft(c.Margin);
        Inertia->put_ElasticMarginRight(c.Margin);
        Inertia->put_InitialOriginX(side * c.Start);
        Inertia->put_InitialVelocityX(side * c.Velocity);
        RunToCompletion(10);
        float position = side * c.Start;
        for (const auto& e : Sink->OfKind(TEvent::Delta)) {
            position += e.TranslationDeltaX;
            // In StartPastTheBoundary the position begins at 1100, so even a Delta of 0 would fail
            // here; the case passes only if no Delta is raised at all.
            EXPECT_LE(side * position, 1000.0f + 1e-3f) << "passed the boundary";
            EXPECT_GE(side * e.TranslationDeltaX, 0) << "turned back";
        }
        // The end is checked twice, as the sum of the steps and as the position given with
        // Completed, so the two cannot disagree unnoticed.
        EXPECT_NEAR(side * position, c.ExpectedEnd, 0.01);
        EXPECT_NEAR(side * Sink->Events.back().X, c.ExpectedEnd, 0.01);
    }
}

INSTANTIATE_TEST_SUITE_P(Margins, InertiaBoundaryTest,
    testing::Values(
        // 2 px/ms would glide 2000 px; the margin brings it to rest on the boundary.
        BoundaryCase { "FastFlickRestsOnTheBoundary", 2, 200, 500, 1000 },
        // Without a margin it stops dead there.
        BoundaryCase { "NoMarginStopsDead", 2, 0, 500, 1000 },
        // 1 px/ms glides 500 px: it would end exactly on the boundary anyway.
        BoundaryCase { "ExactlyEnoughEndsOnTheBoundary", 1, 200, 500, 1000 },
        // 0.8 px/ms glides 320 px and rests inside the margin untouched.
        BoundaryCase { "ShortGlideRestsInsideTheMargin", 0.8f, 200, 500, 820 },
        // Starting inside the margin, it still rests on the boundary.
        BoundaryCase { "StartInsideTheMargin", 2, 200, 950, 1000 },
        // Starting on or past the boundary it heads for, it does not move.
        BoundaryCase { "StartOnTheBoundary", 2, 200, 1000, 1000 },
        BoundaryCase { "StartPastTheBoundary", 2, 200, 1100, 1100 }),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(InertiaProcessorTest, AnOriginPastOneBoundaryStillGlidesBackInside)
{
    Inertia->put_BoundaryLeft(0);
    Inertia->put_BoundaryRight(1000);
    Inertia->put_InitialOriginX(-50);
    Inertia->put_InitialVelocityX(1);
    // Only the boundary ahead stops a glide. The left one, already passed, lies behind this
    // movement, so the full 500 px are covered, from -50 to 450.
    RunToCompletion();
    EXPECT_NEAR(Sink->Events.back().X, 450, 0.01);
}

TEST_F(InertiaProcessorTest, TheMarginSlowsTheGlideMoreThanTheFreeDeceleration)
{
    Inertia->put_BoundaryBottom(600);
    Inertia->put_ElasticMarginBottom(200);
    Inertia->put_InitialVelocityY(2);
    RunToCompletion(1);
    // Free at 0.001 px/ms² for the first 400 px, which it leaves at sqrt(3.2) px/ms after 211 ms.
    // Inside the margin it brakes at 3.2 / 400 = 0.008 px/ms² and rests on 600 after 224 ms more.
    auto deltas = Sink->OfKind(TEvent::Delta);
    double position = 0, previousStep = 0;
    int freeSteps = 0, marginSteps = 0;
    for (const auto& e : deltas) {
        double step = e.TranslationDeltaY;
        // With steps of 1 ms, the difference between two neighbouring steps equals the
        // deceleration. Steps near 0, 400 and 600 are left out, because there a step has no
        // predecessor or mixes two decelerations.
        if (position > 1 && position + step < 399)
            freeSteps += std::abs(previousStep - step - 0.001) < 1e-4 ? 1 : 0;
        if (position > 401 && position + step < 599)
            marginSteps += std::abs(previousStep - step - 0.008) < 1e-4 ? 1 : 0;
        position += step;
        previousStep = step;
    }
    // About 211 free and 224 margin steps are expected; 150 leaves room for those skipped and for
    // float rounding.
    EXPECT_GT(freeSteps, 150);
    EXPECT_GT(marginSteps, 150);
    EXPECT_NEAR(position, 600, 1e-3);
    // Each 1 ms step raises one Delta, so their number is the duration in milliseconds.
    EXPECT_NEAR(double(deltas.size()), 211 + 224, 2);
}

TEST_F(InertiaProcessorTest, ABoundaryStopsOneCoordinateWhileTheOtherGoesOn)
{
    Inertia->put_BoundaryRight(100);
    Inertia->put_InitialVelocityX(0.6f);
    Inertia->put_InitialVelocityY(0.8f);
    double duration = RunToCompletion();
    // The speed is 1 px/ms along (0.6, 0.8), so the free glide would cover 300 and 400 px in 1000
    // ms. X is cut off at 100, but Y keeps its own course and the glide lasts as long as it does.
    EXPECT_NEAR(duration, 1000, 10);
    const auto& completed = Sink->Events.back();
    EXPECT_NEAR(completed.CumulativeTranslationX, 100, 1e-3);
    EXPECT_NEAR(completed.CumulativeTranslationY, 400, 0.01);
}

TEST(InertiaAxisTest, PositionIsAClosedFormOfTime)
{
    TInertiaAxis free(-1, 0.001, 0, -INFINITY, INFINITY, 0, 0);
    EXPECT_DOUBLE_EQ(free.EndTime(), 1000);
    EXPECT_DOUBLE_EQ(free.Position(0), 0);
    // -1 · 100 + 0.001 · 100² / 2 = -95: the deceleration works against the direction of movement.
    EXPECT_DOUBLE_EQ(free.Position(100), -95);
    EXPECT_DOUBLE_EQ(free.Position(1000), -500);
    // Past the end time the position must stay put. The bare formula would turn back and give 7500
    // at 5000 ms.
    EXPECT_DOUBLE_EQ(free.Position(5000), -500);
    // Without velocity the end time is 0 and the position stays at the start for later times.
    TInertiaAxis still(0, 0.001, 0, 0, 0, 0, 0);
    EXPECT_DOUBLE_EQ(still.EndTime(), 0);
    EXPECT_DOUBLE_EQ(still.Position(10), 0);
}

} // namespace
} // namespace touch::test
