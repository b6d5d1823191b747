#pragma once

// Raw touch input for Qt widgets. A registered widget accepts touch events (so Qt turns no touch
// into mouse events for it) and receives each touch event as one TTouchMessage of n records:
// x and y in hundredths of a physical screen pixel, dwID the same from a finger's down to its up
// (the smallest number from 1 up that no other finger on the window holds), dwTime the event's
// time stamp in milliseconds. A touch that begins on a visible child widget is left to that child.

#include "touch/TouchInput.h"

#include <QPoint>
#include <vector>

class QWidget;

namespace touch {

// No flags are defined; callers pass 0. False only for a null window.
bool RegisterTouchWindow(QWidget* window, unsigned long flags = 0);
// False if the window was not registered.
bool UnregisterTouchWindow(QWidget* window);
bool IsTouchWindow(const QWidget* window);

// Between physical screen pixels (those of the records, divided by 100) and the logical pixels
// that Qt positions widgets in, at the window's device pixel ratio.
bool PhysicalToLogicalPoint(const QWidget* window, QPoint& point);
bool LogicalToPhysicalPoint(const QWidget* window, QPoint& point);

// Delivers records to the window as one touch message, as a touch event would; closes the handle
// if the window left it open. Answers whether the window closed it, i.e. handled the message.
bool SendTouchMessage(QWidget* window, std::vector<TOUCHINPUT> inputs);

} // namespace touch
