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
    std::mutex FLock;
    QCache<QByteArray, QImage> FSprites { 32 << 20 };
};

} // namespace ui
