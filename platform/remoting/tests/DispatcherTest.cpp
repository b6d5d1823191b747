/*
 * Feeds requests to TRESTDispatcher as plain method, target and body values and compares status,
 * body and content type with literal text. The fixture ties a server, one published class and the
 * dispatcher together: the class handler is set before Start, and Stop comes before any of the
 * three is destroyed. Other tests ask the server itself for methods by class and name, check that
 * an instance does not outlive its request, and pin down which paths the dispatcher claims.
 */
#include "platform/remoting/Errors.h"
#include "platform/remoting/TDSServer.h"
#include "platform/remoting/TDSServerClass.h"
#include "platform/remoting/TRESTDispatcher.h"
#include "platform/remoting/tests/TestMethods.h"

#include <gtest/gtest.h>

namespace remoting::test {
namespace {

// The REST mapping without any socket: the same entry point a web-server extension uses.
class DispatcherTest : public ::testing::Test {
protected:
    DispatcherTest()
    {
        // The handler passes out the address of a TDSClass, not a copy, so that object has to stay
        // alive while the server uses it.
        ServerClass.OnGetClass = [](TDSServerClass&, const TDSClass*& cls) { cls = &TTestMethods::Class(); };
        Server.Start();
    }
    // A destructor's body runs before the members go, so the server stops while ServerClass and
    // Dispatcher still exist.
    ~DispatcherTest() override { Server.Stop(); }

    // The body is empty, so arguments can come from the path segments alone.
    TDSHTTPResponse Get(std::string_view target) const { return Dispatcher.Dispatch({ "GET", target, {} }); }

