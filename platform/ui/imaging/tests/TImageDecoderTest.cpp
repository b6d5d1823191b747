#include "platform/ui/imaging/TImageDecoder.h"

#include "platform/rtl/Exception.h"
#include "platform/ui/imaging/FantScaler.h"

#include <QFile>
#include <QPainter>
#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>

namespace {

using ui::TImageDecoder;

// Smooth gradients with a few hard edges: what a photograph has, and what a careless reduction
// would blur or alias.
QImage TestPicture(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(
                x, y, qRgb(x * 255 / size.width(), y * 255 / size.height(), (x / 37 + y / 53) % 2 * 200));
    return image;
}

class TImageDecoderTest : public testing::Test {
protected:
    QString WriteJpeg(const QString& name, const QImage& image)
    {
        const QString path = FDir.filePath(name);
        EXPECT_TRUE(image.save(path, "JPEG", 92));
        return path;
    }

    QTemporaryDir FDir;
};

TEST_F(TImageDecoderTest, ReadsTheFrameSizeFromTheHeader)
{
    const TImageDecoder decoder(WriteJpeg("a.jpg", TestPicture(QSize(120, 70))));
    EXPECT_EQ(decoder.FrameSize(), QSize(120, 70));
}

TEST_F(TImageDecoderTest, DecodesToPremultipliedBgra)
{
    QImage grey(16, 8, QImage::Format_Grayscale8);
    grey.fill(100);
    const QImage frame = TImageDecoder(WriteJpeg("grey.jpg", grey)).DecodeFrame();
    EXPECT_EQ(frame.format(), QImage::Format_ARGB32_Premultiplied);
    EXPECT_EQ(frame.size(), QSize(16, 8));
    const QRgb pixel = frame.pixel(3, 3);
    EXPECT_EQ(qAlpha(pixel), 255);
    EXPECT_NEAR(qRed(pixel), 100, 2);
    EXPECT_EQ(qRed(pixel), qBlue(pixel));
}

struct ReductionCase {
    QSize frame;
    QSize atLeast;
    QSize decoded;
};

class DecodeSize : public TImageDecoderTest, public testing::WithParamInterface<ReductionCase> { };

TEST_P(DecodeSize, ReducesNoFurtherThanAsked)
{
    const ReductionCase& c = GetParam();
    const TImageDecoder decoder(WriteJpeg("r.jpg", TestPicture(c.frame)));
    EXPECT_EQ(decoder.DecodeSize(c.atLeast), c.decoded);
    EXPECT_EQ(decoder.DecodeFrame(c.atLeast).size(), c.decoded);
}

INSTANTIATE_TEST_SUITE_P(Cases, DecodeSize,
    testing::Values(ReductionCase { { 1600, 1200 }, { 800, 600 }, { 800, 600 } },
        ReductionCase { { 1600, 1200 }, { 799, 600 }, { 800, 600 } },
        ReductionCase { { 1600, 1200 }, { 801, 600 }, { 1600, 1200 } },
        ReductionCase { { 1600, 1200 }, { 200, 100 }, { 200, 150 } },
        ReductionCase { { 1200, 1600 }, { 375, 500 }, { 600, 800 } },
        // Only exact divisors: 1601 / 2 would leave the decoder resampling on its own.
        ReductionCase { { 1601, 1200 }, { 800, 600 }, { 1601, 1200 } },
        ReductionCase { { 400, 300 }, { 800, 600 }, { 400, 300 } },
        ReductionCase { { 400, 300 }, {}, { 400, 300 } }));

TEST_F(TImageDecoderTest, ReducedDecodingLooksLikeFullDecodingThenScaling)
{
    const TImageDecoder decoder(WriteJpeg("big.jpg", TestPicture(QSize(1600, 1200))));
    const QSize target(800, 600);
    const QImage viaReduction = ui::ScaleFant(decoder.DecodeFrame(target), target);
    const QImage viaFullFrame = ui::ScaleFant(decoder.DecodeFrame(), target);
    double difference = 0;
    for (int y = 0; y < target.height(); ++y) {
        const uchar* a = viaReduction.constScanLine(y);
        const uchar* b = viaFullFrame.constScanLine(y);
        for (int i = 0; i < target.width() * 4; ++i)
            difference += std::abs(a[i] - b[i]);
    }
    EXPECT_LT(difference / (target.width() * target.height() * 4), 1.5);
}

// The message of the read error that f raises.
template<class F> std::string ReadErrorOf(F f)
{
    try {
        f();
    } catch (const rtl::EReadError& e) {
        return e.Message();
    }
    ADD_FAILURE() << "no EReadError";
    return {};
}

TEST_F(TImageDecoderTest, RaisesAReadErrorNamingTheFileAndTheReason)
{
    const QString missing = FDir.filePath("missing.jpg");
    EXPECT_EQ(ReadErrorOf([&] { TImageDecoder decoder(missing); }),
        "Cannot read picture \"" + missing.toStdString() + "\": file not found");

    QFile garbage(FDir.filePath("garbage.jpg"));
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    garbage.write("this is no picture at all");
    garbage.close();
    EXPECT_EQ(ReadErrorOf([&] { TImageDecoder decoder(garbage.fileName()); }),
        "Cannot read picture \"" + garbage.fileName().toStdString()
            + "\": not a picture in a supported format");
}

TEST_F(TImageDecoderTest, RaisesWhenTheFrameIsCutOffBeforeItsPixels)
{
    const QString path = WriteJpeg("cut.jpg", TestPicture(QSize(64, 64)));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    const QByteArray whole = file.readAll();
    const qsizetype scanStart = whole.indexOf("\xFF\xDA"); // start of scan
    ASSERT_GT(scanStart, 0);
    file.resize(0);
    file.write(whole.left(scanStart));
    file.close();

    EXPECT_EQ(ReadErrorOf([&] { TImageDecoder decoder(path); }),
        "Cannot read picture \"" + path.toStdString() + "\": the picture data is damaged");
}

} // namespace
