#pragma once

#include <QImage>
#include <QSize>
#include <QString>

namespace ui {

// Decodes frame 0 of a picture file into premultiplied 32-bit BGRA
// (QImage::Format_ARGB32_Premultiplied).
//
// The frame size comes from the file's header, so a caller can choose its target size before any
// pixel is decoded. A JPEG can then be decoded straight at a half, a quarter or an eighth of its
// size: the decoder drops the high frequencies of each 8 x 8 block instead of making pixels that a
// shrinking filter would only average away again. The reduction never goes below the size asked
// for, so a following area filter still sees at least one decoded pixel per target pixel.
//
// Failures raise rtl::EReadError naming the file.
class TImageDecoder {
public:
    // Reads the header; raises if the file is missing or not a picture.
    explicit TImageDecoder(QString path);

    QString Path() const { return FPath; }
    QSize FrameSize() const { return FFrameSize; }

    // Frame 0, at full size or, for JPEG, reduced to no less than atLeast in either direction.
    QImage DecodeFrame(QSize atLeast = {}) const;

    // The size DecodeFrame(atLeast) decodes at.
    QSize DecodeSize(QSize atLeast) const;

private:
    QString FPath;
    QByteArray FFormat;
    QSize FFrameSize;
};

} // namespace ui
