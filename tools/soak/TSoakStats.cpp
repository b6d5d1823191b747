#include "tools/soak/TSoakStats.h"

namespace soak {

void TSoakStats::Problem(const std::string& what, bool goodClient)
{
    if (goodClient)
        ++GoodErrors;
    std::lock_guard lock(FLock);
    ++FProblems[what];
    ++FTotal;
}

std::uint64_t TSoakStats::Problems() const
{
    std::lock_guard lock(FLock);
    return FTotal;
}

std::string TSoakStats::ProblemReport() const
{
    std::lock_guard lock(FLock);
    std::string report;
    for (const auto& [what, count] : FProblems)
        report += "soak: problem x" + std::to_string(count) + ": " + what + "\n";
    return report;
}

} // namespace soak
