#include "platform/ui/imaging/TImageDecoder.h"

#include "platform/rtl/Exception.h"
#include "platform/ui/imaging/JpegDecoding.h"
#include "platform/ui/imaging/TDecodeBudget.h"

#include <QFile>
#include <QImageReader>
#include <utility>

namespace ui {

namespace {

// The reader's own texts are often just "Unknown error"; its error code says more.
QString Reason(const QImageReader& reader)
{
    switch (reader.error()) {
    case QImageReader::FileNotFoundError:
        return QStringLiteral("file not found");
    case QImageReader::DeviceError:
        return QStringLiteral("the file cannot be opened");
    case QImageReader::UnsupportedFormatError:
        return QStringLiteral("not a picture in a supported format");
    case QImageReader::InvalidDataError:
    case QImageReader::UnknownError:
        break;
    }
    return QStringLiteral("the picture data is damaged");
}

[[noreturn]] void RaiseReadError(const QString& path, const QString& reason)
{
    throw rtl::EReadError(QStringLiteral("Cannot read picture \"%1\": %2").arg(path, reason).toStdString());
}

QString TooLarge(QSize frame)
{
    return QStringLiteral("too large: %1 x %2").arg(frame.width()).arg(frame.height());
}

// Qt's own limit (128 MB of decoded image) would refuse ordinary photographs; ours is checked
// before decoding. Qt's stays as a backstop at a size no picture within ours reaches, even at
// 64 bits a pixel.
void ReplaceQtAllocationLimit()
{
    static const bool replaced = [] {
        QImageReader::setAllocationLimit(int(TImageDecoder::MaxDecodedPixels * 8 / (1 << 20)) + 1);
        return true;
    }();
    (void)replaced;
}

} // namespace

TImageDecoder::TImageDecoder(QString path)
    : FPath(std::move(path))
{
    ReplaceQtAllocationLimit();
    QImageReader reader(FPath);
    FFormat = reader.format();
    FFrameSize = reader.size();
    if (FFormat.isEmpty() || !FFrameSize.isValid())
        RaiseReadError(FPath, Reason(reader));
}

// The largest of the decoder's reductions 1/8, 1/4, 1/2 that keeps both sides at least as large
// as asked, or 1. libjpeg rounds a reduced side up, so odd sizes are reduced too.
int TImageDecoder::Reduction(QSize atLeast) const
{
    if (!IsJpeg() || atLeast.isEmpty())
        return 1;
    for (int d : { 8, 4, 2 }) {
        const QSize reduced = JpegReducedSize(FFrameSize, d);
        if (reduced.width() >= atLeast.width() && reduced.height() >= atLeast.height())
            return d;
    }
    return 1;
}

QSize TImageDecoder::DecodeSize(QSize atLeast) const
{
    return IsJpeg() ? JpegReducedSize(FFrameSize, Reduction(atLeast)) : FFrameSize;
}

QImage TImageDecoder::DecodeFrame(QSize atLeast) const
{
    return IsJpeg() ? DecodeJpeg(Reduction(atLeast)) : DecodeOther();
}

QImage TImageDecoder::DecodeJpeg(int reduction) const
{
    QFile file(FPath);
    if (!file.open(QIODevice::ReadOnly))
        RaiseReadError(FPath,
            file.exists() ? QStringLiteral("the file cannot be opened") : QStringLiteral("file not found"));
    const QByteArray data = file.readAll();
    TJpegFrame frame = ui::DecodeJpeg(data, reduction, MaxDecodedPixels, TDecodeBudget::Shared());
    if (!frame.failure.isEmpty())
        RaiseReadError(FPath, frame.failure);
    return std::move(frame.image);
}

QImage TImageDecoder::DecodeOther() const
{
    if (std::int64_t(FFrameSize.width()) * FFrameSize.height() > MaxDecodedPixels)
        RaiseReadError(FPath, TooLarge(FFrameSize));
    QImageReader reader(FPath, FFormat);
    QImage frame;
    if (!reader.read(&frame))
        RaiseReadError(FPath, Reason(reader));
    frame.convertTo(QImage::Format_ARGB32_Premultiplied);
    return frame;
}

} // namespace ui
