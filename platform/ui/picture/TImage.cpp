#include "platform/ui/picture/TImage.h"

#include "platform/ui/imaging/DevicePixels.h"

#include <QPainter>
#include <cmath>

namespace ui {

TImage::TImage(QWidget* parent)
    : QWidget(parent)
{ }

void TImage::SetPicture(const QImage& bitmap)
{
    FPicture = bitmap;
    Invalidate();
}

void TImage::SetStretch(bool stretch)
{
    FStretch = stretch;
    Invalidate();
}

void TImage::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QSize pixels = DevicePixels(size(), devicePixelRatioF());
    // A picture made at the control's size is drawn as it is: no second copy as a pixmap.
    if (!FStretch || FPicture.size() == pixels) {
        DrawPixelForPixel(painter, FPicture);
        return;
    }
    if (FShown.isNull() && !FPicture.isNull())
        FShown = FPicture.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    DrawPixelForPixel(painter, FShown);
}

// One picture pixel on one device pixel, from the device pixel nearest the control's top left: at
// a fractional scale factor the control may begin between two of them, where drawing at the
// logical place would resample the whole picture by a fraction of a pixel and blur it.
void TImage::DrawPixelForPixel(QPainter& painter, const QImage& picture) const
{
    const QTransform toDevice = painter.deviceTransform();
    const QPointF origin = toDevice.map(QPointF(0, 0));
    painter.setWorldTransform(toDevice.inverted() * painter.worldTransform());
    painter.drawImage(QRectF(QPointF(std::round(origin.x()), std::round(origin.y())), QSizeF(picture.size())),
        picture, QRectF(picture.rect()));
}

void TImage::resizeEvent(QResizeEvent*)
{
    if (FStretch)
        Invalidate();
}

void TImage::Invalidate()
{
    FShown = QImage();
    update();
}

} // namespace ui
