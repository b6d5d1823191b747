/*
 * Builds and combines affine placements of six floats for points written as row vectors. The scale
 * and rotation makers fold their fixed centre into the last row, so a single matrix moves the
 * centre to the origin, transforms and moves back. TransformPoint then applies the result to a
 * point.
 */
#include "platform/ui/d2d/D2DMatrix.h"

#include <cmath>
#include <numbers>

namespace ui {

D2D_MATRIX_3X2_F IdentityMatrix()
{
    return {};
}

D2D_MATRIX_3X2_F TranslationMatrix(float dx, float dy)
{
    return { 1, 0, 0, 1, dx, dy };
}

D2D_MATRIX_3X2_F ScaleMatrix(float sx, float sy, D2D_POINT_2F centre)
{
    // The offset is the centre minus the scaled centre: doubling about (10, 20) gives 10 - 20 =
    // -10 and 20 - 40 = -20.
    return { sx, 0, 0, sy, centre.x - sx * centre.x, centre.y - sy * centre.y };
}

D2D_MATRIX_3X2_F RotationMatrix(float angle, D2D_POINT_2F centre)
{
    // Computed in double so that quarter turns come out as close to exact as floats allow.
    const double radians = double(angle) * std::numbers::pi / 180.0;
    const double c = std::cos(radians);
    const double s = std::sin(radians);
    const double cx = centre.x;
    const double cy = centre.y;
    return { float(c), float(s), float(-s), float(c), float(cx - cx * c + cy * s),
        float(cy - cx * s - cy * c) };
}

D2D_MATRIX_3X2_F operator*(const D2D_MATRIX_3X2_F& a, const D2D_MATRIX_3X2_F& b)
{
    return {
        a._11 * b._11 + a._12 * b._21,
        a._11 * b._12 + a._12 * b._22,
        a._21 * b._11 + a._22 * b._21,
        a._21 * b._12 + a._22 * b._22,
        a._31 * b._11 + a._32 * b._21 + b._31,
        a._31 * b._12 + a._32 * b._22 + b._32,
    };
}

D2D_POINT_2F TransformPoint(const D2D_MATRIX_3X2_F& m, D2D_POINT_2F p)
{
    return { p.x * m._11 + p.y * m._21 + m._31, p.x * m._12 + p.y * m._22 + m._32 };
}

bool operator==(const D2D_MATRIX_3X2_F& a, const D2D_MATRIX_3X2_F& b)
{
    // Exact, so results that differ by rounding are unequal.
    return a._11 == b._11 && a._12 == b._12 && a._21 == b._21 && a._22 == b._22 && a._31 == b._31
        && a._32 == b._32;
}

} // namespace ui
