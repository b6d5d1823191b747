#include "platform/ui/canvas/TGradientSpriteCache.h"

#include <QRadialGradient>
#include <cmath>

namespace ui {

namespace {

void Append(QByteArray& key, double value)
{
    key.append(reinterpret_cast<const char*>(&value), sizeof value);
}

bool IsWhole(qreal value)
{
    return value == std::floor(value);
}

// Scales the stops' opacities so that the highest is 1; answers the highest as it was (0: the
// gradient is wholly transparent, and the stops are left as they are).
qreal NormalizeOpacities(QGradientStops& stops)
{
    qreal peak = 0;
    for (const auto& stop : stops)
        peak = std::max(peak, qreal(stop.second.alphaF()));
    if (peak > 0)
        for (auto& stop : stops)
            stop.second.setAlphaF(float(stop.second.alphaF() / peak));
    return peak;
}

// Everything the picture of an ellipse at local (relative to the picture's origin) depends on.
QByteArray SpriteKey(
    const QRectF& local, const QRadialGradient& radial, const QTransform& place, const QGradientStops& stops)
{
    QByteArray key;
    for (qreal value :
        { local.x(), local.y(), local.width(), local.height(), radial.center().x(), radial.center().y(),
            radial.focalPoint().x(), radial.focalPoint().y(), radial.radius(), place.m11(), place.m12(),
            place.m21(), place.m22(), place.dx(), place.dy(), qreal(radial.spread()) })
        Append(key, value);
    for (const auto& [position, color] : stops) {
        Append(key, position);
        QRgba64 rgba = color.rgba64();
        key.append(reinterpret_cast<const char*>(&rgba), sizeof rgba);
    }
    return key;
}

// The ellipse at local filled with the gradient, with antialiased edges, on a transparent picture
// that reaches from the origin to the ellipse's far edges.
QImage RenderSprite(
    const QRectF& local, const QRadialGradient& radial, const QTransform& place, const QGradientStops& stops)
{
    QImage image(
        int(std::ceil(local.right())), int(std::ceil(local.bottom())), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QRadialGradient normalized = radial;
    normalized.setStops(stops);
    QBrush fill(normalized);
    fill.setTransform(place);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawEllipse(local);
    painter.end();
    return image;
}

} // namespace

bool TGradientSpriteCache::FillEllipse(
    QPainter& painter, const QRectF& rect, const ID2D1RadialGradientBrush& brush)
{
    const QTransform& transform = painter.worldTransform();
    if (transform.type() > QTransform::TxTranslate || !IsWhole(transform.dx()) || !IsWhole(transform.dy()))
        return false;
    QBrush qtBrush = brush.QtBrush();
    const QGradient* gradient = qtBrush.gradient();
    if (!gradient || gradient->type() != QGradient::RadialGradient)
        return false;

    QGradientStops stops = gradient->stops();
    const qreal peak = NormalizeOpacities(stops);
    if (peak <= 0)
        return true; // wholly transparent: nothing to draw

    // The picture starts at the whole pixel left of and above the ellipse.
    QPointF origin(std::floor(rect.x()), std::floor(rect.y()));
    const auto& radial = *static_cast<const QRadialGradient*>(gradient);
    QTransform place = qtBrush.transform() * QTransform::fromTranslate(-origin.x(), -origin.y());
    const QImage sprite = Sprite(rect.translated(-origin), radial, place, stops);
    if (sprite.isNull())
        return false; // larger than the whole cache: let the caller fill it directly

    qreal opacity = painter.opacity();
    painter.setOpacity(opacity * peak);
    painter.drawImage(origin.toPoint(), sprite);
    painter.setOpacity(opacity);
    return true;
}

QImage TGradientSpriteCache::Sprite(
    const QRectF& local, const QRadialGradient& radial, const QTransform& place, const QGradientStops& stops)
{
    QByteArray key = SpriteKey(local, radial, place, stops);
    {
        std::lock_guard lock(FLock);
        if (const QImage* kept = FSprites.object(key))
            return *kept;
    }
    QImage image = RenderSprite(local, radial, place, stops);
    qsizetype cost = image.sizeInBytes();
    std::lock_guard lock(FLock);
    if (!FSprites.insert(key, new QImage(image), cost))
        return {};
    return image;
}

} // namespace ui
