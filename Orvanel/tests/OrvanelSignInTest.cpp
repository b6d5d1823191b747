// Orvanel.so served by a webhost that signs in the users of a file: REST and the tunnel with right,
// wrong and missing credentials, the real client's word stream through the tunnel, and a tunnel
// session that only its own user may step.

#include "platform/remoting/Errors.h"
#include "platform/remoting/TDBXCommand.h"
#include "platform/remoting/TDBXConnection.h"
#include "platform/remoting/tests/TCountingCallback.h"
#include "platform/remoting/tests/TTunnelClient.h"
#include "platform/webhost/tests/THostProcess.h"
#include "service/tests/WordTunnelSteps.h"
#include "testkit/Fetch.h"
#include "testkit/TTestUsersFile.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using remoting::test::TTunnelClient;
using service::test::ReverseCall;
using service::test::Said;
using service::test::WordsCall;
using testkit::TTestUsersFile;
using webhost::testing::THostProcess;
namespace http = boost::beast::http;

// Named, not written in braces at each use: GCC 12 takes an aggregate so made for uninitialised.
const remoting::TDBXTLSSettings Plain;
const remoting::TDBXSignInSettings Nobody;
// The two passwords are easy to swap on purpose: the wrong sign-in below pairs ann's name with
// bob's password, which the users file does hold, so a host that looked for the password alone
// would let it through.
const remoting::TDBXSignInSettings Ann { "ann", "ann's pass" };
const remoting::TDBXSignInSettings AnnWrong { "ann", "bob's pass" };

// REST sends these texts in the body of its 401 and the tunnel sends them as the message of an
// exception, so both tests compare against the same two strings.
const std::string Wrong = "Wrong user name or password";
const std::string Asks = "This server asks for a user name and password";

// Googletest builds the fixture anew for each test, so each one gets a users file and a host
// process of its own and no tunnel session carries over.
class OrvanelSignInTest : public ::testing::Test {
protected:
    std::uint16_t Port() const { return Host.Port(); }

    // The word stream through the tunnel with the real client: the result and the call-backs, or
    // the error's class and text.
    std::string WordsAs(const remoting::TDBXSignInSettings& user, int& callbacks) const
    {
        // Success and failure both come back as one string, so a row of the table needs a single
        // expected text whichever way the call ends.
        try {
            remoting::TDBXConnection connection;
            connection.OpenTunnel("127.0.0.1", Port(), {}, 10s, Plain, user);
            auto command = connection.CreateCommand();
            command->CommandType = remoting::TDBXCommand::ServerMethod;
            command->Text = "TServerMethods.ReverseWordsInStream";
            command->Prepare();
            // Parameter 0 is the call-back, 1 the input stream and 2 the result. The count goes to
            // the caller's variable, which outlives the connection and stays 0 when the sign-in is
            // refused.
            command->Parameters()[0].Value().SetCallbackValue(
                std::make_unique<remoting::test::TCountingCallback>(callbacks));
            command->Parameters()[1].Value().SetStream(std::make_shared<rtl::TStringStream>("hi yo"), true);
            command->ExecuteUpdate();
            auto result = command->Parameters()[2].Value().GetStream(false);
            // The cast to a reference throws std::bad_cast for any other stream class, and the
            // last handler turns that into a text that matches no expected one.
            return std::string(dynamic_cast<rtl::TMemoryStream&>(*result).Bytes());
        } catch (const remoting::ERemoteException& e) {
            // The class name goes in front so that a wrong password and a missing one are told
            // apart by type as well as by wording.
            return std::string(e.ClassName()) + ": " + e.Message();
        } catch (const std::exception& e) {
            return e.what();
        }
    }

    // Declared before the host because the host's arguments take the path from it; members are
    // destroyed in reverse order, so the host object goes first. Each user has a different hash
    // method, so the two "right" rows of the REST test cover both.
    TTestUsersFile Users { { { "ann", "ann's pass", TTestUsersFile::TMethod::Yescrypt },
        { "bob", "bob's pass", TTestUsersFile::TMethod::SHA512 } } };
    THostProcess Host { WEBHOST_PROGRAM, { ORVANEL_LIBRARY, "--port", "0", "--users", Users.Path() } };
};

