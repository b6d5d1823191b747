// The resident memory of the server with 1000 idle TCP connections, each waiting on an event loop.
// The clients are bare sockets in the same process; their kernel buffers are not resident memory.
#include "bench/TProcessStatus.h"
#include "wordserver/ServerContainer.h"

#include <benchmark/benchmark.h>
#include <boost/asio/ip/tcp.hpp>
#include <chrono>
#include <cstdio>
#include <list>
#include <thread>

namespace {

constexpr int kConnections = 1000;

} // namespace

int main()
{
    const TProcessStatus self;
    wordserver::TServerContainer3 container { wordserver::TServerPorts { 0, 0 } };
    auto& tcp = container.DSTCPServerTransport1;
    boost::asio::io_context io;
    std::list<boost::asio::ip::tcp::socket> clients;
    // One connection first, so that the baseline holds the allocator's and the first thread's setup.
    auto connect = [&] {
        clients.emplace_back(io).connect({ boost::asio::ip::make_address("127.0.0.1"), tcp.BoundPort() });
    };
    connect();
    for (int i = 0; i < 200 && tcp.ConnectionCount() < 1; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const auto before = self.ResidentMB();
    for (int i = 1; i < kConnections; ++i)
        connect();
    for (int i = 0; i < 500 && tcp.ConnectionCount() < kConnections; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::this_thread::sleep_for(std::chrono::milliseconds(300)); // every thread is in its first read
    const auto after = self.ResidentMB();
    benchmark::DoNotOptimize(clients);
    std::printf("idle: connections=%zu rss_mib=%.1f rss_delta_mib=%.1f per_connection_kib=%.1f\n",
        tcp.ConnectionCount(), after, after - before, (after - before) * 1024 / (kConnections - 1));
    return 0;
}
