// The date log's window on every screen of project_add_screen_test: reachable as a whole.

#include "Tessaly/Unit5.h"
#include "platform/ui/anchors/tests/ScreenChecks.h"

#include <QPlainTextEdit>
#include <gtest/gtest.h>

namespace {

TEST(DateLogWindow, IsOnTheScreen)
{
    tessaly::TForm5 form;
    ui::screentest::ShowAsTheProgramDoes(form);
    ui::screentest::ExpectFrameOnScreen(form);
    ui::screentest::ExpectWholeFrame(form, *form.findChild<QPlainTextEdit*>("Memo1"));
}

} // namespace
