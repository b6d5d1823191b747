/*
 * Draws on a canvas and reads single pixels back to check colours, gradients, outlines, text and
 * the rules for opening and closing a drawing. Most tests share a fixture with an image of 100 by
 * 80 pixels in memory, which enters each test body cleared to black and with its drawing open.
 * Reading a pixel closes that drawing, so a test that wants to draw more has to begin again. The
 * last test uses a real widget instead, whose canvas can draw only while the widget paints.
 */
#include "platform/ui/canvas/TDirect2DCanvas.h"

#include "platform/rtl/Exception.h"
#include "platform/ui/canvas/ID2D1HwndRenderTarget.h"
#include "platform/ui/canvas/TImageRenderTarget.h"

#include <QGuiApplication>
#include <QPalette>
#include <QWidget>
#include <array>
#include <gtest/gtest.h>

namespace {

using namespace ui;

class Canvas : public testing::Test {
protected:
    Canvas()
    {
        auto target = std::make_unique<TImageRenderTarget>(D2D1SizeU(100, 80));
        // The plain pointer is taken before the move, because the canvas then owns the target.
        image = target.get();
        canvas = std::make_unique<TDirect2DCanvas>(std::move(target));
        canvas->BeginDraw();
        canvas->RenderTarget()->Clear(D2D1ColorF(0, 0, 0, 1));
    }

    QColor Pixel(int x, int y)
    {
        // Makes repeated reads possible, as a second EndDraw would throw.
        if (canvas->RenderTarget()->IsDrawing())
            canvas->EndDraw();
        return image->Image().pixelColor(x, y);
    }

    std::shared_ptr<ID2D1RadialGradientBrush> Glow(
        D2D1_COLOR_F inner, D2D1_COLOR_F outer, D2D1_GAMMA gamma, D2D1_POINT_2F center, float radius)
    {
        std::array stops { D2D1_GRADIENT_STOP { 0, inner }, D2D1_GRADIENT_STOP { 1, outer } };
        auto* target = canvas->RenderTarget();
        auto collection = target->CreateGradientStopCollection(stops, gamma, D2D1_EXTEND_MODE_CLAMP);
        // With no origin offset and equal radii the glow is a circle around its centre, and
        // without brush properties it is opaque apart from the alpha of its stops.
        return target->CreateRadialGradientBrush(
            D2D1RadialGradientBrushProperties(center, D2D1Point2F(), radius, radius), nullptr, collection);
    }

