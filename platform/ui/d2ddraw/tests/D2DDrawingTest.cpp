/*
 * Draws on a 100 x 100 image target and checks the outcome by reading single pixels, or by asking
 * the target for its state. The fixture begins the drawing, and the first call of Pixel ends it,
 * so a test does all its drawing before it looks at a pixel. The expected colours follow from the
 * white background that the fixture lays down.
 */
#include "platform/ui/d2ddraw/D2DDrawing.h"

#include "platform/ui/canvas/TImageRenderTarget.h"
#include "platform/ui/d2d/D2DMatrix.h"

#include <gtest/gtest.h>

namespace {

using namespace ui;

class D2DDrawingTest : public testing::Test {
protected:
    D2DDrawingTest()
    {
        FTarget.BeginDraw();
        FTarget.Clear(D2D1ColorF(1, 1, 1, 1));
    }

    // Ends the drawing on the first call; later calls find it ended and just read the image.
    QColor Pixel(int x, int y)
    {
        if (FTarget.IsDrawing())
            FTarget.EndDraw();
        return FTarget.Image().pixelColor(x, y);
    }

    static std::shared_ptr<ID2D1Bitmap> Bitmap(QSize size, QColor colour)
    {
        // A format other than the bitmap's own, so its constructor has to convert.
        QImage image(size, QImage::Format_RGB32);
        image.fill(colour);
        return std::make_shared<ID2D1Bitmap>(image);
    }

    TImageRenderTarget FTarget { D2D1SizeU(100, 100) };
};

TEST_F(D2DDrawingTest, BitmapsArePremultipliedBgraOfTheirPixelSize)
{
    QImage image(30, 20, QImage::Format_RGB888);
    image.fill(Qt::green);
    const auto bitmap = CreateBitmapFromWicBitmap(FTarget, image);
    EXPECT_EQ(bitmap->Image().format(), QImage::Format_ARGB32_Premultiplied);
    EXPECT_EQ(bitmap->GetPixelSize().width, 30u);
    EXPECT_EQ(bitmap->GetPixelSize().height, 20u);
    EXPECT_FLOAT_EQ(bitmap->GetSize().width, 30);

    image.setDevicePixelRatio(2); // a picture of 2 pixels per unit covers half as many units
    const ID2D1Bitmap sharp(image);
    EXPECT_FLOAT_EQ(sharp.GetSize().width, 15);
    EXPECT_FLOAT_EQ(sharp.GetSize().height, 10);
}

TEST_F(D2DDrawingTest, DrawBitmapPlacesItByTheTransformAtItsOwnSize)
{
    SetTransform(FTarget, TranslationMatrix(20, 30));
    DrawBitmap(FTarget, *Bitmap({ 10, 5 }, Qt::red));
    EXPECT_EQ(Pixel(20, 30), QColor(Qt::red));
    // From (20, 30) a 10 x 5 bitmap covers x 20..29 and y 30..34, so this is its last pixel and
    // the next two are the first ones outside.
    EXPECT_EQ(Pixel(29, 34), QColor(Qt::red));
    EXPECT_EQ(Pixel(30, 34), QColor(Qt::white));
    EXPECT_EQ(Pixel(29, 35), QColor(Qt::white));
    EXPECT_EQ(Pixel(19, 30), QColor(Qt::white));
}

TEST_F(D2DDrawingTest, TheTransformTurnsClockwiseAndReadsBack)
{
    // With row vectors the left factor applies first: the corner (20, 0) turns to (0, 20) and then
    // moves to (50, 30). The other order would turn the offset as well.
    const D2D_MATRIX_3X2_F turn = RotationMatrix(90, { 0, 0 }) * TranslationMatrix(50, 10);
    SetTransform(FTarget, turn);
    EXPECT_EQ(GetTransform(FTarget), turn);
    // A 20 x 10 bitmap turned a quarter clockwise covers x 40..50, y 10..30.
    DrawBitmap(FTarget, *Bitmap({ 20, 10 }, Qt::blue), nullptr, 1.0f,
        D2D1_BITMAP_INTERPOLATION_MODE_NEAREST_NEIGHBOR);
    EXPECT_EQ(Pixel(45, 20), QColor(Qt::blue));
    EXPECT_EQ(Pixel(55, 20), QColor(Qt::white));
    EXPECT_EQ(Pixel(45, 35), QColor(Qt::white));
}

TEST_F(D2DDrawingTest, FillRectangleBlendsByTheBrushAlpha)
{
    const auto shadow = FTarget.CreateSolidColorBrush(D2D1ColorF(0, 0, 0, 0.25f));
    FillRectangle(FTarget, { 10, 10, 30, 30 }, *shadow);
    // White keeps three quarters of its 255, which is 191.25; the tolerance of 1 covers the
    // rounding.
    const QColor c = Pixel(20, 20);
    EXPECT_NEAR(c.red(), 191, 1); // a quarter black over white
    EXPECT_EQ(c.red(), c.blue());
    EXPECT_EQ(Pixel(35, 20), QColor(Qt::white));
}

TEST_F(D2DDrawingTest, FillRectangleAlsoTakesTheBrushOpacity)
{
    // The colour itself is opaque, so the half can come from the brush's opacity alone: 255 * 0.5
    // = 127.5.
    D2D1_BRUSH_PROPERTIES half { 0.5f };
    const auto brush = FTarget.CreateSolidColorBrush(D2D1ColorF(0, 0, 0, 1), &half);
    FillRectangle(FTarget, { 0, 0, 10, 10 }, *brush);
    EXPECT_NEAR(Pixel(5, 5).red(), 128, 1);
}

TEST_F(D2DDrawingTest, TheStateBlockGivesBackTheSavedTransform)
{
    ID2D1DrawingStateBlock block;
    SetTransform(FTarget, TranslationMatrix(3, 4));
    SaveDrawingState(FTarget, block);
    SetTransform(FTarget, ScaleMatrix(5, 5, { 0, 0 }));
    // Both saved parts are changed before the restore, so neither check can pass on state that was
    // simply left alone.
    FTarget.Painter().setRenderHint(QPainter::Antialiasing, false);
    RestoreDrawingState(FTarget, block);
    EXPECT_EQ(GetTransform(FTarget), TranslationMatrix(3, 4));
    EXPECT_TRUE(FTarget.Painter().testRenderHint(QPainter::Antialiasing));
    EXPECT_EQ(block.GetDescription().transform, TranslationMatrix(3, 4));
}

TEST_F(D2DDrawingTest, DrawingOutsideBeginDrawIsRefused)
{
    // The fixture has already begun a drawing, so it must be ended before the calls can be
    // refused.
    FTarget.EndDraw();
    EXPECT_ANY_THROW(SetTransform(FTarget, IdentityMatrix()));
    EXPECT_ANY_THROW(DrawBitmap(FTarget, *Bitmap({ 1, 1 }, Qt::red)));
}

} // namespace
