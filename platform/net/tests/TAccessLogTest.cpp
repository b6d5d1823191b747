/*
 * Checks the text that TAccessLog::Format makes of an entry and a fixed time, then a real log that
 * appends to a file. The second test goes through the file system: it writes a line first, lets
 * the log add its own, and reads the whole file back.
 */
#include "platform/net/TAccessLog.h"

#include "platform/rtl/Exception.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <unistd.h>

namespace net {
namespace {

// 2026-12-31 09:30:05 UTC
const auto When = std::chrono::system_clock::time_point(std::chrono::seconds(1798709405));

TEST(TAccessLogTest, FormatsTheCommonLogFormat)
{
    struct {
        TAccessLog::TEntry entry;
        const char* line;
    } cases[] = {
        { { "127.0.0.1", "GET", "/remoting/rest/TServerMethods/ReverseString/ab", 11, 200, 21 },
            "127.0.0.1 - - [31/Dec/2026:09:30:05 +0000] \"GET /remoting/rest/TServerMethods/ReverseString/ab "
            "HTTP/1.1\" 200 21\n" },
        { { "::1", "POST", "/", 10, 404, 0 },
            "::1 - - [31/Dec/2026:09:30:05 +0000] \"POST / HTTP/1.0\" 404 -\n" },
        { { "10.0.0.1", "", "", 11, 431, 40 }, "10.0.0.1 - - [31/Dec/2026:09:30:05 +0000] \"-\" 431 40\n" },
        // A quote or a line break in the target would split the line or its fields.
        { { "127.0.0.1", "GET", "/a\"b\nc\\", 11, 400, 5 },
            "127.0.0.1 - - [31/Dec/2026:09:30:05 +0000] \"GET /a\\x22b\\x0ac\\x5c HTTP/1.1\" 400 5\n" },
    };
    // Empty method and target give "-" for the request, and a size of 0 gives "-" for the size.
    for (const auto& c : cases)
        EXPECT_EQ(TAccessLog::Format(c.entry, When), c.line);
}

TEST(TAccessLogTest, AppendsToTheFileAndRefusesAFileItCannotOpen)
{
    const auto path
        = std::filesystem::temp_directory_path() / ("access-" + std::to_string(::getpid()) + ".log");
    // A line already there shows whether opening the log truncates the file.
    std::ofstream(path) << "kept\n";
    {
        TAccessLog log(path.string());
        log.Write({ "127.0.0.1", "GET", "/", 11, 200, 3 });
    }
    std::stringstream text;
    text << std::ifstream(path).rdbuf();
    std::filesystem::remove(path);
    EXPECT_EQ(text.str().substr(0, 15), "kept\n127.0.0.1 ");
    EXPECT_NE(text.str().find("\"GET / HTTP/1.1\" 200 3\n"), std::string::npos) << text.str();

    EXPECT_THROW(TAccessLog("/nonexistent-folder/access.log"), rtl::EOSError);
}

} // namespace
} // namespace net
