/*
 * Drives a real touch form with touches and mouse events made by the test and checks its spots,
 * buttons, on-screen keyboard, frame counter and painting. The fixture stops the form's timer and
 * replaces its tick count, so a tick happens when a test calls Timer1Timer and time passes when it
 * changes ticks. Input goes through Qt's event delivery; results are read from the spots, the
 * buttons, the collected errors or the pixels. The keyboard layout and the class registrations
 * belong to the whole process, so tests set or restore what they depend on.
 */
#include "glowtouch/TTouchForm.h"

#include "glowtouch/SwitchKeyboardLayout.h"
#include "platform/com/ComObject.h"
#include "platform/rtl/Exception.h"
#include "platform/ui/application/TApplication.h"
#include "platform/ui/canvas/ID2D1HwndRenderTarget.h"
#include "platform/ui/keyboard/KeyboardLayout.h"
#include "platform/ui/keyboard/TTouchKeyboard.h"
#include "touch/TManipulationProcessor.h"
#include "touch/TouchWindow.h"

#include <QApplication>
#include <QBackingStore>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPointingDevice>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace {

using namespace glowtouch;

TEST(SwitchKeyboardLayout, KnowsThreeLayoutsByNameInAnyCase)
{
    struct {
        const char* name;
        ui::HKL layout;
    } cases[] = { { "de-DE", 0x04070407 }, { "FR-fr", 0x040C040C }, { "en-us", 0x04090409 } };
    // The order matters: English comes last, so en-US is what must still be active after the
    // unknown name has thrown.
    for (const auto& c : cases) {
        SwitchKeyboardLayout(c.name);
        EXPECT_EQ(ui::GetKeyboardLayout(), c.layout) << c.name;
    }
    EXPECT_THROW(SwitchKeyboardLayout("ja-JP"), rtl::EArgumentException);
    EXPECT_EQ(ui::GetKeyboardLayout(), ui::HKL_EN_US);
}

// The form shown at 1024 x 768 at the screen's origin, its timer stopped so that the test drives
// every tick, its tick count in the test's hand.
class Form : public testing::Test {
protected:
    Form()
    {
        // The layout is global and an earlier test may have left another one active, while the
        // start state checked below has English pressed.
        ui::ActivateKeyboardLayout(ui::HKL_EN_US, 0);
        ui::TApplication::Instance()->SetErrorPresenter([this](const QString& text) { errors << text; });
        form = std::make_unique<TTouchForm>();
        form->Timer1()->stop();
        form->SetTickCount([this] { return ticks; });
        form->show();
        form->setGeometry(0, 0, 1024, 768);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        // The form takes a touch's screen position unchanged as a client point. With the window at
        // the screen's origin the two agree, and the coordinates in the tests depend on that.
        EXPECT_EQ(form->mapToGlobal(QPoint(0, 0)), QPoint(0, 0));
    }
    ~Form() override { ui::ActivateKeyboardLayout(ui::HKL_EN_US, 0); }

    void Press(int finger, QPoint at)
    {
        // The sequence is a temporary that sends its event when it is destroyed at the end of the
        // statement, so one call is one event. Finger 0 gets ID 1 in the form.
        QTest::touchEvent(form.get(), device.get()).press(finger, at, form.get());
    }
    void Move(int finger, QPoint to)
    {
        QTest::touchEvent(form.get(), device.get()).move(finger, to, form.get());
    }
    void Release(int finger, QPoint at)
    {
        QTest::touchEvent(form.get(), device.get()).release(finger, at, form.get());
    }
    void Tap(QPoint at)
    {
        Press(9, at);
        Release(9, at);
    }
    void TapKey(const QString& caption)
    {
        // The key is found by the caption it shows now, which depends on the active layout. Its
        // rectangle is in the keyboard's coordinates and has to be mapped to the form's, where the
        // touch is sent.
        auto* keyboard = form->TouchKeyboard1();
        for (const auto& cap : keyboard->Caps())
            if (keyboard->CaptionOf(cap) == caption) {
                QPoint at = keyboard->mapTo(form.get(), cap.Rect.center().toPoint());
                Tap(at);
                return;
            }
        ADD_FAILURE() << "no key " << caption.toStdString();
    }
    TGlowSpot* SpotNo(std::size_t index) { return form->Spots().at(index).get(); }

