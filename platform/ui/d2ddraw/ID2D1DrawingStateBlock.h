#pragma once

// Holds a render target's drawing state between SaveDrawingState and RestoreDrawingState
// (D2DDrawing.h): its transform and its antialiasing. Made once by whoever draws, and reused on
// every frame, so saving and restoring allocate nothing.

#include "platform/ui/d2d/D2DTypes.h"

namespace ui {

enum D2D1_ANTIALIAS_MODE : unsigned {
    D2D1_ANTIALIAS_MODE_PER_PRIMITIVE = 0,
    D2D1_ANTIALIAS_MODE_ALIASED = 1
};

struct D2D1_DRAWING_STATE_DESCRIPTION {
    D2D1_ANTIALIAS_MODE antialiasMode = D2D1_ANTIALIAS_MODE_PER_PRIMITIVE;
    D2D_MATRIX_3X2_F transform;
};

class ID2D1DrawingStateBlock {
public:
    ID2D1DrawingStateBlock() = default;
    explicit ID2D1DrawingStateBlock(const D2D1_DRAWING_STATE_DESCRIPTION& description)
        : FDescription(description)
    { }

    D2D1_DRAWING_STATE_DESCRIPTION GetDescription() const { return FDescription; }
    void SetDescription(const D2D1_DRAWING_STATE_DESCRIPTION& description) { FDescription = description; }

private:
    D2D1_DRAWING_STATE_DESCRIPTION FDescription;
};

} // namespace ui
