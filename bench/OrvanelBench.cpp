// webhost serving Orvanel.so, under wrk, side by side with nginx answering the same path with a fixed
// `return 200` (the same wrk settings as the rest bench, as many I/O threads as nginx has workers), in
// alternating rounds; and the latency of one connection's requests, one after another, through
// webhost + Orvanel and through wordserver's HTTP service. Prints the medians of the rounds and the
// median of the per-round ratios; a latency is wrk's median.
#include "bench/TNginx.h"
#include "bench/TWrk.h"
#include "platform/webhost/TWebHost.h"
#include "platform/webhost/tests/THostProcess.h"
#include "wordserver/ServerContainer.h"

#include <cstdio>
#include <exception>
#include <vector>

namespace {

constexpr const char* kPath = "/remoting/rest/TServerMethods/ReverseString/abc";
constexpr int kRounds = 3;

} // namespace

int main()
{
    try {
        webhost::testing::THostProcess host(WEBHOST_PROGRAM, { ORVANEL_LIBRARY, "--port", "0" });
        wordserver::TServerContainer3 container { wordserver::TServerPorts { 0, 0 } };
        auto& rest = container.DSHTTPService1;
        rest.Stop();
        rest.ThreadCount = webhost::TWebHost::IoThreadCount;
        rest.BindAddress = "127.0.0.1";
        rest.Start();
        bench::TNginx nginx(webhost::TWebHost::IoThreadCount);

        std::vector<double> ours, theirs, ratios, latency, restLatency;
        for (int round = 0; round < kRounds; ++round) {
            ours.push_back(bench::TWrk::Run(host.Port(), kPath, 2, 32, 3).RequestsPerSecond);
            theirs.push_back(bench::TWrk::Run(nginx.Port(), kPath, 2, 32, 3).RequestsPerSecond);
            ratios.push_back(ours.back() / theirs.back());
            latency.push_back(bench::TWrk::Run(host.Port(), kPath, 1, 1, 2).MedianLatencyUs);
            restLatency.push_back(bench::TWrk::Run(rest.BoundPort(), kPath, 1, 1, 2).MedianLatencyUs);
        }
        std::printf(
            "orvanel: ours_rps=%.0f nginx_rps=%.0f vs_nginx=%.2f latency1_us=%.0f rest_latency1_us=%.0f\n",
            bench::TWrk::Median(ours), bench::TWrk::Median(theirs), bench::TWrk::Median(ratios),
            bench::TWrk::Median(latency), bench::TWrk::Median(restLatency));
        if (host.Stop(SIGTERM) != 0)
            throw std::runtime_error("webhost did not end cleanly:\n" + host.Output());
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "orvanel bench: %s\n", e.what());
        return 1;
    }
}
