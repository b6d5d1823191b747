/*
 * Ties a render target to a widget through a QPointer, which turns null when the widget is
 * destroyed, so PaintDevice raises instead of returning a dead device.
 */
#include "platform/ui/canvas/ID2D1HwndRenderTarget.h"

#include "platform/rtl/Exception.h"

namespace ui {

ID2D1HwndRenderTarget::ID2D1HwndRenderTarget(QWidget* window)
    : FWindow(window)
    , FSize { std::uint32_t(window->width()), std::uint32_t(window->height()) }
{ }

ID2D1HwndRenderTarget::~ID2D1HwndRenderTarget()
{
    if (IsDrawing() && FWindow)
        EndDraw();
}

QPaintDevice* ID2D1HwndRenderTarget::PaintDevice()
{
    if (!FWindow)
        throw rtl::EInvalidOperation("The window of the render target no longer exists");
    return FWindow;
}

} // namespace ui
