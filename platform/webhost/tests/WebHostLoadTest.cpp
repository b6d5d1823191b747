// The host under many clients at once, over loopback: a webhost process serving the test extension.
// What a shutdown does to the clients in the middle of their requests, and what a burst of large
// requests leaves behind in memory.

#include "platform/webhost/tests/THostProcess.h"
#include "testkit/Fetch.h"

#include <atomic>
#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/write.hpp>
#include <chrono>
#include <fstream>
#include <future>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <memory>
#include <thread>
#include <vector>

using namespace webhost::testing;
using namespace testkit;
using namespace std::chrono_literals;
namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

namespace {

// How the clients' connections went.
struct TTally {
    std::atomic<int> Answers { 0 }; // whole responses
    std::atomic<int> ClosingAnswers { 0 }; // of them, with "Connection: close"
    std::atomic<int> CleanEnds { 0 }; // the host closed the connection
    std::atomic<int> Resets { 0 }; // the host reset it
    std::atomic<int> Failures { 0 }; // anything else: a bad answer, a refused connection
    std::atomic<int> Connected { 0 };
};

// A keep-alive client that sends one request after another on its connection, each one as soon as
// the answer to the last is in, until the connection ends or it has sent `rounds` requests.
class TLoopClient : public std::enable_shared_from_this<TLoopClient> {
public:
    TLoopClient(asio::io_context& io, unsigned short port, http::request<http::string_body> request,
        int rounds, TTally& tally)
        : FSocket(io)
        , FPort(port)
        , FRequest(std::move(request))
        , FRounds(rounds)
        , FTally(tally)
    { }

    void Start()
    {
        FSocket.async_connect({ asio::ip::make_address("127.0.0.1"), FPort },
            [self = shared_from_this()](beast::error_code ec) {
                if (ec)
                    return self->End(ec);
                ++self->FTally.Connected;
                self->Send();
            });
    }

private:
    void Send()
    {
        http::async_write(FSocket, FRequest, [self = shared_from_this()](beast::error_code ec, std::size_t) {
            if (ec)
                return self->End(ec);
            self->Receive();
        });
    }

    void Receive()
    {
        FResponse.emplace();
        FResponse->body_limit(64 * 1024 * 1024);
        http::async_read(
            FSocket, FBuffer, *FResponse, [self = shared_from_this()](beast::error_code ec, std::size_t) {
                if (ec)
                    return self->End(ec);
                self->Answered();
            });
    }

    void Answered()
    {
        const auto& response = FResponse->get();
        if (response.result_int() != 200)
            ++FTally.Failures;
        ++FTally.Answers;
        if (!response.keep_alive()) {
            ++FTally.ClosingAnswers;
            return Receive(); // the end of the connection comes next
        }
        if (--FRounds > 0)
            Send();
    }

    void End(beast::error_code ec)
    {
        if (ec == http::error::end_of_stream || ec == asio::error::eof)
            ++FTally.CleanEnds;
        else if (ec == asio::error::connection_reset || ec == asio::error::broken_pipe)
            ++FTally.Resets;
        else
            ++FTally.Failures;
    }

    tcp::socket FSocket;
    unsigned short FPort;
    http::request<http::string_body> FRequest;
    int FRounds;
    TTally& FTally;
    beast::flat_buffer FBuffer;
    std::optional<http::response_parser<http::string_body>> FResponse;
};

http::request<http::string_body> Request(http::verb method, const std::string& target, std::string body = {})
{
    http::request<http::string_body> request(method, target, 11);
    request.set(http::field::host, "127.0.0.1");
    request.body() = std::move(body);
    request.prepare_payload();
    return request;
}

void StartClients(asio::io_context& io, unsigned short port, int count,
    const http::request<http::string_body>& request, int rounds, TTally& tally)
{
    for (int i = 0; i < count; ++i)
        std::make_shared<TLoopClient>(io, port, request, rounds, tally)->Start();
}

std::size_t ResidentBytes(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.starts_with("VmRSS:"))
            return std::stoull(line.substr(6)) * 1024;
    return 0;
}

class WebHostLoadTest : public ::testing::Test {
protected:
    // Waits a few seconds at most for the host to be back within 10 % + 10 MB of its idle size.
    void ExpectBackToIdle(std::size_t idle, std::size_t peak)
    {
        const std::size_t allowed = idle + idle / 10 + 10 * 1024 * 1024;
        std::size_t after = ResidentBytes(Host.Pid());
        for (int i = 0; i < 50 && after > allowed; ++i) {
            std::this_thread::sleep_for(100ms);
            after = ResidentBytes(Host.Pid());
        }
        EXPECT_LE(after, allowed) << "idle " << idle << ", peak " << peak << " bytes";
    }

