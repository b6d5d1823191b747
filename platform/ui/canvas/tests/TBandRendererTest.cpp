#include "platform/ui/canvas/TBandRenderer.h"

#include "platform/rtl/Exception.h"
#include "platform/ui/canvas/TImageRenderTarget.h"

#include <QImage>
#include <QMutex>
#include <QPainter>
#include <QSet>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <gtest/gtest.h>

namespace {

using namespace ui;

// A picture of texts and shapes across the whole image, drawn the same in any rectangle.
void DrawPicture(TDirect2DCanvas& canvas)
{
    canvas.RenderTarget()->Clear(D2D1ColorF(0, 0, 0.5f, 1));
    canvas.Pen().SetColor(0x00FFFF);
    canvas.Brush().SetColor(0x0000FF);
    canvas.Ellipse(20, 15, 230, 170);
    canvas.RoundRect(150, 100, 290, 190, 15, 15);
    canvas.Font().SetColor(clWhite);
    canvas.Brush().SetColor(clNone);
    canvas.Font().SetSize(14);
    canvas.TextOut(40, 90, QStringLiteral("banded"));
}

QImage Blank()
{
    QImage image(300, 200, QImage::Format_RGB32);
    image.fill(Qt::green);
    return image;
}

TEST(BandRenderer, DrawsTheRectanglesAsOneCanvasWouldAndLeavesTheRestAlone)
{
    QImage whole = Blank();
    {
        auto target = std::make_unique<TImageRenderTarget>(D2D1SizeU(0, 0));
        target->Attach(
            QImage(whole.bits(), whole.width(), whole.height(), whole.bytesPerLine(), whole.format()));
        TDirect2DCanvas canvas(std::move(target));
        canvas.BeginDraw();
        DrawPicture(canvas);
        canvas.EndDraw();
    }
    const QImage blank = Blank();
    const std::vector<QRect> rects { { 0, 0, 300, 60 }, { 10, 60, 200, 100 }, { 250, 150, 50, 50 } };
    // Up to six bands of at least 32 rows in 200.
    for (std::size_t bands : { 1u, 3u, 6u }) {
        SCOPED_TRACE(bands);
        TBandRenderer renderer(bands);
        QImage image = Blank();
        QMutex lock;
        QSet<QThread*> threads;
        renderer.Draw(image, rects, [&](TDirect2DCanvas& canvas, const QRect& rect) {
            EXPECT_EQ(canvas.Painter().clipBoundingRect().toAlignedRect(), rect);
            DrawPicture(canvas);
            QMutexLocker locked(&lock);
            threads.insert(QThread::currentThread());
        });
        EXPECT_EQ(std::size_t(threads.size()), bands);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                bool inside = std::any_of(
                    rects.begin(), rects.end(), [&](const QRect& r) { return r.contains(x, y); });
                QRgb expected = inside ? whole.pixel(x, y) : blank.pixel(x, y);
                if (image.pixel(x, y) != expected) {
                    ADD_FAILURE() << "pixel " << x << ", " << y;
                    return;
                }
            }
    }
}

TEST(BandRenderer, ErrorOfABandIsRaisedAfterAllBandsAreDoneAndTheNextDrawingWorks)
{
    TBandRenderer renderer(4);
    QImage image = Blank();
    std::vector<QRect> rects { image.rect() };
    std::atomic<int> calls = 0;
    EXPECT_THROW(renderer.Draw(image, rects,
                     [&](TDirect2DCanvas& canvas, const QRect& rect) {
                         ++calls;
                         if (rect.top() > 0)
                             throw rtl::EInvalidOperation("band failed");
                         canvas.RenderTarget()->Clear(D2D1ColorF(1, 0, 0, 1));
                     }),
        rtl::EInvalidOperation);
    EXPECT_EQ(calls, 4);
    for (int band = 0; band < 4; ++band)
        EXPECT_FALSE(renderer.Canvas(band).RenderTarget()->IsDrawing());
    calls = 0;
    renderer.Draw(image, rects, [&](TDirect2DCanvas& canvas, const QRect&) {
        ++calls;
        canvas.RenderTarget()->Clear(D2D1ColorF(1, 0, 0, 1));
    });
    EXPECT_EQ(calls, 4);
    EXPECT_EQ(image.pixelColor(150, 199), QColor(255, 0, 0));
}

TEST(BandRenderer, SmallImageIsNotCutIntoSlivers)
{
    TBandRenderer renderer(8);
    QImage image(50, 70, QImage::Format_RGB32);
    std::atomic<int> calls = 0;
    renderer.Draw(image, { image.rect() }, [&](TDirect2DCanvas&, const QRect& rect) {
        ++calls;
        EXPECT_GE(rect.height(), TBandRenderer::MinBandHeight);
    });
    EXPECT_EQ(calls, 70 / TBandRenderer::MinBandHeight);
}

} // namespace
