/*
 * Splits a glide into at most two stretches of constant deceleration, free and then braking,
 * worked out once on construction; sampling later only evaluates them.
 */
#include "touch/TInertiaAxis.h"

#include <algorithm>
#include <cmath>

namespace touch {

TInertiaAxis::TInertiaAxis(double velocity, double deceleration, double start, double lowerBoundary,
    double upperBoundary, double lowerMargin, double upperMargin)
{
    // Every field stays zero, so the axis rests at 0 and ends at time 0; the negated test also
    // catches NaN.
    if (velocity == 0 || !(deceleration > 0))
        return;
    FDirection = velocity > 0 ? 1.0 : -1.0;
    FSpeed = std::abs(velocity);
    FDeceleration = deceleration;

    const double toBoundary = velocity > 0 ? upperBoundary - start : start - lowerBoundary;
    const double margin = velocity > 0 ? upperMargin : lowerMargin;
    const double freeDistance = FSpeed * FSpeed / (2 * deceleration);
    if (freeDistance <= toBoundary) {
        // Comes to rest on its own, before the boundary or on it.
        FBrakeStart = FSpeed / deceleration;
        return;
    }
    if (toBoundary <= 0) {
        // Already on or past the boundary it heads for.
        FSpeed = 0;
        return;
    }
    const double toMargin = std::max(0.0, toBoundary - margin);
    // Speed 1, deceleration 0.001, boundary 300 ahead, margin 100: stopping freely would take 500,
    // so after 200 units (225 ms) the speed is 0.775, and 0.003 stops it over the last 100.
    FBrakeSpeed = std::sqrt(FSpeed * FSpeed - 2 * deceleration * toMargin);
    FBrakeStart = (FSpeed - FBrakeSpeed) / deceleration;
    const double brakeDistance = toBoundary - toMargin;
    // With no margin the braking fields stay zero and the glide stops dead on the boundary.
    if (brakeDistance > 0) {
        FBrakeDeceleration = FBrakeSpeed * FBrakeSpeed / (2 * brakeDistance);
        FBrakeDuration = FBrakeSpeed / FBrakeDeceleration;
    }
}

double TInertiaAxis::Distance(double t) const
{
    const double free = std::clamp(t, 0.0, FBrakeStart);
    double distance = FSpeed * free - FDeceleration * free * free / 2;
    if (t > FBrakeStart) {
        // Past its vertex the parabola would run backwards.
        const double braking = std::min(t - FBrakeStart, FBrakeDuration);
        distance += FBrakeSpeed * braking - FBrakeDeceleration * braking * braking / 2;
    }
    return distance;
}

double TInertiaAxis::Position(double t) const
{
    return FDirection * Distance(t);
}

} // namespace touch
