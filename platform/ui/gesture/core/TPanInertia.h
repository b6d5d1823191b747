#pragma once

#include "platform/ui/types/Types.h"

namespace ui {

// The glide of a pan after the finger lifts. Every tick moves the location by the current
// velocity and then lets the velocity decay, so the steps shrink until they round to nothing and
// the glide comes to rest. Steps are whole pixels taken from the decaying velocity itself, so
// each step is at most as long as the one before.
class TPanInertia {
public:
    static constexpr int TickMs = 10;
    static constexpr double DecayPerTick = 0.95;

    // Velocity in pixels per millisecond.
    void Start(TPoint from, double velocityX, double velocityY);
    void Stop() { FActive = false; }

    bool Active() const { return FActive; }
    TPoint Location() const { return FLocation; }

    // One tick: moves on and returns the step taken, or ends the glide and returns (0,0).
    TPoint Step();

private:
    TPoint FLocation;
    double FVelocityX = 0;
    double FVelocityY = 0;
    bool FActive = false;
};

} // namespace ui
