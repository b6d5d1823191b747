/*
 * Drives TSignInThrottle with a clock that stands still until a test moves it, so waits can be
 * compared exactly and fifteen minutes pass at once. The tests cover the doubling wait, the
 * separation of addresses, and the ways an address is forgotten: by a sign-in, by age and by a
 * full table.
 */
#include "platform/signin/TSignInThrottle.h"

#include <gtest/gtest.h>

namespace signin {
namespace {

using namespace std::chrono_literals;

struct TFakeClock {
    std::chrono::steady_clock::time_point now { std::chrono::steady_clock::time_point() + 1h };
    // The function holds a pointer to this clock, so the clock must outlive the throttle and stay
    // where it is; the tests declare it first.
    TSignInThrottle::TClock Function()
    {
        return [this] { return now; };
    }
};

TEST(TSignInThrottle, FirstThreeTriesAreFreeThenTheWaitDoublesUpToAMinute)
{
    TFakeClock clock;
    TSignInThrottle throttle(clock.Function());
    const std::string a = "192.0.2.1";
    for (int i = 0; i < 2; ++i) {
        throttle.Failed(a);
        EXPECT_EQ(throttle.Wait(a), 0s) << "after failure " << i + 1;
    }
    // The waits after failures 3 to 11; the ninth would double to 64 s and is held at MaxWait.
    const std::chrono::seconds expected[] = { 1s, 2s, 4s, 8s, 16s, 32s, 60s, 60s, 60s };
    for (const auto wait : expected) {
        throttle.Failed(a);
        EXPECT_EQ(throttle.Wait(a), wait);
        // The 1 ms left is rounded up to 1 s, since zero would mean that the address may try now.
        clock.now += wait - 1ms;
        EXPECT_EQ(throttle.Wait(a), 1s) << "a moment before the wait ends";
        clock.now += 1ms;
        EXPECT_EQ(throttle.Wait(a), 0s);
    }
}

TEST(TSignInThrottle, CountsPerAddressOnly)
{
    TFakeClock clock;
    TSignInThrottle throttle(clock.Function());
    for (int i = 0; i < 5; ++i)
        throttle.Failed("192.0.2.1");
    EXPECT_GT(throttle.Wait("192.0.2.1"), 0s);
    EXPECT_EQ(throttle.Wait("192.0.2.2"), 0s);
}

TEST(TSignInThrottle, ASignInClearsTheAddress)
{
    TFakeClock clock;
    TSignInThrottle throttle(clock.Function());
    for (int i = 0; i < 4; ++i)
        throttle.Failed("192.0.2.1");
    throttle.Succeeded("192.0.2.1");
    EXPECT_EQ(throttle.Wait("192.0.2.1"), 0s);
    // With the old count kept, this would be the fifth failure and cost 4 s.
    throttle.Failed("192.0.2.1");
    EXPECT_EQ(throttle.Wait("192.0.2.1"), 0s) << "counting starts again";
}

TEST(TSignInThrottle, ForgetsAnAddressFifteenMinutesAfterItsLastFailure)
{
    TFakeClock clock;
    TSignInThrottle throttle(clock.Function());
    for (int i = 0; i < 9; ++i)
        throttle.Failed("192.0.2.1");
    clock.now += 15min - 1s;
    // Called for its side effect: Wait drops old entries, while Count only reports the size.
    throttle.Wait("192.0.2.1");
    EXPECT_EQ(throttle.Count(), 1u);
    // The age is now exactly ForgetAfter, which already counts as old.
    clock.now += 1s;
    EXPECT_EQ(throttle.Wait("192.0.2.1"), 0s);
    EXPECT_EQ(throttle.Count(), 0u);
    throttle.Failed("192.0.2.1");
    EXPECT_EQ(throttle.Wait("192.0.2.1"), 0s) << "its count starts again";
}

TEST(TSignInThrottle, AFullTableForgetsTheAddressFailedLongestAgo)
{
    TFakeClock clock;
    TSignInThrottle throttle(clock.Function(), 3);
    // The nine failures fall at 0 to 8 ms, so at 9 ms each address is still within its wait of 1
    // s.
    for (const char* address : { "a", "b", "c" })
        for (int i = 0; i < 3; ++i) {
            throttle.Failed(address);
            clock.now += 1ms;
        }
    throttle.Failed("a"); // a failed last now: b is the oldest
    // The table is full, so b has to go; its zero wait below shows a dropped entry and not a wait
    // that ran out.
    throttle.Failed("d");
    EXPECT_EQ(throttle.Count(), 3u);
    EXPECT_EQ(throttle.Wait("b"), 0s);
    EXPECT_GT(throttle.Wait("a"), 0s);
    EXPECT_GT(throttle.Wait("c"), 0s);
}

} // namespace
} // namespace signin