    // The points are the middles of the buttons' rectangles: Close spans 40 to 120 and 650 to 730,
    // which gives (80, 690). Moving a button in the form means changing its point here too.
    static constexpr QPoint CloseButton { 80, 690 };
    static constexpr QPoint KeyboardButton { 190, 690 };
    static constexpr QPoint EnglishButton { 80, 440 };
    static constexpr QPoint FrenchButton { 180, 440 };

    // Members are destroyed in reverse order, so the form goes first, while the ticks its callback
    // reads and the device its events name still exist.
    std::uint32_t ticks = 5000;
    QStringList errors;
    std::unique_ptr<QPointingDevice> device { QTest::createTouchDevice() };
    std::unique_ptr<TTouchForm> form;
};

TEST_F(Form, StartsWithFourButtonsAndTheKeyboardPanelHidden)
{
    ASSERT_EQ(form->Buttons().size(), 4u);
    struct {
        TGlowButton* button;
        QString caption;
        ui::TRect rect;
        TDrawState state;
        bool visible;
    } expected[] = {
        { form->CloseButton(), "Close", { 40, 650, 120, 730 }, dsNormal, true },
        { form->KeyboardButton(), "Keyboard", { 140, 650, 240, 730 }, dsNormal, true },
        { form->EnglishButton(), "English", { 40, 400, 120, 480 }, dsPressed, false },
        { form->FrenchButton(), "French", { 140, 400, 220, 480 }, dsNormal, false },
    };
    for (std::size_t i = 0; i < 4; ++i) {
        const auto& e = expected[i];
        EXPECT_EQ(form->Buttons()[i].get(), e.button);
        EXPECT_EQ(e.button->Caption, e.caption);
        EXPECT_EQ(e.button->ClientRect(), e.rect) << e.caption.toStdString();
        EXPECT_EQ(e.button->State, e.state) << e.caption.toStdString();
        EXPECT_EQ(e.button->Visible, e.visible) << e.caption.toStdString();
        EXPECT_EQ(e.button->Radius, 60);
        EXPECT_EQ(e.button->Color, 0xFFFFFFu);
    }
    EXPECT_TRUE(form->Spots().empty());
    EXPECT_EQ(form->Spot(), nullptr);
    EXPECT_TRUE(form->Edit1()->isHidden());
    EXPECT_TRUE(form->TouchKeyboard1()->isHidden());
    EXPECT_EQ(form->Timer1()->interval(), 10);
    EXPECT_TRUE(form->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(touch::IsTouchWindow(form.get()));
    auto* target = dynamic_cast<ui::ID2D1HwndRenderTarget*>(form->Canvas()->RenderTarget());
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(target->GetPixelSize().width, 1024u) << "resized with the window";
    EXPECT_EQ(target->GetPixelSize().height, 768u);
}

TEST_F(Form, FingerOnEmptyGroundMakesAVisibleSpotThatFollowsIt)
{
    Press(0, { 500, 300 });
    ASSERT_EQ(form->Spots().size(), 1u);
    TGlowSpot* spot = SpotNo(0);
    EXPECT_TRUE(spot->Visible);
    EXPECT_EQ(spot->ID, 1);
    EXPECT_EQ(spot->X, 500);
    EXPECT_EQ(spot->Y, 300);
    EXPECT_EQ(form->Spot(), spot);
    Move(0, { 520, 300 });
    EXPECT_EQ(spot->X, 540) << "the finger's position plus the move's delta";
    Release(0, { 520, 300 });
    EXPECT_EQ(spot->ID, -1);
    EXPECT_FALSE(spot->Completed());
}

TEST_F(Form, TouchOnAHiddenLanguageButtonSwitchesTheLayoutAndMakesNoSpot)
{
    // The button is not visible yet and still takes the touch. The press alone switches the
    // layout; the release changes the button's state and leaves the layout as it is.
    Press(0, FrenchButton);
    EXPECT_EQ(ui::GetKeyboardLayout(), ui::HKL_FR_FR);
    EXPECT_EQ(form->EnglishButton()->State, dsNormal);
    EXPECT_EQ(form->FrenchButton()->State, dsPressed);
    Release(0, FrenchButton);
    EXPECT_EQ(form->FrenchButton()->State, dsNormal) << "the up resets what the click set";
    Tap(EnglishButton);
    EXPECT_EQ(ui::GetKeyboardLayout(), ui::HKL_EN_US);
    EXPECT_EQ(form->EnglishButton()->State, dsNormal);
    EXPECT_TRUE(form->Spots().empty());
    EXPECT_FALSE(form->EnglishButton()->Visible);
}

// The layout switch lets pending events run, so the release of a quick tap is handled inside the
// click; a slow tap's release comes after it. Both end with the two buttons drawn normal.
TEST_F(Form, TapOnALanguageButtonLeavesBothNormalHoweverQuickItIs)
{
    struct {
        const char* tap;
        QPoint at;
        ui::HKL layout;
        bool quick;
    } cases[] = {
        { "slow on French", FrenchButton, ui::HKL_FR_FR, false },
        { "quick on French", FrenchButton, ui::HKL_FR_FR, true },
        { "slow on English", EnglishButton, ui::HKL_EN_US, false },
        { "quick on English", EnglishButton, ui::HKL_EN_US, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tap);
        if (c.quick) {
            QPointF at(c.at);
            // The release waits in the queue, which owns the event from here on. The press below
            // is delivered at once, and the layout switch it sets off lets the queue run, so the
            // release is handled before the click has returned.
            QCoreApplication::postEvent(form.get(),
                new QMouseEvent(QEvent::MouseButtonRelease, at, at, Qt::LeftButton, Qt::NoButton, {}));
            QTest::mousePress(form.get(), Qt::LeftButton, {}, c.at);
        } else {
            QTest::mouseClick(form.get(), Qt::LeftButton, {}, c.at);
        }
        EXPECT_EQ(ui::GetKeyboardLayout(), c.layout);
        EXPECT_EQ(form->EnglishButton()->State, dsNormal);
        EXPECT_EQ(form->FrenchButton()->State, dsNormal);
        EXPECT_EQ(form->EnglishButton()->ID, -1);
        EXPECT_EQ(form->FrenchButton()->ID, -1);
    }
    EXPECT_TRUE(form->Spots().empty());
}

TEST_F(Form, LiftOverAButtonKeepsTheSpotsIdAndStartsNoGlide)
{
    Press(0, { 500, 300 });
    Move(0, CloseButton);
    // The lift does not reach the spot as an up, which would set its ID to -1 and start a glide.
    // So the spot keeps ID 1 with no finger on it, and the next finger with that ID finds it.
    Release(0, CloseButton);
    TGlowSpot* spot = SpotNo(0);
    EXPECT_EQ(spot->ID, 1);
    EXPECT_TRUE(spot->Completed());
    EXPECT_TRUE(form->isVisible()) << "the Close button fires on a down only";
}

// The next finger to get the id of a spot whose finger lifted over a button finds the spot by it,
// wherever it lands, and the spot jumps right under it: the lift ended the old contact, so the new
// one starts afresh and drags the spot from there. Real fingers get the smallest free id, the
// mouse is always finger 0.
TEST_F(Form, SpotLeftHoldingAnIdJumpsExactlyUnderTheNextFingerWithThatId)
{
    struct {
        const char* input;
        std::function<void(QPoint)> press, move, release;
    } cases[] = {
        { "touch", [this](QPoint at) { Press(0, at); }, [this](QPoint at) { Move(0, at); },
            [this](QPoint at) { Release(0, at); } },
        { "mouse", [this](QPoint at) { QTest::mousePress(form.get(), Qt::LeftButton, {}, at); },
            [this](QPoint at) { QTest::mouseMove(form.get(), at); },
            [this](QPoint at) { QTest::mouseRelease(form.get(), Qt::LeftButton, {}, at); } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        // Each pass leaves its spot behind, so the index of the new one is the count before the
        // press. The start is at y = 150 and then 350, clear of the first spot, which ends at
        // (920, 600).
        std::size_t index = form->Spots().size();
        QPoint start(500, 150 + 200 * int(index));
        c.press(start);
        c.move(start + QPoint(30, 0));
        c.move(KeyboardButton);
        c.release(KeyboardButton);
        ASSERT_EQ(form->Spots().size(), index + 1);
        TGlowSpot* spot = SpotNo(index);
        ASSERT_NE(spot->ID, -1);

        // This point is far from where the finger lifted, so it is the ID that finds the spot. A
        // contact still open would turn this down into a move and add its delta to the 900.
        c.press({ 900, 600 });
        EXPECT_EQ(form->Spots().size(), index + 1) << "found by its id, not made anew";
        EXPECT_EQ(spot->X, 900);
        EXPECT_EQ(spot->Y, 600);
        c.move({ 910, 600 });
        EXPECT_EQ(spot->X, 920) << "the new finger's position plus its own move";
        EXPECT_EQ(spot->Y, 600);
        c.release({ 910, 600 });
        EXPECT_EQ(spot->ID, -1);
    }
}

TEST_F(Form, SecondFingerTakesTheSpotOverAndTheFirstFindsItNoMore)
{
    Press(0, { 500, 300 });
    // Both points go in one event, with finger 0 sent again at its old place. The second finger
    // lands 30 from the spot's centre, inside its radius of 80, and so hits the same spot.
    QTest::touchEvent(form.get(), device.get())
        .move(0, { 500, 300 }, form.get())
        .press(1, { 530, 300 }, form.get());
    ASSERT_EQ(form->Spots().size(), 1u);
    TGlowSpot* spot = SpotNo(0);
    EXPECT_EQ(spot->ID, 2);

    // The first finger's next move: no spot has its id and none lies under it, so a new one.
    QTest::touchEvent(form.get(), device.get())
        .move(0, { 200, 600 }, form.get())
        .move(1, { 530, 300 }, form.get());
    ASSERT_EQ(form->Spots().size(), 2u);
    EXPECT_EQ(SpotNo(1)->ID, 1);
    EXPECT_EQ(spot->ID, 2);
}

TEST_F(Form, KeyboardButtonChangesNothingBeforeAnySpotWasTouched)
{
    // The keyboard writes into the last touched spot. While there is none the button changes
    // nothing, and the tap on it makes no spot either.
    Tap(KeyboardButton);
    EXPECT_TRUE(form->TouchKeyboard1()->isHidden());
    EXPECT_TRUE(form->Edit1()->isHidden());
    EXPECT_FALSE(form->EnglishButton()->Visible);
    EXPECT_FALSE(form->FrenchButton()->Visible);
    EXPECT_TRUE(form->Spots().empty());

    Tap({ 600, 600 });
    Tap(KeyboardButton);
    EXPECT_FALSE(form->TouchKeyboard1()->isHidden());
    EXPECT_FALSE(form->Edit1()->isHidden());
    EXPECT_TRUE(form->EnglishButton()->Visible);
    EXPECT_TRUE(form->FrenchButton()->Visible);
    Tap(KeyboardButton);
    EXPECT_TRUE(form->TouchKeyboard1()->isHidden());
    EXPECT_FALSE(form->FrenchButton()->Visible);
}

TEST_F(Form, SpotsFadeDownJumpToPointFourAndFadeUpAgain)
{
    Tap({ 600, 600 });
    TGlowSpot* spot = SpotNo(0);
    int tick = 0;
    long double previous = spot->Alpha;
    while (!spot->FadeIn && tick < 1000) {
        form->UpdateSpots();
        ++tick;
        // The tick that turns the fade round sets Alpha to 0.4, so the usual step of 0.012 is not
        // checked on it.
        if (!spot->FadeIn) {
            EXPECT_NEAR(double(previous - spot->Alpha), 0.012, 1e-12);
            EXPECT_GE(spot->Alpha, 0.3L);
        }
        previous = spot->Alpha;
    }
    // After 58 ticks Alpha is 1 - 0.696 = 0.304, still high enough; the 59th would give 0.292 and
    // turns the fade round.
    EXPECT_EQ(tick, 59) << "1.0 falls below 0.3 on the 59th tick";
    EXPECT_EQ(spot->Alpha, 0.4L);
    int rising = 0;
    while (spot->FadeIn && rising < 1000) {
        form->UpdateSpots();
        ++rising;
    }
    EXPECT_GT(spot->Alpha, 1.0L);
    EXPECT_NEAR(double(spot->Alpha), 0.4 + 0.012 * rising, 1e-9);
    // From 0.4 to 1.0 takes 0.6 / 0.012 = 50 steps, but the fade turns only above 1.0. Rounding in
    // the sum decides whether the 50th step is already above it or a 51st is needed.
    EXPECT_GE(rising, 50);
    EXPECT_LE(rising, 51);
    form->UpdateSpots();
    EXPECT_LT(spot->Alpha, 1.0L + 0.012L);
    EXPECT_FALSE(spot->FadeIn);
}

TEST_F(Form, CounterShowsZeroUntilTheFirstFullSecond)
{
    // These 40 frames fall at 5000 to 5936. The one at 5999 is the 41st, 999 ms in, and shows
    // nothing yet; the one at 6000 is the 42nd and completes the second, so the counter shows 42.
    for (int frame = 0; frame < 40; ++frame) {
        form->Timer1Timer();
        ticks += 24;
    }
    EXPECT_EQ(ticks, 5960u);
    EXPECT_EQ(form->FPS(), 0);
    ticks = 5999;
    form->Timer1Timer();
    EXPECT_EQ(form->FPS(), 0);
    ticks = 6000;
    form->Timer1Timer();
    EXPECT_EQ(form->FPS(), 42);
    form->Timer1Timer();
    EXPECT_EQ(form->FPS(), 42) << "a new second has begun";
}

TEST_F(Form, CounterSurvivesTheTickCountWrappingAround)
{
    // Closing and showing the form starts the count afresh at the new tick value. From 256 below 2
    // to the 32nd, 1000 more wraps to 744, but the unsigned difference is still 1000, so the
    // second frame completes the second.
    form->close();
    ticks = 0xFFFFFF00u;
    form->show();
    form->Timer1Timer();
    ticks = 0xFFFFFF00u + 1000; // wrapped past zero
    form->Timer1Timer();
    EXPECT_EQ(form->FPS(), 2);
}

TEST_F(Form, SwitchOfLayoutChangesTheKeys)
{
    Tap({ 600, 600 });
    Tap(KeyboardButton);
    auto* keyboard = form->TouchKeyboard1();
    const ui::TKeyCap& firstLetter = keyboard->Caps()[15];
    EXPECT_EQ(keyboard->CaptionOf(firstLetter), "q");
    Tap(FrenchButton);
    // The key keeps its place in the list and changes its caption, so the list is read again after
    // each switch.
    EXPECT_EQ(keyboard->CaptionOf(keyboard->Caps()[15]), "a");
    Tap(EnglishButton);
    EXPECT_EQ(keyboard->CaptionOf(keyboard->Caps()[15]), "q");
}

TEST_F(Form, KeyboardTypesIntoTheEditBoxAsSoonAsItIsShown)
{
    Tap({ 600, 600 });
    Tap(KeyboardButton);
    // The edit box has to get the focus from the Keyboard button alone, as no touch has landed on
    // it. What the keys type there then goes on into the spot's caption.
    EXPECT_TRUE(form->Edit1()->hasFocus());
    TapKey("o");
    TapKey("k");
    EXPECT_EQ(SpotNo(0)->Caption, "ok");
}

TEST_F(Form, TypingEditsTheCaptionOfTheLastTouchedSpot)
{
    Tap({ 600, 600 });
    Tap(KeyboardButton);
    Tap(form->Edit1()->geometry().center());
    ASSERT_TRUE(form->Edit1()->hasFocus()) << "the edit box takes its own touches";
    TapKey("h");
    TapKey("i");
    TGlowSpot* first = SpotNo(0);
    EXPECT_EQ(first->Caption, "hi");
    EXPECT_TRUE(form->Edit1()->hasFocus());
    EXPECT_EQ(form->Spots().size(), 1u) << "touches on the keyboard and the edit box make no spot";

    // Touching another spot makes the edit box show that spot's caption, empty for a new one, and
    // later typing goes there. Changing the text this way must not overwrite the previous spot,
    // whose caption is found again at the end.
    Tap({ 900, 650 });
    EXPECT_EQ(form->Spot(), SpotNo(1));
    EXPECT_EQ(form->Edit1()->text(), "");
    TapKey("o");
    EXPECT_EQ(SpotNo(1)->Caption, "o");
    Tap({ 600, 600 });
    EXPECT_EQ(form->Edit1()->text(), "hi");
}

TEST_F(Form, EscapeClosesTheFormAlsoWhileTheEditBoxHasTheFocus)
{
    Tap({ 600, 600 });
    Tap(KeyboardButton);
    form->Edit1()->setFocus();
    QTest::keyClick(form->Edit1(), Qt::Key_A);
    EXPECT_EQ(form->Edit1()->text(), "a");
    EXPECT_TRUE(form->isVisible());
    // The key is sent to the edit box, so the form has to catch Escape there while letting other
    // keys through, as the a above shows. Closing also ends the window's registration for touch.
    QTest::keyClick(form->Edit1(), Qt::Key_Escape);
    EXPECT_FALSE(form->isVisible());
    EXPECT_FALSE(touch::IsTouchWindow(form.get()));
}

TEST_F(Form, CloseButtonClosesTheForm)
{
    Press(0, CloseButton);
    EXPECT_FALSE(form->isVisible());
}

TEST_F(Form, LeftMouseButtonIsFingerZero)
{
    QTest::mousePress(form.get(), Qt::LeftButton, {}, { 400, 300 });
    ASSERT_EQ(form->Spots().size(), 1u);
    TGlowSpot* spot = SpotNo(0);
    EXPECT_EQ(spot->ID, 0);
    EXPECT_EQ(spot->X, 400);
    QTest::mouseMove(form.get(), { 410, 300 });
    EXPECT_EQ(spot->X, 420);
    QTest::mouseRelease(form.get(), Qt::LeftButton, {}, { 410, 300 });
    EXPECT_EQ(spot->ID, -1);
    QTest::mouseClick(form.get(), Qt::RightButton, {}, { 700, 300 });
    EXPECT_EQ(form->Spots().size(), 1u) << "only the left button";
}

TEST_F(Form, TouchPointsAreTakenAsClientPointsWhereverTheWindowIs)
{
    // As with a panel along the top of the screen: the window starts 40 pixels down.
    form->move(0, 40);
    QTest::qWait(20);
    ASSERT_EQ(form->mapToGlobal(QPoint(0, 0)), QPoint(0, 40));
    Press(0, { 500, 300 });
    ASSERT_EQ(form->Spots().size(), 1u);
    EXPECT_EQ(SpotNo(0)->X, 500);
    EXPECT_EQ(SpotNo(0)->Y, 340) << "the screen position, used unchanged";
}

TEST_F(Form, MouseEventsMadeFromTouchAreIgnored)
{
    QPointF at(400, 300);
    // Qt has already delivered the touch itself, so handling the mouse event made from it as well
    // would treat one finger as two. The source given here marks the event as made from touch.
    QMouseEvent press(QEvent::MouseButtonPress, at, at, at, Qt::LeftButton, Qt::LeftButton, {},
        Qt::MouseEventSynthesizedByQt, device.get());
    QApplication::sendEvent(form.get(), &press);
    EXPECT_TRUE(form->Spots().empty());
}

TEST_F(Form, FrameShowsSpotsOverBlackAndButtonsOverSpots)
{
    Press(0, { 500, 300 });
    TGlowSpot* spot = SpotNo(0);
    spot->Color = 0x00FF00;
    form->Timer1Timer();
    // A grab draws the form anew as a whole, so this checks the order of the layers and not what a
    // tick repaints. Close starts at x = 40, so 41 is just inside its left edge.
    QImage frame = form->grab().toImage();
    EXPECT_EQ(frame.pixelColor(900, 700), QColor(0, 0, 0));
    EXPECT_GT(frame.pixelColor(500, 300).green(), 200);
    EXPECT_LT(frame.pixelColor(500, 300).red(), 60);
    EXPECT_EQ(frame.pixelColor(41, 690), QColor(128, 128, 128)) << "the Close button's inner frame";
    int lit = 0;
    for (int y = 10; y < 30; ++y)
        for (int x = 10; x < 80; ++x)
            lit += frame.pixelColor(x, y).red() > 200;
    EXPECT_GT(lit, 20) << "the counter";
}

// What the window shows, in device pixels: the pixels the ticks left in the window's backing store,
// not a grab drawn anew.
QImage OnScreen(QWidget* window)
{
    QPaintDevice* device = window->backingStore()->paintDevice();
    if (!device || device->devType() != QInternal::Image) {
        ADD_FAILURE() << "the backing store is no image";
        return {};
    }
    // The next tick paints into the same store, so without a deep copy an earlier frame would
    // change under the test.
    QImage image = static_cast<QImage*>(device)->copy();
    image.setDevicePixelRatio(1);
    return image;
}

TEST_F(Form, TickRedrawsWhereASpotWasAndWhereItIsNow)
{
    Press(0, { 500, 300 });
    TGlowSpot* spot = SpotNo(0);
    spot->Color = 0x00FF00;
    form->Timer1Timer();
    QImage before = OnScreen(form.get());
    ASSERT_GT(before.pixelColor(500, 300).green(), 200);

    // The spot jumps to 600 + 100 = 700 and 450 + 150 = 600, far enough for the old and new discs
    // not to overlap. A tick that redrew the new place alone would leave the old disc standing.
    Move(0, { 600, 450 });
    ASSERT_EQ(spot->X, 700);
    form->Timer1Timer();
    QImage after = OnScreen(form.get());
    EXPECT_EQ(after.pixelColor(500, 300), QColor(0, 0, 0)) << "where it was";
    EXPECT_GT(after.pixelColor(700, 600).green(), 200) << "where it is";
    EXPECT_EQ(after.pixelColor(41, 690), QColor(128, 128, 128)) << "the Close button's inner frame";
    // Images in different formats compare unequal, so the grab is converted first. Comparing whole
    // frames also finds leftovers that the single pixels above would miss.
    EXPECT_EQ(after, form->grab().toImage().convertToFormat(after.format()))
        << "the same frame as one drawn whole";
}

// Paint events of the form, with their regions.
class PaintRecorder : public QObject {
public:
    // The filter sees the events sent to this widget, not those of its children, and returns false
    // so that the widget still paints.
    explicit PaintRecorder(QWidget* widget) { widget->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            regions << static_cast<QPaintEvent*>(event)->region();
        return false;
    }
    QList<QRegion> regions;
};

TEST_F(Form, WithNothingMovingOnlyTheCounterIsDrawnOnceASecond)
{
    form->Timer1Timer();
    PaintRecorder paints(form.get());
    // The 50 ticks of 10 ms bring the count to 5500, short of the full second at 6000.
    for (int tick = 0; tick < 50; ++tick) {
        form->Timer1Timer();
        ticks += 10;
    }
    EXPECT_TRUE(paints.regions.isEmpty()) << "nothing changed";
    ticks = 6000;
    form->Timer1Timer();
    // No event loop runs between the tick and this check, so the tick has to repaint at once and
    // not just ask for it.
    ASSERT_EQ(paints.regions.size(), 1);
    EXPECT_TRUE(QRect(0, 0, 200, 60).contains(paints.regions[0].boundingRect()))
        << "the counter's rectangle only";
    int lit = 0;
    QImage frame = OnScreen(form.get());
    for (int y = 10; y < 30; ++y)
        for (int x = 10; x < 80; ++x)
            lit += frame.pixelColor(x, y).red() > 200;
    EXPECT_GT(lit, 20);

    // A faded spot changes every tick, a pressed button once.
    Tap({ 600, 600 });
    // The tap causes paints of its own; dropping them leaves one for each of the two ticks below.
    paints.regions.clear();
    form->Timer1Timer();
    form->Timer1Timer();
    EXPECT_EQ(paints.regions.size(), 2);
}

TEST_F(Form, SpotThatCannotBeMadeReportsTheErrorAndLosesNoTouch)
{
    touch::CoRevokeClassObject(touch::CLSID_ManipulationProcessor);
    // The spot is made while Qt delivers the event, so the error has to be caught and presented
    // there; Qt does not support exceptions thrown out through its event delivery.
    Press(0, { 500, 300 });
    EXPECT_TRUE(form->Spots().empty());
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].startsWith("Class not registered, ClassID: {")) << errors[0].toStdString();
    // Registered again for the press below and for later tests. The first finger is still down at
    // that press, and its failed spot must not keep the second from getting one.
    touch::CoRegisterClassObject(touch::CLSID_ManipulationProcessor, [] {
        return touch::RefPtr<touch::IUnknown>(
            static_cast<touch::IManipulationProcessor*>(touch::TManipulationProcessor::Create().get()));
    });
    Press(1, { 700, 300 });
    EXPECT_EQ(form->Spots().size(), 1u);
}

