#pragma once

// A render target on a window. Qt lets a window be drawn on only while it paints, so BeginDraw and
// EndDraw belong in the window's paint event; a caller that wants a frame at once asks the window
// to repaint() (synchronous), not to update() (queued).
//
// The target has its own pixel size, which Clear fills; the window's owner keeps it in step with
// the window's client size by calling Resize.

#include "platform/ui/canvas/ID2D1RenderTarget.h"

#include <QPointer>
#include <QWidget>

namespace ui {

class ID2D1HwndRenderTarget : public ID2D1RenderTarget {
public:
    // The target starts with the window's present size.
    explicit ID2D1HwndRenderTarget(QWidget* window);
    ~ID2D1HwndRenderTarget() override;

    QWidget* GetHwnd() const { return FWindow; }
    void Resize(D2D1_SIZE_U size) { FSize = size; }
    D2D1_SIZE_U GetPixelSize() const override { return FSize; }
    QPaintDevice* PaintDevice() override;

private:
    QPointer<QWidget> FWindow;
    D2D1_SIZE_U FSize;
};

} // namespace ui
