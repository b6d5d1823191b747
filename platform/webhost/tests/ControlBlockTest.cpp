// The control block's server variables, read as an extension reads them: through the call-back in
// the block, with the two-step size protocol.

#include "platform/webhost/TControlBlock.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace webhost {
namespace {

namespace http = boost::beast::http;

// Each test gets a fresh block around one POST request whose path, query and headers are picked to
// show decoding, joining and empty values. Variable() then asks for one value through the block's
// own call-back.
class ControlBlockTest : public ::testing::Test {
protected:
    ControlBlockTest()
    {
        // Holds an escaped space, an escaped slash and an escaped query value, so the expected
        // values tell decoded variables from raw ones.
        TControlBlock::TRequest request { http::verb::post, "/a%20b/c%2Fd?x=1&y=%41", 11 };
        request.set(http::field::host, "example.org:8080");
        request.insert("X-Test", "one");
        request.insert("Accept-Language", "en");
        // The same name in other letters: insert() keeps both fields, and Beast puts the new one
        // next to its namesake. HTTP_X_TEST therefore reads "one, two", and ALL_RAW lists both
        // lines before Accept-Language.
        request.insert("x-test", "two");
        request.insert("X-Empty", "");
        request.set(http::field::content_type, "text/plain");
        // No Content-Length header is set, so the expected CONTENT_LENGTH of 5 has to come from
        // the body itself.
        request.body() = "hello";
        Block = std::make_shared<TControlBlock>(std::move(request),
            TControlBlock::TConnection { "127.0.0.1", 8080, {} }, [](TControlBlock::TResponse) {});
    }
    ~ControlBlockTest() override { Block->Returned(HSE_STATUS_SUCCESS); }

    // Gives nullopt for a variable the block does not know and an empty string for one without a
    // value. The reported size tells them apart: 0 against 1, for the terminator.
    std::optional<std::string> Variable(const char* name) const
    {
        auto& ecb = Block->Ecb();
        DWORD size = 0;
        // Without a buffer the call has to fail and leave the needed size; a success here counts
        // as a missing variable and fails the comparison.
        if (ecb.GetServerVariable(ecb.ConnID, name, nullptr, &size) || size == 0)
            return std::nullopt;
        std::string value(size, '\0');
        EXPECT_TRUE(ecb.GetServerVariable(ecb.ConnID, name, value.data(), &size)) << name;
        EXPECT_EQ(size, value.size()) << name;
        EXPECT_EQ(value.back(), '\0') << name;
        value.pop_back();
        return value;
    }

    std::shared_ptr<TControlBlock> Block;
};

TEST_F(ControlBlockTest, ServerVariablesDescribeTheRequest)
{
    struct Case {
        const char* name;
        std::optional<std::string> value;
    };
    const Case cases[] = {
        { "REQUEST_METHOD", "POST" },
        { "PATH_INFO", "/a b/c/d" },
        { "URL", "/a b/c/d" },
        { "UNENCODED_URL", "/a%20b/c%2Fd?x=1&y=%41" },
        { "QUERY_STRING", "x=1&y=%41" },
        { "PATH_TRANSLATED", "" },
        { "CONTENT_TYPE", "text/plain" },
        { "CONTENT_LENGTH", "5" },
        { "SERVER_PROTOCOL", "HTTP/1.1" },
        { "SERVER_PORT", "8080" },
        { "SERVER_NAME", "example.org" },
        { "REMOTE_ADDR", "127.0.0.1" },
        { "SERVER_SOFTWARE", "webhost" },
        // Nobody signed in: there, and empty.
        { "AUTH_USER", "" },
        { "REMOTE_USER", "" },
        { "AUTH_TYPE", "" },
        { "HTTP_HOST", "example.org:8080" },
        { "HTTP_X_TEST", "one, two" },
        { "HTTP_ACCEPT_LANGUAGE", "en" },
        { "HTTP_X_EMPTY", "" },
        { "HTTP_CONTENT_TYPE", "text/plain" },
        { "ALL_HTTP",
            "HTTP_ACCEPT_LANGUAGE:en\nHTTP_CONTENT_TYPE:text/plain\nHTTP_HOST:example.org:8080\n"
            "HTTP_X_EMPTY:\nHTTP_X_TEST:one, two\n" },
        { "ALL_RAW",
            "Host: example.org:8080\r\nX-Test: one\r\nx-test: two\r\nAccept-Language: en\r\nX-Empty: \r\n"
            "Content-Type: text/plain\r\n" },
        { "HTTP_X_MISSING", std::nullopt },
        { "http_x_test", std::nullopt },
        { "HTTP_", std::nullopt },
        { "HTTP_X-TEST", std::nullopt },
        { "request_method", std::nullopt },
        { "", std::nullopt },
    };
    for (const auto& c : cases)
        EXPECT_EQ(Variable(c.name), c.value) << c.name;
}

TEST(ControlBlock, TellsTheUserTheHostSignedIn)
{
    TControlBlock::TRequest request { http::verb::get, "/", 11 };
    // The third member is the user's name, which the fixture above leaves empty.
    TControlBlock::TConnection connection { "127.0.0.1", 8080, "ann" };
    auto block
        = std::make_shared<TControlBlock>(std::move(request), connection, [](TControlBlock::TResponse) {});
    auto& ecb = block->Ecb();
    for (const auto& [name, value] :
        { std::pair { "AUTH_USER", "ann" }, { "REMOTE_USER", "ann" }, { "AUTH_TYPE", "Basic" } }) {
        char buffer[32];
        DWORD size = sizeof buffer;
        ASSERT_TRUE(ecb.GetServerVariable(ecb.ConnID, name, buffer, &size)) << name;
        EXPECT_EQ(std::string(buffer), value) << name;
    }
    block->Returned(HSE_STATUS_SUCCESS);
}

TEST_F(ControlBlockTest, ASmallBufferGetsTheSizeItNeeds)
{
    auto& ecb = Block->Ecb();
    // The text fills the buffer exactly and must survive the refused calls, which shows that no
    // part of a value is written.
    char buffer[4] = "abc";
    DWORD size = sizeof buffer;
    EXPECT_FALSE(ecb.GetServerVariable(ecb.ConnID, "REQUEST_METHOD", buffer, &size));
    // Four letters of "POST" and the terminator.
    EXPECT_EQ(size, 5u);
    EXPECT_STREQ(buffer, "abc");
    // The refused call has overwritten size, so it is set again before each further call with this
    // buffer.
    size = sizeof buffer;
    EXPECT_FALSE(ecb.GetServerVariable(ecb.ConnID, "HTTP_X_MISSING", buffer, &size));
    EXPECT_EQ(size, 0u);
    size = sizeof buffer;
    EXPECT_TRUE(ecb.GetServerVariable(ecb.ConnID, "URL", buffer, &size) == FALSE);
    // The decoded path "/a b/c/d" has 8 characters, plus the terminator.
    EXPECT_EQ(size, 9u);
    EXPECT_FALSE(ecb.GetServerVariable(ecb.ConnID, "URL", buffer, nullptr));
}

} // namespace
} // namespace webhost
