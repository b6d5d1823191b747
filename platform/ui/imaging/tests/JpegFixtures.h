#pragma once

// JPEG files for tests, written row by row with libjpeg so that a photo-sized picture needs no
// photo-sized image in memory, and damaged the ways real files get damaged.

#include <QByteArray>
#include <QColor>
#include <QFile>
#include <QSize>
#include <QString>
#include <cstdio>
#include <jpeglib.h>
#include <optional>
#include <stdexcept>
#include <vector>

namespace ui::tests {

// The hard-edged bands of the photo-like pattern.
constexpr int BandWidth = 97;
constexpr int BandHeight = 89;

struct TJpegFixture {
    QSize size;
    bool progressive = false;
    // One colour all over; without it, soft gradients crossed by hard-edged bands, like a photo.
    std::optional<QColor> flat;
    int quality = 85;
};

inline TJpegFixture Photo(QSize size, bool progressive = false)
{
    TJpegFixture fixture;
    fixture.size = size;
    fixture.progressive = progressive;
    return fixture;
}

inline TJpegFixture Flat(QSize size, QColor colour)
{
    TJpegFixture fixture;
    fixture.size = size;
    fixture.flat = colour;
    return fixture;
}

// The pattern's colour at a pixel, for checks of decoded content.
inline QRgb FixtureColour(const TJpegFixture& fixture, int x, int y)
{
    if (fixture.flat)
        return fixture.flat->rgb();
    return qRgb(int(255LL * x / fixture.size.width()), int(255LL * y / fixture.size.height()),
        (x / BandWidth + y / BandHeight) % 2 * 120);
}

// Whether a pixel lies at least margin pixels inside its band, where a reduced or scaled picture
// keeps the band's colour.
inline bool InsideBand(const TJpegFixture& fixture, int x, int y, int margin)
{
    if (fixture.flat)
        return true;
    return x % BandWidth >= margin && x % BandWidth < BandWidth - margin && y % BandHeight >= margin
        && y % BandHeight < BandHeight - margin;
}

inline void WriteJpeg(const QString& path, const TJpegFixture& fixture)
{
    std::FILE* out = std::fopen(QFile::encodeName(path).constData(), "wb");
    if (!out)
        throw std::runtime_error("cannot write " + path.toStdString());
    jpeg_compress_struct cinfo {};
    jpeg_error_mgr errors {};
    cinfo.err = jpeg_std_error(&errors);
    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, out);
    cinfo.image_width = JDIMENSION(fixture.size.width());
    cinfo.image_height = JDIMENSION(fixture.size.height());
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, fixture.quality, TRUE);
    if (fixture.progressive)
        jpeg_simple_progression(&cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<JSAMPLE> row(std::size_t(fixture.size.width()) * 3);
    while (cinfo.next_scanline < cinfo.image_height) {
        const int y = int(cinfo.next_scanline);
        for (int x = 0; x < fixture.size.width(); ++x) {
            const QRgb c = FixtureColour(fixture, x, y);
            row[std::size_t(x) * 3] = JSAMPLE(qRed(c));
            row[std::size_t(x) * 3 + 1] = JSAMPLE(qGreen(c));
            row[std::size_t(x) * 3 + 2] = JSAMPLE(qBlue(c));
        }
        JSAMPROW rows[1] = { row.data() };
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    std::fclose(out);
}

inline QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + path.toStdString());
    return file.readAll();
}

inline void WriteAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write " + path.toStdString());
}

// Keeps only the first share of the file's bytes, as an interrupted copy or download does.
inline void CutOff(const QString& path, double share)
{
    const QByteArray whole = ReadAll(path);
    WriteAll(path, whole.left(qsizetype(double(whole.size()) * share)));
}

// Writes another frame size into the header (the SOF segment) and leaves the pixel data as it is:
// a small file that claims to be a huge picture.
inline void ClaimFrameSize(const QString& path, QSize claimed)
{
    QByteArray bytes = ReadAll(path);
    for (qsizetype i = 2; i + 9 < bytes.size(); ++i) {
        const auto marker = static_cast<unsigned char>(bytes[i + 1]);
        if (static_cast<unsigned char>(bytes[i]) == 0xFF && (marker == 0xC0 || marker == 0xC2)) {
            // FF Cn, length (2), precision (1), height (2), width (2)
            bytes[i + 5] = char(claimed.height() >> 8);
            bytes[i + 6] = char(claimed.height() & 0xFF);
            bytes[i + 7] = char(claimed.width() >> 8);
            bytes[i + 8] = char(claimed.width() & 0xFF);
            WriteAll(path, bytes);
            return;
        }
    }
    throw std::runtime_error("no frame header in " + path.toStdString());
}

} // namespace ui::tests
