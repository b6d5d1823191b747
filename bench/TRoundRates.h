#pragma once

#include "bench/Median.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <map>
#include <string>
#include <vector>

namespace bench {

// The items per second of every round of every benchmark, by name, in the order of the rounds: for
// benchmarks that run in short alternating rounds next to their peer, so that the machine's changing
// load touches both alike, and are then given as medians of the rates and of the per-round ratios.
class TRoundRates : public benchmark::BenchmarkReporter {
public:
    bool ReportContext(const Context&) override { return true; }
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const auto& run : runs)
            FPerSecond[run.run_name.function_name].push_back(run.counters.at("items_per_second"));
    }

    double MedianRate(const std::string& name) const { return Median(Rates(name)); }
    // The median of the rounds' ratios of one benchmark's rate to its peer's.
    double MedianRatio(const std::string& name, const std::string& peer) const
    {
        const auto ours = Rates(name), theirs = Rates(peer);
        std::vector<double> ratios;
        for (std::size_t i = 0; i < std::min(ours.size(), theirs.size()); ++i)
            ratios.push_back(ours[i] / theirs[i]);
        return Median(ratios);
    }

private:
    std::vector<double> Rates(const std::string& name) const
    {
        const auto found = FPerSecond.find(name);
        return found == FPerSecond.end() ? std::vector<double> {} : found->second;
    }

    std::map<std::string, std::vector<double>> FPerSecond;
};

} // namespace bench
