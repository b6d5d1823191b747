/*
 * A brush of a single colour, kept as given and clamped only when QtBrush converts it, so SetColor
 * affects the Qt brushes made afterwards.
 */
#pragma once

#include "platform/ui/canvas/ID2D1Brush.h"

namespace ui {

class ID2D1SolidColorBrush : public ID2D1Brush {
public:
    ID2D1SolidColorBrush(const D2D1_COLOR_F& color, const D2D1_BRUSH_PROPERTIES& properties)
        : ID2D1Brush(properties)
        , FColor(color)
    { }

    D2D1_COLOR_F GetColor() const { return FColor; }
    void SetColor(const D2D1_COLOR_F& color) { FColor = color; }

    QBrush QtBrush() const override { return D2D1ColorToQColor(FColor); }

private:
    D2D1_COLOR_F FColor;
};

} // namespace ui
