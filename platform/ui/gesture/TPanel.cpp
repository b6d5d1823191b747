/*
 * Feeds touches and left-button mouse input on a label into a pan recognizer and passes the
 * resulting gestures to the OnGesture handler. event() sorts the input by type, and TouchEvent and
 * MouseEvent turn it into client points with timestamps; the recognizer answers whether the
 * contact is taken. After such input and after each timer tick FollowGlide brings the inertia
 * timer in line with the glide.
 */
#include "platform/ui/gesture/TPanel.h"

#include "platform/ui/application/TApplication.h"

#include <QMouseEvent>
#include <QTouchEvent>
#include <algorithm>

namespace ui {

TPanel::TPanel(QWidget* parent)
    : QLabel(parent)
    , FPan(QApplication::startDragDistance())
{
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setAlignment(Qt::AlignCenter);
    // Without this attribute Qt delivers no touch events to the widget.
    setAttribute(Qt::WA_AcceptTouchEvents);
    FPan.SetOnGesture([this](const TGestureEventInfo& info) { GestureEvent(info); });
    FInertiaTimer.setInterval(TPanInertia::TickMs);
    connect(&FInertiaTimer, &QTimer::timeout, this, [this] {
        FPan.Tick();
        FollowGlide();
    });
}

bool TPanel::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
        return TouchEvent(static_cast<QTouchEvent*>(event));
    case QEvent::TouchCancel:
        FPan.Cancel();
        FollowGlide();
        return true;
    case QEvent::MouseButtonPress:
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease:
        return MouseEvent(static_cast<QMouseEvent*>(event)) || QLabel::event(event);
    default:
        return QLabel::event(event);
    }
}

// One finger pans; a second finger ends the pan, and the rest of that sequence is not ours.
bool TPanel::TouchEvent(QTouchEvent* event)
{
    const auto& points = event->points();
    const auto tracked = std::find_if(
        points.begin(), points.end(), [this](const QEventPoint& point) { return point.id() == FTouchId; });
    const std::uint64_t time = event->timestamp();
    bool taken = false;
    if (event->type() == QEvent::TouchBegin) {
        // The sequence is followed by the id of its first finger, since the order of the points in
        // later events is not relied on.
        FTouchId = points.front().id();
        taken = FPan.Press(ClientPoint(points.front().globalPosition()), time);
    } else if (tracked == points.end() || points.size() > 1) {
        // With the id cleared, later updates of this sequence find no tracked point and land here
        // again, where Cancel has nothing left to end.
        FPan.Cancel();
        FTouchId = -1;
    } else if (tracked->state() == QEventPoint::Released) {
        taken = FPan.Release(ClientPoint(tracked->globalPosition()), time);
        FTouchId = -1;
    } else {
        taken = FPan.Move(ClientPoint(tracked->globalPosition()), time);
    }
    FollowGlide();
    event->setAccepted(taken);
    return taken;
}

// A left-button drag pans like a finger. Mouse events that Qt made up from touches are left alone:
// the touches themselves have panned already.
bool TPanel::MouseEvent(QMouseEvent* event)
{
    if (event->source() != Qt::MouseEventNotSynthesized)
        return false;
    const TPoint at = ClientPoint(event->globalPosition());
    bool taken = false;
    // A press or release names its own button in button(); a move has none there, so the held
    // buttons are asked instead.
    if (event->type() == QEvent::MouseButtonPress && event->button() == Qt::LeftButton)
        taken = FPan.Press(at, event->timestamp());
    else if (event->type() == QEvent::MouseMove && (event->buttons() & Qt::LeftButton))
        taken = FPan.Move(at, event->timestamp());
    else if (event->type() == QEvent::MouseButtonRelease && event->button() == Qt::LeftButton)
        taken = FPan.Release(at, event->timestamp());
    FollowGlide();
    event->setAccepted(taken);
    return taken;
}

void TPanel::GestureEvent(const TGestureEventInfo& info)
{
    if (!OnGesture)
        return;
    bool handled = false;
    Guard([&] { OnGesture(this, info, handled); })();
}

// Runs the timer just while a glide lasts. The isActive() test matters because start() on a
// running QTimer restarts its interval, so frequent input would keep putting off the next tick.
void TPanel::FollowGlide()
{
    if (FPan.Gliding() && !FInertiaTimer.isActive())
        FInertiaTimer.start();
    else if (!FPan.Gliding())
        FInertiaTimer.stop();
}

// Going through global coordinates gives the panel's own position even when the contact began on a
// child; the result is rounded to whole pixels.
TPoint TPanel::ClientPoint(QPointF globalPosition) const
{
    const QPoint local = mapFromGlobal(globalPosition).toPoint();
    return { local.x(), local.y() };
}

} // namespace ui
