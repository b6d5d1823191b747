#pragma once

// Where a window goes so that a person can reach it, in plain integers: the widget side
// (TScreenFit) reads the window, its frame and the screen from Qt and applies the answer.

#include "platform/ui/anchors/core/AnchorGeometry.h"

namespace ui {

// The window manager's frame around a window's client area, on each side (the title bar is most of
// the top).
struct TFrameMargins {
    int left { 0 };
    int top { 0 };
    int right { 0 };
    int bottom { 0 };
};

// The client area a window of client area `client` (in screen coordinates) is given on a screen
// whose area free for windows is `available`. A window whose frame fits there keeps its size and
// is only moved as far as it takes to bring the whole frame inside. One that does not fit goes to
// the top-left corner of the area with its frame, so its title bar can always be dragged, and,
// when `resizable`, shrinks along each axis it does not fit; a fixed window keeps its size and
// runs off the right and bottom instead. A side never shrinks below one pixel.
TAnchorBox PlaceOnScreen(
    const TAnchorBox& client, const TFrameMargins& frame, const TAnchorBox& available, bool resizable);

} // namespace ui
