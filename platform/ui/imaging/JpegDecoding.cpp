#include "platform/ui/imaging/JpegDecoding.h"

#include "platform/ui/imaging/TDecodeBudget.h"

// jpeglib.h needs size_t and FILE declared before it.
#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <jerror.h>
#include <jpeglib.h>

namespace ui {

namespace {

// libjpeg's own memory for one picture (a progressive frame keeps all its coefficients, two bytes
// a sample) stays below this; beyond it the picture counts as too large.
constexpr long MaxLibjpegMemory = 2L << 30;

QString TooLarge(QSize frame)
{
    return QStringLiteral("too large: %1 x %2").arg(frame.width()).arg(frame.height());
}

const QString EndsEarly = QStringLiteral("the picture data ends early");
const QString Damaged = QStringLiteral("the picture data is damaged");

// libjpeg reports fatal errors by calling error_exit, which must not return: it jumps back to the
// call that Guarded made. Warnings about the data are kept, since libjpeg goes on after them with
// made-up pixels.
struct TErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    bool endedEarly = false;
    bool damaged = false;
};

TErrorManager& ErrorsOf(j_common_ptr cinfo)
{
    return *reinterpret_cast<TErrorManager*>(cinfo->err);
}

[[noreturn]] void ErrorExit(j_common_ptr cinfo)
{
    std::longjmp(ErrorsOf(cinfo).jump, 1);
}

void EmitMessage(j_common_ptr cinfo, int level)
{
    if (level >= 0) // trace messages
        return;
    TErrorManager& errors = ErrorsOf(cinfo);
    switch (cinfo->err->msg_code) {
    case JWRN_JPEG_EOF:
    case JWRN_HIT_MARKER:
        errors.endedEarly = true;
        break;
    case JWRN_HUFF_BAD_CODE:
    case JWRN_MUST_RESYNC:
    case JWRN_BOGUS_PROGRESSION:
        errors.damaged = true;
        break;
    default: // harmless: extra bytes between markers, unknown versions, a bad colour profile
        break;
    }
}

void OutputMessage(j_common_ptr)
{ }

// Runs step, which calls into libjpeg; false if libjpeg raised a fatal error meanwhile. The jump
// leaves step's frame without unwinding it, so step must hold no object with a destructor.
template<class Step> bool Guarded(TErrorManager& errors, Step step)
{
    if (setjmp(errors.jump) != 0)
        return false;
    step();
    return true;
}

// CMYK as Adobe writes it (inverted, 255 = no ink) or plain, into BGRA in place.
void CmykToBgra(std::uint8_t* pixels, JDIMENSION width, bool inverted)
{
    for (JDIMENSION x = 0; x < width; ++x, pixels += 4) {
        int c = pixels[0], m = pixels[1], y = pixels[2], k = pixels[3];
        if (!inverted) {
            c = 255 - c, m = 255 - m, y = 255 - y, k = 255 - k;
        }
        pixels[0] = std::uint8_t(y * k / 255);
        pixels[1] = std::uint8_t(m * k / 255);
        pixels[2] = std::uint8_t(c * k / 255);
        pixels[3] = 255;
    }
}

// Owns the decompressor for one call of DecodeJpeg.
class TDecompressor {
public:
    explicit TDecompressor(const QByteArray& data)
    {
        cinfo.err = jpeg_std_error(&errors.pub);
        errors.pub.error_exit = ErrorExit;
        errors.pub.emit_message = EmitMessage;
        errors.pub.output_message = OutputMessage;
        jpeg_create_decompress(&cinfo);
        cinfo.mem->max_memory_to_use = MaxLibjpegMemory;
        jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(data.constData()),
            static_cast<unsigned long>(data.size()));
    }
    ~TDecompressor() { jpeg_destroy_decompress(&cinfo); }
    TDecompressor(const TDecompressor&) = delete;
    TDecompressor& operator=(const TDecompressor&) = delete;

    jpeg_decompress_struct cinfo {};
    TErrorManager errors;
};

bool IsCmyk(const jpeg_decompress_struct& cinfo)
{
    return cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
}

// The rows of the frame into image, which has the output size.
bool ReadRows(TDecompressor& d, QImage& image)
{
    jpeg_decompress_struct& cinfo = d.cinfo;
    std::uint8_t* const bits = image.bits();
    const qsizetype stride = image.bytesPerLine();
    const bool cmyk = IsCmyk(cinfo);
    const bool inverted = cinfo.saw_Adobe_marker;
    return Guarded(d.errors, [&] {
        jpeg_start_decompress(&cinfo);
        while (cinfo.output_scanline < cinfo.output_height) {
            std::uint8_t* row = bits + stride * qsizetype(cinfo.output_scanline);
            JSAMPROW rows[1] = { row };
            jpeg_read_scanlines(&cinfo, rows, 1);
            if (cmyk)
                CmykToBgra(row, cinfo.output_width, inverted);
        }
        jpeg_finish_decompress(&cinfo);
    });
}

} // namespace

QSize JpegReducedSize(QSize frame, int denominator)
{
    return { (frame.width() + denominator - 1) / denominator,
        (frame.height() + denominator - 1) / denominator };
}

std::int64_t MinimumJpegBytes(QSize frame)
{
    const QSize blocks = JpegReducedSize(frame, 8);
    return std::int64_t(blocks.width()) * blocks.height() / 8;
}

std::int64_t JpegDecodeMemory(const jpeg_decompress_struct& cinfo)
{
    std::int64_t bytes = std::int64_t(cinfo.output_width) * cinfo.output_height * 4;
    if (cinfo.progressive_mode) {
        for (int c = 0; c < cinfo.num_components; ++c) {
            const jpeg_component_info& component = cinfo.comp_info[c];
            bytes += std::int64_t(component.width_in_blocks) * component.height_in_blocks * DCTSIZE2
                * std::int64_t(sizeof(JCOEF));
        }
    }
    return bytes;
}

TJpegFrame DecodeJpeg(const QByteArray& data, int denominator, std::int64_t maxPixels, TDecodeBudget& budget)
{
    TDecompressor d(data);
    jpeg_decompress_struct& cinfo = d.cinfo;
    if (!Guarded(d.errors, [&] { jpeg_read_header(&cinfo, TRUE); }))
        return { {}, Damaged };
    const QSize frame(int(cinfo.image_width), int(cinfo.image_height));
    if (!cinfo.arith_code && data.size() < MinimumJpegBytes(frame))
        return { {}, EndsEarly };

    cinfo.scale_num = 1;
    cinfo.scale_denom = unsigned(denominator);
    cinfo.out_color_space = IsCmyk(cinfo) ? JCS_CMYK : JCS_EXT_BGRA;
    if (!Guarded(d.errors, [&] { jpeg_calc_output_dimensions(&cinfo); }))
        return { {}, Damaged };
    const QSize output(int(cinfo.output_width), int(cinfo.output_height));
    if (std::int64_t(output.width()) * output.height() > maxPixels)
        return { {}, TooLarge(frame) };

    const TDecodeBudget::TReservation reservation(budget, JpegDecodeMemory(cinfo));
    if (!reservation.Held())
        return { {}, TooLarge(frame) };
    QImage image(output, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return { {}, TooLarge(frame) };
    if (!ReadRows(d, image)) {
        const int code = d.errors.pub.msg_code;
        return { {},
            code == JERR_NO_BACKING_STORE || code == JERR_OUT_OF_MEMORY ? TooLarge(frame) : Damaged };
    }
    if (d.errors.endedEarly)
        return { {}, EndsEarly };
    if (d.errors.damaged)
        return { {}, Damaged };
    return { image, {} };
}

} // namespace ui
