/*
 * Runs TSignIn on a users file with one yescrypt and one SHA-512 user, under a clock that the
 * tests move by hand, so waits and cache expiry need no sleeping. The tests cover the verdicts,
 * the cache behind QuickCheck, the throttle and reloads. Failures count per address, so the
 * address a check comes from is part of the setup.
 */
#include "platform/signin/TSignIn.h"

#include "testkit/TTestUsersFile.h"

#include <gtest/gtest.h>

namespace signin {
namespace {

using namespace std::chrono_literals;
using testkit::TTestUsersFile;
using TKind = TVerdict::TKind;

// The order of the members matters: FSignIn comes last because its constructor loads the file and
// its clock reads FNow. The clock looks at FNow on each call, so adding to FNow is all it takes to
// let time pass.
class TSignInTest : public ::testing::Test {
protected:
    std::chrono::steady_clock::time_point FNow { std::chrono::steady_clock::time_point() + 1h };
    TTestUsersFile FFile { { { "ann", "ann's secret", TTestUsersFile::TMethod::Yescrypt },
        { "bob", "bob's secret", TTestUsersFile::TMethod::SHA512 } } };
    TSignIn FSignIn { FFile.Path(), [this] { return FNow; } };
};

TEST_F(TSignInTest, AcceptsTheRightPasswordOfEitherMethodAndRefusesEverythingElse)
{
    struct TCase {
        const char* name;
        std::string password;
        TKind kind;
    };
    // The last password is given with its length, 12 characters, a zero byte and 4 more, 17 in
    // all; built from a plain C string it would end at the zero and equal the right password.
    const TCase cases[] = {
        { "ann", "ann's secret", TKind::Accepted }, { "bob", "bob's secret", TKind::Accepted },
        { "ann", "bob's secret", TKind::Refused }, { "ann", "", TKind::Refused },
        { "ann", "ann's secre", TKind::Refused }, { "Ann", "ann's secret", TKind::Refused },
        { "carl", "ann's secret", TKind::Refused }, // an unknown name
        { "ann", std::string("ann's secret\0more", 17), TKind::Refused }, // crypt would stop at the zero
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name + (" / " + c.password));
        // Each from an address of its own, so that the throttle stays out of it.
        const auto verdict = FSignIn.Check(c.name, c.password, "192.0.2." + std::to_string(&c - cases));
        EXPECT_EQ(verdict.kind, c.kind);
        EXPECT_EQ(verdict.user, c.kind == TKind::Accepted ? c.name : "");
    }
}

TEST_F(TSignInTest, AVerifiedPasswordNeedsNoCryptForTenMinutes)
{
    // An empty result is no refusal: it says that nothing is cached yet and Check must run.
    EXPECT_FALSE(FSignIn.QuickCheck("ann", "ann's secret", "192.0.2.1"));
    ASSERT_EQ(FSignIn.Check("ann", "ann's secret", "192.0.2.1").kind, TKind::Accepted);
    // Asked from another address, as the cache goes by name and password and not by where they
    // come from.
    const auto quick = FSignIn.QuickCheck("ann", "ann's secret", "192.0.2.9");
    ASSERT_TRUE(quick);
    EXPECT_EQ(quick->kind, TKind::Accepted);
    EXPECT_EQ(quick->user, "ann");
    EXPECT_FALSE(FSignIn.QuickCheck("ann", "ann's secreT", "192.0.2.9")) << "another password needs crypt";
    EXPECT_FALSE(FSignIn.QuickCheck("bob", "ann's secret", "192.0.2.9"));
    // Exactly CacheTime after the Check, so an entry must be stale at ten minutes sharp and not
    // only after them.
    FNow += 10min;
    EXPECT_FALSE(FSignIn.QuickCheck("ann", "ann's secret", "192.0.2.9")) << "verified too long ago";
}

TEST_F(TSignInTest, AThrottledAddressIsRefusedEvenWithTheRightPassword)
{
    // The third failure reaches FreeTries, so the address must now wait 1 s; the clock stands
    // still until FNow is moved.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(FSignIn.Check("ann", "guess", "192.0.2.1").kind, TKind::Refused);
    // The same user still gets in from elsewhere. This also puts the right password in the cache,
    // so the loop below shows that the throttle goes before a cache hit.
    ASSERT_EQ(FSignIn.Check("ann", "ann's secret", "192.0.2.2").kind, TKind::Accepted);
    for (const auto& verdict : { FSignIn.Check("ann", "ann's secret", "192.0.2.1"),
             *FSignIn.QuickCheck("ann", "ann's secret", "192.0.2.1") }) {
        EXPECT_EQ(verdict.kind, TKind::Throttled);
        EXPECT_EQ(verdict.wait, 1s);
        EXPECT_EQ(verdict.user, "");
    }
    FNow += 1s;
    EXPECT_EQ(FSignIn.Check("ann", "ann's secret", "192.0.2.1").kind, TKind::Accepted);
    // With the count not cleared, this guess would be the fourth failure, with a wait of 2 s, and
    // the Check after it would come back Throttled.
    EXPECT_EQ(FSignIn.Check("ann", "guess", "192.0.2.1").kind, TKind::Refused) << "the sign-in cleared it";
    EXPECT_EQ(FSignIn.Check("ann", "ann's secret", "192.0.2.1").kind, TKind::Accepted);
}

TEST_F(TSignInTest, AReloadTakesTheNewUsersAndForgetsWhatWasVerified)
{
    ASSERT_EQ(FSignIn.Check("ann", "ann's secret", "192.0.2.1").kind, TKind::Accepted);
    FFile.Write({ { "ann", "ann's new secret", TTestUsersFile::TMethod::SHA512 },
        { "dora", "dora's secret", TTestUsersFile::TMethod::Yescrypt } });
    EXPECT_FALSE(FSignIn.Reload());
    // This password was verified before the reload, so a cache that outlived the reload would
    // accept it.
    EXPECT_EQ(FSignIn.Check("ann", "ann's secret", "192.0.2.2").kind, TKind::Refused);
    EXPECT_EQ(FSignIn.Check("ann", "ann's new secret", "192.0.2.3").kind, TKind::Accepted);
    EXPECT_EQ(FSignIn.Check("dora", "dora's secret", "192.0.2.4").kind, TKind::Accepted);
    EXPECT_EQ(FSignIn.Check("bob", "bob's secret", "192.0.2.5").kind, TKind::Refused);
}

TEST_F(TSignInTest, ABadFileOnReloadKeepsTheOldUsersAndSaysWhy)
{
    FFile.WriteText("ann:plain-password\n");
    const auto why = FSignIn.Reload();
    ASSERT_TRUE(why);
    EXPECT_NE(why->find("line 1"), std::string::npos) << *why;
    EXPECT_EQ(why->find("plain-password"), std::string::npos) << *why;
    // Nothing was verified earlier in this test, so the verdict comes from the old users and not
    // from the cache.
    EXPECT_EQ(FSignIn.Check("ann", "ann's secret", "192.0.2.1").kind, TKind::Accepted);
}

TEST(TSignIn, RefusesABadFileAtStart)
{
    TTestUsersFile file({});
    file.WriteText("ann:plain-password\n");
    EXPECT_THROW(TSignIn(file.Path()), EUsersFileError);
    // Here the reading fails, above the parsing; both reach the caller as the same exception type.
    EXPECT_THROW(TSignIn("/nonexistent/users"), EUsersFileError);
}

} // namespace
} // namespace signin
