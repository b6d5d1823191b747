/*
 * Feeds a manipulation processor with finger downs, moves and ups and checks the started, delta
 * and completed events it raises and the velocities it reports. The fixture connects a recording
 * sink before the first contact, and events are raised inside the feeding call, so a test can read
 * them as soon as that call returns. Time stands still unless a test advances the manual clock,
 * which the velocity tests depend on.
 */
#include "touch/TManipulationProcessor.h"

#include "platform/com/ComObject.h"
#include "platform/com/TConnectionPoint.h"
#include "platform/rtl/Exception.h"
#include "touch/tests/RecordingSink.h"

#include <cmath>
#include <gtest/gtest.h>
#include <numbers>

namespace touch::test {
namespace {

constexpr double Pi = std::numbers::pi;

class ManipulationProcessorTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The processor reads the manual clock, so velocities do not depend on how fast the test
        // runs.
        Processor->SetClock(Time.Clock());
        ASSERT_NE(ConnectEvents(Processor.get(), Sink.get()), 0u);
    }

    // Moves finger id in steps from (x0, y0) to (x1, y1), one step per 10 ms.
    void Drag(std::uint32_t id, float x0, float y0, float x1, float y1, int steps)
    {
        // Starts at 1 because the finger is expected to be at (x0, y0) already. The clock advances
        // before the move, so no two moves share a time: Drag(1, 0, 0, -100, 0, 5) goes by -20,
        // -40 and so on to -100 in 50 ms.
        for (int i = 1; i <= steps; ++i) {
            Time.Now += 10;
            float f = float(i) / float(steps);
            Processor->ProcessMove(id, x0 + (x1 - x0) * f, y0 + (y1 - y0) * f);
        }
    }

    TManualClock Time;
    RefPtr<IManipulationProcessor> Processor
        = CreateComObject<IManipulationProcessor>(CLSID_ManipulationProcessor);
    RefPtr<TRecordingSink> Sink = TRecordingSink::Create();
};

TEST_F(ManipulationProcessorTest, TwoFingersTurningAQuarterGiveRotationsSummingToHalfPi)
{
    // Two fingers on a circle of radius 50 about (200, 200), turned together by 90° in 9° steps.
    auto at = [](double angle, double sign) {
        return std::pair { float(200 + sign * 50 * std::cos(angle)),
            float(200 + sign * 50 * std::sin(angle)) };
    };
    Processor->ProcessDown(1, at(0, 1).first, at(0, 1).second);
    Processor->ProcessDown(2, at(0, -1).first, at(0, -1).second);
    for (int step = 1; step <= 10; ++step) {
        double angle = Pi / 2 * step / 10;
        Time.Now += 10;
        Processor->ProcessMove(1, at(angle, 1).first, at(angle, 1).second);
        Processor->ProcessMove(2, at(angle, -1).first, at(angle, -1).second);
    }
    double sum = 0;
    // The deltas of single moves must add up to the cumulative angle. Each 9° step reaches the
    // processor as two moves, one per finger, and neither half may be lost or counted twice.
    for (const auto& e : Sink->OfKind(TEvent::Delta))
        sum += e.RotationDelta;
    EXPECT_NEAR(sum, Pi / 2, 1e-4);
    EXPECT_NEAR(Sink->Events.back().CumulativeRotation, Pi / 2, 1e-4);
    // Between the two moves of a step the fingers are a little closer; after each step they are not.
    EXPECT_NEAR(Sink->Events.back().CumulativeScale, 1.0, 1e-4);
    // The centroid stays where it was: no translation overall.
    EXPECT_NEAR(Sink->Events.back().CumulativeTranslationX, 0, 1e-3);
    EXPECT_NEAR(Sink->Events.back().CumulativeTranslationY, 0, 1e-3);
}

