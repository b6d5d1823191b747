#pragma once

// The stops of a gradient, made by a render target and shared by the brushes built on it.

#include "platform/ui/d2d/D2D1Types.h"

#include <QGradientStops>
#include <span>

namespace ui {

class ID2D1GradientStopCollection {
public:
    ID2D1GradientStopCollection(
        std::span<const D2D1_GRADIENT_STOP> stops, D2D1_GAMMA gamma, D2D1_EXTEND_MODE extendMode);

    unsigned GetGradientStopCount() const { return FStopCount; }
    D2D1_GAMMA GetColorInterpolationGamma() const { return FGamma; }
    D2D1_EXTEND_MODE GetExtendMode() const { return FExtendMode; }

    // The stops as Qt interpolates them. Qt blends the stored values, which is gamma 2.2; for
    // linear-light blending the stops are refined with in-between stops computed in linear light.
    const QGradientStops& Stops() const { return FStops; }

private:
    unsigned FStopCount;
    D2D1_GAMMA FGamma;
    D2D1_EXTEND_MODE FExtendMode;
    QGradientStops FStops;
};

} // namespace ui
