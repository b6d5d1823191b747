#include "platform/ui/listbox/TDeviceFrame.h"

#include <QEvent>
#include <QFrame>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>
#include <cmath>

namespace ui {

namespace {

// The frame's style option exactly as the control makes it for the style: QFrame's own
// initStyleOption is protected, and a member pointer taken through a class derived from QFrame
// reaches it on any frame.
struct TFrameOption : QFrame {
    static void Of(const QFrame& frame, QStyleOptionFrame& option)
    {
        constexpr auto init = &TFrameOption::initStyleOption;
        (frame.*init)(&option);
    }
};

} // namespace

TDeviceFrame::TDeviceFrame(QFrame* frame)
    : QObject(frame)
{
    frame->installEventFilter(this);
}

void TDeviceFrame::Paint(QFrame& frame)
{
    QPainter painter(&frame);
    const QTransform toDevice = painter.deviceTransform();
    const QRectF device = toDevice.mapRect(QRectF(frame.rect()));
    const QRect inside(QPoint(int(std::ceil(device.left() - 0.01)), int(std::ceil(device.top() - 0.01))),
        QPoint(int(std::floor(device.right() + 0.01)) - 1, int(std::floor(device.bottom() + 0.01)) - 1));
    painter.setWorldTransform(toDevice.inverted() * painter.worldTransform());
    QStyleOptionFrame option;
    TFrameOption::Of(frame, option);
    option.rect = inside;
    frame.style()->drawControl(QStyle::CE_ShapedFrame, &option, &painter, &frame);
}

bool TDeviceFrame::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::Paint || watched != parent())
        return false;
    Paint(*static_cast<QFrame*>(watched));
    return true;
}

} // namespace ui
