/*
 * Runs PlaceOnScreen over a table of windows, frames and screen areas, one test for each row.
 * Expected values are client areas, so a row's frame margins have to be added to see what lies on
 * the screen. With the usual frame that is 8 pixels more in width and 34 in height: a 960 x 540
 * area leaves room for a client of 952 x 506.
 */
#include "platform/ui/anchors/core/ScreenPlacement.h"

#include <gtest/gtest.h>

namespace {

using ui::TAnchorBox;
using ui::TFrameMargins;

// A frame as window managers draw it: a title bar and thin borders.
constexpr TFrameMargins Frame { 4, 30, 4, 4 };

// One row of the table, filled by position, so the order of the fields matters to the rows below.
struct Placement {
    // Becomes the test's name, so it must be unique and made of letters, digits or underscores.
    const char* what;
    TAnchorBox client;
    TFrameMargins frame;
    // Need not start at 0,0: below a 28-pixel panel the topmost client position is 28 + 30 = 58.
    TAnchorBox available;
    bool resizable;
    // The client area, without the frame.
    TAnchorBox expected;
};

class PlaceOnScreenTest : public testing::TestWithParam<Placement> { };

TEST_P(PlaceOnScreenTest, PutsTheFrameWhereItCanBeReached)
{
    const Placement& p = GetParam();
    EXPECT_EQ(ui::PlaceOnScreen(p.client, p.frame, p.available, p.resizable), p.expected);
}

// The screens: 1920 x 1080 at scale 2 is 960 x 540, with a 28-pixel panel at the top.
INSTANTIATE_TEST_SUITE_P(Windows, PlaceOnScreenTest,
    testing::Values(Placement { "FitsAndStaysWhereItIs", { 100, 200, 780, 553 }, Frame, { 0, 0, 1920, 1080 },
                        true, { 100, 200, 780, 553 } },
        Placement { "FitsButHangsOverTheRightAndBottom", { 1500, 900, 400, 300 }, Frame, { 0, 0, 1920, 1080 },
            true, { 1500, 776, 400, 300 } },
        Placement { "FitsButItsTitleBarIsAboveTheTop", { 50, 10, 400, 300 }, Frame, { 0, 28, 960, 540 }, true,
            { 50, 58, 400, 300 } },
        Placement {
            "FitsExactly", { 4, 58, 952, 506 }, Frame, { 0, 28, 960, 540 }, true, { 4, 58, 952, 506 } },
        Placement { "TallerThanTheScreenShrinksToItAtTheTopLeft", { 90, -6, 780, 553 }, Frame,
            { 0, 28, 960, 540 }, true, { 4, 58, 780, 506 } },
        Placement { "WiderAndTallerShrinksBoth", { 0, 0, 936, 745 }, Frame, { 0, 0, 640, 400 }, true,
            { 4, 30, 632, 366 } },
        Placement { "FixedSizeKeepsItsSizeWithItsTitleBarOnScreen", { 90, -6, 780, 553 }, Frame,
            { 0, 28, 960, 540 }, false, { 4, 58, 780, 553 } },
        Placement { "WithoutAFrame", { 90, -6, 780, 553 }, {}, { 0, 0, 960, 540 }, true, { 0, 0, 780, 540 } },
        Placement { "OnASecondScreen", { 1920, 0, 780, 553 }, Frame, { 1920, 0, 640, 400 }, true,
            { 1924, 30, 632, 366 } },
        Placement { "AScreenSmallerThanTheFrameLeavesOnePixel", { 0, 0, 300, 200 }, Frame, { 0, 0, 6, 30 },
            true, { 4, 30, 1, 1 } }),
    [](const auto& info) { return std::string(info.param.what); });

} // namespace
