#pragma once

#include "platform/ui/canvas/TColor.h"
#include "platform/ui/canvas/TDirect2DCanvas.h"

namespace glowtouch {

// Draws a glowing disc: a radial gradient from the colour at opacity alpha in the centre to fully
// transparent at the rim, radius pixels out. The canvas is left with no pen and the gradient as
// its brush.
void PaintGlow(ui::TDirect2DCanvas& canvas, int x, int y, float alpha, int radius, ui::TColor color);

} // namespace glowtouch
