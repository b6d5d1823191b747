#include "glowtouch/PaintGlow.h"

#include <array>

namespace glowtouch {

void PaintGlow(ui::TDirect2DCanvas& canvas, int x, int y, float alpha, int radius, ui::TColor color)
{
    using namespace ui;
    TColor rgb = ColorToRGB(color);
    float red = GetRValue(rgb) / 255.0f, green = GetGValue(rgb) / 255.0f, blue = GetBValue(rgb) / 255.0f;
    std::array stops {
        D2D1_GRADIENT_STOP { 0.0f, D2D1ColorF(red, green, blue, alpha) },
        D2D1_GRADIENT_STOP { 1.0f, D2D1ColorF(red, green, blue, 0.0f) },
    };
    ID2D1RenderTarget* target = canvas.RenderTarget();
    auto collection = target->CreateGradientStopCollection(stops, D2D1_GAMMA_2_2, D2D1_EXTEND_MODE_CLAMP);
    auto brush = target->CreateRadialGradientBrush(
        D2D1RadialGradientBrushProperties(D2D1Point2F(x, y), D2D1Point2F(0, 0), radius, radius), nullptr,
        collection);
    canvas.Pen().SetColor(clNone);
    canvas.Brush().SetHandle(brush);
    canvas.Ellipse(x - radius, y - radius, x + radius, y + radius);
}

} // namespace glowtouch
