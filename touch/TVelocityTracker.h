#pragma once

// Estimates how fast one value changes, from its recent samples: a least-squares fit of a
// quadratic over the samples of the last 100 ms, whose slope at the newest sample is the velocity.
// A pause of more than 40 ms between two samples cuts the history there, so a finger that stops
// before it lifts has no velocity.

#include <array>
#include <cstddef>

namespace touch {

class TVelocityTracker {
public:
    static constexpr double HorizonMilliseconds = 100.0;
    static constexpr double StopMilliseconds = 40.0;
    static constexpr std::size_t HistorySize = 40;

    void Clear() { FCount = 0; }
    // Samples must come in time order; time in milliseconds.
    void AddSample(double time, double value);
    // Units per millisecond at the newest sample; 0 with fewer than two usable samples.
    double Velocity() const;

private:
    struct Sample {
        double Time;
        double Value;
    };

    const Sample& Newest(std::size_t age) const
    {
        return FSamples[(FNext + HistorySize - 1 - age) % HistorySize];
    }

    std::array<Sample, HistorySize> FSamples {};
    std::size_t FNext = 0;
    std::size_t FCount = 0;
};

} // namespace touch
