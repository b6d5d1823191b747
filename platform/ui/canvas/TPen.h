#pragma once

// The canvas's pen, which outlines shapes. A pen of colour clNone or style psClear draws nothing.

#include "platform/ui/canvas/TColor.h"

namespace ui {

enum TPenStyle { psSolid, psClear };

class TPen {
public:
    TColor Color() const { return FColor; }
    void SetColor(TColor color) { FColor = color; }
    int Width() const { return FWidth; }
    void SetWidth(int width) { FWidth = width; }
    TPenStyle Style() const { return FStyle; }
    void SetStyle(TPenStyle style) { FStyle = style; }

    bool Draws() const { return FStyle != psClear && FColor != clNone && FWidth > 0; }

private:
    TColor FColor = clBlack;
    int FWidth = 1;
    TPenStyle FStyle = psSolid;
};

} // namespace ui
