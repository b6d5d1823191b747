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
    QPainter painter(this);
    // A picture made at the control's size is drawn as it is: no second copy as a pixmap.
    if (!FStretch || FPicture.size() == size()) {
        painter.drawImage(0, 0, FPicture);
        return;
    }
    if (FShown.isNull() && !FPicture.isNull())
        FShown = QPixmap::fromImage(FPicture.scaled(size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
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
