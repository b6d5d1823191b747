#pragma once

// A paint that a render target fills shapes with. Brushes are made by a render target and shared:
// the canvas's brush keeps the one it was given for as long as it uses it.

#include "platform/ui/d2d/D2D1Types.h"

#include <QBrush>
#include <algorithm>

namespace ui {

// The Qt colour of a Direct2D colour; components outside 0..1 are clamped.
inline QColor D2D1ColorToQColor(const D2D1_COLOR_F& color)
{
    auto clamp = [](float value) { return std::clamp(value, 0.0f, 1.0f); };
    return QColor::fromRgbF(clamp(color.r), clamp(color.g), clamp(color.b), clamp(color.a));
}

class ID2D1Brush {
public:
    explicit ID2D1Brush(const D2D1_BRUSH_PROPERTIES& properties)
        : FOpacity(properties.opacity)
    { }
    virtual ~ID2D1Brush() = default;

    float GetOpacity() const { return FOpacity; }
    void SetOpacity(float opacity) { FOpacity = opacity; }

    // The brush as QPainter fills with it; the opacity is applied by the painter.
    virtual QBrush QtBrush() const = 0;

private:
    float FOpacity;
};

} // namespace ui
