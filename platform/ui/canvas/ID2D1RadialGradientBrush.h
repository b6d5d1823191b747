#pragma once

// Paints a gradient from a centre outwards to an ellipse of two radii; the gradient's origin may be
// offset from the centre.

#include "platform/ui/canvas/ID2D1Brush.h"
#include "platform/ui/canvas/ID2D1GradientStopCollection.h"

#include <memory>

namespace ui {

class ID2D1RadialGradientBrush : public ID2D1Brush {
public:
    ID2D1RadialGradientBrush(const D2D1_RADIAL_GRADIENT_BRUSH_PROPERTIES& gradient,
        const D2D1_BRUSH_PROPERTIES& properties, std::shared_ptr<ID2D1GradientStopCollection> stops);

    D2D1_POINT_2F GetCenter() const { return FGradient.center; }
    D2D1_POINT_2F GetGradientOriginOffset() const { return FGradient.gradientOriginOffset; }
    float GetRadiusX() const { return FGradient.radiusX; }
    float GetRadiusY() const { return FGradient.radiusY; }
    std::shared_ptr<ID2D1GradientStopCollection> GetGradientStopCollection() const { return FStops; }

    QBrush QtBrush() const override;

private:
    D2D1_RADIAL_GRADIENT_BRUSH_PROPERTIES FGradient;
    std::shared_ptr<ID2D1GradientStopCollection> FStops;
};

} // namespace ui
