/*
 * Checks that the stop signals are blocked only during the object's life, and that a constructor
 * that throws leaves none of them blocked.
 */
#include "wordserver/TStopSignals.h"

#include "platform/rtl/Exception.h"

#include <csignal>
#include <gtest/gtest.h>
#include <sys/resource.h>

namespace wordserver {
namespace {

bool Blocked(int signal)
{
    sigset_t mask;
    pthread_sigmask(SIG_BLOCK, nullptr, &mask);
    return sigismember(&mask, signal) == 1;
}

TEST(TStopSignalsTest, BlocksTheStopSignalsWhileItLives)
{
    {
        TStopSignals signals;
        EXPECT_TRUE(Blocked(SIGINT));
        EXPECT_TRUE(Blocked(SIGTERM));
    }
    EXPECT_FALSE(Blocked(SIGINT));
    EXPECT_FALSE(Blocked(SIGTERM));
}

TEST(TStopSignalsTest, LeavesTheSignalsUnblockedWhenItGetsNoDescriptor)
{
    rlimit saved {};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
    rlimit none = saved;
    // With a soft limit of 0 no new descriptor can be opened, which makes the constructor fail;
    // the old limit is put back before the mask is checked.
    none.rlim_cur = 0;
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &none), 0);
    EXPECT_THROW(TStopSignals(), rtl::EOSError);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &saved), 0);
    EXPECT_FALSE(Blocked(SIGINT));
    EXPECT_FALSE(Blocked(SIGTERM));
}

} // namespace
} // namespace wordserver
