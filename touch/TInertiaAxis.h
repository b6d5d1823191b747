#pragma once

// The glide of one coordinate after release: it starts with a velocity and slows at a constant
// deceleration until it rests. Ahead of it may lie a boundary with an elastic margin before it:
// a glide that would pass the boundary slows harder from the start of the margin, just enough to
// come to rest on the boundary itself. A glide never passes a boundary and never turns back; one
// that starts on or beyond the boundary it heads for does not move at all.
//
// Position(t) is a closed form of the time since release, so the glide does not depend on how
// often it is sampled.

namespace touch {

class TInertiaAxis {
public:
    TInertiaAxis() = default;
    // velocity in units/ms, deceleration in units/ms² (> 0); a boundary may be infinite.
    TInertiaAxis(double velocity, double deceleration, double start, double lowerBoundary,
        double upperBoundary, double lowerMargin, double upperMargin);

    // Displacement from the start, t milliseconds after release.
    double Position(double t) const;
    // When the glide comes to rest.
    double EndTime() const { return FBrakeStart + FBrakeDuration; }

private:
    // Distance covered along the direction of motion.
    double Distance(double t) const;

    double FDirection = 0;
    double FSpeed = 0;
    double FDeceleration = 0;
    // The free glide lasts until FBrakeStart; then the margin's braking for FBrakeDuration.
    double FBrakeStart = 0;
    double FBrakeSpeed = 0;
    double FBrakeDeceleration = 0;
    double FBrakeDuration = 0;
};

} // namespace touch
