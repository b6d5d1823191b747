#include "platform/ui/d2ddraw/ID2D1Bitmap.h"

namespace ui {

ID2D1Bitmap::ID2D1Bitmap(const QImage& image)
    : FImage(image.convertToFormat(QImage::Format_ARGB32_Premultiplied))
{ }

D2D1_SIZE_U ID2D1Bitmap::GetPixelSize() const
{
    return { std::uint32_t(FImage.width()), std::uint32_t(FImage.height()) };
}

D2D1_SIZE_F ID2D1Bitmap::GetSize() const
{
    const QSizeF size = FImage.deviceIndependentSize();
    return { float(size.width()), float(size.height()) };
}

std::shared_ptr<ID2D1Bitmap> CreateBitmapFromWicBitmap(const ID2D1RenderTarget&, const QImage& source)
{
    // Every target draws with the same raster engine, so one kind of bitmap serves them all.
    return std::make_shared<ID2D1Bitmap>(source);
}

} // namespace ui
