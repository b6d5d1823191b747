// Idle connections cost the server no thread: thousands of TCP connections and WebSockets held idle
// on one wordserver leave its thread count where it was, and every one of them still answers.

#include "platform/net/TDescriptorLimit.h"
#include "platform/remoting/Protocol.h"
#include "testkit/TChildProcess.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/websocket.hpp>
#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <regex>
#include <sys/socket.h>
#include <thread>
#include <vector>

namespace wordserver::test {
namespace {

namespace websocket = boost::beast::websocket;
using boost::asio::ip::tcp;
using remoting::protocol::TFrameKind;
using remoting::protocol::TValueKind;
using namespace std::chrono_literals;

constexpr int kIdleTCP = 3000;
constexpr int kIdleWebSockets = 1000;
// Threads beyond those of the started server that a few calls just ended may still hold.
constexpr long kHandful = 4;

long ThreadsOf(pid_t pid)
{
    long count = 0;
    for ([[maybe_unused]] const auto& entry :
        std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task"))
        ++count;
    return count;
}

std::string ReverseCall(const std::string& text)
{
    return remoting::protocol::TFrameWriter(TFrameKind::Call)
        .ShortString("TServerMethods.ReverseString")
        .U16(1)
        .Value(TValueKind::String, text)
        .Finish();
}

// Every read of the socket gives up after five seconds, so that a server that stops answering
// fails the test instead of hanging it.
void LimitReads(tcp::socket& socket)
{
    timeval timeout { 5, 0 };
    ::setsockopt(socket.native_handle(), SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
}

// The reversed text of the answer to ReverseCall, read as whole frame from the socket.
std::string ReadReversed(tcp::socket& socket)
{
    std::string frame(4, '\0');
    boost::system::error_code ec;
    boost::asio::read(socket, boost::asio::buffer(frame), ec);
    if (ec)
        return "(" + ec.message() + ")";
    const auto* p = reinterpret_cast<const unsigned char*>(frame.data());
    const std::size_t length
        = std::size_t { p[0] } << 24 | std::size_t { p[1] } << 16 | std::size_t { p[2] } << 8 | p[3];
    frame.resize(4 + length);
    boost::asio::read(socket, boost::asio::buffer(frame.data() + 4, length), ec);
    return ec || static_cast<TFrameKind>(frame[4]) != TFrameKind::Result ? "(no result)" : frame.substr(10);
}

TEST(ScaleTest, IdleConnectionsHoldNoThreadAndEachStillAnswers)
{
    if (net::TDescriptorLimit::RaiseToHard() < kIdleTCP + kIdleWebSockets + 256)
        GTEST_SKIP() << "the descriptor limit is too low for the connections";
    testkit::TChildProcess server(WORDSERVER_PATH, { "--no-console", "--tcp-port", "0", "--http-port", "0" });
    ASSERT_TRUE(server.WaitForOutput("HTTP port", 10s));
    server.ReadLine(1s);
    std::smatch ports;
    const auto& out = server.Out();
    ASSERT_TRUE(std::regex_search(out, ports, std::regex("TCP/IP port ([0-9]+)\nHTTP port ([0-9]+)"))) << out;
    const auto tcpPort = static_cast<std::uint16_t>(std::stoi(ports[1]));
    const auto httpPort = static_cast<std::uint16_t>(std::stoi(ports[2]));
    std::this_thread::sleep_for(200ms); // the server's threads all started
    const auto before = ThreadsOf(server.Pid());

    boost::asio::io_context io;
    const tcp::endpoint tcpEndpoint { boost::asio::ip::make_address("127.0.0.1"), tcpPort };
    std::vector<tcp::socket> connections;
    connections.reserve(kIdleTCP);
    for (int i = 0; i < kIdleTCP; ++i) {
        connections.emplace_back(io);
        connections.back().connect(tcpEndpoint);
        LimitReads(connections.back());
    }
    std::vector<std::unique_ptr<websocket::stream<tcp::socket>>> webSockets;
    for (int i = 0; i < kIdleWebSockets; ++i) {
        auto ws = std::make_unique<websocket::stream<tcp::socket>>(io);
        ws->next_layer().connect({ boost::asio::ip::make_address("127.0.0.1"), httpPort });
        LimitReads(ws->next_layer());
        ws->handshake("127.0.0.1:" + std::to_string(httpPort), "/remoting/ws");
        ws->binary(true);
        webSockets.push_back(std::move(ws));
    }

    // The handshakes ran on call threads, which go once they have waited a moment for more.
    long idle = 0;
    for (int i = 0; i < 50 && (idle = ThreadsOf(server.Pid())) > before + kHandful; ++i)
        std::this_thread::sleep_for(100ms);
    EXPECT_LE(idle, before + kHandful) << before << " threads before the connections";

    int answered = 0;
    for (auto& connection : connections) {
        boost::asio::write(connection, boost::asio::buffer(ReverseCall("abc")));
        answered += ReadReversed(connection) == "cba";
    }
    EXPECT_EQ(answered, kIdleTCP);
    answered = 0;
    for (auto& ws : webSockets) {
        ws->write(boost::asio::buffer(ReverseCall("abc")));
        boost::beast::flat_buffer buffer;
        boost::system::error_code ec;
        ws->read(buffer, ec);
        answered += !ec && boost::beast::buffers_to_string(buffer.data()).substr(10) == "cba";
    }
    EXPECT_EQ(answered, kIdleWebSockets);
    EXPECT_EQ(server.WaitForExit(0ms), -1) << "the server ended";
}

} // namespace
} // namespace wordserver::test
