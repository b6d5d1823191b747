// What an attacker would send to the console server, over loopback, in the clear and inside TLS:
// every request gets a clear answer, and the server serves the next client as before.

#include "platform/net/TUtf8.h"
#include "testkit/TLoopbackClient.h"
#include "testkit/TTestCertificates.h"
#include "wordserver/ServerContainer.h"

#include <gtest/gtest.h>

namespace wordserver {
namespace {

using testkit::TLoopbackClient;
using testkit::TTransport;

// The body goes out byte for byte, and Content-Length counts bytes rather than characters, so
// invalid UTF-8 reaches the server unchanged.
std::string Post(const std::string& target, const std::string& body)
{
    return "POST " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\nContent-Length: "
        + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// The target is not percent-encoded, which lets a test put raw bytes such as 0xff into the request
// line.
std::string Get(const std::string& target)
{
    return "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
}

TServerSettings Settings(TTransport transport)
{
    TServerSettings settings;
    settings.ports = { 0, 0 };
    settings.bindAddress = "127.0.0.1";
    if (transport == TTransport::TLS) {
        const auto& certificates = testkit::TTestCertificates::Shared();
        settings.tls = std::make_shared<net::TTLSPolicy>(certificates.Server(), certificates.Key());
    }
    return settings;
}

// GoogleTest builds a new fixture for each test and transport, so each run has a server of its
// own, shared by all the requests of that run.
class HostileInputTest : public ::testing::TestWithParam<TTransport> {
protected:
    // An answer cut at its first blank line. The head keeps the status line but not the line break
    // that ends its last header.
    struct TAnswer {
        std::string status; // "400", ...
        std::string head;
        std::string body;
    };

    TAnswer Exchange(const std::string& request)
    {
        const auto ca = GetParam() == TTransport::TLS ? testkit::TTestCertificates::Shared().CA() : "";
        const auto response
            = TLoopbackClient::Exchange(Container.DSHTTPService1.BoundPort(), request, nullptr, ca);
        const auto end = response.find("\r\n\r\n");
        // In "HTTP/1.1 400 Bad Request" the status starts at index 9, so 12 characters are the
        // least that hold it. Anything shorter or without a blank line gives the status "none",
        // with the raw response as the head so that a failed check prints it.
        if (response.size() < 12 || end == std::string::npos)
            return { "none", response, {} };
        return { response.substr(9, 3), response.substr(0, end), response.substr(end + 4) };
    }

    TServerContainer3 Container { Settings(GetParam()) };
};

// The transport's name becomes the end of the test's name, so a failure shows whether it happened
// in the clear or inside TLS.
INSTANTIATE_TEST_SUITE_P(Transports, HostileInputTest, ::testing::Values(TTransport::Plain, TTransport::TLS),
    [](const auto& info) { return std::string(testkit::Name(info.param)); });

TEST_P(HostileInputTest, EveryHostileRequestGetsAClearErrorAndTheServerStaysUp)
{
    const std::string reverse = "/remoting/rest/TServerMethods/ReverseString";
    const std::string transform = "/remoting/rest/TServerMethods/TransformString";
    struct TCase {
        const char* what;
        std::string request;
        const char* status;
        const char* body; // the start of the body
        const char* header = ""; // a line the head must hold
    };
    const TCase cases[] = {
        { "a byte that starts nothing", Post(reverse, "[\"\xff\"]"), "400", "{\"error\":\"" },
        { "an overlong slash", Post(reverse, "[\"\xc0\xaf\"]"), "400", "{\"error\":\"" },
        { "beyond U+10FFFF", Post(reverse, "[\"\xf4\x90\x80\x80\"]"), "400", "{\"error\":\"" },
        { "a sequence cut short", Post(reverse, "[\"\xe2\x82\"]"), "400", "{\"error\":\"" },
        { "an overlong three-byte slash", Post(reverse, "[\"\xe0\x80\xaf\"]"), "400", "{\"error\":\"" },
        { "invalid UTF-8 to TransformString", Post(transform, "[\"\xff\"]"), "400", "{\"error\":\"" },
        { "a cut sequence to TransformString", Post(transform, "[\"a\xe2\x82\"]"), "400", "{\"error\":\"" },
        { "invalid UTF-8 outside a string", Post(transform, "[\"a\"]\xff"), "400", "{\"error\":\"" },
        { "invalid UTF-8 in the path, quoted back", Get("/remoting/res\xff/x"), "404",
            R"({"error":"Path \"/remoting/res\\xFF/x\" is not under)" },
        { "invalid UTF-8 outside the context", Get("/elsewhere\xfe"), "404",
            R"({"error":"Path /elsewhere\\xFE not found"})" },
        { "lone surrogate escapes, as REST answers them", Post(reverse, R"(["\ude00\ud83d"])"), "200",
            "{\"result\":[\"\xF0\x9F\x98\x80\"]}" },
        { "a lone escape sent back", Post(reverse, R"(["a\udc00"])"), "200", R"({"result":["\udc00a"]})" },
        { "a verb other than GET and POST", "DELETE " + reverse + "/x HTTP/1.1\r\nHost: x\r\n\r\n", "405",
            "{\"error\":\"", "\r\nAllow: GET, POST" },
        { "a transfer coding on top of chunked",
            "POST " + reverse
                + " HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: gzip, chunked\r\n\r\n"
                  "7\r\n[\"abc\"]\r\n0\r\n\r\n",
            "501", "{\"error\":\"Transfer-Encoding", "\r\nConnection: close" },
        { "an absolute-form target", Get("http://127.0.0.1:1" + reverse + "/ab"), "200",
            R"({"result":["ba"]})" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto answer = Exchange(c.request);
        EXPECT_EQ(answer.status, c.status) << answer.head;
        EXPECT_TRUE(answer.body.starts_with(c.body)) << answer.body;
        // Error texts quote parts of the request, so this catches an invalid byte copied into the
        // answer; in a quoted path 0xff has to come back as the characters \xFF.
        EXPECT_TRUE(net::TUtf8::IsValid(answer.body, net::TUtf8::TSurrogates::Refused)) << answer.body;
        // The line break cut off with the head is put back, so that a header in last place is
        // found as a whole line too. A case without a header looks for the line break alone, which
        // is there each time.
        EXPECT_NE((answer.head + "\r\n").find(std::string(c.header) + "\r\n"), std::string::npos)
            << answer.head;
        // Asked after each case rather than once at the end, so the trace names the request that
        // brought the server down.
        EXPECT_EQ(Exchange(Get(reverse + "/ok")).body, R"({"result":["ko"]})") << "the server is down";
    }
}

} // namespace
} // namespace wordserver
