#pragma once

#include "platform/ui/d2d/D2DTypes.h"

// The matrix helpers of the drawing layer. Every matrix is in the row-vector convention of
// D2D_MATRIX_3X2_F; angles are in degrees and turn clockwise on a y-down surface.

namespace ui {

D2D_MATRIX_3X2_F IdentityMatrix();

// (1, 0, 0, 1, dx, dy).
D2D_MATRIX_3X2_F TranslationMatrix(float dx, float dy);

// Scales by (sx, sy) and keeps centre where it is.
D2D_MATRIX_3X2_F ScaleMatrix(float sx, float sy, D2D_POINT_2F centre);

// Turns clockwise by angle degrees about centre.
D2D_MATRIX_3X2_F RotationMatrix(float angle, D2D_POINT_2F centre);

// The affine product: the left-hand transform acts first.
D2D_MATRIX_3X2_F operator*(const D2D_MATRIX_3X2_F& first, const D2D_MATRIX_3X2_F& then);

D2D_POINT_2F TransformPoint(const D2D_MATRIX_3X2_F& m, D2D_POINT_2F p);

bool operator==(const D2D_MATRIX_3X2_F& a, const D2D_MATRIX_3X2_F& b);

} // namespace ui
