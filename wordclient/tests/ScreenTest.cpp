// The client's window on every screen of project_add_screen_test: reachable as a whole, its
// controls where their anchors put them, and drawn whole at fractional scale factors.

#include "platform/ui/anchors/tests/ScreenChecks.h"
#include "platform/ui/listbox/TListBox.h"
#include "wordclient/MainForm.h"

#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <gtest/gtest.h>

namespace {

using namespace ui::screentest;

class ClientWindow : public testing::Test {
protected:
    void SetUp() override { ShowAsTheProgramDoes(form); }

    template<typename T> T& Find(const char* name) { return *form.findChild<T*>(name); }

    wordclient::TForm1 form;
};

TEST_F(ClientWindow, IsOnTheScreenWithItsControlsAnchored)
{
    ExpectFrameOnScreen(form);
    const wordclient::TForm1 designed;
    ExpectAnchoredAsDesigned(form, designed);
}

// The list box's and the memo's frames are drawn on every side, in device pixels.
TEST_F(ClientWindow, TheListBoxAndTheMemoShowTheirWholeFrames)
{
    ExpectWholeFrame(form, Find<ui::TListBox>("ListBox1"));
    ExpectWholeFrame(form, Find<QPlainTextEdit>("Memo1"));
}

// "Stop after" keeps a gap before its edit box in device pixels, whatever the font's hinting at
// the scale factor makes of its width.
TEST_F(ClientWindow, TheStopAfterCaptionKeepsClearOfItsEditBox)
{
    const QLabel& label = Find<QLabel>("Label1");
    const QLineEdit& edit = Find<QLineEdit>("Edit1");
    const QImage window = form.grab().toImage();
    const qreal ratio = window.devicePixelRatio();
    const QColor paper = window.pixelColor(QPoint(int(label.x() * ratio), int((label.y() - 3) * ratio)));
    // The rightmost device column with ink of the caption.
    int ink = -1;
    for (int x = int(label.x() * ratio); x < int(edit.x() * ratio); ++x)
        for (int y = int(label.y() * ratio); y < int((label.y() + label.height()) * ratio); ++y)
            if (std::abs(window.pixelColor(x, y).lightness() - paper.lightness()) > 60)
                ink = x;
    ASSERT_GE(ink, 0) << "the caption is not drawn";
    EXPECT_GE(int(edit.x() * ratio) - ink, int(2 * ratio))
        << "the caption ends at device column " << ink << ", the edit box starts at " << edit.x() * ratio
        << " on " << ScreenName();
}

} // namespace
