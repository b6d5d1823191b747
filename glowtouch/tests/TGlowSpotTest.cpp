/*
 * Checks how a touch spot moves, glides and paints by calling it directly, with no form and no
 * real touch input. The fixture owns a parent widget, a spot made on it and a clock value that the
 * tests advance by hand. Touches enter through ProcessTouch, where an up starts a glide that
 * ProcessInertia then steps. The default clock and the class registrations are shared by the whole
 * process, so code that replaces them has to put them back.
 */
#include "glowtouch/TGlowSpot.h"

#include "platform/com/ComObject.h"
#include "platform/ui/canvas/TImageRenderTarget.h"
#include "touch/Clock.h"
#include "touch/TInertiaProcessor.h"
#include "touch/tests/TouchRecords.h"

#include <QWidget>
#include <gtest/gtest.h>

namespace {

using glowtouch::TGlowSpot;
using touch::TOUCHEVENTF_DOWN;
using touch::TOUCHEVENTF_MOVE;
using touch::TOUCHEVENTF_UP;

using touch::test::Record;

// A spot on a 1000 x 800 parent, with the processors on a clock that the test moves.
class Spot : public testing::Test {
protected:
    Spot()
    {
        // The lambda reads the fixture's own field, so the destructor has to take the clock away
        // before the fixture is gone.
        touch::SetDefaultClock([this] { return now; });
        // The size has to be set before Create, since the glide's boundaries come from the
        // parent's size at that moment.
        parent.resize(1000, 800);
        spot = TGlowSpot::Create(&parent);
    }
    ~Spot() override
    {
        // The two connections hold references to the spot; without this call it would outlive the
        // RefPtr and the parent.
        spot->Disconnect();
        touch::SetDefaultClock({});
    }

    void Touch(std::uint32_t flags, int x, int y, double at)
    {
        now = at;
        spot->ProcessTouch(Record(1, flags), { x, y });
    }

    // Steps the glide every 10 ms until it ends; answers how many steps it took.
    int GlideToRest()
    {
        int steps = 0;
        while (!spot->Completed() && steps < 100000) {
            now += 10;
            spot->ProcessInertia();
            ++steps;
        }
        return steps;
    }