TEST_F(ManipulationProcessorTest, RotationFollowsTheScreenSenseOfAngles)
{
    // With y downwards, +x towards +y is a clockwise turn on screen: a positive rotation.
    Processor->ProcessDown(1, 100, 100);
    Processor->ProcessDown(2, 200, 100);
    // The line from finger 1 to finger 2 first points along +x. This move turns it to 45°, from
    // (100, 100) to (150, 150), and the next one to 90°, from (150, 50) to (150, 150).
    Processor->ProcessMove(2, 150, 150);
    Processor->ProcessMove(1, 150, 50);
    EXPECT_NEAR(Sink->Events.back().CumulativeRotation, Pi / 2, 1e-4);
}

TEST_F(ManipulationProcessorTest, PinchFromDistance100To200GivesCumulativeScale2)
{
    Processor->ProcessDown(1, 150, 300);
    Processor->ProcessDown(2, 250, 300);
    for (int i = 1; i <= 5; ++i) {
        Time.Now += 10;
        Processor->ProcessMove(1, 150.0f - 10 * i, 300);
        Processor->ProcessMove(2, 250.0f + 10 * i, 300);
    }
    const auto& last = Sink->Events.back();
    EXPECT_NEAR(last.CumulativeScale, 2.0, 1e-5);
    EXPECT_NEAR(last.CumulativeExpansion, 100.0, 1e-3); // the spread, from 100 to 200
    EXPECT_NEAR(last.CumulativeRotation, 0.0, 1e-6);
    // Scale deltas multiply where rotations add: the distance goes 100, 110, 120 and so on to 200,
    // and the factors 110/100, 120/110, ... cancel down to 200/100.
    double product = 1;
    for (const auto& e : Sink->OfKind(TEvent::Delta))
        product *= e.ScaleDelta;
    EXPECT_NEAR(product, 2.0, 1e-5);
}

TEST_F(ManipulationProcessorTest, OneContactOnlyTranslates)
{
    Processor->ProcessDown(7, 10, 20);
    Processor->ProcessMove(7, 15, 17);
    // Started and one delta. The translation is new minus old position, 15 - 10 = 5 and 17 - 20 =
    // -3; one contact has no spread or angle, so the other deltas stay neutral.
    ASSERT_EQ(Sink->Events.size(), 2u);
    const auto& d = Sink->Events[1];
    EXPECT_EQ(d.Type, TEvent::Delta);
    EXPECT_FLOAT_EQ(d.X, 15);
    EXPECT_FLOAT_EQ(d.Y, 17);
    EXPECT_FLOAT_EQ(d.TranslationDeltaX, 5);
    EXPECT_FLOAT_EQ(d.TranslationDeltaY, -3);
    EXPECT_FLOAT_EQ(d.ScaleDelta, 1);
    EXPECT_FLOAT_EQ(d.ExpansionDelta, 0);
    EXPECT_FLOAT_EQ(d.RotationDelta, 0);
}

TEST_F(ManipulationProcessorTest, OriginIsTheCentroidAndAContactChangeIsNoMotion)
{
    Processor->ProcessDown(1, 0, 0);
    Processor->ProcessDown(2, 100, 0);
    Processor->ProcessDown(3, 50, 90);
    EXPECT_EQ(Sink->Events.size(), 1u) << "a second and third down raise nothing";
    // The centroid of the three is (50, 30), and moving one of them by 30 shifts it by 30 / 3 = 10
    // to (50, 40).
    Processor->ProcessMove(3, 50, 120);
    const auto& d = Sink->Events.back();
    EXPECT_FLOAT_EQ(d.X, 50);
    EXPECT_FLOAT_EQ(d.Y, 40);
    EXPECT_FLOAT_EQ(d.TranslationDeltaY, 10);
    // The lift drops the centroid from (50, 40) to (50, 0). That jump must not count, so the
    // cumulative y below is still the 10 from before.
    Processor->ProcessUp(3, 50, 120);
    Processor->ProcessMove(1, 10, 0);
    // Two contacts left: their centroid moves by half of the one that moved.
    EXPECT_FLOAT_EQ(Sink->Events.back().X, 55);
    EXPECT_FLOAT_EQ(Sink->Events.back().TranslationDeltaX, 5);
    EXPECT_FLOAT_EQ(Sink->Events.back().CumulativeTranslationX, 5);
    EXPECT_FLOAT_EQ(Sink->Events.back().CumulativeTranslationY, 10);
}

