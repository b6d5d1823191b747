#include "touch/TVelocityTracker.h"

#include <cmath>

namespace touch {

namespace {

// Sums of the normal equations of a least-squares polynomial fit, with time taken relative to the
// newest sample so the numbers stay small.
struct Sums {
    double N = 0, T = 0, T2 = 0, T3 = 0, T4 = 0, V = 0, TV = 0, T2V = 0;

    void Add(double t, double v)
    {
        N += 1;
        T += t;
        T2 += t * t;
        T3 += t * t * t;
        T4 += t * t * t * t;
        V += v;
        TV += t * v;
        T2V += t * t * v;
    }
};

double Determinant3(double a, double b, double c, double d, double e, double f, double g, double h, double i)
{
    return a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g);
}

// Slope at u = 0 of the best quadratic, by Cramer's rule; false when the samples cannot fix one.
// Times are scaled to -1 <= u <= 0, so the determinant compares against the sample count alone.
bool QuadraticSlope(const Sums& s, double& slope)
{
    double det = Determinant3(s.N, s.T, s.T2, s.T, s.T2, s.T3, s.T2, s.T3, s.T4);
    if (std::abs(det) <= 1e-9 * s.N * s.N * s.N)
        return false;
    slope = Determinant3(s.N, s.V, s.T2, s.T, s.TV, s.T3, s.T2, s.T2V, s.T4) / det;
    return true;
}

bool LinearSlope(const Sums& s, double& slope)
{
    double det = s.N * s.T2 - s.T * s.T;
    if (std::abs(det) <= 1e-9 * s.N * s.N)
        return false;
    slope = (s.N * s.TV - s.T * s.V) / det;
    return true;
}

} // namespace

void TVelocityTracker::AddSample(double time, double value)
{
    FSamples[FNext] = { time, value };
    FNext = (FNext + 1) % HistorySize;
    if (FCount < HistorySize)
        ++FCount;
}

double TVelocityTracker::Velocity() const
{
    if (FCount < 2)
        return 0.0;
    const Sample& newest = Newest(0);
    std::size_t used = 1;
    while (used < FCount) {
        const Sample& sample = Newest(used);
        if (newest.Time - sample.Time > HorizonMilliseconds
            || Newest(used - 1).Time - sample.Time > StopMilliseconds)
            break;
        ++used;
    }
    double span = newest.Time - Newest(used - 1).Time;
    if (used < 2 || span <= 0)
        return 0.0;
    Sums sums;
    for (std::size_t age = 0; age < used; ++age)
        sums.Add((Newest(age).Time - newest.Time) / span, Newest(age).Value - newest.Value);
    double slope = 0.0;
    if ((used >= 3 && QuadraticSlope(sums, slope)) || LinearSlope(sums, slope))
        return slope / span;
    return 0.0;
}

} // namespace touch
