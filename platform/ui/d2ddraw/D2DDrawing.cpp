/*
 * Carries out Direct2D-style calls on the QPainter that a render target hands out, turning edge
 * rectangles, 3x2 matrices and mode values into their Qt counterparts. Fills and bitmaps put back
 * the painter's opacity when they return, and DrawBitmap its smoothing hint too, so one call does
 * not affect the next. The transform stays until it is set again, so saving and restoring go
 * through GetTransform and SetTransform.
 */
#include "platform/ui/d2ddraw/D2DDrawing.h"

#include <QPainter>
#include <QTransform>

namespace ui {

namespace {

// D2D_RECT_F holds four edges, while QRectF's four-number constructor takes a width and height,
// hence the two corners: { 10, 10, 30, 30 } is 20 wide, not 30.
QRectF ToQRectF(const D2D_RECT_F& r)
{
    return QRectF(QPointF(r.left, r.top), QPointF(r.right, r.bottom));
}

// Paints with a temporary opacity and gives the painter's own back.
class TOpacityScope {
public:
    TOpacityScope(QPainter& painter, float opacity)
        : FPainter(painter)
        , FSaved(painter.opacity())
    {
        // Multiplies instead of replacing, so opacities nest: 0.5 inside a painter already at 0.5
        // paints at 0.25.
        painter.setOpacity(FSaved * opacity);
    }
    ~TOpacityScope() { FPainter.setOpacity(FSaved); }

private:
    QPainter& FPainter;
    qreal FSaved;
};

} // namespace

void SetTransform(ID2D1RenderTarget& target, const D2D_MATRIX_3X2_F& m)
{
    // QTransform uses the same row-vector layout: x' = m11 x + m21 y + dx.
    target.Painter().setTransform(QTransform(m._11, m._12, m._21, m._22, m._31, m._32));
}

D2D_MATRIX_3X2_F GetTransform(ID2D1RenderTarget& target)
{
    const QTransform t = target.Painter().transform();
    return { float(t.m11()), float(t.m12()), float(t.m21()), float(t.m22()), float(t.dx()), float(t.dy()) };
}

void FillRectangle(ID2D1RenderTarget& target, const D2D_RECT_F& rect, const ID2D1Brush& brush)
{
    QPainter& painter = target.Painter();
    const TOpacityScope opacity(painter, brush.GetOpacity());
    painter.fillRect(ToQRectF(rect), brush.QtBrush());
}

void DrawBitmap(ID2D1RenderTarget& target, const ID2D1Bitmap& bitmap, const D2D_RECT_F* destination,
    float opacity, D2D1_BITMAP_INTERPOLATION_MODE interpolation, const D2D_RECT_F* source)
{
    QPainter& painter = target.Painter();
    const TOpacityScope scope(painter, opacity);
    const bool smooth = painter.testRenderHint(QPainter::SmoothPixmapTransform);
    painter.setRenderHint(
        QPainter::SmoothPixmapTransform, interpolation == D2D1_BITMAP_INTERPOLATION_MODE_LINEAR);
    const D2D1_SIZE_F size = bitmap.GetSize();
    const QRectF to = destination ? ToQRectF(*destination) : QRectF(0, 0, size.width, size.height);
    // The source is in image pixels, the destination in drawing units: by default a 30 x 20 image
    // at ratio 2 is read whole and drawn 15 x 10.
    const QRectF from = source ? ToQRectF(*source) : QRectF(bitmap.Image().rect());
    painter.drawImage(to, bitmap.Image(), from);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
}

void SaveDrawingState(ID2D1RenderTarget& target, ID2D1DrawingStateBlock& block)
{
    const bool antialiased = target.Painter().testRenderHint(QPainter::Antialiasing);
    block.SetDescription({ antialiased ? D2D1_ANTIALIAS_MODE_PER_PRIMITIVE : D2D1_ANTIALIAS_MODE_ALIASED,
        GetTransform(target) });
}

void RestoreDrawingState(ID2D1RenderTarget& target, const ID2D1DrawingStateBlock& block)
{
    const D2D1_DRAWING_STATE_DESCRIPTION state = block.GetDescription();
    target.Painter().setRenderHint(
        QPainter::Antialiasing, state.antialiasMode == D2D1_ANTIALIAS_MODE_PER_PRIMITIVE);
    SetTransform(target, state.transform);
}

} // namespace ui
