/*
 * Turns canvas calls into painter calls on the render target, using the pen, brush and font as
 * they stand at the moment of the call. Shapes all go through one routine that fills first and
 * outlines second, with gradient ellipses drawn from kept pictures where possible. Text output and
 * measuring share a lazily built Qt font; asking for that font or its metrics is what notices a
 * changed name or size, so it has to come before the tables of layouts and widths are used.
 */
#include "platform/ui/canvas/TDirect2DCanvas.h"

#include "platform/ui/canvas/ID2D1HwndRenderTarget.h"

#include <QPainterPath>

namespace ui {

namespace {

// The path keeps Qt's default odd-even rule, so the inner rectangle becomes a hole. A 10 by 6
// outer rectangle with width 1 has an 8 by 4 hole, leaving a one-pixel frame with full corners.
QPainterPath RectangleRing(const QRectF& outer, qreal width)
{
    QPainterPath ring;
    ring.addRect(outer);
    ring.addRect(outer.adjusted(width, width, -width, -width));
    return ring;
}

} // namespace

TDirect2DCanvas::TDirect2DCanvas(QWidget* window)
    : TDirect2DCanvas(std::make_unique<ID2D1HwndRenderTarget>(window))
{ }

TDirect2DCanvas::TDirect2DCanvas(
    std::unique_ptr<ID2D1RenderTarget> target, std::shared_ptr<TGradientSpriteCache> sprites)
    : FRenderTarget(std::move(target))
    , FGradientSprites(sprites ? std::move(sprites) : std::make_shared<TGradientSpriteCache>())
{ }

TDirect2DCanvas::~TDirect2DCanvas() = default;

void TDirect2DCanvas::BeginDraw()
{
    FRenderTarget->BeginDraw();
}

void TDirect2DCanvas::EndDraw()
{
    FRenderTarget->EndDraw();
}

void TDirect2DCanvas::Ellipse(int x1, int y1, int x2, int y2)
{
    DrawShape(TShape::Ellipse, { x1, y1, x2, y2 });
}

void TDirect2DCanvas::RoundRect(int x1, int y1, int x2, int y2, int cornerWidth, int cornerHeight)
{
    // Qt takes radii, so a corner size of 10 becomes a radius of 5.
    DrawShape(TShape::RoundRect, { x1, y1, x2, y2 }, cornerWidth / 2.0, cornerHeight / 2.0);
}

void TDirect2DCanvas::Rectangle(int x1, int y1, int x2, int y2)
{
    DrawShape(TShape::Rectangle, { x1, y1, x2, y2 });
}

void TDirect2DCanvas::DrawShape(TShape shape, const TRect& rect, qreal cornerX, qreal cornerY)
{
    QPainter& painter = Painter();
    QRectF area(rect.Left, rect.Top, rect.Width(), rect.Height());
    if (FBrush.Fills())
        Fill(painter, area, shape, cornerX, cornerY);
    if (!FPen.Draws())
        return;
    // The outline runs along the centre of the rectangle's outermost pixels, so that it stays inside.
    qreal inset = FPen.Width() / 2.0;
    // With a pen of width 3 on a rectangle from 0 to 10, the line is centred on 1.5 and 8.5 and
    // covers 0 to 3 and 7 to 10.
    QRectF outline = area.adjusted(inset, inset, -inset, -inset);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(
        QPen(ColorToQColor(FPen.Color()), FPen.Width(), Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    switch (shape) {
    case TShape::Ellipse:
        painter.drawEllipse(outline);
        break;
    case TShape::Rectangle:
        // A ring between two rectangles: a stroke would leave its corners a quarter short.
        painter.setPen(Qt::NoPen);
        painter.setBrush(ColorToQColor(FPen.Color()));
        painter.drawPath(RectangleRing(area, FPen.Width()));
        break;
    case TShape::RoundRect:
        painter.drawRoundedRect(outline, cornerX, cornerY);
        break;
    }
}

void TDirect2DCanvas::Fill(QPainter& painter, const QRectF& area, TShape shape, qreal cornerX, qreal cornerY)
{
    const auto& handle = FBrush.Handle();
    // Set before the picture is tried, because FillEllipse multiplies the painter's present
    // opacity by the gradient's peak. Both ways out put it back to 1, so the outline and later
    // drawing are not faded.
    painter.setOpacity(handle ? handle->GetOpacity() : 1.0);
    if (shape == TShape::Ellipse) {
        // Without a handle the cast gives null, and a solid brush goes on to the ordinary fill.
        auto* radial = dynamic_cast<const ID2D1RadialGradientBrush*>(handle.get());
        // False means nothing was drawn, so the direct fill below cannot blend the gradient twice.
        if (radial && FGradientSprites->FillEllipse(painter, area, *radial)) {
            painter.setOpacity(1.0);
            return;
        }
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(handle ? handle->QtBrush() : QBrush(ColorToQColor(FBrush.Color())));
    switch (shape) {
    case TShape::Ellipse:
        painter.drawEllipse(area);
        break;
    case TShape::Rectangle:
        painter.drawRect(area);
        break;
    case TShape::RoundRect:
        painter.drawRoundedRect(area, cornerX, cornerY);
        break;
    }
    painter.setOpacity(1.0);
}

void TDirect2DCanvas::TextOut(int x, int y, const QString& text)
{
    QPainter& painter = Painter();
    const QFontMetrics& metrics = Metrics();
    if (FBrush.Fills()) {
        const auto& handle = FBrush.Handle();
        painter.setOpacity(handle ? handle->GetOpacity() : 1.0);
        painter.fillRect(QRect(x, y, metrics.horizontalAdvance(text), metrics.height()),
            handle ? handle->QtBrush() : QBrush(ColorToQColor(FBrush.Color())));
        painter.setOpacity(1.0);
    }
    if (FFont.Color() == clNone)
        return;
    painter.setFont(QtFont());
    // Static text takes its colour from the pen, which is why the layout's key needs no colour.
    painter.setPen(ColorToQColor(FFont.Color()));
    painter.drawStaticText(QPointF(x, y), StaticText(text));
}

// Relies on the caller having refreshed the Qt font, since the key and the layout use the kept
// name, size and font. The zero characters keep the key's parts from running together. The
// reference returned holds only until the table next changes.
const QStaticText& TDirect2DCanvas::StaticText(const QString& text)
{
    // Laying text out costs far more than drawing it, and the same labels come every frame.
    QString key = text + QChar(0) + FQtFontName + QChar(0) + QString::number(FQtFontSize);
    auto found = FStaticTexts.constFind(key);
    if (found != FStaticTexts.constEnd())
        return *found;
    // The whole table goes at once when full, and before the insertion, so that the new entry
    // survives to be returned.
    if (FStaticTexts.size() >= MaxStaticTexts)
        FStaticTexts.clear();
    QStaticText layout(text);
    layout.setTextFormat(Qt::PlainText);
    layout.setPerformanceHint(QStaticText::AggressiveCaching);
    layout.prepare(QTransform(), FQtFont);
    return *FStaticTexts.insert(key, layout);
}

int TDirect2DCanvas::TextWidth(const QString& text)
{
    // Measuring shapes the text anew each time; the same labels are measured every frame.
    const QFontMetrics& metrics = Metrics();
    // The key is the text alone, so Metrics must run before this lookup: it empties the table when
    // the font has changed.
    auto found = FTextWidths.constFind(text);
    if (found != FTextWidths.constEnd())
        return *found;
    if (FTextWidths.size() >= MaxStaticTexts)
        FTextWidths.clear();
    return *FTextWidths.insert(text, metrics.horizontalAdvance(text));
}

int TDirect2DCanvas::TextHeight(const QString&)
{
    return Metrics().height();
}

const QFont& TDirect2DCanvas::QtFont()
{
    // Without metrics the font has never been built, so the first call gets through whatever the
    // name and size are.
    if (FQtFontName != FFont.Name() || FQtFontSize != FFont.Size() || !FMetrics) {
        FQtFontName = FFont.Name();
        FQtFontSize = FFont.Size();
        FQtFont = QFont(FQtFontName);
        // Qt wants a point size above zero, so 0 or -3 is drawn as 1. The kept size stays as
        // requested; otherwise the comparison above would differ at every call and rebuild the
        // font each time.
        FQtFont.setPointSize(FQtFontSize > 0 ? FQtFontSize : 1);
        FMetrics.emplace(FQtFont, FRenderTarget->PaintDevice());
        FTextWidths.clear();
    }
    return FQtFont;
}

const QFontMetrics& TDirect2DCanvas::Metrics()
{
    // Called for its effect: it makes sure FMetrics is filled and matches the present font before
    // it is dereferenced.
    QtFont();
    return *FMetrics;
}

} // namespace ui