    THostProcess Host { WEBHOST_PROGRAM, { TEST_EXTENSION, "--port", "0" } };
};

} // namespace

TEST_F(WebHostLoadTest, SigtermAnswersTheRequestsUnderWayAndResetsNoClient)
{
    // A request whose client has sent half of it when the signal comes, and (below) one inside the
    // extension.
    TLoopbackClient half(Host.Port());
    half.Send("GET /echo/half HTTP/1.1\r\nHost: 127.0.0.1\r\n");

    // 500 keep-alive clients, every one of them in the middle of its requests.
    constexpr int Clients = 500;
    asio::io_context io;
    TTally tally;
    StartClients(io, Host.Port(), Clients, Request(http::verb::get, "/echo/kept"), 1000000, tally);
    std::jthread clients([&io] { io.run(); });
    for (int i = 0; i < 3000 && (tally.Connected < Clients || tally.Answers < 5 * Clients); ++i)
        std::this_thread::sleep_for(10ms);
    ASSERT_EQ(tally.Connected, Clients);
    auto slow = std::async(std::launch::async, [this] { return Get(Host.Port(), "/slow?ms=1500"); });
    for (int i = 0; i < 1000 && !Get(Host.Port(), "/control/stats").body().starts_with("running=1 "); ++i)
        std::this_thread::sleep_for(10ms);

    Host.Signal(SIGTERM);
    std::this_thread::sleep_for(300ms);
    half.Send("\r\n");
    const TResponse halfAnswer = half.ReadResponse();
    EXPECT_EQ(halfAnswer.body(), "GET|/echo/half|/echo/half|||");
    EXPECT_FALSE(halfAnswer.keep_alive());

    const TResponse slowAnswer = slow.get();
    EXPECT_EQ(slowAnswer.body(), "slow done");
    EXPECT_FALSE(slowAnswer.keep_alive());

    EXPECT_EQ(Host.Stop(0), 0);
    clients.join();
    EXPECT_EQ(tally.Resets, 0);
    EXPECT_EQ(tally.Failures, 0);
    // Every connection ended cleanly, after a last answer with "Connection: close" or while idle
    // (which of the two depends on where each client was at the signal).
    EXPECT_EQ(tally.CleanEnds, Clients);
}

TEST_F(WebHostLoadTest, MemoryGoesBackAfterBurstsOfLargeRequests)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers' allocators keep freed memory on purpose";
#endif
    for (int i = 0; i < 20; ++i)
        Get(Host.Port(), "/echo/warm");
    const std::size_t idle = ResidentBytes(Host.Pid());

    const std::string body(2 * 1024 * 1024, 'm');
    std::size_t peak = 0;
    for (int burst = 0; burst < 3; ++burst) {
        asio::io_context io;
        TTally tally;
        auto request = Request(http::verb::post, "/echo/large", body);
        request.keep_alive(false);
        StartClients(io, Host.Port(), 200, request, 1, tally);
        io.run();
        ASSERT_EQ(tally.Answers, 200);
        ASSERT_EQ(tally.Failures, 0);
        peak = std::max(peak, ResidentBytes(Host.Pid()));
    }
    ExpectBackToIdle(idle, peak);
}

// The same while the clients keep their connections, idle after their answers: what a kept
// connection holds between requests is small.
TEST_F(WebHostLoadTest, MemoryGoesBackWhileClientsKeepIdleConnections)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers' allocators keep freed memory on purpose";
#endif
    constexpr int Clients = 16;
    std::vector<std::unique_ptr<TLoopbackClient>> clients;
    for (int i = 0; i < Clients; ++i) {
        clients.push_back(std::make_unique<TLoopbackClient>(Host.Port()));
        clients.back()->Send(Request(http::verb::get, "/echo/warm"));
        ASSERT_EQ(clients.back()->ReadResponse().result_int(), 200);
    }
    const std::size_t idle = ResidentBytes(Host.Pid());

    const auto request = Request(http::verb::post, "/echo/large", std::string(2 * 1024 * 1024, 'm'));
    for (auto& client : clients)
        client->Send(request);
    for (auto& client : clients) {
        const auto answer = client->ReadResponse();
        ASSERT_EQ(answer.result_int(), 200);
        ASSERT_TRUE(answer.keep_alive());
    }
    ExpectBackToIdle(idle, ResidentBytes(Host.Pid()));
}
