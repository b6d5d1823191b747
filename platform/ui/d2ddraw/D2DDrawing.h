#pragma once

// The render-target calls for drawing transformed pictures: the transform, rectangle fills,
// bitmaps and the drawing-state block. Like all drawing they are valid between BeginDraw and
// EndDraw; a new drawing starts with the identity transform.

#include "platform/ui/canvas/ID2D1Brush.h"
#include "platform/ui/canvas/ID2D1RenderTarget.h"
#include "platform/ui/d2d/D2DTypes.h"
#include "platform/ui/d2ddraw/ID2D1Bitmap.h"
#include "platform/ui/d2ddraw/ID2D1DrawingStateBlock.h"

namespace ui {

enum D2D1_BITMAP_INTERPOLATION_MODE : unsigned {
    D2D1_BITMAP_INTERPOLATION_MODE_NEAREST_NEIGHBOR = 0,
    D2D1_BITMAP_INTERPOLATION_MODE_LINEAR = 1
};

// The transform maps the coordinates of later drawing calls onto the target.
void SetTransform(ID2D1RenderTarget& target, const D2D_MATRIX_3X2_F& transform);
D2D_MATRIX_3X2_F GetTransform(ID2D1RenderTarget& target);

void FillRectangle(ID2D1RenderTarget& target, const D2D_RECT_F& rect, const ID2D1Brush& brush);

// Draws the bitmap into destination (by default at the origin, at the bitmap's size in
// device-independent pixels) from source (by default the whole bitmap).
void DrawBitmap(ID2D1RenderTarget& target, const ID2D1Bitmap& bitmap, const D2D_RECT_F* destination = nullptr,
    float opacity = 1.0f,
    D2D1_BITMAP_INTERPOLATION_MODE interpolation = D2D1_BITMAP_INTERPOLATION_MODE_LINEAR,
    const D2D_RECT_F* source = nullptr);

void SaveDrawingState(ID2D1RenderTarget& target, ID2D1DrawingStateBlock& block);
void RestoreDrawingState(ID2D1RenderTarget& target, const ID2D1DrawingStateBlock& block);

} // namespace ui
