#pragma once

// The canvas's brush, which fills shapes and the background of text. It fills with a solid colour,
// or with a render-target brush handed to it (a gradient, say), or not at all: style bsClear or
// colour clNone.

#include "platform/ui/canvas/ID2D1Brush.h"
#include "platform/ui/canvas/TColor.h"

#include <memory>

namespace ui {

enum TBrushStyle { bsSolid, bsClear };

class TBrush {
public:
    TColor Color() const { return FColor; }
    // A colour makes the brush solid again, dropping any handed-in brush.
    void SetColor(TColor color)
    {
        FColor = color;
        FHandle.reset();
        if (color != clNone)
            FStyle = bsSolid;
    }

    TBrushStyle Style() const { return FStyle; }
    void SetStyle(TBrushStyle style)
    {
        FStyle = style;
        if (style == bsClear)
            FHandle.reset();
    }

    // The render-target brush to fill with; the canvas keeps it until the brush changes again.
    const std::shared_ptr<ID2D1Brush>& Handle() const { return FHandle; }
    void SetHandle(std::shared_ptr<ID2D1Brush> brush)
    {
        FHandle = std::move(brush);
        FStyle = bsSolid;
    }

    bool Fills() const { return FHandle || (FStyle != bsClear && FColor != clNone); }

private:
    TColor FColor = clWhite;
    TBrushStyle FStyle = bsSolid;
    std::shared_ptr<ID2D1Brush> FHandle;
};

} // namespace ui
