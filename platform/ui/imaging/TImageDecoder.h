#pragma once

#include <QImage>
#include <QSize>
#include <QString>
#include <cstdint>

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
// What is decoded is bounded by MaxDecodedPixels at the size it is decoded at, so a large photo
// shown small is taken, while a picture that would not fit is refused before any pixel is made.
// A JPEG whose data ends before its last pixel counts as unreadable, not as a picture half grey.
//
// Failures raise rtl::EReadError naming the file and the reason.
class TImageDecoder {
public:
    // 256 MiB of BGRA; a 12 MP photo shown at full size is 12 million.
    static constexpr std::int64_t MaxDecodedPixels = std::int64_t(1) << 26;

    // Reads the header; raises if the file is missing or not a picture.
    explicit TImageDecoder(QString path);

    QString Path() const { return FPath; }
    QSize FrameSize() const { return FFrameSize; }

    // Frame 0, at full size or, for JPEG, reduced to no less than atLeast in either direction.
    QImage DecodeFrame(QSize atLeast = {}) const;

    // The size DecodeFrame(atLeast) decodes at.
    QSize DecodeSize(QSize atLeast) const;

private:
    bool IsJpeg() const { return FFormat == "jpeg"; }
    int Reduction(QSize atLeast) const;
    QImage DecodeJpeg(int reduction) const;
    QImage DecodeOther() const;

    QString FPath;
    QByteArray FFormat;
    QSize FFrameSize;
};

} // namespace ui