    // Owned by canvas and valid only as long as that lives.
    TImageRenderTarget* image;
    std::unique_ptr<TDirect2DCanvas> canvas;
};

TEST(Colors, LowByteIsRedAndSystemColoursResolveThroughThePalette)
{
    EXPECT_EQ(ColorToQColor(0x0000FF), QColor(255, 0, 0));
    // Read from the low byte up: FF is red 255, FB green 251 and F0 blue 240.
    EXPECT_EQ(ColorToQColor(0xF0FBFF), QColor(255, 251, 240));
    EXPECT_EQ(ColorToQColor(clNone).alpha(), 0);
    QColor face = QGuiApplication::palette().color(QPalette::Button);
    EXPECT_EQ(ColorToRGB(clBtnFace), RGB(face.red(), face.green(), face.blue()));
    EXPECT_EQ(ColorToRGB(0x123456), 0x123456u);
}

TEST_F(Canvas, ClearReplacesEveryPixel)
{
    canvas->RenderTarget()->Clear(D2D1ColorF(0, 0, 1, 1));
    EXPECT_EQ(Pixel(0, 0), QColor(0, 0, 255));
    EXPECT_EQ(Pixel(99, 79), QColor(0, 0, 255));
}

TEST_F(Canvas, DrawingOutsideBeginAndEndIsAnError)
{
    // The fixture has already begun a drawing, so this is a second begin.
    EXPECT_THROW(canvas->BeginDraw(), rtl::EInvalidOperation);
    canvas->EndDraw();
    EXPECT_THROW(canvas->EndDraw(), rtl::EInvalidOperation);
    EXPECT_THROW(canvas->Ellipse(0, 0, 10, 10), rtl::EInvalidOperation);
    EXPECT_THROW(canvas->RenderTarget()->Clear(D2D1ColorF(1, 1, 1)), rtl::EInvalidOperation);
}

TEST_F(Canvas, RadialGlowIsStrongestAtTheCentreAndGoneAtTheRim)
{
    canvas->Pen().SetColor(clNone);
    canvas->Brush().SetHandle(
        Glow(D2D1ColorF(1, 0, 0, 1), D2D1ColorF(1, 0, 0, 0), D2D1_GAMMA_2_2, { 50, 40 }, 30));
    canvas->Ellipse(20, 10, 80, 70);
    EXPECT_GE(Pixel(50, 40).red(), 240);
    EXPECT_LT(Pixel(50, 40).green(), 5);
    // Pixel 65 is 15 of 30 from the centre, so about half the red remains, near 128. At 79 at most
    // a thirtieth is left, 255 / 30 = 8.5, which stays under 15.
    int halfway = Pixel(65, 40).red();
    EXPECT_GT(halfway, 100);
    EXPECT_LT(halfway, 155);
    EXPECT_LT(Pixel(79, 40).red(), 15);
    EXPECT_EQ(Pixel(5, 5), QColor(0, 0, 0));
}

TEST_F(Canvas, GlowOpacityScalesTheWholeGlowAlsoFromAKeptPicture)
{
    // Ends the fixture's drawing, since centreRed opens one of its own on each call.
    canvas->EndDraw();
    auto centreRed = [this](float alpha, QTransform transform) {
        canvas->BeginDraw();
        canvas->RenderTarget()->Clear(D2D1ColorF(0, 0, 0, 1));
        canvas->Painter().setWorldTransform(transform);
        canvas->Pen().SetColor(clNone);
        canvas->Brush().SetHandle(
            Glow(D2D1ColorF(1, 0, 0, alpha), D2D1ColorF(1, 0, 0, 0), D2D1_GAMMA_2_2, { 50, 40 }, 30));
        canvas->Ellipse(20, 10, 80, 70);
        // The two reads may run in either order; whichever is first ends the drawing.
        return std::pair(Pixel(50, 40).red(), Pixel(65, 40).red());
    };
    // The same glow at full and half opacity, drawn through the kept picture (whole-pixel moves)
    // and directly (a scaled painter): the same pixels either way.
    for (QTransform transform : { QTransform(), QTransform::fromScale(1.0001, 1.0001) }) {
        auto [full, fullHalfway] = centreRed(1.0f, transform);
        auto [half, halfHalfway] = centreRed(0.5f, transform);
        EXPECT_NEAR(half, full / 2, 3) << transform.m11();
        EXPECT_NEAR(halfHalfway, fullHalfway / 2, 3) << transform.m11();
        EXPECT_NEAR(fullHalfway, 128, 24) << transform.m11();
    }
}

TEST_F(Canvas, LinearLightGradientIsBrighterHalfwayThanStoredValueGradient)
{
    canvas->EndDraw();
    // Needs no clear between calls: both stops are opaque, so the second glow fully replaces the
    // first. Pixel 70 lies 20 of 40 from the centre, halfway between white and black.
    auto halfway = [this](D2D1_GAMMA gamma) {
        canvas->BeginDraw();
        canvas->Pen().SetColor(clNone);
        canvas->Brush().SetHandle(
            Glow(D2D1ColorF(1, 1, 1, 1), D2D1ColorF(0, 0, 0, 1), gamma, { 50, 40 }, 40));
        canvas->Ellipse(10, 0, 90, 80);
        return Pixel(70, 40).green();
    };
    EXPECT_NEAR(halfway(D2D1_GAMMA_2_2), 128, 8);
    // Half of full light is stored as about 0.735 in sRGB, and 0.735 * 255 is about 188.
    // Interpolating the stored values gives 128 instead.
    EXPECT_NEAR(halfway(D2D1_GAMMA_1_0), 188, 8);
}

TEST_F(Canvas, OutlineStaysInsideTheRectangleAndClearStylesDrawNothing)
{
    canvas->Pen().SetColor(clRed);
    canvas->Brush().SetStyle(bsClear);
    canvas->Rectangle(10, 10, 20, 20);
    // Right and bottom are exclusive: a box from 10 to 20 has its outline in columns and rows 10
    // and 19, and 20 stays black.
    EXPECT_EQ(Pixel(10, 10), QColor(255, 0, 0));
    EXPECT_EQ(Pixel(19, 19), QColor(255, 0, 0));
    EXPECT_EQ(Pixel(20, 20), QColor(0, 0, 0));
    EXPECT_EQ(Pixel(15, 15), QColor(0, 0, 0));

    canvas->BeginDraw();
    canvas->Pen().SetColor(clNone);
    // Setting a colour must also end the bsClear style from above, or the fill checked below would
    // be missing.
    canvas->Brush().SetColor(clLime);
    canvas->RoundRect(30, 30, 60, 60, 15, 15);
    EXPECT_EQ(Pixel(45, 45), QColor(0, 255, 0));
    EXPECT_EQ(Pixel(30, 30), QColor(0, 0, 0)) << "the corner is rounded off";
}

TEST_F(Canvas, TextIsWrittenInTheFontColourOnTheBrush)
{
    canvas->Font().SetColor(clWhite);
    canvas->Font().SetSize(14);
    canvas->Brush().SetColor(clNone);
    QString text = "88";
    int width = canvas->TextWidth(text);
    int height = canvas->TextHeight(text);
    canvas->TextOut(10, 10, text);
    // Counts clearly lit pixels in the measured box. The bound of 10 is low because the glyph
    // shapes depend on the font installed.
    auto litInside = [&] {
        int lit = 0;
        for (int y = 10; y < 10 + height; ++y)
            for (int x = 10; x < 10 + width; ++x)
                lit += Pixel(x, y).red() > 128;
        return lit;
    };
    EXPECT_GT(litInside(), 10);
    EXPECT_EQ(Pixel(9, 9), QColor(0, 0, 0));
    EXPECT_EQ(Pixel(10, 10), QColor(0, 0, 0)) << "no background with brush clNone";

    canvas->BeginDraw();
    canvas->Brush().SetColor(clBlue);
    canvas->TextOut(10, 40, text);
    EXPECT_EQ(Pixel(10, 40), QColor(0, 0, 255));
    // The background fills the measured box exactly: its last column is 10 + width - 1, and the
    // next one stays black.
    EXPECT_EQ(Pixel(10 + width - 1, 40 + height - 1), QColor(0, 0, 255));
    EXPECT_EQ(Pixel(10 + width, 40), QColor(0, 0, 0));
}

TEST_F(Canvas, TextMeasuresFollowTheFontSize)
{
    canvas->Font().SetSize(8);
    // Sizes are compared with each other, not with fixed numbers, which would differ from font to
    // font.
    int small = canvas->TextWidth("Keyboard");
    int smallHeight = canvas->TextHeight("Keyboard");
    canvas->Font().SetSize(14);
    EXPECT_GT(canvas->TextWidth("Keyboard"), small);
    EXPECT_GT(canvas->TextHeight("Keyboard"), smallHeight);
    EXPECT_EQ(canvas->TextWidth(""), 0);
}

TEST_F(Canvas, TargetDestroyedWhileDrawingLetsGoOfItsImage)
{
    // The drawing is still open here. There is nothing to assert: the test passes if the
    // destruction runs through, and image must not be used after it.
    canvas.reset();
}

TEST_F(Canvas, ImageTargetResizesOnlyBetweenDrawings)
{
    EXPECT_THROW(image->Resize(D2D1SizeU(10, 10)), rtl::EInvalidOperation);
    canvas->EndDraw();
    image->Resize(D2D1SizeU(30, 20));
    EXPECT_EQ(image->GetPixelSize().width, 30u);
    EXPECT_EQ(image->Image().size(), QSize(30, 20));
}

// A window that draws through its canvas while it paints, as every canvas window does.
class CanvasWindow : public QWidget {
public:
    CanvasWindow()
    {
        // Comes before the canvas is made, whose target is expected to start with the window's
        // width of 40.
        resize(40, 30);
        canvas = std::make_unique<TDirect2DCanvas>(this);
    }
    void paintEvent(QPaintEvent*) override
    {
        canvas->BeginDraw();
        canvas->RenderTarget()->Clear(D2D1ColorF(0, 1, 0, 1));
        canvas->EndDraw();
    }
    // As a member it is destroyed before the QWidget base, so the canvas does not outlive its
    // window.
    std::unique_ptr<TDirect2DCanvas> canvas;
};

TEST(WindowCanvas, DrawsWhileTheWindowPaintsAndClearsItsOwnPixelSize)
{
    CanvasWindow window;
    auto* target = dynamic_cast<ID2D1HwndRenderTarget*>(window.canvas->RenderTarget());
    // Stops the test here, as the lines below dereference the pointer.
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(target->GetHwnd(), &window);
    EXPECT_EQ(target->GetPixelSize().width, 40u);
    EXPECT_THROW(window.canvas->BeginDraw(), rtl::EInvalidOperation)
        << "not while the window is not painting";

    window.resize(60, 30);
    // grab() makes the widget paint, which runs paintEvent. The window is now 60 wide but the
    // target still 40, so x = 50 stays uncleared until the target is resized as well.
    QImage before = window.grab().toImage();
    EXPECT_NE(before.pixelColor(50, 10), QColor(0, 255, 0)) << "beyond the old pixel size";
    target->Resize(D2D1SizeU(60, 30));
    QImage after = window.grab().toImage();
    EXPECT_EQ(after.pixelColor(50, 10), QColor(0, 255, 0));
    EXPECT_EQ(before.pixelColor(10, 10), QColor(0, 255, 0));
}

} // namespace
