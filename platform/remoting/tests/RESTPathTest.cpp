/*
 * Checks how TDSRESTPath::Parse turns a request target into class, method and arguments. The
 * target must begin with two given segments, here remoting and rest; what follows is split and
 * decoded. A path of the wrong shape throws EMethodNotFound, while a bad escape or bad UTF-8
 * throws EProtocolError.
 */
#include "platform/remoting/Errors.h"
#include "platform/remoting/TDSRESTPath.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace remoting {
namespace {

TEST(RESTPathTest, TakesPathsApart)
{
    struct Case {
        const char* target;
        std::string className, methodName;
        std::vector<std::string> args;
    };
    // No argument and an empty one differ: ReverseString gives {} and ReverseString/ gives { "" }.
    const Case cases[] = {
        { "/remoting/rest/TServerMethods/ReverseString/abc", "TServerMethods", "ReverseString", { "abc" } },
        { "/remoting/rest/TServerMethods/ReverseString", "TServerMethods", "ReverseString", {} },
        { "/remoting/rest/TServerMethods/ReverseString/", "TServerMethods", "ReverseString", { "" } },
        { "/remoting/rest/C/M/a/b//c", "C", "M", { "a", "b", "", "c" } },
        { "/remoting/rest/C/M/Hello%20World?x=1", "C", "M", { "Hello World" } },
        { "/remoting/rest/C/M/%C3%89t%C3%A9", "C", "M", { "\xC3\x89t\xC3\xA9" } },
        { "/remoting/rest/C/M/a%2Fb", "C", "M", { "a/b" } }, // an escaped slash stays in its segment
        { "/remoting/rest/C/M/1+1", "C", "M", { "1+1" } }, // '+' is no blank in a path
        { "/remoting/rest/C/M/%ED%A0%BD", "C", "M", { "\xED\xA0\xBD" } }, // a lone surrogate
    };
    for (const auto& c : cases) {
        auto path = TDSRESTPath::Parse(c.target, "remoting", "rest");
        EXPECT_EQ(path.className, c.className) << c.target;
        EXPECT_EQ(path.methodName, c.methodName) << c.target;
        EXPECT_EQ(path.args, c.args) << c.target;
    }
}

TEST(RESTPathTest, RejectsWhatItCannotRead)
{
    for (const char* target : { "", "remoting/rest/C/M", "/remoting", "/remoting/rest", "/remoting/rest/C",
             "/remoting/rest/C/", "/remoting/rest//M", "/remoting/other/C/M", "/remotingx/rest/C/M" })
        EXPECT_THROW(TDSRESTPath::Parse(target, "remoting", "rest"), EMethodNotFound) << target;
    // The first three escapes are cut short or not hexadecimal. The others decode to bytes that
    // are not UTF-8: FF, the overlong C0 80, F4 90 80 80 for a value above U+10FFFF, and a lone
    // E9, which shows that the class name is checked too.
    for (const char* target :
        { "/remoting/rest/C/M/%", "/remoting/rest/C/M/%4", "/remoting/rest/C/M/%G1", "/remoting/rest/C/M/%FF",
            "/remoting/rest/C/M/%C0%80", "/remoting/rest/C/M/%F4%90%80%80", "/remoting/rest/C%E9/M" })
        EXPECT_THROW(TDSRESTPath::Parse(target, "remoting", "rest"), EProtocolError) << target;
}

} // namespace
} // namespace remoting
