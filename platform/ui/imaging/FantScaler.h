#pragma once

#include <QImage>
#include <QSize>

namespace ui {

// Scales a picture to exactly the target size with an area-averaging filter of Fant's kind: every
// target pixel is the average of the source area it covers, partly covered source pixels counting
// by the share they contribute. Shrinking thus never drops a source pixel and enlarging blends
// only at the seams between source pixels.
//
// The result is premultiplied 32-bit BGRA (QImage::Format_ARGB32_Premultiplied); averaging
// premultiplied values keeps transparent edges free of dark fringes. An empty target gives an
// empty image.
QImage ScaleFant(const QImage& source, QSize target);

} // namespace ui
