// Orvanel.so served by webhost, over loopback.

#include "platform/webhost/tests/THostProcess.h"
#include "testkit/Fetch.h"

#include <filesystem>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <optional>

using namespace webhost::testing;
using namespace testkit;
namespace http = boost::beast::http;

namespace {

// Must stay equal, byte for byte, to what WebModule53DefaultHandlerAction sends.
const std::string Page = "<html><heading/><body>Marrowind Server</body></html>";

// Gives each test a host process of its own, so no test sees sessions or state left by another.
class OrvanelHostTest : public ::testing::Test {
protected:
    // Port 0 lets the system choose a free port; tests ask Host.Port() for the one it got.
    THostProcess Host { WEBHOST_PROGRAM, { ORVANEL_LIBRARY, "--port", "0" } };
};

} // namespace

// Probes the edge of the "remoting*" mask from outside: "/remotin" is one letter short, and
// "/x/remoting/rest" has the word, but not at the start of the path. The POST shows that the
// default action is not bound to a method.
TEST_F(OrvanelHostTest, EveryPathOutsideRemotingGetsThePage)
{
    struct TCase {
        http::verb Method;
        const char* Target;
    };
    for (const TCase& c : { TCase { http::verb::get, "/" }, TCase { http::verb::get, "/index.html" },
             TCase { http::verb::get, "/a/b?c=d" }, TCase { http::verb::post, "/form" },
             TCase { http::verb::get, "/remotin" }, TCase { http::verb::get, "/x/remoting/rest" } }) {
        SCOPED_TRACE(c.Target);
        const auto response = Fetch(Host.Port(), c.Method, c.Target, "field=value");
        EXPECT_EQ(response.result_int(), 200);
        EXPECT_EQ(response[http::field::content_type], "text/html");
        EXPECT_EQ(response.body(), Page);
    }
}

// The other side of that edge. Errors of the REST mapping must come as its JSON with a fitting
// status: 404 for an unknown class or method, 400 for a call without its argument, 405 for a verb
// the method does not take.
TEST_F(OrvanelHostTest, PathsUnderRemotingNeverGetThePage)
{
    struct TCase {
        http::verb Method;
        const char* Target;
        int Status;
    };
    for (const TCase& c : { TCase { http::verb::get, "/remoting/rest/TServerMethods/NoSuchMethod/x", 404 },
             TCase { http::verb::get, "/remoting/rest/TNoSuchClass/ReverseString/x", 404 },
             TCase { http::verb::get, "/remoting/rest/TServerMethods/ReverseString", 400 },
             TCase { http::verb::get, "/remoting/rest/TServerMethods/ReverseWordsInStream/x", 400 },
             TCase { http::verb::delete_, "/remoting/rest/TServerMethods/ReverseString/x", 405 },
             TCase { http::verb::get, "/remoting", 0 }, TCase { http::verb::get, "/remotingX/rest", 0 } }) {
        SCOPED_TRACE(c.Target);
        const auto response = Fetch(Host.Port(), c.Method, c.Target);
        // Status 0 marks a path whose exact answer is left open: only the last check, that it is
        // not the page, applies to it.
        if (c.Status != 0) {
            EXPECT_EQ(response.result_int(), c.Status);
            EXPECT_THAT(response.body(), ::testing::StartsWith("{\"error\":"));
        }
        EXPECT_NE(response.body(), Page);
    }
}

TEST_F(OrvanelHostTest, ServerMethodsAnswerThroughTheExtension)
{
    struct TCase {
        http::verb Method;
        const char* Target;
        const char* Body;
        const char* Answer;
    };
    // Arguments come from the path for GET and from a JSON array in the body for POST; either way
    // the answer is an array under "result".
    for (const TCase& c :
        {
            // The second case reverses by character, not by byte: the escapes decode to C3 89, 74,
            // C3 A9 and must come back as C3 A9, 74, C3 89. Reversed bytewise they would begin
            // with A9, which is not valid UTF-8.
            TCase { http::verb::get, "/remoting/rest/TServerMethods/ReverseString/abc", "",
                R"({"result":["cba"]})" },
            TCase { http::verb::get, "/remoting/rest/TServerMethods/ReverseString/%C3%89t%C3%A9", "",
                "{\"result\":[\"\xC3\xA9t\xC3\x89\"]}" },
            TCase { http::verb::post, "/remoting/rest/TServerMethods/ReverseString", R"(["a b"])",
                R"({"result":["b a"]})" },
            TCase { http::verb::get, "/remoting/rest/TServerMethods/TransformString/Hello%20World", "",
                R"({"result":[{"Original":"Hello World","Upper":"HELLO WORLD","Lower":"hello world","Reverse":"dlroW olleH"}]})" },
        }) {
        SCOPED_TRACE(c.Target);
        const auto response = Fetch(Host.Port(), c.Method, c.Target, c.Body);
        EXPECT_EQ(response.result_int(), 200);
        EXPECT_EQ(response[http::field::content_type], "application/json");
        EXPECT_EQ(response.body(), c.Answer);
    }
}

