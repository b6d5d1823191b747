/*
 * Checks on rendered pixels that a stretched picture fills the control, also after the control
 * changes size.
 */
#include "platform/ui/picture/TImage.h"

#include <gtest/gtest.h>

namespace {

TEST(Image, StretchFillsTheControlIgnoringTheAspectRatio)
{
    QImage picture(20, 10, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    for (int y = 0; y < 10; ++y)
        picture.setPixel(0, y, qRgb(255, 255, 0)); // a yellow left column

    ui::TImage image;
    image.SetPicture(picture);
    image.SetStretch(true);
    image.resize(200, 150);
    const QImage shown = image.grab().toImage();
    // Keeping the 2:1 ratio would make the picture 200 x 100, leaving y = 140 uncovered.
    EXPECT_EQ(shown.pixelColor(100, 140), QColor(Qt::blue));
    EXPECT_EQ(shown.pixelColor(2, 75), QColor(255, 255, 0));

    image.resize(400, 20); // a new size scales the picture anew
    const QImage wide = image.grab().toImage();
    EXPECT_EQ(wide.pixelColor(399, 19), QColor(Qt::blue));
    // The one yellow column of 20 is now 400 / 20 = 20 pixels wide.
    EXPECT_EQ(wide.pixelColor(5, 10), QColor(255, 255, 0));
}

} // namespace
