// The stack's window on every screen of project_add_screen_test: reachable as a whole, and its
// pictures made for the panel's device pixels, so that at a scale factor of 2 their edges are as
// sharp as at 1.

#include "picstack/StackPictures.h"
#include "picstack/TForm21.h"
#include "platform/ui/anchors/tests/ScreenChecks.h"
#include "platform/ui/imaging/DevicePixels.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace {

using namespace ui::screentest;

// One landscape picture, shown 800 x 600 at the stack's top left, of twice that size: its edge at
// 400 and half a pixel of the shown picture, so at scale 1 one pixel of grey lies between black
// and white.
class StackWindow : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        path = folder.filePath("edge.jpg");
        ASSERT_TRUE(WriteEdgePicture(path, QSize(1600, 1200), 801));
        form = std::make_unique<picstack::TForm21>(nullptr, folder.path());
        form->HandleNeeded();
        ShowAsTheProgramDoes(*form);
    }

    QTemporaryDir folder;
    QString path;
    std::unique_ptr<picstack::TForm21> form;
};

TEST_F(StackWindow, IsOnTheScreen)
{
    ExpectFrameOnScreen(*form);
}

TEST_F(StackWindow, PicturesAreAsSharpAsAtScaleOne)
{
    ASSERT_EQ(form->DrawStack().size(), 1);
    const picstack::TD2DDrawItem& item = *form->DrawStack().front();
    const qreal ratio = form->Panel()->devicePixelRatioF();
    // Shown at the designed size, made of the device pixels it covers (memory grows with them).
    EXPECT_EQ(QSizeF(item.Width(), item.Height()), QSizeF(800, 600));
    EXPECT_EQ(item.Bitmap()->Image().size(), ui::DevicePixels(QSize(800, 600), ratio));

    const QImage atOne = picstack::DecodeStackPictures({ path }).front().image;
    const QRect edge(380, 100, 40, 200);
    const double expected = EdgeSharpness(atOne, edge);
    ASSERT_GT(expected, 100) << "the fixture's edge is not sharp";

    const QImage shown = form->Panel()->grab().toImage();
    const QRect rows(
        int(edge.x() * ratio), int(edge.y() * ratio), int(edge.width() * ratio), int(edge.height() * ratio));
    ASSERT_TRUE(shown.rect().contains(rows)) << "the panel is too small on " << ScreenName();
    EXPECT_GE(EdgeSharpness(shown, rows), 0.9 * expected) << "at scale " << ratio << " on " << ScreenName();
}

} // namespace
