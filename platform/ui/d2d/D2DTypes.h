#pragma once

// The value types of the 2-D drawing layer, laid out as the drawing interfaces publish them: plain
// 32-bit floats, no behaviour. Matrices use the row-vector convention: a point p is placed at p x M,
// so in a product A x B the transform A acts first.

namespace ui {

struct D2D_POINT_2F {
    float x = 0;
    float y = 0;
};

struct D2D_RECT_F {
    float left = 0;
    float top = 0;
    float right = 0;
    float bottom = 0;
};

struct D2D_SIZE_F {
    float width = 0;
    float height = 0;
};
using D2D1_SIZE_F = D2D_SIZE_F;

// A 3 x 2 affine matrix: x' = x * _11 + y * _21 + _31, y' = x * _12 + y * _22 + _32.
struct D2D_MATRIX_3X2_F {
    float _11 = 1, _12 = 0;
    float _21 = 0, _22 = 1;
    float _31 = 0, _32 = 0;
};

} // namespace ui
