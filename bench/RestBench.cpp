// REST ReverseString requests per second under wrk, side by side with nginx answering the same
// path with a fixed `return 200`: the same wrk settings, the same number of server threads, both
// on loopback, in alternating rounds. Prints the medians and the median of the per-round ratios.
#include "bench/TNginx.h"
#include "bench/TWrk.h"
#include "wordserver/ServerContainer.h"

#include <cstdio>
#include <exception>
#include <vector>

namespace {

constexpr unsigned kServerThreads = 4;
constexpr const char* kPath = "/remoting/rest/TServerMethods/ReverseString/abc";
constexpr int kRounds = 3;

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
        bench::TNginx nginx(kServerThreads);
        std::vector<double> ours, theirs, ratios;
        for (int round = 0; round < kRounds; ++round) {
            ours.push_back(bench::TWrk::Run(http.BoundPort(), kPath, 2, 32, 3).RequestsPerSecond);
            theirs.push_back(bench::TWrk::Run(nginx.Port(), kPath, 2, 32, 3).RequestsPerSecond);
            ratios.push_back(ours.back() / theirs.back());
        }
        std::printf("rest: ours_rps=%.0f nginx_rps=%.0f vs_nginx=%.2f\n", bench::TWrk::Median(ours),
            bench::TWrk::Median(theirs), bench::TWrk::Median(ratios));
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "rest bench: %s\n", e.what());
        return 1;
    }
}
