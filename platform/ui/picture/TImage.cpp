#include "platform/ui/picture/TImage.h"

#include <QPainter>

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
    if (FShown.isNull() && !FPicture.isNull())
        FShown = QPixmap::fromImage(
            FStretch ? FPicture.scaled(size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation) : FPicture);
    QPainter painter(this);
    painter.drawPixmap(0, 0, FShown);
}

void TImage::resizeEvent(QResizeEvent*)
{
    if (FStretch)
        Invalidate();
}

void TImage::Invalidate()
{
    FShown = QPixmap();
    update();
}

} // namespace ui
