/*
 * Keeps one premultiplied ARGB image as the drawing surface and replaces it whole, for a new size
 * or an attached picture, refusing to do so while a painter still refers to it.
 */
#include "platform/ui/canvas/TImageRenderTarget.h"

#include "platform/rtl/Exception.h"

namespace ui {

namespace {

QImage BlankImage(D2D1_SIZE_U size)
{
    QImage image(int(size.width), int(size.height), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

} // namespace

TImageRenderTarget::TImageRenderTarget(D2D1_SIZE_U size)
    : FImage(BlankImage(size))
{ }

TImageRenderTarget::~TImageRenderTarget()
{
    // The painter must let go of the image before the image goes.
    if (IsDrawing())
        EndDraw();
}

void TImageRenderTarget::Resize(D2D1_SIZE_U size)
{
    if (IsDrawing())
        throw rtl::EInvalidOperation("A render target cannot be resized while it is drawn on");
    FImage = BlankImage(size);
}

void TImageRenderTarget::Attach(QImage image)
{
    if (IsDrawing())
        throw rtl::EInvalidOperation("A render target cannot change its image while it is drawn on");
    // A QImage that shares its data with another copy detaches when painted on, so drawing reaches
    // the caller's pixels only if no other copy is alive.
    FImage = std::move(image);
}

D2D1_SIZE_U TImageRenderTarget::GetPixelSize() const
{
    return { std::uint32_t(FImage.width()), std::uint32_t(FImage.height()) };
}

} // namespace ui
