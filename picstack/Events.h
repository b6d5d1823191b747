#pragma once

// The events that the picture stack's panel, items and form pass between them, shaped like the
// class library's: the sender first, then what happened.

#include "touch/TouchInput.h"

#include <QFlags>
#include <functional>
#include <span>

class QObject;

namespace picstack {

// The plain event, carrying only its sender.
using TNotifyEvent = std::function<void(QObject* Sender)>;

// Touch records in message order; Handled is false on entry.
using TTouchPoints = std::span<const touch::TOUCHINPUT>;
using TTouchEvent = std::function<void(QObject* Sender, TTouchPoints TouchPoints, bool& Handled)>;

enum TMouseButton { mbLeft, mbRight, mbMiddle };

enum TShiftStateItem {
    ssShift = 0x01,
    ssAlt = 0x02,
    ssCtrl = 0x04,
    ssLeft = 0x08,
    ssRight = 0x10,
    ssMiddle = 0x20,
    ssDouble = 0x40 // the second press of a double click
};
Q_DECLARE_FLAGS(TShiftState, TShiftStateItem)
Q_DECLARE_OPERATORS_FOR_FLAGS(TShiftState)

// X and Y are client coordinates of the control that raises the event.
using TMouseEvent
    = std::function<void(QObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)>;
using TMouseMoveEvent = std::function<void(QObject* Sender, TShiftState Shift, int X, int Y)>;

} // namespace picstack
