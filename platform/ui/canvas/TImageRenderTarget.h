#pragma once

// A render target on an image in memory: for drawing offscreen, in tests and benchmarks, or into a
// picture that is shown later. Resizing replaces the image with a new, transparent one.

#include "platform/ui/canvas/ID2D1RenderTarget.h"

#include <QImage>

namespace ui {

class TImageRenderTarget : public ID2D1RenderTarget {
public:
    explicit TImageRenderTarget(D2D1_SIZE_U size);
    ~TImageRenderTarget() override;

    // Raises EInvalidOperation while drawing.
    void Resize(D2D1_SIZE_U size);
    // Draws from now on into image, which may be a view of pixels that belong to someone else (an
    // image made on their bits): they are drawn on in place. Raises EInvalidOperation while drawing.
    void Attach(QImage image);
    D2D1_SIZE_U GetPixelSize() const override;
    QPaintDevice* PaintDevice() override { return &FImage; }

    const QImage& Image() const { return FImage; }

private:
    QImage FImage;
};

} // namespace ui
