// The glow window on every screen of project_add_screen_test: it fills the screen's work area, no
// more.

#include "glowtouch/TTouchForm.h"
#include "platform/ui/anchors/tests/ScreenChecks.h"

#include <gtest/gtest.h>

namespace {

TEST(GlowWindow, IsOnTheScreen)
{
    glowtouch::TTouchForm form;
    ui::screentest::ShowAsTheProgramDoes(form);
    ui::screentest::ExpectFrameOnScreen(form);
}

} // namespace
