/*
 * Feeds texts to TUsersFile::Parse, most hashes being made on the spot by the test kit, and checks
 * which users are kept, which lines are refused and what the message says. The bad lines are a
 * table, each tried behind a good line so that the refusal is down to the bad one. Load is tried
 * on a path that does not exist.
 */
#include "platform/signin/TUsersFile.h"

#include "testkit/TTestUsersFile.h"

#include <gtest/gtest.h>

namespace signin {
namespace {

using testkit::TTestUsersFile;

TEST(TUsersFile, TakesBothMethodsWithCommentsAndBlankLines)
{
    const auto yescrypt = TTestUsersFile::Hash("one", TTestUsersFile::TMethod::Yescrypt);
    const auto sha512 = TTestUsersFile::Hash("two", TTestUsersFile::TMethod::SHA512);
    // One line ends in CRLF and one comment is indented; comparing ann's stored hash with the one
    // made above shows that no CR stayed on it.
    const auto users = TUsersFile::Parse(
        "# users\n\n  \nann:" + yescrypt + "\r\n  # another\nbob:" + sha512 + "\n", "users");
    EXPECT_EQ(users.Count(), 2u);
    ASSERT_NE(users.HashOf("ann"), nullptr);
    EXPECT_EQ(*users.HashOf("ann"), yescrypt);
    EXPECT_EQ(*users.HashOf("bob"), sha512);
    EXPECT_EQ(users.HashOf("carl"), nullptr);
    // ann comes first in the text, after the skipped lines; the order within the map plays no
    // part.
    EXPECT_EQ(users.FirstHash(), yescrypt);
}

TEST(TUsersFile, TakesSHA512WithRounds)
{
    // A SHA-512 crypt digest has 86 characters, and an optional rounds field may stand before the
    // salt. The table below has a digest of 40, which is refused.
    const std::string hash = "$6$rounds=5000$saltsalt$" + std::string(86, 'a');
    EXPECT_EQ(TUsersFile::Parse("ann:" + hash + "\n", "users").Count(), 1u);
}

// Each bad line is refused with the file and its line number, and never with the line's text: it
// may be a password.
TEST(TUsersFile, RefusesBadLinesByNumberWithoutTheirText)
{
    // This line takes the name ann, which is what makes the last case of the table a duplicate.
    const auto good = "ann:" + TTestUsersFile::Hash("one", TTestUsersFile::TMethod::SHA512) + "\n";
    struct TCase {
        const char* what;
        std::string line;
        std::string secret; // must not appear in the message
        const char* says;
    };
    const TCase cases[] = {
        { "plain password", "bob:Secret-Pass-1", "Secret-Pass-1", "not a yescrypt" },
        { "DES", "bob:abJnggxhB/yWI", "abJnggxhB/yWI", "not a yescrypt" },
        { "MD5", "bob:$1$saltsalt$qjXMvbEw8oaL.CzflDugX/", "qjXMvbEw8oaL", "not a yescrypt" },
        { "SHA-256", "bob:$5$saltsalt$" + std::string(43, 'a'), std::string(43, 'a'), "not a yescrypt" },
        { "SHA-512 cut short", "bob:$6$saltsalt$" + std::string(40, 'a'), std::string(40, 'a'),
            "not a yescrypt" },
        { "no colon", "Secret-Pass-1", "Secret-Pass-1", "name:hash" },
        { "empty name", ":" + TTestUsersFile::Hash("x", TTestUsersFile::TMethod::SHA512), "", "empty" },
        { "colon in name", "b:ob:" + TTestUsersFile::Hash("x", TTestUsersFile::TMethod::SHA512), "b:ob",
            "':'" },
        { "control in name", "b\x1b[2Job:" + TTestUsersFile::Hash("x", TTestUsersFile::TMethod::SHA512),
            "\x1b", "control" },
        { "duplicate", "ann:" + TTestUsersFile::Hash("x", TTestUsersFile::TMethod::Yescrypt), "", "before" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            TUsersFile::Parse("# first\n" + good + c.line + "\n", "/etc/users");
            // Reached only when Parse takes the bad line; without it such a case would pass
            // unnoticed.
            ADD_FAILURE() << "taken";
        } catch (const EUsersFileError& e) {
            const std::string message = e.Message();
            EXPECT_NE(message.find("/etc/users, line 3"), std::string::npos) << message;
            EXPECT_NE(message.find(c.says), std::string::npos) << message;
            // find() reports an empty string at position 0, not npos, so a case with no secret
            // would fail the check.
            if (!c.secret.empty()) {
                EXPECT_EQ(message.find(c.secret), std::string::npos) << message;
            }
        }
    }
}

TEST(TUsersFile, RefusesAFileWithNoUser)
{
    // Both lines are skipped, so Add never runs and the refusal comes from the check after the
    // loop.
    EXPECT_THROW(TUsersFile::Parse("# nobody yet\n\n", "users"), EUsersFileError);
}

TEST(TUsersFile, RefusesAFileItCannotRead)
{
    // Caught by hand, as EXPECT_THROW checks the type only and the message must name the path.
    try {
        TUsersFile::Load("/nonexistent/users");
        ADD_FAILURE() << "loaded";
    } catch (const EUsersFileError& e) {
        EXPECT_NE(e.Message().find("/nonexistent/users"), std::string::npos) << e.Message();
    }
}

} // namespace
} // namespace signin
