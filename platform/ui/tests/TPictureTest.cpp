/*
 * Exercises file decoding and the stretched image control with real files and rendered pixels. The
 * decoding tests write their input into a temporary directory that is removed with its
 * QTemporaryDir object, so they need no stored pictures.
 */
#include "platform/ui/EInvalidGraphic.h"
#include "platform/ui/TImage.h"
#include "platform/ui/TWICImage.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

TEST(WICImage, DecodesAJpegFile)
{
    QTemporaryDir dir;
    QImage source(40, 30, QImage::Format_RGB32);
    source.fill(QColor(200, 40, 40));
    const QString path = dir.filePath("red.jpg");
    ASSERT_TRUE(source.save(path, "JPEG"));

    ui::TWICImage picture;
    picture.LoadFromFile(path);
    EXPECT_EQ(picture.Image().size(), QSize(40, 30));
    // JPEG is lossy, so the red of 200 may come back slightly changed; 192 to 208 passes.
    EXPECT_NEAR(qRed(picture.Image().pixel(20, 15)), 200, 8);
}

TEST(WICImage, FileThatIsNoPictureRaisesInvalidGraphicNamingTheFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("broken.jpg");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("this is text, not a picture");
    file.close();

    // Two different failures, content that cannot be decoded and a file that does not exist, must
    // raise the same error class.
    for (const QString& name : { path, dir.filePath("missing.jpg") }) {
        ui::TWICImage picture;
        try {
            picture.LoadFromFile(name);
            // Records the failure without leaving the test, so the second name is still tried.
            ADD_FAILURE() << "no error for " << name.toStdString();
        } catch (const ui::EInvalidGraphic& error) {
            EXPECT_STREQ(error.ClassName(), "EInvalidGraphic");
            EXPECT_NE(error.Message().find(name.toStdString()), std::string::npos) << error.Message();
        }
    }
}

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
    EXPECT_EQ(shown.pixelColor(100, 140), QColor(Qt::blue));
    // Stretching 20 columns to 200 pixels makes the yellow one about 10 wide, so x = 2 lies inside
    // it, away from the blended edge.
    EXPECT_EQ(shown.pixelColor(2, 75), QColor(255, 255, 0));
}

} // namespace
