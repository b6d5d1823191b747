// Orvanel behind webhost, over loopback: a request that is refused ends its connection, hostile
// requests get a clear answer (in the clear and over HTTPS), and running out of descriptors does
// not end the host.

#include "platform/webhost/tests/THostProcess.h"
#include "testkit/TLoopbackClient.h"
#include "testkit/TTestCertificates.h"

#include <chrono>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace webhost::testing;
using testkit::TLoopbackClient;
using testkit::TTransport;

namespace {

std::string Request(const std::string& method, const std::string& target, bool close = false)
{
    return method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + (close ? "Connection: close\r\n" : "")
        + "\r\n";
}

int Responses(const std::string& text)
{
    int count = 0;
    for (auto at = text.find("HTTP/1.1 "); at != std::string::npos; at = text.find("HTTP/1.1 ", at + 1))
        ++count;
    return count;
}

// webhost with Orvanel under a limit of 64 open descriptors, soft and hard or the soft one alone; the
// host's log joins its output.
THostProcess UnderLimit(bool softOnly)
{
    testkit::TChildProcess::TOptions options;
    options.errors = testkit::TChildProcess::TErrors::WithOutput;
    options.limits.push_back({ RLIMIT_NOFILE, 64, softOnly });
    return THostProcess(WEBHOST_PROGRAM, { ORVANEL_LIBRARY, "--port", "0" }, options);
}

const std::string PageEnd = "</html>";

std::vector<std::string> HostArguments(TTransport transport)
{
    std::vector<std::string> arguments { ORVANEL_LIBRARY, "--port", "0" };
    if (transport == TTransport::TLS) {
        const auto& certificates = testkit::TTestCertificates::Shared();
        arguments.insert(
            arguments.end(), { "--tls-cert", certificates.Server(), "--tls-key", certificates.Key() });
    }
    return arguments;
}

class OrvanelLimitsTest : public ::testing::TestWithParam<TTransport> {
protected:
    // The bytes on a connection of their own, inside TLS when the host speaks it; all that comes back.
    std::string Exchange(const std::string& request, bool* closed)
    {
        return TLoopbackClient::Exchange(Host.Port(), request, closed,
            GetParam() == TTransport::TLS ? testkit::TTestCertificates::Shared().CA() : std::string());
    }

    THostProcess Host { WEBHOST_PROGRAM, HostArguments(GetParam()) };
};

INSTANTIATE_TEST_SUITE_P(Transports, OrvanelLimitsTest, ::testing::Values(TTransport::Plain, TTransport::TLS),
    [](const auto& info) { return std::string(testkit::Name(info.param)); });

} // namespace

TEST_P(OrvanelLimitsTest, ARefusedRequestEndsTheConnection)
{
    struct TCase {
        std::string request;
        const char* status;
        bool ends;
    };
    const std::string path = "/remoting/rest/TServerMethods/ReverseString/";
    const TCase cases[] = {
        { Request("BREW", path + "x"), "HTTP/1.1 405 ", true },
        { Request("GET", path + "a%zz"), "HTTP/1.1 400 ", true },
        { Request("GET", "/remoting/rest/TServerMethods/ReverseWordsInStream/x"), "HTTP/1.1 400 ", true },
        { Request("GET", path + std::string(20000, 'p')), "HTTP/1.1 431 ", true },
        { Request("GET", "/remoting/rest/TServerMethods/NoSuchMethod/x"), "HTTP/1.1 404 ", false },
        { Request("GET", "/"), "HTTP/1.1 200 ", false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.request.substr(0, 60));
        // A good request follows on the same connection: it is answered only if the connection lives.
        bool closed = false;
        const auto answer = Exchange(c.request + Request("GET", path + "next", true), &closed);
        EXPECT_TRUE(answer.starts_with(c.status)) << answer.substr(0, 40);
        EXPECT_TRUE(closed);
        EXPECT_EQ(Responses(answer), c.ends ? 1 : 2);
    }
}

