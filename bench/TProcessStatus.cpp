/*
 * Reads a process's figures from the files in its /proc folder.
 */
#include "bench/TProcessStatus.h"

#include <filesystem>
#include <fstream>
#include <string_view>

TProcessStatus::TProcessStatus(std::string process)
    : FFolder("/proc/" + std::move(process))
{ }

double TProcessStatus::Field(const char* key) const
{
    std::ifstream status(FFolder + "/status");
    // A line "VmRSS:    2048 kB" gives 2048: stod skips the blanks after the key and stops at the
    // unit.
    for (std::string line; std::getline(status, line);)
        if (line.starts_with(key))
            return std::stod(line.substr(std::string_view(key).size()));
    return 0;
}

void TProcessStatus::ResetPeak() const
{
    std::ofstream(FFolder + "/clear_refs") << "5";
}

long TProcessStatus::Descriptors() const
{
    long count = 0;
    std::error_code ec;
    // An error ends the count, so a folder that cannot be opened gives 0.
    for (std::filesystem::directory_iterator entry(FFolder + "/fd", ec), end; !ec && entry != end;
         entry.increment(ec))
        ++count;
    return count;
}
