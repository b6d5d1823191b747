#pragma once

#include "platform/ui/canvas/TDirect2DCanvas.h"

namespace ui {

// Draws on the canvas for its lifetime: BeginDraw when made, EndDraw however the drawing code
// leaves, an exception included.
class TDrawScope {
public:
    explicit TDrawScope(TDirect2DCanvas& canvas)
        : FCanvas(canvas)
    {
        FCanvas.BeginDraw();
    }
    ~TDrawScope()
    {
        if (FCanvas.RenderTarget()->IsDrawing())
            FCanvas.EndDraw();
    }
    TDrawScope(const TDrawScope&) = delete;
    TDrawScope& operator=(const TDrawScope&) = delete;

private:
    TDirect2DCanvas& FCanvas;
};

} // namespace ui
