#include "platform/ui/gesture/core/TPanInertia.h"

#include <cmath>

namespace ui {

void TPanInertia::Start(TPoint from, double velocityX, double velocityY)
{
    FLocation = from;
    FVelocityX = velocityX;
    FVelocityY = velocityY;
    // A glide too slow to move a pixel in its first tick is no glide.
    FActive = std::lround(velocityX * TickMs) != 0 || std::lround(velocityY * TickMs) != 0;
}

TPoint TPanInertia::Step()
{
    const TPoint step { static_cast<int>(std::lround(FVelocityX * TickMs)),
        static_cast<int>(std::lround(FVelocityY * TickMs)) };
    if (step == TPoint {}) {
        FActive = false;
        return step;
    }
    FLocation.X += step.X;
    FLocation.Y += step.Y;
    FVelocityX *= DecayPerTick;
    FVelocityY *= DecayPerTick;
    return step;
}

} // namespace ui