TEST_F(ManipulationProcessorTest, StartedAtFirstDownCompletedAtLastUpCumulativesFromStarted)
{
    Processor->ProcessDown(1, 0, 0);
    Processor->ProcessMove(1, 30, 0);
    Processor->ProcessDown(2, 100, 100);
    Processor->ProcessUp(1, 30, 0);
    ASSERT_EQ(Sink->OfKind(TEvent::Completed).size(), 0u);
    // The lift is 10 below where finger 2 went down, and this last motion still counts: the totals
    // are 30 from finger 1 and 10 from finger 2.
    Processor->ProcessUp(2, 100, 110);
    ASSERT_EQ(Sink->OfKind(TEvent::Started).size(), 1u);
    auto completed = Sink->OfKind(TEvent::Completed);
    ASSERT_EQ(completed.size(), 1u);
    EXPECT_EQ(Sink->Events.back().Type, TEvent::Completed);
    EXPECT_FLOAT_EQ(completed[0].X, 100);
    EXPECT_FLOAT_EQ(completed[0].Y, 110);
    EXPECT_FLOAT_EQ(completed[0].CumulativeTranslationX, 30);
    EXPECT_FLOAT_EQ(completed[0].CumulativeTranslationY, 10);

    // A new manipulation counts from zero again.
    Sink->Events.clear();
    Processor->ProcessDown(1, 0, 0);
    Processor->ProcessMove(1, 1, 2);
    ASSERT_EQ(Sink->Events.size(), 2u);
    EXPECT_EQ(Sink->Events[0].Type, TEvent::Started);
    EXPECT_FLOAT_EQ(Sink->Events[1].CumulativeTranslationX, 1);
    EXPECT_FLOAT_EQ(Sink->Events[1].CumulativeTranslationY, 2);
    EXPECT_FLOAT_EQ(Sink->Events[1].CumulativeScale, 1);
}

TEST_F(ManipulationProcessorTest, EventsArriveInsideTheFeedingCall)
{
    const char* inside = nullptr;
    std::vector<std::pair<const char*, TEvent::Kind>> seen;
    // Pairs each event with the call that is running; an event raised late would carry a later
    // label or null.
    Sink->OnEvent = [&](const TEvent& e) { seen.emplace_back(inside, e.Type); };
    inside = "down";
    Processor->ProcessDown(1, 0, 0);
    inside = "move";
    Processor->ProcessMove(1, 5, 0);
    inside = "up";
    // Lifts 4 px from the last move, so a delta has to come before the completion.
    Processor->ProcessUp(1, 9, 0);
    inside = nullptr;
    std::vector<std::pair<const char*, TEvent::Kind>> expected { { "down", TEvent::Started },
        { "move", TEvent::Delta }, { "up", TEvent::Delta }, { "up", TEvent::Completed } };
    EXPECT_EQ(seen, expected);
}

TEST_F(ManipulationProcessorTest, UnknownContactsAndStillMovesRaiseNothing)
{
    Processor->ProcessMove(5, 1, 1);
    Processor->ProcessUp(5, 1, 1);
    EXPECT_TRUE(Sink->Events.empty());
    Processor->ProcessDown(1, 3, 4);
    Processor->ProcessMove(1, 3, 4);
    EXPECT_EQ(Sink->Events.size(), 1u);
    // A second down of a finger already down is a move.
    Processor->ProcessDown(1, 6, 4);
    ASSERT_EQ(Sink->Events.size(), 2u);
    EXPECT_FLOAT_EQ(Sink->Events[1].TranslationDeltaX, 3);
}

TEST_F(ManipulationProcessorTest, TwoContactsOnOnePointDoNotDivideByZero)
{
    Processor->ProcessDown(1, 50, 50);
    Processor->ProcessDown(2, 50, 50);
    // The distance grows from 0 to 10, a ratio with no value, so the scale delta stays neutral at
    // 1. Two coinciding points have no angle either, so the rotation need only be finite.
    Processor->ProcessMove(2, 60, 50);
    const auto& d = Sink->Events.back();
    EXPECT_FLOAT_EQ(d.ScaleDelta, 1);
    EXPECT_TRUE(std::isfinite(d.RotationDelta));
    EXPECT_FLOAT_EQ(d.TranslationDeltaX, 5);
}

