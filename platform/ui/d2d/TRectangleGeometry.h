#pragma once

#include "platform/ui/d2d/D2DTypes.h"

namespace ui {

// The tolerance the drawing layer uses when a caller gives none.
inline constexpr float D2D1_DEFAULT_FLATTENING_TOLERANCE = 0.25f;

// An axis-aligned rectangle as a fillable shape that can be placed anywhere by a world transform
// and asked what it covers there. A rectangle has no curves to flatten, so the tolerance only
// widens the filled area: a point that misses the fill by no more than the tolerance still counts
// as inside, measured on the target surface after the transform.
class TRectangleGeometry {
public:
    explicit TRectangleGeometry(D2D_RECT_F rect)
        : FRect(rect)
    { }

    D2D_RECT_F GetRect() const { return FRect; }

    bool FillContainsPoint(D2D_POINT_2F point, const D2D_MATRIX_3X2_F& worldTransform,
        float flatteningTolerance = D2D1_DEFAULT_FLATTENING_TOLERANCE) const;

    // The axis-aligned box around the rectangle once the transform has placed it.
    D2D_RECT_F GetBounds(const D2D_MATRIX_3X2_F& worldTransform) const;

private:
    D2D_RECT_F FRect;
};

} // namespace ui