    double now = 0;
    QWidget parent;
    touch::RefPtr<TGlowSpot> spot;
};

TEST_F(Spot, StartsInvisibleAtTheOriginWithNoFingerAndNoGlide)
{
    EXPECT_EQ(spot->X, 0);
    EXPECT_EQ(spot->Y, 0);
    EXPECT_EQ(spot->Radius, 80);
    EXPECT_EQ(spot->Alpha, 1.0L);
    EXPECT_FALSE(spot->FadeIn);
    EXPECT_TRUE(spot->Caption.isEmpty());
    EXPECT_FALSE(spot->Visible);
    EXPECT_EQ(spot->ID, -1);
    EXPECT_TRUE(spot->Completed());
}

TEST(SpotColor, RedStopsShortOf255WhileGreenAndBlueReachIt)
{
    int maxRed = 0, maxGreen = 0, maxBlue = 0;
    for (std::uint64_t seed = 0; seed < 5000; ++seed) {
        // The product wraps modulo 2 to the 64th, which is well defined for unsigned numbers, and
        // the seeds are the same in every run.
        ui::TColor color = TGlowSpot::RandomColor(seed * 0x9E3779B97F4A7C15ull);
        EXPECT_EQ(color >> 24, 0u);
        maxRed = std::max<int>(maxRed, ui::GetRValue(color));
        maxGreen = std::max<int>(maxGreen, ui::GetGValue(color));
        maxBlue = std::max<int>(maxBlue, ui::GetBValue(color));
    }
    EXPECT_EQ(maxRed, 254);
    EXPECT_EQ(maxGreen, 255);
    EXPECT_EQ(maxBlue, 255);
    EXPECT_NE(TGlowSpot::RandomColor(1), TGlowSpot::RandomColor(2));
}

TEST_F(Spot, TranslationDeltasRoundToNearestWithTiesToEven)
{
    struct {
        float delta;
        int moved;
    } cases[] = { { 0.5f, 0 }, { 1.5f, 2 }, { 2.5f, 2 }, { 3.5f, 4 }, { -0.5f, 0 }, { -1.5f, -2 },
        { 0.49f, 0 }, { 0.51f, 1 }, { -2.6f, -3 } };
    for (const auto& c : cases) {
        // Starting afresh keeps one case's movement out of the next. With 2.5 the spot ends at 102
        // and 52, where rounding halves up would give 103 and 53.
        spot->X = 100;
        spot->Y = 50;
        spot->ManipulationDelta(0, 0, c.delta, c.delta, 1, 0, 0, 0, 0, 1, 0, 0);
        EXPECT_EQ(spot->X, 100 + c.moved) << c.delta;
        EXPECT_EQ(spot->Y, 50 + c.moved) << c.delta;
    }
}

TEST_F(Spot, FingerPositionIsTakenAndTheMoveDeltaComesOnTop)
{
    Touch(TOUCHEVENTF_DOWN, 300, 400, 0);
    EXPECT_EQ(spot->X, 300);
    Touch(TOUCHEVENTF_MOVE, 310, 404, 10);
    // The move sets X to the finger's 310 and its delta of 10 comes on top; Y is 404 + 4 = 408.
    EXPECT_EQ(spot->X, 320);
    EXPECT_EQ(spot->Y, 408);
}

TEST_F(Spot, RecordWithoutDownUpOrMoveChangesNothing)
{
    Touch(TOUCHEVENTF_DOWN, 300, 400, 0);
    spot->ID = 1;
    Touch(touch::TOUCHEVENTF_INRANGE, 500, 500, 10);
    Touch(0, 500, 500, 20);
    EXPECT_EQ(spot->X, 300);
    EXPECT_EQ(spot->ID, 1);
    EXPECT_TRUE(spot->Completed());
}

TEST_F(Spot, DownTakesPrecedenceOverUpAndMove)
{
    spot->ID = 1;
    Touch(TOUCHEVENTF_DOWN | TOUCHEVENTF_MOVE, 300, 400, 0);
    EXPECT_EQ(spot->X, 300);
    // An up would set the ID to -1 and start a glide, so the two checks below tell the readings
    // apart.
    Touch(TOUCHEVENTF_DOWN | TOUCHEVENTF_UP, 300, 400, 10);
    EXPECT_EQ(spot->ID, 1) << "not taken as an up";
    EXPECT_TRUE(spot->Completed());
}

TEST_F(Spot, UpDropsTheIdAndGlidesFromTheSpotNotFromTheFinger)
{
    spot->ID = 1;
    Touch(TOUCHEVENTF_DOWN, 250, 400, 0);
    Touch(TOUCHEVENTF_MOVE, 270, 400, 10);
    ASSERT_EQ(spot->X, 290);
    // The move left the spot at 270 + 20 = 290, ahead of the finger, and the glide starts from
    // there.
    Touch(TOUCHEVENTF_UP, 270, 400, 10);
    EXPECT_EQ(spot->ID, -1);
    EXPECT_FALSE(spot->Completed());
    EXPECT_EQ(spot->X, 290) << "the up does not take the finger's position";
    now += 10;
    spot->ProcessInertia();
    EXPECT_GT(spot->X, 290);
    EXPECT_GT(GlideToRest(), 0);
    EXPECT_TRUE(spot->Completed());
}

TEST_F(Spot, EndedContactMovesNothingStartsNoGlideAndLeavesTheNextDownFresh)
{
    spot->ID = 1;
    Touch(TOUCHEVENTF_DOWN, 250, 400, 0);
    Touch(TOUCHEVENTF_MOVE, 270, 400, 10);
    ASSERT_EQ(spot->X, 290);
    // If the contact stayed open, the next down would count as a move from 270 to 600 and put the
    // spot at 600 + 330 = 930.
    spot->EndContact(1);
    EXPECT_EQ(spot->X, 290);
    EXPECT_EQ(spot->ID, 1);
    EXPECT_TRUE(spot->Completed());
    Touch(TOUCHEVENTF_DOWN, 600, 500, 20);
    EXPECT_EQ(spot->X, 600) << "a contact of its own, not a move of the old one";
    EXPECT_EQ(spot->Y, 500);
}

TEST_F(Spot, GlideStopsAtTheBoundariesOfTheParentSizeAtCreation)
{
    // The wider parent comes too late to count: the glide starts at 290 + 40 = 330 and stops near
    // 1000 - 200 = 800, not near 2800.
    parent.resize(3000, 800);
    Touch(TOUCHEVENTF_DOWN, 250, 400, 0);
    Touch(TOUCHEVENTF_MOVE, 290, 400, 10);
    Touch(TOUCHEVENTF_UP, 290, 400, 10);
    GlideToRest();
    // The rounding of every step may leave the spot a pixel or two from where the glide ended.
    EXPECT_LE(spot->X, 803) << "1000 - 200 from the size when the spot was made";
    EXPECT_GE(spot->X, 700);
    EXPECT_EQ(spot->Y, 400);
}

TEST_F(Spot, SpotMadeForAnUpGlidesFromTheOrigin)
{
    // No down or move came before, so there is no speed to carry the spot: the glide starts but
    // goes nowhere.
    Touch(TOUCHEVENTF_UP, 500, 500, 0);
    EXPECT_FALSE(spot->Completed());
    GlideToRest();
    EXPECT_EQ(spot->X, 0);
    EXPECT_EQ(spot->Y, 0);
}

TEST_F(Spot, TouchedAgainWhileDriftingTakesTheFingerAndTheGlideTogether)
{
    Touch(TOUCHEVENTF_DOWN, 250, 400, 0);
    Touch(TOUCHEVENTF_MOVE, 290, 400, 10);
    Touch(TOUCHEVENTF_UP, 290, 400, 10);
    // The down pulls the spot from 330 back to the finger's 300 but doesn't end the glide, so the
    // next step moves it on from there.
    Touch(TOUCHEVENTF_DOWN, 300, 300, 20);
    EXPECT_EQ(spot->X, 300);
    now += 10;
    spot->ProcessInertia();
    EXPECT_GT(spot->X, 300) << "the glide goes on until the inertia processor completes";
    EXPECT_FALSE(spot->Completed());
}

TEST_F(Spot, ConnectionsHoldTheSpotUntilDisconnect)
{
    EXPECT_EQ(spot->RefCount(), 3u) << "ours and one for each connection";
    spot->Disconnect();
    EXPECT_EQ(spot->RefCount(), 1u);
    // Disconnecting twice must not release twice; the fixture's destructor relies on this when it
    // disconnects once more.
    spot->Disconnect();
    EXPECT_EQ(spot->RefCount(), 1u);
    Touch(TOUCHEVENTF_DOWN, 250, 400, 0);
    Touch(TOUCHEVENTF_MOVE, 270, 400, 10);
    EXPECT_EQ(spot->X, 270) << "no more events: the spot follows the finger only";
}

TEST_F(Spot, ProcessorThatCannotBeCreatedMakesNoSpot)
{
    touch::CoRevokeClassObject(touch::CLSID_InertiaProcessor);
    try {
        TGlowSpot::Create(&parent);
        ADD_FAILURE() << "no error";
    } catch (const touch::ECOMError& error) {
        EXPECT_EQ(error.Message(), "Class not registered, ClassID: {B0DED0B9-E4CB-4A13-B964-ECF5A73B5999}");
    }
    // Registered again because the fixture of a later test creates its spot through the same
    // registration.
    touch::CoRegisterClassObject(touch::CLSID_InertiaProcessor, [] {
        return touch::RefPtr<touch::IUnknown>(
            static_cast<touch::IInertiaProcessor*>(touch::TInertiaProcessor::Create().get()));
    });
}

TEST_F(Spot, PaintsTheGlowTheIdAndTheCaptionOnlyWhenVisible)
{
    auto target = std::make_unique<ui::TImageRenderTarget>(ui::D2D1SizeU(300, 300));
    // The canvas takes ownership of the target, so a plain pointer is kept for reading the pixels
    // back.
    auto* image = target.get();
    ui::TDirect2DCanvas canvas(std::move(target));
    auto frame = [&] {
        canvas.BeginDraw();
        canvas.RenderTarget()->Clear(ui::D2D1ColorF(0, 0, 0, 1));
        spot->Paint(canvas);
        canvas.EndDraw();
        return image->Image();
    };
    spot->X = 150;
    spot->Y = 150;
    spot->Color = 0xFF0000; // blue
    EXPECT_EQ(frame().pixelColor(150, 150), QColor(0, 0, 0)) << "invisible";

    spot->Visible = true;
    QImage shown = frame();
    EXPECT_GE(shown.pixelColor(150, 150).blue(), 240);
    EXPECT_EQ(shown.pixelColor(150, 150).red(), 0);
    EXPECT_EQ(canvas.Font().Size(), 14);
    EXPECT_EQ(canvas.Font().Color(), ui::clWhite);

    // The glow is blue with no red in it, so a strong red value here comes from the white text.
    auto whiteIn = [](const QImage& image, QRect area) {
        int count = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                count += image.pixelColor(x, y).red() > 200;
        return count;
    };
    // The corner is X - Radius = 150 - 80 = 70, and the same for Y.
    EXPECT_EQ(whiteIn(shown, QRect(70, 70, 20, 20)), 0) << "no id without a finger";
    spot->ID = 7;
    spot->Caption = "Hi";
    QImage labelled = frame();
    EXPECT_GT(whiteIn(labelled, QRect(70, 70, 20, 20)), 0) << "the id at the disc's top-left corner";
    EXPECT_GT(whiteIn(labelled, QRect(130, 140, 30, 20)), 0) << "the caption at (X - 20, Y - 10)";
}

} // namespace
