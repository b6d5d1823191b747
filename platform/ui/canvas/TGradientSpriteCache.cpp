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
    qreal peak = 0;
    for (const auto& stop : stops)
        peak = std::max(peak, qreal(stop.second.alphaF()));
    if (peak <= 0)
        return true; // wholly transparent: nothing to draw
    for (auto& stop : stops)
        stop.second.setAlphaF(float(stop.second.alphaF() / peak));

    // The picture starts at the whole pixel left of and above the ellipse.
    QPointF origin(std::floor(rect.x()), std::floor(rect.y()));
    const auto& radial = *static_cast<const QRadialGradient*>(gradient);
    QTransform place = qtBrush.transform() * QTransform::fromTranslate(-origin.x(), -origin.y());

    QByteArray key;
    for (qreal value : { rect.x() - origin.x(), rect.y() - origin.y(), rect.width(), rect.height(),
             radial.center().x(), radial.center().y(), radial.focalPoint().x(), radial.focalPoint().y(),
             radial.radius(), place.m11(), place.m12(), place.m21(), place.m22(), place.dx(), place.dy(),
             qreal(radial.spread()) })
        Append(key, value);
    for (const auto& [position, color] : stops) {
        Append(key, position);
        QRgba64 rgba = color.rgba64();
        key.append(reinterpret_cast<const char*>(&rgba), sizeof rgba);
    }

    // A copy shares the kept picture's pixels, and keeps them alive should another thread's picture
    // push it out of the cache meanwhile.
    QImage sprite;
    {
        std::lock_guard lock(FLock);
        if (const QImage* kept = FSprites.object(key))
            sprite = *kept;
    }
    if (sprite.isNull()) {
        QRectF local = rect.translated(-origin);
        QImage image(int(std::ceil(local.right())), int(std::ceil(local.bottom())),
            QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QRadialGradient normalized = radial;
        normalized.setStops(stops);
        QBrush fill(normalized);
        fill.setTransform(place);
        QPainter spritePainter(&image);
        spritePainter.setRenderHint(QPainter::Antialiasing);
        spritePainter.setPen(Qt::NoPen);
        spritePainter.setBrush(fill);
        spritePainter.drawEllipse(local);
        spritePainter.end();
        sprite = image;
        qsizetype cost = image.sizeInBytes();
        std::lock_guard lock(FLock);
        if (!FSprites.insert(key, new QImage(std::move(image)), cost))
            return false; // larger than the whole cache: let the caller fill it directly
    }
    qreal opacity = painter.opacity();
    painter.setOpacity(opacity * peak);
    painter.drawImage(origin.toPoint(), sprite);
    painter.setOpacity(opacity);
    return true;
}

} // namespace ui
