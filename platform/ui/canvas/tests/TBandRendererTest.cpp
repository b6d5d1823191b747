/*
 * Checks that a picture drawn in bands by several threads has the same pixels as one drawn in a
 * single pass. A reference image comes from a plain canvas, and the renderer then runs the same
 * drawing function once for each band, on a canvas clipped to it. Parts collects those clip
 * rectangles from the threads, so that a test can show afterwards that they cover the request
 * without gap or overlap. How rectangles are cut is tested apart from any drawing, through the
 * counts that Pieces returns.
 */
#include "platform/ui/canvas/TBandRenderer.h"

#include "platform/rtl/Exception.h"
#include "platform/ui/canvas/TImageRenderTarget.h"

#include <QImage>
#include <QMutex>
#include <QPainter>
#include <QRegion>
#include <algorithm>
#include <array>
#include <atomic>
#include <gtest/gtest.h>

namespace {

using namespace ui;

// A picture of texts and shapes across the whole image, drawn the same in any rectangle.
void DrawPicture(TDirect2DCanvas& canvas)
{
    // The clear has to keep to the band's clip, or the green outside the requested rectangles
    // would be lost.
    canvas.RenderTarget()->Clear(D2D1ColorF(0, 0, 0.5f, 1));
    // The low byte is red, so 0x00FFFF is a yellow pen and 0x0000FF a red brush.
    canvas.Pen().SetColor(0x00FFFF);
    canvas.Brush().SetColor(0x0000FF);
    canvas.Ellipse(20, 15, 230, 170);
    canvas.RoundRect(150, 100, 290, 190, 15, 15);
    // A glow from the kept pictures, which the threads share.
    std::array stops { D2D1_GRADIENT_STOP { 0, D2D1ColorF(1, 0.5f, 0, 0.8f) },
        D2D1_GRADIENT_STOP { 1, D2D1ColorF(1, 0.5f, 0, 0) } };
    auto* target = canvas.RenderTarget();
    auto glow = target->CreateRadialGradientBrush(
        D2D1RadialGradientBrushProperties(D2D1Point2F(200, 60), D2D1Point2F(0, 0), 55, 55), nullptr,
        target->CreateGradientStopCollection(stops, D2D1_GAMMA_2_2, D2D1_EXTEND_MODE_CLAMP));
    canvas.Pen().SetColor(clNone);
    canvas.Brush().SetHandle(glow);
    // This box is the glow's own extent: centre (200, 60) with radius 55 reaches from 145 to 255
    // across and from 5 to 115 down.
    canvas.Ellipse(145, 5, 255, 115);
    canvas.Pen().SetColor(0x00FFFF);
    canvas.Font().SetColor(clWhite);
    canvas.Brush().SetColor(clNone);
    canvas.Font().SetSize(14);
    canvas.TextOut(40, 90, QStringLiteral("banded"));
}

QImage Blank()
{
    // A new QImage holds undefined pixels, so it is filled. The opaque clear in DrawPicture leaves
    // none of this green, which therefore marks what was not drawn.
    QImage image(300, 200, QImage::Format_RGB32);
    image.fill(Qt::green);
    return image;
}

// The parts that the calls of one drawing were clipped to.
class Parts {
public:
    void Add(TDirect2DCanvas& canvas, const QRect& rect)
    {
        // Compares the painter's real clip with the rectangle that the callback was told.
        EXPECT_EQ(canvas.Painter().clipBoundingRect().toAlignedRect(), rect);
        QMutexLocker locked(&FLock);
        FParts.push_back(rect);
    }
    // Whether the parts cover the rectangles exactly, each pixel once.
    bool Tile(const std::vector<QRect>& rects) const
    {
        // A region forgets overlaps, so the summed area is compared as well. Two equal parts of 10
        // by 10 make the right region, but an area of 200 instead of 100.
        QRegion covered;
        qint64 area = 0;
        for (const QRect& part : FParts) {
            covered += part;
            area += qint64(part.width()) * part.height();
        }
        QRegion wanted;
        for (const QRect& rect : rects)
            wanted += rect;
        qint64 wantedArea = 0;
        // The rectangles of a region do not overlap, so area shared by several requested ones is
        // counted once.
        for (const QRect& rect : wanted)
            wantedArea += qint64(rect.width()) * rect.height();
        return covered == wanted && area == wantedArea;
    }
    std::size_t Count() const { return FParts.size(); }

private:
    // Taken in Add alone. Tile and Count read without it and must wait until Draw has returned.
    QMutex FLock;
    std::vector<QRect> FParts;
};

TEST(BandRenderer, DrawsTheRectanglesAsOneCanvasWouldAndLeavesTheRestAlone)
{
    QImage whole = Blank();
    {
        auto target = std::make_unique<TImageRenderTarget>(D2D1SizeU(0, 0));
        // The QImage made over whole.bits() shares that memory, so the drawing lands in whole
        // itself.
        target->Attach(
            QImage(whole.bits(), whole.width(), whole.height(), whole.bytesPerLine(), whole.format()));
        TDirect2DCanvas canvas(std::move(target));
        canvas.BeginDraw();
        DrawPicture(canvas);
        canvas.EndDraw();
    }
    const QImage blank = Blank();
    // The first two touch at y = 60 and the third ends in the bottom right corner, so a pixel too
    // many or too few at a seam or border shows up.
    const std::vector<QRect> rects { { 0, 0, 300, 60 }, { 10, 60, 200, 100 }, { 250, 150, 50, 50 } };
    for (std::size_t threads : { 1u, 3u, 8u }) {
        SCOPED_TRACE(threads);
        TBandRenderer renderer(threads);
        EXPECT_EQ(renderer.ThreadCount(), threads);
        QImage image = Blank();
        Parts parts;
        renderer.Draw(image, rects, [&](TDirect2DCanvas& canvas, const QRect& rect) {
            parts.Add(canvas, rect);
            DrawPicture(canvas);
        });
        EXPECT_TRUE(parts.Tile(rects));
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                bool inside = std::any_of(
                    rects.begin(), rects.end(), [&](const QRect& r) { return r.contains(x, y); });
                QRgb expected = inside ? whole.pixel(x, y) : blank.pixel(x, y);
                if (image.pixel(x, y) != expected) {
                    ADD_FAILURE() << "pixel " << x << ", " << y;
                    // One wrong pixel is enough; a wholly wrong image would otherwise report 60000
                    // failures.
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
    Parts parts;
    EXPECT_THROW(renderer.Draw(image, rects,
                     [&](TDirect2DCanvas& canvas, const QRect& rect) {
                         // Recorded before the throw, so the failing band counts in Tile too.
                         parts.Add(canvas, rect);
                         if (rect.top() == 0)
                             throw rtl::EInvalidOperation("band failed");
                     }),
        rtl::EInvalidOperation);
    EXPECT_TRUE(parts.Tile(rects)) << "the other bands were drawn";
    // A canvas left in an open drawing would refuse the next BeginDraw.
    for (std::size_t thread = 0; thread < renderer.ThreadCount(); ++thread)
        EXPECT_FALSE(renderer.Canvas(thread).RenderTarget()->IsDrawing());
    renderer.Draw(image, rects,
        [&](TDirect2DCanvas& canvas, const QRect&) { canvas.RenderTarget()->Clear(D2D1ColorF(1, 0, 0, 1)); });
    EXPECT_EQ(image.pixelColor(0, 0), QColor(255, 0, 0));
    EXPECT_EQ(image.pixelColor(299, 199), QColor(255, 0, 0));
}

TEST(BandRenderer, SmallImageIsNotCutIntoSlivers)
{
    TBandRenderer renderer(8);
    QImage image(50, 70, QImage::Format_RGB32);
    Parts parts;
    renderer.Draw(image, { image.rect() }, [&](TDirect2DCanvas& canvas, const QRect& rect) {
        parts.Add(canvas, rect);
        EXPECT_GE(rect.height(), TBandRenderer::MinBandHeight);
    });
    // The division rounds down, so left-over rows make bands higher instead of adding a thin one.
    // With the 32 rows named in the cases below, 70 / 32 gives 2 bands.
    EXPECT_EQ(parts.Count(), std::size_t(70 / TBandRenderer::MinBandHeight));
    EXPECT_TRUE(parts.Tile({ image.rect() }));
}

// Fifty squares of 160 pixels, ten by five.
std::vector<QRect> Grid()
{
    // Steps of 170 and 200 keep the squares apart. The last column spans 1780 to 1940 and so
    // passes the 1920 pixels of the bounds used below.
    std::vector<QRect> squares;
    for (int i = 0; i < 50; ++i)
        squares.emplace_back(250 + (i % 10) * 170, 60 + (i / 10) * 200, 160, 160);
    return squares;
}

TEST(BandRenderer, CutsOnlyRectanglesLargerThanTheirShareIntoBands)
{
    const QRect bounds(0, 0, 1920, 1080);
    // With 8 threads the whole frame gives 3 * 8 = 24 bands of 45 rows. In the third case a 24th
    // of the area would be about 25 rows of the large rectangle, so the least height decides: 600
    // / 32 gives 18 bands, and the small one makes 19. In the last case 50 by 50 pixels remain of
    // the first rectangle and nothing of the second.
    struct {
        const char* what;
        std::vector<QRect> rects;
        std::size_t pieces;
    } cases[] = {
        { "the whole frame: three bands a thread", { bounds }, 24 },
        { "fifty equal spots stay whole", Grid(), 50 },
        { "a large one in bands of at least 32 rows, and a small",
            { { 0, 0, 1920, 600 }, { 0, 700, 40, 40 } }, 19 },
        { "cut no thinner than the least band", { { 0, 0, 1920, 70 } }, 2 },
        { "clipped to the bounds", { { -100, -100, 150, 150 }, { 2000, 0, 10, 10 } }, 1 },
    };
    for (const auto& c : cases) {
        auto pieces = TBandRenderer::Pieces(c.rects, bounds, 8);
        EXPECT_EQ(pieces.size(), c.pieces) << c.what;
        QRegion wanted;
        for (const QRect& rect : c.rects)
            wanted += rect & bounds;
        QRegion covered;
        for (const QRect& piece : pieces) {
            // Tested before the piece is added, since afterwards it would meet itself.
            EXPECT_FALSE(covered.intersects(piece)) << c.what;
            covered += piece;
        }
        EXPECT_EQ(covered, wanted) << c.what;
    }
}

} // namespace
