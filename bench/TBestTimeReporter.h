#pragma once

#include <algorithm>
#include <benchmark/benchmark.h>
#include <map>
#include <string>
#include <vector>

namespace bench {

// Keeps the best (shortest) time per iteration of every benchmark, by name. The best of several
// short rounds is the figure least disturbed by whatever else the machine does meanwhile.
class TBestTimeReporter : public benchmark::BenchmarkReporter {
public:
    bool ReportContext(const Context&) override { return true; }
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const auto& run : runs) {
            if (run.error_occurred || run.run_type != Run::RT_Iteration || run.iterations == 0)
                continue;
            const auto seconds = run.real_accumulated_time / static_cast<double>(run.iterations);
            auto [it, fresh] = FSeconds.try_emplace(run.run_name.function_name, seconds);
            if (!fresh)
                it->second = std::min(it->second, seconds);
        }
    }
    double Seconds(const std::string& name) const { return FSeconds.at(name); }

private:
    std::map<std::string, double> FSeconds;
};

} // namespace bench
