// The list's window on every screen of project_add_screen_test: reachable as a whole, its list and
// button where their anchors put them.

#include "platform/ui/anchors/tests/ScreenChecks.h"
#include "vislist/MainForm.h"

#include <QListWidget>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

using namespace ui::screentest;

TEST(ListWindow, IsOnTheScreenWithItsControlsAnchored)
{
    vislist::TForm17 form;
    ShowAsTheProgramDoes(form);
    ExpectFrameOnScreen(form);
    const vislist::TForm17 designed;
    ExpectAnchoredAsDesigned(form, designed);
    const QPushButton& button = *form.findChild<QPushButton*>("Button1");
    EXPECT_TRUE(form.rect().contains(button.geometry())) << "the button is cut off on " << ScreenName();
    ExpectWholeFrame(form, *form.findChild<QListWidget*>("ListBox1"));
}

} // namespace
