#pragma once

#include <algorithm>
#include <vector>

namespace bench {

// The median of a benchmark's rounds (the upper one of an even count), or 0 when none ran.
inline double Median(std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2];
}

} // namespace bench
