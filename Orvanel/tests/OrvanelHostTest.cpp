// Orvanel.so served by webhost, over loopback.

#include "platform/webhost/tests/THostProcess.h"
#include "testkit/Fetch.h"

#include <filesystem>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace webhost::testing;
using namespace testkit;
namespace http = boost::beast::http;

namespace {

const std::string Page = "<html><heading/><body>Marrowind Server</body></html>";

class OrvanelHostTest : public ::testing::Test {
protected:
    THostProcess Host { WEBHOST_PROGRAM, { ORVANEL_LIBRARY, "--port", "0" } };
};

} // namespace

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
    for (const TCase& c :
        {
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

TEST_F(OrvanelHostTest, TerminatesCleanlyOnSigterm)
{
    EXPECT_EQ(Get(Host.Port(), "/").body(), Page);
    EXPECT_EQ(Host.Stop(SIGTERM), 0);
}

TEST(OrvanelHttpdHostTest, AHostNamedHttpdExeServesTheSameAnswers)
{
    const std::string copy = THostProcess::CopyProgramAs(WEBHOST_PROGRAM, "httpd.exe");
    {
        THostProcess host(copy, { ORVANEL_LIBRARY, "--port", "0" });
        EXPECT_EQ(Get(host.Port(), "/").body(), Page);
        EXPECT_EQ(Get(host.Port(), "/remoting/rest/TServerMethods/ReverseString/abc").body(),
            R"({"result":["cba"]})");
        EXPECT_EQ(host.Stop(SIGTERM), 0);
    }
    std::filesystem::remove_all(std::filesystem::path(copy).parent_path());
}

TEST(OrvanelDefaultTest, WebhostWithoutAnExtensionServesTheBuiltOrvanel)
{
    THostProcess host(WEBHOST_PROGRAM, { "--port", "0" });
    EXPECT_EQ(Get(host.Port(), "/").body(), Page);
}
