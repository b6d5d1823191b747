#pragma once

#include "platform/ui/types/TSet.h"
#include "platform/ui/types/Types.h"

namespace ui {

// The interactive gestures a control can ask for, and how they behave.
enum TInteractiveGesture { igZoom, igPan, igRotate, igTwoFingerTap, igPressAndTap };
using TInteractiveGestures = TSet<TInteractiveGesture>;

enum TInteractiveGestureOption {
    igoPanSingleFingerHorizontal, // one finger pans sideways
    igoPanSingleFingerVertical, // one finger pans up and down
    igoPanInertia, // the pan glides on after the finger lifts
    igoPanGutter, // reserved: a pan is not held on its rail
    igoParentPassthrough, // touches the control does not take go on to its parent
};
using TInteractiveGestureOptions = TSet<TInteractiveGestureOption>;

// Gesture ids: the interactive gestures are numbered 256 plus the system's gesture number.
using TGestureID = int;
constexpr TGestureID igiFirst = 256;
constexpr TGestureID igiZoom = igiFirst + 3;
constexpr TGestureID igiPan = igiFirst + 4;
constexpr TGestureID igiRotate = igiFirst + 5;
constexpr TGestureID igiTwoFingerTap = igiFirst + 6;
constexpr TGestureID igiPressAndTap = igiFirst + 7;

// Where in its life a gesture event stands: the first one carries gfBegin, those after the finger
// lifted carry gfInertia, the last one carries gfEnd. Events in between carry none.
enum TInteractiveGestureFlag { gfBegin, gfInertia, gfEnd };
using TInteractiveGestureFlags = TSet<TInteractiveGestureFlag>;

// What a gesture event tells its handler. Location is in the control's client coordinates.
struct TGestureEventInfo {
    TGestureID GestureID = 0;
    TInteractiveGestureFlags Flags;
    TPoint Location;
};

// The touch settings of a control.
struct TTouchManager {
    TInteractiveGestures InteractiveGestures;
    TInteractiveGestureOptions InteractiveGestureOptions;
};

} // namespace ui
