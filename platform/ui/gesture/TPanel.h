#pragma once

#include "platform/ui/gesture/core/Gestures.h"
#include "platform/ui/gesture/core/TPanRecognizer.h"

#include <QLabel>
#include <QTimer>
#include <functional>

class QMouseEvent;
class QTouchEvent;

namespace ui {

// The panel control: a raised frame with its caption in the middle, and the gesture event.
//
// Its Touch settings say which gestures it takes. A finger (or the mouse, with its left button
// down) that pans the panel or any child that takes no touch of its own raises OnGesture with
// Location in the panel's client coordinates; while a pan glides on after the lift a timer steps
// its inertia.
class TPanel : public QLabel {
    Q_OBJECT

public:
    using TGestureEvent
        = std::function<void(QObject* Sender, const TGestureEventInfo& EventInfo, bool& Handled)>;

    explicit TPanel(QWidget* parent = nullptr);

    TTouchManager& Touch() { return FPan.Touch; }
    TGestureEvent OnGesture;

protected:
    bool event(QEvent* event) override;

private:
    bool TouchEvent(QTouchEvent* event);
    bool MouseEvent(QMouseEvent* event);
    void GestureEvent(const TGestureEventInfo& info);
    void FollowGlide();
    TPoint ClientPoint(QPointF globalPosition) const;

    TPanRecognizer FPan;
    QTimer FInertiaTimer;
    int FTouchId = -1;
};

} // namespace ui
