/*
 * Checks the key tables and their geometry directly, then drives a real keyboard widget with
 * simulated touches and clicks and reads what arrives in an edit box. Keys are found by the
 * caption they show at that moment, so pressing one by name also checks the shift state. The
 * active keyboard layout is shared by the whole program, so tests that change it must put en-US
 * back.
 */
#include "platform/ui/keyboard/TTouchKeyboard.h"

#include "platform/rtl/Exception.h"

#include <QLineEdit>
#include <QPointingDevice>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

using namespace ui;

QString CharacterRow(const TKeyLayout& layout, int row)
{
    QString chars;
    for (const auto& key : layout.Rows()[row])
        if (key.Kind == TKeyKind::Character)
            chars += key.Normal;
    return chars;
}

TEST(KeyLayout, EachLayoutHasItsOwnLetterRows)
{
    // The last case is a value without a table of its own, which must fall back to the US rows.
    struct {
        HKL layout;
        QString top, home, bottom;
    } cases[] = {
        { HKL_EN_US, "qwertyuiop[]\\", "asdfghjkl;'", "zxcvbnm,./" },
        { HKL_FR_FR, "azertyuiop^$", "qsdfghjklmù*", "<wxcvbn,;:!" },
        { HKL_DE_DE, "qwertzuiopü+", "asdfghjklöä#", "<yxcvbnm,.-" },
        { 0x04110411, "qwertyuiop[]\\", "asdfghjkl;'", "zxcvbnm,./" },
    };
    for (const auto& c : cases) {
        auto layout = TKeyLayout::Standard(c.layout);
        EXPECT_EQ(CharacterRow(layout, 1), c.top) << std::hex << c.layout;
        EXPECT_EQ(CharacterRow(layout, 2), c.home) << std::hex << c.layout;
        EXPECT_EQ(CharacterRow(layout, 3), c.bottom) << std::hex << c.layout;
    }
}

TEST(KeyLayout, EveryRowIsStretchedToTheFullWidth)
{
    auto caps = TKeyLayout::Standard(HKL_FR_FR).Arrange(QSizeF(705, 251), 2);
    // Groups caps into rows by the whole part of their top edge: rows are 50.2 high, so the tops
    // 2, 52.2, 102.4, 152.6 and 202.8 give five keys.
    std::map<int, std::pair<double, double>> rowSpan;
    for (const auto& cap : caps) {
        EXPECT_TRUE(QRectF(0, 0, 705, 251).contains(cap.Rect));
        // A new row starts with an impossibly large left and a right of 0, so its first cap
        // replaces both.
        auto& [left, right] = rowSpan.try_emplace(int(cap.Rect.top()), 1e9, 0).first->second;
        left = std::min(left, cap.Rect.left());
        right = std::max(right, cap.Rect.right());
    }
    ASSERT_EQ(rowSpan.size(), 5u);
    for (auto& [top, span] : rowSpan) {
        if (top > 200)
            continue; // the space bar sits in the middle of its row
        EXPECT_DOUBLE_EQ(span.first, 2);
        // The right edge is a sum of scaled widths and may be off by rounding; the left one is
        // just 0 + 2 and can be compared exactly.
        EXPECT_NEAR(span.second, 703, 1e-9);
    }
}

TEST(KeyboardLayoutSwitch, UnknownLayoutChangesNothingAndReportsFailure)
{
    ASSERT_EQ(GetKeyboardLayout(), HKL_EN_US);
    EXPECT_EQ(ActivateKeyboardLayout(0x04110411, 0), 0u);
    EXPECT_EQ(GetKeyboardLayout(), HKL_EN_US);
    // A successful switch returns the layout that was active before, so these two calls check each
    // other and leave en-US active for the next test.
    EXPECT_EQ(ActivateKeyboardLayout(HKL_DE_DE, 0), HKL_EN_US);
    EXPECT_EQ(ActivateKeyboardLayout(HKL_EN_US, 0), HKL_DE_DE);
}

// A window with an edit box above the keyboard, the edit box focused, as a person would use it.
class Keyboard : public testing::Test {
protected:
    Keyboard()
    {
        // Adding the widgets to the layout makes them children of window, which deletes them; the
        // fixture must not.
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(edit);
        layout->addWidget(keyboard);
        keyboard->setFixedSize(705, 251);
        window.show();
        // An EXPECT, because the ASSERT macros return from the function and cannot be used in a
        // constructor.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        window.activateWindow();
        edit->setFocus();
    }
    // Runs after a failed test as well, so one failure does not pass its layout on to the next
    // test.
    ~Keyboard() override { ActivateKeyboardLayout(HKL_EN_US, 0); }