// The host has no notion of origins: the extension refuses a POST of a page of another site itself,
// by the names and origins of its environment.
TEST(OrvanelOriginTest, APostFromAnotherOriginIsRefusedUnlessAllowed)
{
    testkit::TChildProcess::TOptions options;
    options.environment
        = { "ORVANEL_ALLOW_ORIGIN=http://app.test:8000", "ORVANEL_SERVER_NAME=words.test:443" };
    THostProcess host { WEBHOST_PROGRAM, { ORVANEL_LIBRARY, "--port", "0" }, options };
    // The server's own origin holds the port, so it can be built only once the host is running.
    const auto own = "http://127.0.0.1:" + std::to_string(host.Port());
    const std::string target = "/remoting/rest/TServerMethods/ReverseString";
    struct TCase {
        http::verb Method;
        std::optional<std::string> Origin;
        int Status;
    } cases[] = {
        { http::verb::post, "http://evil.test", 403 },
        { http::verb::post, "http://" + std::to_string(host.Port()) + ".evil.test", 403 },
        { http::verb::post, "https://words.test:444", 403 }, { http::verb::post, own, 200 },
        { http::verb::post, "http://localhost:" + std::to_string(host.Port()), 200 },
        { http::verb::post, "https://words.test", 200 }, { http::verb::post, "http://app.test:8000", 200 },
        { http::verb::post, std::nullopt, 200 }, // not a browser
    };
    // The second case puts the right port number at the front of a foreign host name, which a
    // loose comparison of text could take for the server's own.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Origin.value_or("(none)"));
        // A browser lets a page send text/plain to another site without a CORS preflight, so here
        // the server's own check of Origin has to decide.
        THeaders headers { { "Content-Type", "text/plain" } };
        if (c.Origin)
            headers.emplace_back("Origin", *c.Origin);
        const auto response = Fetch(host.Port(), c.Method, target, R"(["ab"])", headers);
        EXPECT_EQ(response.result_int(), c.Status);
        // Origin is dereferenced only for a refusal, so a case without one must expect 200.
        EXPECT_EQ(response.body(),
            c.Status == 200
                ? R"({"result":["ba"]})"
                : R"({"error":"Origin \")" + *c.Origin + R"(\" may not call the methods of this server"})");
    }
    // GET passes whatever its origin, since FromAllowedOrigin looks at the header only for methods
    // other than GET and HEAD.
    EXPECT_EQ(
        Fetch(host.Port(), http::verb::get, target + "/ab", {}, { { "Origin", "http://evil.test" } }).body(),
        R"({"result":["ba"]})");
}

// The value lacks its scheme. FromEnvironment throws, GetExtensionVersion logs the text and
// returns FALSE, and the host exits with 1. The expected text is joined from three places: the
// "Orvanel: " of the entry point, the variable's name from Parsed, and the parser's own message.
TEST(OrvanelOriginTest, AnOriginSettingThatIsNoOriginEndsTheStart)
{
    testkit::TChildProcess::TOptions options;
    options.environment = { "ORVANEL_ALLOW_ORIGIN=app.test:8000" };
    // A plain child process, as this host is meant to exit and not to serve.
    testkit::TChildProcess host(WEBHOST_PROGRAM, { ORVANEL_LIBRARY, "--port", "0" }, options);
    EXPECT_EQ(host.WaitForExit(), 1);
    EXPECT_THAT(host.Err(), ::testing::HasSubstr("Orvanel: ORVANEL_ALLOW_ORIGIN needs origins such as"));
}

// The request comes first so that the shutdown is tried on a library that has already served.
TEST_F(OrvanelHostTest, TerminatesCleanlyOnSigterm)
{
    EXPECT_EQ(Get(Host.Port(), "/").body(), Page);
    EXPECT_EQ(Host.Stop(SIGTERM), 0);
}

TEST(OrvanelHttpdHostTest, AHostNamedHttpdExeServesTheSameAnswers)
{
    // The program's file name is what changes the library's way of handling requests, so the test
    // needs a real copy under that name.
    const std::string copy = THostProcess::CopyProgramAs(WEBHOST_PROGRAM, "httpd.exe");
    {
        // The inner block ends the host before the directory of its program is removed.
        THostProcess host(copy, { ORVANEL_LIBRARY, "--port", "0" });
        EXPECT_EQ(Get(host.Port(), "/").body(), Page);
        EXPECT_EQ(Get(host.Port(), "/remoting/rest/TServerMethods/ReverseString/abc").body(),
            R"({"result":["cba"]})");
        EXPECT_EQ(host.Stop(SIGTERM), 0);
    }
    std::filesystem::remove_all(std::filesystem::path(copy).parent_path());
}

// No library is named on the command line here, so the page can only come from the host's default.
TEST(OrvanelDefaultTest, WebhostWithoutAnExtensionServesTheBuiltOrvanel)
{
    THostProcess host(WEBHOST_PROGRAM, { "--port", "0" });
    EXPECT_EQ(Get(host.Port(), "/").body(), Page);
}
