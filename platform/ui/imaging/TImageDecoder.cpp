#include "platform/ui/imaging/TImageDecoder.h"

#include "platform/rtl/Exception.h"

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

[[noreturn]] void RaiseReadError(const QString& path, const QImageReader& reader)
{
    throw rtl::EReadError(
        QStringLiteral("Cannot read picture \"%1\": %2").arg(path, Reason(reader)).toStdString());
}

// The largest of the decoder's reductions 1/8, 1/4, 1/2 that keeps both sides at least as large
// as asked, or 1. Only exact divisors: then the decoder's output is exactly size / d and no
// resampling of its own follows.
int ReductionFor(QSize size, QSize atLeast)
{
    for (int d : { 8, 4, 2 }) {
        const bool exact = size.width() % d == 0 && size.height() % d == 0;
        if (exact && size.width() / d >= atLeast.width() && size.height() / d >= atLeast.height())
            return d;
    }
    return 1;
}

} // namespace

TImageDecoder::TImageDecoder(QString path)
    : FPath(std::move(path))
{
    QImageReader reader(FPath);
    FFormat = reader.format();
    FFrameSize = reader.size();
    if (FFormat.isEmpty() || !FFrameSize.isValid())
        RaiseReadError(FPath, reader);
}

QSize TImageDecoder::DecodeSize(QSize atLeast) const
{
    if (FFormat != "jpeg" || atLeast.isEmpty())
        return FFrameSize;
    return FFrameSize / ReductionFor(FFrameSize, atLeast);
}

QImage TImageDecoder::DecodeFrame(QSize atLeast) const
{
    QImageReader reader(FPath, FFormat);
    const QSize decodeSize = DecodeSize(atLeast);
    if (decodeSize != FFrameSize)
        reader.setScaledSize(decodeSize);
    QImage frame;
    if (!reader.read(&frame))
        RaiseReadError(FPath, reader);
    frame.convertTo(QImage::Format_ARGB32_Premultiplied);
    return frame;
}

} // namespace ui