TEST_F(ManipulationProcessorTest, CoordinatesThatAreNoNumbersAreRefused)
{
    EXPECT_THROW(Processor->ProcessDown(1, NAN, 0), rtl::EArgumentException);
    // Finger 1 is not down, since its down was refused, and a move of an unknown finger is
    // otherwise ignored: bad coordinates are refused even for a contact that does not exist.
    EXPECT_THROW(Processor->ProcessMove(1, 0, INFINITY), rtl::EArgumentException);
    EXPECT_TRUE(Sink->Events.empty());
}

TEST_F(ManipulationProcessorTest, OneFingerAtOnePixelPerMillisecondHasVelocityOne)
{
    Processor->ProcessDown(1, 100, 100);
    Drag(1, 100, 100, 300, 200, 20); // 200 px right and 100 px down in 200 ms
    Processor->ProcessUp(1, 300, 200);
    // Read after the last up: the velocities outlive the manipulation.
    EXPECT_NEAR(Processor->GetVelocityX(), 1.0, 0.01);
    EXPECT_NEAR(Processor->GetVelocityY(), 0.5, 0.01);
    EXPECT_NEAR(Processor->GetAngularVelocity(), 0.0, 1e-6);
}

TEST_F(ManipulationProcessorTest, ALiftWhereTheLastMoveEndedKeepsTheFlicksVelocity)
{
    // Touch screens report a lift with the position of the last move, a frame later.
    Processor->ProcessDown(1, 0, 0);
    for (int i = 1; i <= 6; ++i) {
        Time.Now += 16;
        Processor->ProcessMove(1, 16.0f * i, 0);
    }
    // Counting the lift as a stay of 8 ms at 96 would pull the velocity below the 16 px per 16 ms
    // of the moves.
    Time.Now += 8;
    Processor->ProcessUp(1, 96, 0);
    EXPECT_NEAR(Processor->GetVelocityX(), 1.0, 0.01);
}

TEST_F(ManipulationProcessorTest, VelocitiesCanBeReadInsideCompleted)
{
    float velocity = 0;
    // Calls back into the processor while it raises the event, so the velocity has to be ready
    // before Completed goes out: -100 px in 50 ms is -2.
    Sink->OnEvent = [&](const TEvent& e) {
        if (e.Type == TEvent::Completed)
            velocity = Processor->GetVelocityX();
    };
    Processor->ProcessDown(1, 0, 0);
    Drag(1, 0, 0, -100, 0, 5);
    Processor->ProcessUp(1, -100, 0);
    EXPECT_NEAR(velocity, -2.0, 0.01);
}

TEST_F(ManipulationProcessorTest, AFingerThatStopsBeforeLiftingHasNoVelocity)
{
    Processor->ProcessDown(1, 0, 0);
    Drag(1, 0, 0, 100, 0, 10);
    // Unlike the 8 ms before the lift in the flick test, 200 ms without a move is a real stop, and
    // the 1 px/ms of the drag must be forgotten.
    Time.Now += 200;
    Processor->ProcessUp(1, 100, 0);
    EXPECT_FLOAT_EQ(Processor->GetVelocityX(), 0);
}

TEST_F(ManipulationProcessorTest, TurningFingersGiveAngularVelocity)
{
    // A quarter turn in 100 ms: pi/200 radians per millisecond.
    Processor->ProcessDown(1, 100, 0);
    Processor->ProcessDown(2, -100, 0);
    for (int step = 1; step <= 10; ++step) {
        double angle = Pi / 2 * step / 10;
        Time.Now += 10;
        Processor->ProcessMove(1, float(100 * std::cos(angle)), float(100 * std::sin(angle)));
        Processor->ProcessMove(2, float(-100 * std::cos(angle)), float(-100 * std::sin(angle)));
    }
    EXPECT_NEAR(Processor->GetAngularVelocity(), Pi / 200, Pi / 200 * 0.05);
}

} // namespace
} // namespace touch::test
