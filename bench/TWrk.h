#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace bench {

// One run of wrk against a path on a loopback port. Fails if wrk cannot run or any answer was not a
// success.
class TWrk {
public:
    struct TResult {
        double RequestsPerSecond = 0;
        double MedianLatencyUs = 0;
    };

    static TResult Run(std::uint16_t port, const std::string& path, unsigned threads, unsigned connections,
        unsigned seconds);

    // The median of a few rounds' figures: the one least disturbed by what else the machine does.
    static double Median(std::vector<double> values);
};

} // namespace bench