    // Takes the first cap with the caption, so "Shift" means the left one. If none matches, the
    // test fails and the point (0, 0) is returned, which lies in the margin outside every key.
    QPoint CentreOf(const QString& caption)
    {
        for (const auto& cap : keyboard->Caps())
            if (keyboard->CaptionOf(cap) == caption)
                return cap.Rect.center().toPoint();
        ADD_FAILURE() << "no key " << caption.toStdString();
        return {};
    }

    void Touch(const QString& caption)
    {
        QPoint at = CentreOf(caption);
        // Each statement sends its event when the temporary sequence is destroyed, so press and
        // release arrive separately, as from a real finger.
        QTest::touchEvent(&window, device.get()).press(0, keyboard->mapTo(&window, at), &window);
        QTest::touchEvent(&window, device.get()).release(0, keyboard->mapTo(&window, at), &window);
    }

    void Click(const QString& caption) { QTest::mouseClick(keyboard, Qt::LeftButton, {}, CentreOf(caption)); }

    QWidget window;
    QLineEdit* edit = new QLineEdit;
    TTouchKeyboard* keyboard = new TTouchKeyboard;
    std::unique_ptr<QPointingDevice> device { QTest::createTouchDevice() };
};

TEST_F(Keyboard, KeysTypeIntoTheFocusedControlWhichKeepsTheFocus)
{
    Touch("h");
    Click("i");
    Touch("Shift");
    EXPECT_EQ(keyboard->CaptionOf(keyboard->Caps()[0]), "~");
    Touch("!");
    EXPECT_EQ(keyboard->CaptionOf(keyboard->Caps()[0]), "`") << "shift holds for one key";
    Touch("Shift");
    // This types a second '!', which Bksp then removes, leaving "hi!".
    Touch("!");
    Click("Bksp");
    EXPECT_EQ(edit->text(), "hi!");
    EXPECT_TRUE(edit->hasFocus());
    EXPECT_EQ(keyboard->focusPolicy(), Qt::NoFocus);
}

TEST_F(Keyboard, CapsLockShiftsLettersOnly)
{
    Click("Caps");
    // Finding "A" proves that the caption changed; finding "1" next proves that the digit's did
    // not.
    Click("A");
    Click("1");
    Click("Caps");
    Click("a");
    EXPECT_EQ(edit->text(), "A1a");
}

TEST_F(Keyboard, FollowsTheActiveLayoutAtOnce)
{
    // Caps 0 to 12 are characters, 13 is Backspace and 14 is Tab, so 15 is the first letter in all
    // three layouts. The point is taken before the switch: the French keys are wider, yet it still
    // falls on the first letter, now "a".
    QPoint firstLetter = keyboard->Caps()[15].Rect.center().toPoint();
    EXPECT_EQ(keyboard->CaptionOf(keyboard->Caps()[15]), "q");
    ActivateKeyboardLayout(HKL_FR_FR, 0);
    EXPECT_EQ(keyboard->KeyboardLayout(), HKL_FR_FR);
    EXPECT_EQ(keyboard->CaptionOf(keyboard->Caps()[15]), "a");
    QTest::mouseClick(keyboard, Qt::LeftButton, {}, firstLetter);
    Click("é");
    ActivateKeyboardLayout(HKL_DE_DE, 0);
    Click("ß");
    Click("z");
    EXPECT_EQ(edit->text(), "aéßz");
}

TEST_F(Keyboard, NothingIsTypedWithoutAFocusedControl)
{
    edit->clearFocus();
    Touch("x");
    EXPECT_EQ(edit->text(), "");
}

TEST_F(Keyboard, OnlyTheStandardLayoutOfKeysIsOffered)
{
    keyboard->setProperty("Layout", "Standard");
    EXPECT_EQ(keyboard->Layout(), "Standard");
    // Calls the setter directly so that the exception reaches the test without passing through
    // Qt's property system.
    EXPECT_THROW(keyboard->SetLayout("Numeric"), rtl::EArgumentException);
    EXPECT_TRUE(keyboard->setProperty("GradientStart", 0x123456));
    EXPECT_EQ(keyboard->GradientStart(), 0x123456u);
}

} // namespace
