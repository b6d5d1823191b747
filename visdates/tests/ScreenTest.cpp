// The value form's window on every screen of project_add_screen_test: reachable as a whole, its
// list where its anchors put it.

#include "platform/ui/anchors/tests/ScreenChecks.h"
#include "visdates/MainForm.h"

#include <gtest/gtest.h>

namespace {

using namespace ui::screentest;

TEST(ValueWindow, IsOnTheScreenWithItsListAnchored)
{
    visdates::TForm17 form;
    ShowAsTheProgramDoes(form);
    ExpectFrameOnScreen(form);
    const visdates::TForm17 designed;
    ExpectAnchoredAsDesigned(form, designed);
}

} // namespace
