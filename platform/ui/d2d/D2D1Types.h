#pragma once

// The value types and enumerations of our Direct2D-style drawing layer, under their published names.
// All are plain data; the drawing itself happens on a render target (ID2D1RenderTarget.h). Points,
// rectangles and matrices are in D2DTypes.h.

#include "platform/ui/d2d/D2DTypes.h"

#include <cstdint>

namespace ui {

struct D2D1_COLOR_F {
    float r = 0;
    float g = 0;
    float b = 0;
    float a = 0;
};

using D2D1_POINT_2F = D2D_POINT_2F;

struct D2D_SIZE_U {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};
using D2D1_SIZE_U = D2D_SIZE_U;

struct D2D1_GRADIENT_STOP {
    float position = 0;
    D2D1_COLOR_F color;
};

// How colours between two stops are interpolated: in the stored (sRGB, gamma 2.2) values, or in
// linear light.
enum D2D1_GAMMA : std::uint32_t { D2D1_GAMMA_2_2 = 0, D2D1_GAMMA_1_0 = 1 };

// What a gradient shows beyond its last stop.
enum D2D1_EXTEND_MODE : std::uint32_t {
    D2D1_EXTEND_MODE_CLAMP = 0,
    D2D1_EXTEND_MODE_WRAP = 1,
    D2D1_EXTEND_MODE_MIRROR = 2
};

struct D2D1_RADIAL_GRADIENT_BRUSH_PROPERTIES {
    D2D1_POINT_2F center;
    D2D1_POINT_2F gradientOriginOffset;
    float radiusX = 0;
    float radiusY = 0;
};

// Opacity of a brush; callers that pass none get an opaque brush.
struct D2D1_BRUSH_PROPERTIES {
    float opacity = 1;
};

constexpr D2D1_COLOR_F D2D1ColorF(float r, float g, float b, float a = 1)
{
    return { r, g, b, a };
}
constexpr D2D1_POINT_2F D2D1Point2F(float x = 0, float y = 0)
{
    return { x, y };
}
constexpr D2D1_SIZE_U D2D1SizeU(std::uint32_t width = 0, std::uint32_t height = 0)
{
    return { width, height };
}
constexpr D2D1_RADIAL_GRADIENT_BRUSH_PROPERTIES D2D1RadialGradientBrushProperties(
    D2D1_POINT_2F center, D2D1_POINT_2F gradientOriginOffset, float radiusX, float radiusY)
{
    return { center, gradientOriginOffset, radiusX, radiusY };
}

} // namespace ui
