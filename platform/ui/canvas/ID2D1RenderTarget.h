#pragma once

// A surface that Direct2D-style drawing goes to: it makes the brushes and gradients to draw with,
// and all drawing happens between BeginDraw and EndDraw. The drawing itself is done by a QPainter
// on the target's paint device; extensions of the canvas reach it through Painter().

#include "platform/ui/canvas/ID2D1GradientStopCollection.h"
#include "platform/ui/canvas/ID2D1RadialGradientBrush.h"
#include "platform/ui/canvas/ID2D1SolidColorBrush.h"
#include "platform/ui/d2d/D2D1Types.h"

#include <QPainter>
#include <memory>
#include <span>

namespace ui {

class ID2D1RenderTarget {
public:
    virtual ~ID2D1RenderTarget();

    std::shared_ptr<ID2D1GradientStopCollection> CreateGradientStopCollection(
        std::span<const D2D1_GRADIENT_STOP> stops, D2D1_GAMMA gamma, D2D1_EXTEND_MODE extendMode) const;
    // brushProperties may be null: an opaque brush.
    std::shared_ptr<ID2D1RadialGradientBrush> CreateRadialGradientBrush(
        const D2D1_RADIAL_GRADIENT_BRUSH_PROPERTIES& gradient, const D2D1_BRUSH_PROPERTIES* brushProperties,
        std::shared_ptr<ID2D1GradientStopCollection> stops) const;
    std::shared_ptr<ID2D1SolidColorBrush> CreateSolidColorBrush(
        const D2D1_COLOR_F& color, const D2D1_BRUSH_PROPERTIES* brushProperties = nullptr) const;

    // Raises EInvalidOperation when drawing has already begun, or when the device cannot be drawn
    // on now (a window is drawn on only while it paints).
    void BeginDraw();
    // Raises EInvalidOperation when drawing has not begun.
    void EndDraw();
    bool IsDrawing() const { return FPainter.isActive(); }

    // Fills the whole target with the colour, replacing what was there.
    void Clear(const D2D1_COLOR_F& color);

    virtual D2D1_SIZE_U GetPixelSize() const = 0;

    // The painter of the current drawing; raises EInvalidOperation outside BeginDraw/EndDraw.
    QPainter& Painter();
    // The device the painter draws on, e.g. for measuring text with its resolution.
    virtual QPaintDevice* PaintDevice() = 0;

private:
    QPainter FPainter;
};

} // namespace ui