// Run with QT_SCALE_FACTOR=2 (ctest's glowtouch_tests.ScaledTwice): a 1280 x 800 screen at twice the
// size is 640 x 400 logical pixels. The form keeps its design in the screen's device pixels, so
// Close and Keyboard stay on it and the keyboard panel keeps clear of them.
class Scaled : public Form {
protected:
    void SetUp() override
    {
        // SetUp runs after the base constructor has built and shown the form. A skip here keeps
        // the test's body from running, which would fail its first check at scale 1.
        if (form->devicePixelRatioF() == 1)
            GTEST_SKIP() << "needs QT_SCALE_FACTOR";
        form->setGeometry(0, 0, 640, 400);
        QTest::qWait(20);
    }
    // Qt's events and geometry are in logical pixels, the form's design in device pixels: at scale
    // 2, (600, 500) is sent as (300, 250).
    QPoint Logical(QPoint device) const { return device / form->devicePixelRatioF(); }
};

TEST_F(Scaled, FormKeepsItsDesignInDevicePixels)
{
    EXPECT_EQ(form->devicePixelRatioF(), 2);
    EXPECT_EQ(form->ClientSize(), QSize(1280, 800));
    EXPECT_EQ(form->CloseButton()->ClientRect(), (ui::TRect { 40, 650, 120, 730 }));

    Tap(Logical({ 600, 500 }));
    ASSERT_EQ(form->Spots().size(), 1u);
    EXPECT_EQ(SpotNo(0)->X, 600) << "touch points in device pixels";
    EXPECT_EQ(SpotNo(0)->Y, 500);

    Tap(Logical(KeyboardButton));
    ASSERT_FALSE(form->TouchKeyboard1()->isHidden());
    // The halved edges are rounded outwards: the top goes from 59.5 to 59 and the right edge from
    // 362.5 to 363, which gives 353 x 126.
    EXPECT_EQ(form->TouchKeyboard1()->geometry(), QRect(10, 59, 353, 126)) << "(20, 119) 705 x 251 halved";
    EXPECT_EQ(form->Edit1()->geometry(), QRect(10, 40, 353, 17));
    TapKey("a");
    EXPECT_EQ(SpotNo(0)->Caption, "a");
    Tap(Logical(KeyboardButton));
    EXPECT_TRUE(form->TouchKeyboard1()->isHidden()) << "the Keyboard button is still reachable";

    form->Timer1Timer();
    QImage frame = OnScreen(form.get());
    ASSERT_EQ(frame.size(), QSize(1280, 800));
    EXPECT_EQ(frame.pixelColor(41, 690), QColor(128, 128, 128)) << "the Close button's inner frame";
    EXPECT_EQ(frame.pixelColor(141, 690), QColor(128, 128, 128)) << "the Keyboard button's inner frame";
    QImage grabbed = form->grab().toImage();
    ASSERT_EQ(grabbed.size(), QSize(1280, 800));
    EXPECT_EQ(grabbed.pixelColor(41, 690), QColor(128, 128, 128)) << "a grab, drawn through the canvas";

    QTest::mousePress(form.get(), Qt::LeftButton, {}, Logical(CloseButton));
    EXPECT_FALSE(form->isVisible());
}

} // namespace
