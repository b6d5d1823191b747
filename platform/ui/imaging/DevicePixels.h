#pragma once

#include <QSize>
#include <cmath>

namespace ui {

// The device pixels that cover something of `size` logical pixels at device pixel ratio `ratio`,
// a partly covered pixel counting whole: what a picture is made at to be drawn pixel for pixel.
// A hair below a whole pixel counts as that pixel (513 x 1.5 is 769.5, so 770, never 771).
inline QSize DevicePixels(QSize size, qreal ratio)
{
    auto side = [ratio](int length) { return int(std::ceil(length * ratio - 1e-6)); };
    return { side(size.width()), side(size.height()) };
}

} // namespace ui
