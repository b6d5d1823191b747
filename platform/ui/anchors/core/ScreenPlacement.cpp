/*
 * Places the window by its outer frame and answers with its client area: the margins are added
 * before the fit is judged and taken into account again in the result.
 */
#include "platform/ui/anchors/core/ScreenPlacement.h"

#include <algorithm>

namespace ui {

namespace {

// The frame's start along one axis, so that [start, start + length) lies in [low, low + room).
int InsideStart(int start, int length, int low, int room)
{
    // The upper bound is never let below low, since std::clamp needs its bounds in order. Start
    // 870, length 334 in 0 to 1080 gives 746.
    return std::clamp(start, low, std::max(low, low + room - length));
}

} // namespace

TAnchorBox PlaceOnScreen(
    const TAnchorBox& client, const TFrameMargins& frame, const TAnchorBox& available, bool resizable)
{
    const int frameWidth = client.width + frame.left + frame.right;
    const int frameHeight = client.height + frame.top + frame.bottom;
    if (frameWidth <= available.width && frameHeight <= available.height) {
        const int x = InsideStart(client.x - frame.left, frameWidth, available.x, available.width);
        const int y = InsideStart(client.y - frame.top, frameHeight, available.y, available.height);
        return { x + frame.left, y + frame.top, client.width, client.height };
    }
    TAnchorBox placed { available.x + frame.left, available.y + frame.top, client.width, client.height };
    if (resizable) {
        // The present size is the upper bound, so an axis that already fits is not enlarged: with
        // side borders of 4 on a 960-wide area, 780 stays 780.
        placed.width = std::clamp(available.width - frame.left - frame.right, 1, client.width);
        placed.height = std::clamp(available.height - frame.top - frame.bottom, 1, client.height);
    }
    return placed;
}

} // namespace ui