    // Must stay the first member: the other two are constructed from it, and as members are
    // destroyed in reverse order it also outlives them.
    TDSServer Server;
    TDSServerClass ServerClass { Server };
    TRESTDispatcher Dispatcher { Server };
};

TEST_F(DispatcherTest, MapsRequestsToMethods)
{
    struct Case {
        const char* method;
        const char* target;
        const char* body;
        unsigned status;
        // Compared as exact text, so key order, spacing and escapes all count.
        const char* answer;
    };
    // Path segments after the method name are the arguments: "Reverse/" carries one empty string
    // and succeeds, while "Reverse" carries none and gets 400. Escapes are decoded before the
    // call, and the reversal goes by character, not by byte: C3 89, t, C3 A9 comes back as C3 A9,
    // t, C3 89.
    const Case cases[] = {
        { "GET", "/remoting/rest/TTestMethods/Reverse/abc", "", 200, R"({"result":["cba"]})" },
        { "GET", "/remoting/rest/TTestMethods/Reverse/", "", 200, R"({"result":[""]})" },
        { "GET", "/remoting/rest/TTestMethods/Reverse/%C3%89t%C3%A9", "", 200,
            "{\"result\":[\"\xC3\xA9t\xC3\x89\"]}" },
        // U+1F600 as a surrogate pair: reversed, its halves stand alone and go out as escapes.
        { "GET", "/remoting/rest/TTestMethods/Reverse/a%F0%9F%98%80", "", 200,
            R"({"result":["\ude00\ud83da"]})" },
        { "GET", "/remoting/rest/TTestMethods/Describe/ab", "", 200,
            R"({"result":[{"Value":"ab","Length":2}]})" },
        { "GET", "/remoting/rest/TTestMethods/Echo/%7B%22a%22%3A%5B1%5D%7D", "", 200,
            R"({"result":[{"a":[1]}]})" },
        { "POST", "/remoting/rest/TTestMethods/Reverse", R"(["xyz"])", 200, R"({"result":["zyx"]})" },
        { "POST", "/remoting/rest/TTestMethods/Echo", R"([{"k":null}])", 200, R"({"result":[{"k":null}]})" },
        { "POST", "/remoting/rest/TTestMethods/Reverse/abc", "", 200, R"({"result":["cba"]})" },
        { "GET", "/remoting/rest/TNoSuch/Reverse/a", "", 404,
            R"({"error":"Server class TNoSuch not found"})" },
        { "GET", "/remoting/rest/TTestMethods/NoSuch/a", "", 404,
            R"({"error":"Server method TTestMethods.NoSuch not found"})" },
        { "GET", "/remoting/rest/TTestMethods/Reverse", "", 400,
            R"({"error":"TTestMethods.Reverse takes 1 argument(s), not 0"})" },
        { "GET", "/remoting/rest/TTestMethods/Reverse/a/b", "", 400,
            R"({"error":"TTestMethods.Reverse takes 1 argument(s), not 2"})" },
        { "POST", "/remoting/rest/TTestMethods/Reverse", R"([1])", 400,
            R"({"error":"A string argument must be a JSON string"})" },
        { "POST", "/remoting/rest/TTestMethods/Reverse", R"({"a":1})", 400,
            R"({"error":"The body of a POST must be a JSON array of arguments"})" },
        { "GET", "/remoting/rest/TTestMethods/Fail/x1", "", 500,
            R"({"error":"'x1' is not a valid integer value"})" },
        { "PUT", "/remoting/rest/TTestMethods/Reverse/a", "", 405,
            R"({"error":"Method PUT is not supported; use GET or POST"})" },
        { "GET", "/remoting/rest/TTestMethods/Reverse/%ZZ", "", 400,
            R"({"error":"Bad percent escape in a path segment: '%' must be followed by two hex digits"})" },
    };
    for (const auto& c : cases) {
        auto response = Dispatcher.Dispatch({ c.method, c.target, c.body });
        EXPECT_EQ(response.status, c.status) << c.method << " " << c.target;
        EXPECT_EQ(response.body, c.answer) << c.method << " " << c.target;
        // Holds for the error rows too: a refusal is JSON just like a result.
        EXPECT_EQ(response.contentType, "application/json");
    }
}

// A class name may hold dots; a lookup by class and method must never split or join them anew.
TEST_F(DispatcherTest, FindsMethodsByClassAndName)
{
    // Publishes the same C++ type under a dotted name with Reverse alone, so Echo is missing here.
    // Being static, it can be used in the handler below without a capture and outlives the
    // server's use of it.
    static const TDSClass dotted
        = TDSClass::Of<TTestMethods>("Ns.TTestMethods").Publish("Reverse", &TTestMethods::Reverse);
    // The fixture has already started the server, so it is stopped to attach a second class and
    // then started with both.
    Server.Stop();
    TDSServerClass dottedClass { Server };
    dottedClass.OnGetClass = [](TDSServerClass&, const TDSClass*& cls) { cls = &dotted; };
    Server.Start();

    struct Case {
        const char* className;
        const char* methodName;
        const TDSClass* found; // nullptr: the error below
        const char* error;
    };
    // "Ns.TTestMethods" with "Reverse" and "Ns" with "TTestMethods.Reverse" join to the same text,
    // yet only the first pair is found. Names are case-sensitive, and an empty class name leaves
    // two spaces in the message.
    const Case cases[] = {
        { "TTestMethods", "Reverse", &TTestMethods::Class(), "" },
        { "TTestMethods", "Hold", &TTestMethods::Class(), "" },
        { "Ns.TTestMethods", "Reverse", &dotted, "" },
        { "Ns", "TTestMethods.Reverse", nullptr, "Server class Ns not found" },
        { "TNoSuch", "Reverse", nullptr, "Server class TNoSuch not found" },
        { "ttestmethods", "Reverse", nullptr, "Server class ttestmethods not found" },
        { "", "", nullptr, "Server class  not found" },
        { "TTestMethods", "NoSuch", nullptr, "Server method TTestMethods.NoSuch not found" },
        { "Ns.TTestMethods", "Echo", nullptr, "Server method Ns.TTestMethods.Echo not found" },
    };
    for (const auto& c : cases) {
        const std::string text = std::string(c.className) + "." + c.methodName;
        try {
            const auto ref = Server.FindMethod(c.className, c.methodName);
            // Also catches a row that should have failed: found is then nullptr and differs from
            // the class returned.
            EXPECT_EQ(ref.cls, c.found) << text;
            EXPECT_EQ(ref.method->name, c.methodName);
            EXPECT_EQ(ref.serverClass, c.found == &dotted ? &dottedClass : &ServerClass) << text;
            // The joined form must lead to the very same method object, even for
            // "Ns.TTestMethods.Reverse" with its two dots.
            const auto byText = Server.FindMethod(text);
            EXPECT_EQ(byText.method, ref.method) << text;
        } catch (const EMethodNotFound& e) {
            // Either lookup may have thrown, so a row that expects a class fails here with the
            // message.
            EXPECT_FALSE(c.found) << text << ": " << e.Message();
            EXPECT_EQ(e.Message(), c.error);
        }
    }
    // The local dottedClass is destroyed before the fixture's destructor runs, so the Stop there
    // would come too late; it runs as a second Stop.
    Server.Stop(); // before the class it publishes goes
}

TEST_F(DispatcherTest, SaysWhyACallBackMethodCannotRunOverREST)
{
    auto response = Get("/remoting/rest/TTestMethods/Words/abc");
    // The request is at fault, not the server, hence 400 and not 500.
    EXPECT_EQ(response.status, 400u);
    EXPECT_NE(response.body.find("takes a call-back, which REST cannot carry"), std::string::npos)
        << response.body;
}

TEST_F(DispatcherTest, EachRequestHasItsOwnInstance)
{
    // An instance shared by both requests would carry its count over and answer "2" the second
    // time.
    EXPECT_EQ(Get("/remoting/rest/TTestMethods/Calls").body, R"({"result":["1"]})");
    EXPECT_EQ(Get("/remoting/rest/TTestMethods/Calls").body, R"({"result":["1"]})");
    // No instance is left once the responses have been returned.
    EXPECT_EQ(TTestMethods::Live, 0);
}

TEST_F(DispatcherTest, ClaimsEveryPathUnderItsContext)
{
    EXPECT_TRUE(Dispatcher.Handles("/remoting"));
    EXPECT_TRUE(Dispatcher.Handles("/remoting/rest/x"));
    // The context is matched as leading text, not as a whole segment, so "/remotingfoo" is claimed
    // while "/rest/remoting", which has it further on, is not.
    EXPECT_TRUE(Dispatcher.Handles("/remotingfoo"));
    EXPECT_FALSE(Dispatcher.Handles("/"));
    EXPECT_FALSE(Dispatcher.Handles("/rest/remoting"));
    // Claiming a path does not mean that it leads to a method: the dispatcher answers this one
    // itself with 404.
    EXPECT_EQ(Get("/remoting/wrong").status, 404u);
}

} // namespace
} // namespace remoting::test
