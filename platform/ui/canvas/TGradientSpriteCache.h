#pragma once

// Fills ellipses with radial gradients from pictures drawn once and kept. A glow painted every
// frame costs a blend of its picture instead of a gradient evaluated per pixel with antialiased
// edges, which is many times slower.
//
// The opacity of the gradient is taken out of the key: the picture holds the stops with their
// opacities scaled so that the highest is 1, and is blended at the highest opacity. As a gradient's
// premultiplied colour is linear in its opacities, the result is the same; a glow that fades from
// frame to frame uses one picture throughout.

#include "platform/ui/canvas/ID2D1RadialGradientBrush.h"

#include <QByteArray>
#include <QCache>
#include <QImage>
#include <QPainter>
#include <QRadialGradient>
#include <mutex>

namespace ui {

// One cache may serve canvases on several threads at once (those of a band renderer): the pictures
// are made once for all of them and never changed once kept.
class TGradientSpriteCache {
public:
    // Fills the ellipse in rect with the brush from a kept picture. Answers false, drawing nothing,
    // where a picture cannot stand in for the fill: when the painter does more than move by whole
    // pixels.
    bool FillEllipse(QPainter& painter, const QRectF& rect, const ID2D1RadialGradientBrush& brush);

private:
    // The kept picture of the ellipse at local (relative to the picture's origin), drawn now if
    // there is none; a null image if it is too large to keep. The copy shares the kept pixels and
    // keeps them alive should another thread's picture push them out of the cache meanwhile.
    QImage Sprite(const QRectF& local, const QRadialGradient& radial, const QTransform& place,
        const QGradientStops& stops);

    std::mutex FLock;
    QCache<QByteArray, QImage> FSprites { 32 << 20 };
};

} // namespace ui
