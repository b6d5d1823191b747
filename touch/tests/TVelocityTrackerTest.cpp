#include "touch/TVelocityTracker.h"

#include <gtest/gtest.h>

namespace touch {
namespace {

TEST(VelocityTrackerTest, SlopeAtTheNewestSampleOfAQuadratic)
{
    // v(t) = 3 + 0.5 t - 0.002 t²: the slope at t = 80 is 0.5 - 0.004 * 80 = 0.18.
    TVelocityTracker tracker;
    for (double t = 0; t <= 80; t += 8)
        tracker.AddSample(t, 3 + 0.5 * t - 0.002 * t * t);
    EXPECT_NEAR(tracker.Velocity(), 0.18, 1e-9);
}

TEST(VelocityTrackerTest, OnlyTheLast100MillisecondsCount)
{
    TVelocityTracker tracker;
    for (double t = 0; t < 500; t += 10)
        tracker.AddSample(t, 5 * t); // fast at first
    for (double t = 500; t <= 700; t += 10)
        tracker.AddSample(t, 2500 + (t - 500)); // then 1 unit/ms
    EXPECT_NEAR(tracker.Velocity(), 1.0, 1e-9);
}

TEST(VelocityTrackerTest, APauseCutsTheHistory)
{
    TVelocityTracker tracker;
    for (double t = 0; t <= 50; t += 10)
        tracker.AddSample(t, 2 * t);
    tracker.AddSample(95, 100); // 45 ms later, in the same place
    EXPECT_DOUBLE_EQ(tracker.Velocity(), 0);
}

TEST(VelocityTrackerTest, TooFewSamplesGiveNoVelocity)
{
    TVelocityTracker tracker;
    EXPECT_DOUBLE_EQ(tracker.Velocity(), 0);
    tracker.AddSample(0, 1);
    EXPECT_DOUBLE_EQ(tracker.Velocity(), 0);
    tracker.AddSample(0, 5); // same time: no slope to take
    EXPECT_DOUBLE_EQ(tracker.Velocity(), 0);
    tracker.AddSample(10, 25); // two instants: a straight line
    EXPECT_NEAR(tracker.Velocity(), 2.2, 1e-9); // least squares through all three
    tracker.Clear();
    EXPECT_DOUBLE_EQ(tracker.Velocity(), 0);
}

} // namespace
} // namespace touch
