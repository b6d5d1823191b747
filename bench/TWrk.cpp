/*
 * Runs the wrk command through a shell, collects all it prints, and picks the request rate and the
 * median latency out of the text.
 */
#include "bench/TWrk.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

namespace bench {

namespace {

// wrk writes latencies as "41.00us", "1.20ms" or "2.00s".
double Microseconds(const std::string& text)
{
    // For "1.20ms" end becomes 4, the unit is "ms" and the result is 1200.
    std::size_t end = 0;
    const double value = std::stod(text, &end);
    const std::string unit = text.substr(end, 2);
    return unit == "us" ? value : unit == "ms" ? value * 1e3 : value * 1e6;
}

} // namespace

TWrk::TResult TWrk::Run(
    std::uint16_t port, const std::string& path, unsigned threads, unsigned connections, unsigned seconds)
{
    const std::string command = "wrk --latency -t" + std::to_string(threads) + " -c"
        + std::to_string(connections) + " -d" + std::to_string(seconds)
        + "s http://127.0.0.1:" + std::to_string(port) + path + " 2>&1";
    auto* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        throw std::runtime_error("cannot run wrk");
    std::string output;
    char buffer[512];
    while (auto n = std::fread(buffer, 1, sizeof buffer, pipe))
        output.append(buffer, n);
    ::pclose(pipe);
    const auto rate = output.find("Requests/sec:");
    const auto median = output.find(" 50%");
    // wrk prints the Non-2xx line only when some answers had such a status, so finding it fails
    // the run.
    if (rate == std::string::npos || median == std::string::npos
        || output.find("Non-2xx") != std::string::npos)
        throw std::runtime_error("wrk failed:\n" + output);
    // The 4 and the 13 are the lengths of the labels searched for.
    const auto value = output.find_first_not_of(' ', median + 4);
    return { std::stod(output.substr(rate + 13)), Microseconds(output.substr(value, 16)) };
}

double TWrk::Median(std::vector<double> values)
{
    // Needs at least one value; of four, it gives the third smallest.
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2];
}

} // namespace bench
