/*
 * Builds a QBrush from the stored gradient at each call: a flat colour for degenerate input, a
 * gradient in place for equal radii, and a transformed circle for unequal ones.
 */
#include "platform/ui/canvas/ID2D1RadialGradientBrush.h"

#include <QRadialGradient>
#include <QTransform>

namespace ui {

namespace {

QGradient::Spread SpreadOf(D2D1_EXTEND_MODE mode)
{
    switch (mode) {
    case D2D1_EXTEND_MODE_WRAP:
        return QGradient::RepeatSpread;
    case D2D1_EXTEND_MODE_MIRROR:
        return QGradient::ReflectSpread;
    default:
        return QGradient::PadSpread;
    }
}

} // namespace

ID2D1RadialGradientBrush::ID2D1RadialGradientBrush(const D2D1_RADIAL_GRADIENT_BRUSH_PROPERTIES& gradient,
    const D2D1_BRUSH_PROPERTIES& properties, std::shared_ptr<ID2D1GradientStopCollection> stops)
    : ID2D1Brush(properties)
    , FGradient(gradient)
    , FStops(std::move(stops))
{ }

QBrush ID2D1RadialGradientBrush::QtBrush() const
{
    const auto& [center, offset, radiusX, radiusY] = FGradient;
    const QGradientStops& stops = FStops->Stops();
    // Without a positive radius the last, outermost colour covers everything. Leaving here also
    // keeps radiusX from being a zero divisor below.
    if (radiusX <= 0 || radiusY <= 0 || stops.isEmpty())
        return stops.isEmpty() ? QBrush(Qt::transparent) : QBrush(stops.last().second);
    QPointF origin(center.x, center.y);
    QRadialGradient gradient(origin, radiusX, origin + QPointF(offset.x, offset.y));
    if (radiusX != radiusY) {
        // Qt's radial gradient is circular: an elliptic one is a circle of radius X stretched in Y.
        float stretch = radiusY / radiusX;
        // The offset is divided by the stretch because the transform multiplies it again: with
        // radii 100 and 50, an offset.y of 10 goes in as 20 and ends as 10.
        gradient = QRadialGradient(QPointF(0, 0), radiusX, QPointF(offset.x, offset.y / stretch));
    }
    gradient.setStops(stops);
    gradient.setSpread(SpreadOf(FStops->GetExtendMode()));
    QBrush brush(gradient);
    // Points are scaled first and then moved, so the centre itself is not stretched.
    if (radiusX != radiusY)
        brush.setTransform(QTransform::fromTranslate(center.x, center.y).scale(1, radiusY / radiusX));
    return brush;
}

} // namespace ui
