// REST ReverseString requests per second under wrk, side by side with nginx answering the same
// path with a fixed `return 200`: the same wrk settings, the same number of server threads, both
// on loopback, in alternating rounds. Prints the medians and the median of the per-round ratios.
#include "wordserver/ServerContainer.h"

#include <algorithm>
#include <boost/asio/ip/tcp.hpp>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr unsigned kServerThreads = 4;
constexpr const char* kPath = "/remoting/rest/TServerMethods/ReverseString/abc";
constexpr int kRounds = 3;

std::uint16_t FreePort()
{
    boost::asio::io_context io;
    boost::asio::ip::tcp::acceptor acceptor(io, { boost::asio::ip::make_address("127.0.0.1"), 0 });
    return acceptor.local_endpoint().port();
}

bool Accepts(std::uint16_t port)
{
    boost::asio::io_context io;
    boost::asio::ip::tcp::socket socket(io);
    boost::system::error_code ec;
    socket.connect({ boost::asio::ip::make_address("127.0.0.1"), port }, ec);
    return !ec;
}

// nginx in the foreground with a configuration of its own in a scratch folder.
class TNginx {
public:
    TNginx()
        : FPort(FreePort())
    {
        char pattern[] = "/tmp/rest-bench-XXXXXX";
        FDir = ::mkdtemp(pattern);
        std::ofstream(FDir / "nginx.conf")
            << "daemon off;\nmaster_process on;\nworker_processes " << kServerThreads << ";\n"
            << "pid " << (FDir / "nginx.pid").string() << ";\nerror_log " << (FDir / "error.log").string()
            << ";\n"
            << "events { worker_connections 1024; }\n"
            << "http {\n  access_log off;\n  server {\n    listen 127.0.0.1:" << FPort << ";\n"
            << "    location / { default_type application/json; return 200 '{\"result\":[\"cba\"]}'; }\n  "
               "}\n}\n";
        FPid = ::fork();
        if (FPid == 0) {
            auto prefix = FDir.string() + "/", conf = (FDir / "nginx.conf").string();
            ::execl("/usr/sbin/nginx", "nginx", "-q", "-p", prefix.c_str(), "-c", conf.c_str(), nullptr);
            ::_exit(127);
        }
        for (int i = 0; i < 300 && !Accepts(FPort); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (!Accepts(FPort))
            throw std::runtime_error("nginx did not start; see " + (FDir / "error.log").string());
    }
    ~TNginx()
    {
        ::kill(FPid, SIGTERM);
        ::waitpid(FPid, nullptr, 0);
        std::filesystem::remove_all(FDir);
    }
    std::uint16_t Port() const { return FPort; }

private:
    std::uint16_t FPort;
    std::filesystem::path FDir;
    pid_t FPid { -1 };
};

// wrk's requests per second; fails if any answer was not a success.
double Wrk(std::uint16_t port)
{
    auto command = "wrk -t2 -c32 -d3s http://127.0.0.1:" + std::to_string(port) + kPath + " 2>&1";
    auto* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        throw std::runtime_error("cannot run wrk");
    std::string output;
    char buffer[512];
    while (auto n = std::fread(buffer, 1, sizeof buffer, pipe))
        output.append(buffer, n);
    ::pclose(pipe);
    auto at = output.find("Requests/sec:");
    if (at == std::string::npos || output.find("Non-2xx") != std::string::npos)
        throw std::runtime_error("wrk failed:\n" + output);
    return std::stod(output.substr(at + 13));
}

double Median(std::vector<double> values)
{
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2];
}

} // namespace

int main()
{
    try {
        wordserver::TServerContainer3 container { wordserver::TServerPorts { 0, 0 } };
        auto& http = container.DSHTTPService1;
        http.Stop();
        http.ThreadCount = kServerThreads;
        http.BindAddress = "127.0.0.1";
        http.Start();
        TNginx nginx;
        std::vector<double> ours, theirs, ratios;
        for (int round = 0; round < kRounds; ++round) {
            ours.push_back(Wrk(http.BoundPort()));
            theirs.push_back(Wrk(nginx.Port()));
            ratios.push_back(ours.back() / theirs.back());
        }
        std::printf("rest: ours_rps=%.0f nginx_rps=%.0f vs_nginx=%.2f\n", Median(ours), Median(theirs),
            Median(ratios));
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "rest bench: %s\n", e.what());
        return 1;
    }
}
