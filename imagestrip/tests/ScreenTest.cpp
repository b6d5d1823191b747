// The strip's window on every screen of project_add_screen_test: reachable as a whole, and its
// pictures made for the panel's device pixels, so that at a scale factor of 2 their edges are as
// sharp as at 1.

#include "imagestrip/Unit31.h"
#include "platform/ui/anchors/tests/ScreenChecks.h"
#include "platform/ui/gesture/TPanel.h"
#include "platform/ui/imaging/DevicePixels.h"
#include "platform/ui/picture/TImage.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace {

using namespace ui::screentest;

// One picture of four times the panel's size, its edge at a quarter of the panel's width and half a
// pixel (of the panel's at scale 1): shown at 1, one pixel of grey lies between black and white.
class StripWindow : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        path = folder.filePath("edge.jpg");
        ASSERT_TRUE(WriteEdgePicture(path, QSize(4 * 513, 4 * 329), 4 * 128 + 2));
        form = std::make_unique<imagestrip::TForm31>(nullptr, folder.path());
        ASSERT_TRUE(QTest::qWaitFor([&] { return !form->Loading(); }, 60000));
        ShowAsTheProgramDoes(*form);
    }

    QTemporaryDir folder;
    QString path;
    std::unique_ptr<imagestrip::TForm31> form;
};

TEST_F(StripWindow, IsOnTheScreen)
{
    ExpectFrameOnScreen(*form);
}

TEST_F(StripWindow, PicturesAreAsSharpAsAtScaleOne)
{
    const auto pictures = form->Panel1->findChildren<ui::TImage*>(Qt::FindDirectChildrenOnly);
    ASSERT_EQ(pictures.size(), 1);
    const qreal ratio = form->Panel1->devicePixelRatioF();
    // Memory goes with the device pixels: four times the bytes at a scale factor of 2.
    EXPECT_EQ(pictures[0]->Picture().size(), ui::DevicePixels(form->Panel1->size(), ratio));

    // What scale 1 shows, pixel for pixel: the picture made at the panel's logical size.
    const QImage atOne = *imagestrip::LoadBitmapFromFile(path, form->Panel1->size());
    const double expected = EdgeSharpness(atOne, QRect(96, 100, 64, 129));
    ASSERT_GT(expected, 100) << "the fixture's edge is not sharp";

    const QImage shown = form->Panel1->grab().toImage();
    const QRect rows(int(96 * ratio), int(100 * ratio), int(64 * ratio), int(129 * ratio));
    const double sharpness = EdgeSharpness(shown, rows);
    EXPECT_GE(sharpness, 0.9 * expected) << "at scale " << ratio << " on " << ScreenName();
}

} // namespace
