#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>
#include <cstdint>

struct jpeg_decompress_struct;

namespace ui {

class TDecodeBudget;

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
// than maxPixels pixels, a frame whose header promises more pixels than the data can hold, or one
// that needs more memory to decode than the whole budget. Refused after decoding: data that ends
// before the last pixel (libjpeg would fill the rest with grey) or that cannot be decoded cleanly.
// While it decodes, the memory it needs is held in the budget, waiting for it if need be.
TJpegFrame DecodeJpeg(const QByteArray& data, int denominator, std::int64_t maxPixels, TDecodeBudget& budget);

// The memory a decompressor set up for its output needs: the output pixels, and for a progressive
// frame every coefficient of every component.
std::int64_t JpegDecodeMemory(const jpeg_decompress_struct& cinfo);

} // namespace ui
