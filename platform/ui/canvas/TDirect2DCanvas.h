#pragma once

// The class library's Direct2D canvas: the familiar canvas calls (font, pen, brush, shapes, text)
// on top of a Direct2D-style render target. Shapes are filled with the brush and outlined with the
// pen; text is written in the font's colour on the brush.
//
// Coordinates are client pixels; a shape's rectangle has its right and bottom edges exclusive, and
// its outline lies inside that rectangle. Drawing calls are valid between BeginDraw and EndDraw;
// measuring text is valid at any time.
//
// The canvas is meant to grow: what it does not offer yet can be drawn with Painter(), which
// carries the render target's painter, already set up for the current drawing.

#include "platform/ui/canvas/ID2D1RenderTarget.h"
#include "platform/ui/canvas/TBrush.h"
#include "platform/ui/canvas/TFont.h"
#include "platform/ui/canvas/TGradientSpriteCache.h"
#include "platform/ui/canvas/TPen.h"
#include "platform/ui/types/Types.h"

#include <QFont>
#include <QFontMetrics>
#include <QHash>
#include <QStaticText>
#include <QString>
#include <memory>
#include <optional>

class QWidget;

namespace ui {

class TDirect2DCanvas {
public:
    // A canvas on a window (a window render target of the window's size).
    explicit TDirect2DCanvas(QWidget* window);
    // sprites: the kept glow pictures, shared with other canvases; by default the canvas's own.
    explicit TDirect2DCanvas(
        std::unique_ptr<ID2D1RenderTarget> target, std::shared_ptr<TGradientSpriteCache> sprites = nullptr);
    ~TDirect2DCanvas();

    TDirect2DCanvas(const TDirect2DCanvas&) = delete;
    TDirect2DCanvas& operator=(const TDirect2DCanvas&) = delete;

    ID2D1RenderTarget* RenderTarget() const { return FRenderTarget.get(); }

    void BeginDraw();
    void EndDraw();

    TFont& Font() { return FFont; }
    TPen& Pen() { return FPen; }
    TBrush& Brush() { return FBrush; }

    void Ellipse(int x1, int y1, int x2, int y2);
    void Ellipse(const TRect& rect) { Ellipse(rect.Left, rect.Top, rect.Right, rect.Bottom); }
    // Corners are quarter ellipses of width cornerWidth and height cornerHeight.
    void RoundRect(int x1, int y1, int x2, int y2, int cornerWidth, int cornerHeight);
    void RoundRect(const TRect& rect, int cornerWidth, int cornerHeight)
    {
        RoundRect(rect.Left, rect.Top, rect.Right, rect.Bottom, cornerWidth, cornerHeight);
    }
    void Rectangle(int x1, int y1, int x2, int y2);
    void Rectangle(const TRect& rect) { Rectangle(rect.Left, rect.Top, rect.Right, rect.Bottom); }
    // (x, y) is the text's top-left corner.
    void TextOut(int x, int y, const QString& text);

    int TextWidth(const QString& text);
    int TextHeight(const QString& text);

    QPainter& Painter() { return FRenderTarget->Painter(); }

private:
    enum class TShape { Ellipse, Rectangle, RoundRect };
    void DrawShape(TShape shape, const TRect& rect, qreal cornerX = 0, qreal cornerY = 0);
    void Fill(QPainter& painter, const QRectF& area, TShape shape, qreal cornerX, qreal cornerY);
    const QFontMetrics& Metrics();
    const QFont& QtFont();
    const QStaticText& StaticText(const QString& text);

    static constexpr qsizetype MaxStaticTexts = 1024;

    std::unique_ptr<ID2D1RenderTarget> FRenderTarget;
    TFont FFont;
    TPen FPen;
    TBrush FBrush;
    std::shared_ptr<TGradientSpriteCache> FGradientSprites;

    // The Qt font and its metrics for the font's present name and size, made when they change.
    QString FQtFontName;
    int FQtFontSize = 0;
    QFont FQtFont;
    std::optional<QFontMetrics> FMetrics;
    // Laid-out texts by text and font.
    QHash<QString, QStaticText> FStaticTexts;
    // Widths of texts in the present font.
    QHash<QString, int> FTextWidths;
};

} // namespace ui
