/*
 * Makes shared brushes and gradient stops, and runs drawing through one QPainter whose active
 * state is the only record that drawing is under way. BeginDraw opens it on the derived class's
 * device, and Painter and Clear work until EndDraw closes it.
 */
#include "platform/ui/canvas/ID2D1RenderTarget.h"

#include "platform/rtl/Exception.h"

namespace ui {

ID2D1RenderTarget::~ID2D1RenderTarget() = default;

std::shared_ptr<ID2D1GradientStopCollection> ID2D1RenderTarget::CreateGradientStopCollection(
    std::span<const D2D1_GRADIENT_STOP> stops, D2D1_GAMMA gamma, D2D1_EXTEND_MODE extendMode) const
{
    return std::make_shared<ID2D1GradientStopCollection>(stops, gamma, extendMode);
}

std::shared_ptr<ID2D1RadialGradientBrush> ID2D1RenderTarget::CreateRadialGradientBrush(
    const D2D1_RADIAL_GRADIENT_BRUSH_PROPERTIES& gradient, const D2D1_BRUSH_PROPERTIES* brushProperties,
    std::shared_ptr<ID2D1GradientStopCollection> stops) const
{
    // Refused here because the brush uses its stops without a check when it builds the Qt brush.
    if (!stops)
        throw rtl::EArgumentException("A radial gradient brush needs a gradient stop collection");
    return std::make_shared<ID2D1RadialGradientBrush>(
        gradient, brushProperties ? *brushProperties : D2D1_BRUSH_PROPERTIES {}, std::move(stops));
}

std::shared_ptr<ID2D1SolidColorBrush> ID2D1RenderTarget::CreateSolidColorBrush(
    const D2D1_COLOR_F& color, const D2D1_BRUSH_PROPERTIES* brushProperties) const
{
    return std::make_shared<ID2D1SolidColorBrush>(
        color, brushProperties ? *brushProperties : D2D1_BRUSH_PROPERTIES {});
}

void ID2D1RenderTarget::BeginDraw()
{
    // Tested first, since begin on an active painter also fails and would give the wrong reason.
    if (IsDrawing())
        throw rtl::EInvalidOperation("Drawing has already begun on this render target");
    // PaintDevice may itself raise, as for a window that is gone; the painter is then still
    // closed.
    if (!FPainter.begin(PaintDevice()))
        throw rtl::EInvalidOperation("The render target cannot be drawn on now");
    // QPainter::begin resets the painter's settings, so the hints are set for each drawing.
    FPainter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
}

void ID2D1RenderTarget::EndDraw()
{
    if (!IsDrawing())
        throw rtl::EInvalidOperation("EndDraw without BeginDraw");
    FPainter.end();
}

void ID2D1RenderTarget::Clear(const D2D1_COLOR_F& color)
{
    QPainter& painter = Painter();
    auto size = GetPixelSize();
    auto mode = painter.compositionMode();
    // Whole pixels need no antialiasing, which would take the slower path through the clip.
    const bool antialiased = painter.testRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::Antialiasing, false);
    // Source mode writes the colour with its alpha over the old pixels; with the default mode a
    // transparent colour would change nothing. The caller's mode and hint are put back afterwards.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(QRect(0, 0, int(size.width), int(size.height)), D2D1ColorToQColor(color));
    painter.setCompositionMode(mode);
    painter.setRenderHint(QPainter::Antialiasing, antialiased);
}

// The gate for all drawing: a caller gets the painter only while it is active.
QPainter& ID2D1RenderTarget::Painter()
{
    if (!IsDrawing())
        throw rtl::EInvalidOperation("The render target is drawn on only between BeginDraw and EndDraw");
    return FPainter;
}

} // namespace ui