TEST_F(OrvanelSignInTest, RESTRunsOnlyForAUserOfTheFile)
{
    struct TCase {
        const char* what;
        std::string authorization;
        unsigned status;
        std::string body;
    };
    const TCase cases[] = {
        { "right", TTestUsersFile::BasicAuthorization("ann", "ann's pass"), 200, R"({"result":["cba"]})" },
        { "right, the other user", TTestUsersFile::BasicAuthorization("bob", "bob's pass"), 200,
            R"({"result":["cba"]})" },
        { "wrong", TTestUsersFile::BasicAuthorization("ann", "bob's pass"), 401,
            R"({"error":")" + Wrong + R"("})" },
        { "missing", "", 401, R"({"error":")" + Asks + R"("})" },
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        testkit::THeaders headers;
        // Missing credentials mean no Authorization header at all, not one with an empty value.
        if (!c.authorization.empty())
            headers.emplace_back("Authorization", c.authorization);
        for (const auto verb : { http::verb::get, http::verb::post }) {
            // GET carries the argument in the path and POST in a JSON array; both must give the
            // same status and body, so the four rows make eight requests.
            const bool get = verb == http::verb::get;
            const auto response = testkit::Fetch(Port(), verb,
                get ? "/remoting/rest/TServerMethods/ReverseString/abc"
                    : "/remoting/rest/TServerMethods/ReverseString",
                get ? "" : R"(["abc"])", headers);
            EXPECT_EQ(response.result_int(), c.status);
            EXPECT_EQ(response.body(), c.body);
            if (c.status == 401) {
                EXPECT_EQ(
                    response[http::field::www_authenticate], R"(Basic realm="Marrowind", charset="UTF-8")");
            }
        }
    }
}

TEST_F(OrvanelSignInTest, TheClientsWordStreamThroughTheTunnelOnlyForAUserOfTheFile)
{
    struct TCase {
        const char* what;
        const remoting::TDBXSignInSettings& user;
        std::string said;
        int callbacks;
    };
    // "hi yo" has two words, each reversed in place and reported by one call-back: "ih oy" and 2.
    // A refused user gets none, which shows that the method never began to run.
    const TCase cases[] = {
        { "right", Ann, "ih oy", 2 },
        { "wrong", AnnWrong, "ESignInFailed: " + Wrong, 0 },
        { "missing", Nobody, "ESignInRequired: " + Asks, 0 },
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        int callbacks = 0;
        EXPECT_EQ(WordsAs(c.user, callbacks), c.said);
        EXPECT_EQ(callbacks, c.callbacks);
    }
}

// Another user's step or end is answered as for an id that does not exist, and leaves the session
// as it was: its owner's next step is still the first.
TEST_F(OrvanelSignInTest, ATunnelSessionBelongsToTheUserWhoOpenedIt)
{
    TTunnelClient ann(Port());
    ann.Authorization = TTestUsersFile::BasicAuthorization("ann", "ann's pass");
    const auto id = ann.Open();
    // An assertion that ends the test, since every later step is addressed by this id.
    ASSERT_EQ(id.size(), 48u);

    TTunnelClient bob(Port());
    bob.Authorization = TTestUsersFile::BasicAuthorization("bob", "bob's pass");
    const auto noSession = R"(status 404 {"error":"No such tunnel session"})";
    // Bob's credentials are good, so he gets past the sign-in and is turned away by the session
    // itself, with 404.
    EXPECT_EQ(Said(bob.Step(id, 1, WordsCall("hi yo"))), noSession);
    EXPECT_EQ(Said(bob.Send("DELETE", "/" + id)), noSession);
    TTunnelClient nobody(Port());
    // Without good credentials the answer is 401 even though the id names a live session.
    EXPECT_EQ(nobody.Step(id, 1, WordsCall("hi yo")).status, 401u);
    TTunnelClient wrong(Port());
    wrong.Authorization = TTestUsersFile::BasicAuthorization("ann", "bob's pass");
    EXPECT_EQ(wrong.Step(id, 1, WordsCall("hi yo")).status, 401u);

    // Ann's call differs from the one the others sent: had bob's step 1 been taken, the word
    // stream would be running and this would not give "cba".
    const auto first = Said(ann.Step(id, 1, ReverseCall("abc")));
    EXPECT_THAT(first, ::testing::StartsWith("Result"));
    EXPECT_THAT(first, ::testing::HasSubstr("cba"));
    // The 204 also shows that bob's DELETE had not ended the session.
    EXPECT_EQ(ann.Send("DELETE", "/" + id).status, 204u);
}

} // namespace
