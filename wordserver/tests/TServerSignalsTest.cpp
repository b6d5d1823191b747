/*
 * Checks that the signal object blocks its signals while it lives, reports them as values, and
 * leaves the thread's mask as it was when its construction fails. The tests raise real signals in
 * their own process, so the blocking is also what keeps the test program alive.
 */
#include "wordserver/TServerSignals.h"

#include "platform/rtl/Exception.h"

#include <csignal>
#include <gtest/gtest.h>
#include <sys/resource.h>

namespace wordserver {
namespace {

// With no new set given, the call changes nothing and only reads the calling thread's mask.
bool Blocked(int signal)
{
    sigset_t mask;
    pthread_sigmask(SIG_BLOCK, nullptr, &mask);
    return sigismember(&mask, signal) == 1;
}

TEST(TServerSignalsTest, BlocksTheStopSignalsWhileItLives)
{
    {
        TServerSignals signals;
        EXPECT_TRUE(Blocked(SIGINT));
        EXPECT_TRUE(Blocked(SIGTERM));
        EXPECT_TRUE(Blocked(SIGHUP));
    }
    EXPECT_FALSE(Blocked(SIGINT));
    EXPECT_FALSE(Blocked(SIGTERM));
    EXPECT_FALSE(Blocked(SIGHUP));
}

// SIGHUP reopens the logs and the server goes on; the others stop it.
TEST(TServerSignalsTest, TellsAHangUpFromAStop)
{
    using TSignal = TServerSignals::TSignal;
    TServerSignals signals;
    EXPECT_FALSE(signals.Take().has_value());
    for (const auto& [signal, expected] : { std::pair { SIGHUP, TSignal::HangUp },
             std::pair { SIGTERM, TSignal::Stop }, std::pair { SIGINT, TSignal::Stop } }) {
        SCOPED_TRACE(signal);
        // The signal is blocked, so it stays pending until Wait takes it.
        ASSERT_EQ(std::raise(signal), 0);
        EXPECT_EQ(signals.Wait(), expected);
    }
}

TEST(TServerSignalsTest, LeavesTheSignalsUnblockedWhenItGetsNoDescriptor)
{
    rlimit saved {};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
    rlimit none = saved;
    // Only the soft limit is lowered, so it can be raised again without privileges.
    none.rlim_cur = 0;
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &none), 0);
    EXPECT_THROW(TServerSignals(), rtl::EOSError);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &saved), 0);
    EXPECT_FALSE(Blocked(SIGINT));
    EXPECT_FALSE(Blocked(SIGTERM));
}

} // namespace
} // namespace wordserver
