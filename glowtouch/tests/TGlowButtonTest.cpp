/*
 * Checks a glow button by feeding it touch records directly and by painting it into an image, with
 * no window involved. The touch tests follow state, holding finger id and click count through
 * downs, moves and ups, including an up that arrives while the click is still running. The
 * painting test reads single pixels and the font colour left on the canvas.
 */
#include "glowtouch/TGlowButton.h"

#include "platform/ui/canvas/TImageRenderTarget.h"
#include "touch/tests/TouchRecords.h"

#include <gtest/gtest.h>

namespace {

using namespace glowtouch;
using touch::TOUCHEVENTF_DOWN;
using touch::TOUCHEVENTF_MOVE;
using touch::TOUCHEVENTF_UP;

using touch::test::Record;

// The right edge is 40 + 80 = 120 and the bottom 650 + 80 = 730, so 119 and 729 are the last
// coordinates inside.
TEST(GlowButton, RectangleHasItsRightAndBottomEdgesOutside)
{
    TGlowButton button;
    button.Left = 40;
    button.Top = 650;
    button.Width = 80;
    button.Height = 80;
    EXPECT_EQ(button.ClientRect(), (ui::TRect { 40, 650, 120, 730 }));
    EXPECT_TRUE(button.ClientRect().Contains({ 40, 650 }));
    EXPECT_TRUE(button.ClientRect().Contains({ 119, 729 }));
    EXPECT_FALSE(button.ClientRect().Contains({ 120, 700 }));
    EXPECT_FALSE(button.ClientRect().Contains({ 80, 730 }));
}

TEST(GlowButton, TouchesPressAndReleaseIt)
{
    // A click counts at the down, not at the lift: down then up still gives one, a lone up none.
    // Id -1 means that no finger holds the button, while 0 is an ordinary finger id.
    struct {
        const char* what;
        std::vector<touch::TOUCHINPUT> records;
        TDrawState state;
        int id;
        int clicks;
    } cases[] = {
        { "down presses and clicks", { Record(3, TOUCHEVENTF_DOWN) }, dsPressed, 3, 1 },
        { "down with move is a down", { Record(3, TOUCHEVENTF_DOWN | TOUCHEVENTF_MOVE) }, dsPressed, 3, 1 },
        { "the same finger's up releases", { Record(3, TOUCHEVENTF_DOWN), Record(3, TOUCHEVENTF_UP) },
            dsNormal, -1, 1 },
        { "another finger's up does not", { Record(3, TOUCHEVENTF_DOWN), Record(4, TOUCHEVENTF_UP) },
            dsPressed, 3, 1 },
        { "a move changes nothing", { Record(3, TOUCHEVENTF_DOWN), Record(3, TOUCHEVENTF_MOVE) }, dsPressed,
            3, 1 },
        { "an up with no finger changes nothing", { Record(0, TOUCHEVENTF_UP) }, dsNormal, -1, 0 },
        { "no flags change nothing", { Record(3, touch::TOUCHEVENTF_INRANGE) }, dsNormal, -1, 0 },
    };
    for (const auto& c : cases) {
        TGlowButton button;
        int clicks = 0;
        button.OnClick = [&](TGlowButton* sender) {
            EXPECT_EQ(sender, &button);
            ++clicks;
        };
        // The point stays the same throughout, so the outcomes depend on flags and finger id
        // alone.
        for (const auto& record : c.records)
            button.DoTouch(record, { -5, -5 });
        EXPECT_EQ(button.State, c.state) << c.what;
        EXPECT_EQ(button.ID, c.id) << c.what;
        EXPECT_EQ(clicks, c.clicks) << c.what;
    }
}

// The click runs inside the down's DoTouch, so this up is handled before that call returns. The
// handler then sets the pressed state again, as the form's language buttons do, yet the release
// must win.
TEST(GlowButton, UpHandledInsideTheClickStillReleasesIt)
{
    TGlowButton button;
    button.OnClick = [](TGlowButton* sender) {
        sender->DoTouch(Record(3, TOUCHEVENTF_UP), {});
        sender->State = dsPressed;
    };
    button.DoTouch(Record(3, TOUCHEVENTF_DOWN), {});
    EXPECT_EQ(button.State, dsNormal);
    EXPECT_EQ(button.ID, -1);
}

TEST(GlowButton, WithoutHandlerStillTurnsPressed)
{
    TGlowButton button;
    button.DoTouch(Record(2, TOUCHEVENTF_DOWN), {});
    EXPECT_EQ(button.State, dsPressed);
}

TEST(GlowButton, PaintsFrameAndCaptionInTheColoursOfItsState)
{
    auto target = std::make_unique<ui::TImageRenderTarget>(ui::D2D1SizeU(250, 200));
    // Taken before the move, since the canvas then owns the target; valid only while the canvas
    // lives.
    auto* image = target.get();
    ui::TDirect2DCanvas canvas(std::move(target));
    TGlowButton button;
    button.Left = 40;
    button.Top = 50;
    button.Width = 150; // wide enough that the frame's left edge lies beyond the glow
    button.Height = 80;
    button.Caption = "Keyboard";
    // Clearing to black first keeps an earlier state's pixels out of the next image.
    auto frame = [&] {
        canvas.BeginDraw();
        canvas.RenderTarget()->Clear(ui::D2D1ColorF(0, 0, 0, 1));
        button.Paint(canvas);
        canvas.EndDraw();
        return image->Image();
    };

    QImage normal = frame();
    EXPECT_EQ(normal.pixelColor(40, 90), QColor(0, 0, 0)) << "black outer frame";
    EXPECT_EQ(normal.pixelColor(41, 90), QColor(128, 128, 128)) << "grey inner frame";
    EXPECT_EQ(normal.pixelColor(90, 30), QColor(0, 0, 0));
    EXPECT_EQ(canvas.Font().Color(), ui::clWhite);

    button.State = dsPressed;
    QImage pressed = frame();
    EXPECT_EQ(pressed.pixelColor(40, 90), QColor(255, 251, 240));
    EXPECT_EQ(canvas.Font().Color(), ui::clBlack);
    EXPECT_GT(pressed.pixelColor(115, 90).green(), 200) << "the glow over the caption";

    // The state is still pressed, so a button that was painted would show up bright at both
    // points.
    button.Visible = false;
    EXPECT_EQ(frame().pixelColor(40, 90), QColor(0, 0, 0));
    EXPECT_EQ(frame().pixelColor(115, 90), QColor(0, 0, 0));
}

} // namespace