TEST_P(OrvanelLimitsTest, HostileRequestsGetAClearErrorAndTheHostStaysUp)
{
    const std::string reverse = "/remoting/rest/TServerMethods/ReverseString";
    const std::string transform = "/remoting/rest/TServerMethods/TransformString";
    auto post = [](const std::string& target, const std::string& body) {
        return "POST " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\nContent-Length: "
            + std::to_string(body.size()) + "\r\n\r\n" + body;
    };
    struct TCase {
        const char* what;
        std::string request;
        const char* status;
        const char* body; // the start of the body
        const char* header = ""; // a line the head must hold
    };
    const TCase cases[] = {
        { "a byte that starts nothing", post(reverse, "[\"\xff\"]"), "HTTP/1.1 400 ", "{\"error\":\"" },
        { "an overlong slash", post(reverse, "[\"\xc0\xaf\"]"), "HTTP/1.1 400 ", "{\"error\":\"" },
        { "beyond U+10FFFF", post(reverse, "[\"\xf4\x90\x80\x80\"]"), "HTTP/1.1 400 ", "{\"error\":\"" },
        { "a sequence cut short", post(reverse, "[\"\xe2\x82\"]"), "HTTP/1.1 400 ", "{\"error\":\"" },
        { "an overlong three-byte slash", post(reverse, "[\"\xe0\x80\xaf\"]"), "HTTP/1.1 400 ",
            "{\"error\":\"" },
        { "invalid UTF-8 to TransformString", post(transform, "[\"\xff\"]"), "HTTP/1.1 400 ",
            "{\"error\":\"" },
        { "invalid UTF-8 in the path, quoted back", Request("GET", "/remoting/res\xff/x", true),
            "HTTP/1.1 404 ", R"({"error":"Path \"/remoting/res\\xFF/x\" is not under)" },
        { "lone surrogate escapes, as REST answers them", post(reverse, R"(["\ude00\ud83d"])"),
            "HTTP/1.1 200 ", "{\"result\":[\"\xF0\x9F\x98\x80\"]}" },
        { "a verb other than GET and POST", Request("DELETE", reverse + "/x", true), "HTTP/1.1 405 ",
            "{\"error\":\"", "\r\nAllow: GET, POST" },
        { "a transfer coding on top of chunked",
            "POST " + reverse
                + " HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: gzip, chunked\r\n\r\n"
                  "7\r\n[\"abc\"]\r\n0\r\n\r\n",
            "HTTP/1.1 501 ", "Transfer-Encoding", "\r\nConnection: close" },
        { "an absolute-form target", Request("GET", "http://127.0.0.1:1" + reverse + "/ab", true),
            "HTTP/1.1 200 ", R"({"result":["ba"]})" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        bool closed = false;
        const auto answer = Exchange(c.request, &closed);
        EXPECT_TRUE(answer.starts_with(c.status)) << answer.substr(0, 40);
        const auto end = answer.find("\r\n\r\n");
        EXPECT_TRUE(end != std::string::npos && answer.substr(end + 4).starts_with(c.body)) << answer;
        EXPECT_NE(answer.substr(0, end + 2).find(std::string(c.header) + "\r\n"), std::string::npos)
            << answer;
        EXPECT_NE(Exchange(Request("GET", reverse + "/ok", true), &closed).find(R"({"result":["ko"]})"),
            std::string::npos)
            << "the host is down";
    }
}

// The stock soft limit of 1024 is far below the hard one: the host raises its own.
TEST(OrvanelDescriptorTest, TheHostRaisesItsSoftDescriptorLimit)
{
    auto host = UnderLimit(true);
    std::vector<std::unique_ptr<TLoopbackClient>> clients;
    for (int i = 0; i < 150; ++i) {
        clients.push_back(std::make_unique<TLoopbackClient>(host.Port()));
        clients.back()->Send(Request("GET", "/"));
    }
    int answered = 0;
    for (auto& client : clients) {
        if (client->ReadUntil(PageEnd).find(PageEnd) == std::string::npos)
            break; // the rest would wait in vain too
        ++answered;
    }
    EXPECT_EQ(answered, 150);
}

// Out of descriptors, the host waits for them instead of ending, and serves again once they are free.
TEST(OrvanelDescriptorTest, RunningOutOfDescriptorsLeavesTheHostUp)
{
    auto host = UnderLimit(false);
    std::vector<std::unique_ptr<TLoopbackClient>> held;
    for (int i = 0; i < 80; ++i)
        held.push_back(std::make_unique<TLoopbackClient>(host.Port()));
    std::this_thread::sleep_for(std::chrono::milliseconds(300)); // accepted until descriptors ran out
    std::vector<std::unique_ptr<TLoopbackClient>> waiting;
    for (int i = 0; i < 3; ++i) {
        waiting.push_back(std::make_unique<TLoopbackClient>(host.Port()));
        waiting.back()->Send(Request("GET", "/remoting/rest/TServerMethods/ReverseString/ab", true));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    held.clear();
    for (auto& client : waiting)
        EXPECT_NE(client->ReadUntil("]}").find(R"({"result":["ba"]})"), std::string::npos);
    // Accept failed every 50 ms meanwhile: the log says so once, and counts the rest later.
    host.Stop();
    const std::string failure = "accept: Too many open files";
    int lines = 0;
    for (auto at = host.Output().find(failure); at != std::string::npos;
         at = host.Output().find(failure, at + 1))
        ++lines;
    EXPECT_EQ(lines, 1) << host.Output().substr(0, 2000);
}
