#pragma once

// A picture ready to be drawn by a render target: premultiplied 32-bit BGRA pixels with their
// resolution. Made once, drawn on every frame; the pixels never change.

#include "platform/ui/d2d/D2D1Types.h"
#include "platform/ui/d2d/D2DTypes.h"

#include <QImage>
#include <memory>

namespace ui {

class ID2D1RenderTarget;

class ID2D1Bitmap {
public:
    // The image is converted to premultiplied BGRA if it is in another format.
    explicit ID2D1Bitmap(const QImage& image);

    D2D1_SIZE_U GetPixelSize() const;
    // The size in device-independent pixels: the pixel size at the image's device pixel ratio.
    D2D1_SIZE_F GetSize() const;

    const QImage& Image() const { return FImage; }

private:
    QImage FImage;
};

// A bitmap of the render target made from a decoded picture, with default bitmap properties (its
// pixel format and resolution).
std::shared_ptr<ID2D1Bitmap> CreateBitmapFromWicBitmap(const ID2D1RenderTarget& target, const QImage& source);

} // namespace ui
