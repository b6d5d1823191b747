#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>
#include <cstdint>

namespace ui {

// One JPEG frame decoded by libjpeg, or the reason there is none ("too large: 8000 x 6000", "the
// picture data ends early", "the picture data is damaged").
struct TJpegFrame {
    QImage image;
    QString failure;
};

// The size libjpeg decodes a frame at when it reduces it by 1/denominator (1, 2, 4 or 8): each
// side divided and rounded up.
QSize JpegReducedSize(QSize frame, int denominator);

// The fewest bytes that can hold the Huffman-coded pixels of a frame: every 8 x 8 block of the
// largest component takes at least one bit. A file shorter than that cannot be the picture its
// header describes.
std::int64_t MinimumJpegBytes(QSize frame);

// Decodes the JPEG in data at 1/denominator of its size into premultiplied 32-bit BGRA
// (QImage::Format_ARGB32_Premultiplied). Refused before any pixel is made: a decoded size of more
// than maxPixels pixels, or a frame whose header promises more pixels than the data can hold.
// Refused after decoding: data that ends before the last pixel (libjpeg would fill the rest with
// grey) or that cannot be decoded cleanly.
TJpegFrame DecodeJpeg(const QByteArray& data, int denominator, std::int64_t maxPixels);

} // namespace ui
