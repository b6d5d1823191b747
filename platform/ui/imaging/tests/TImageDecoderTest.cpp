/*
 * Feeds the decoder pictures made on the spot in a temporary directory and checks the size,
 * format, content and error text that come back. Simple pictures are saved through Qt, while the
 * very large and most of the broken JPEGs come from the fixtures, whose colour at a pixel can be
 * computed. Failures show at two moments: the constructor refuses a file without a usable header
 * or any pixel data, whereas DecodeFrame() reports data that runs out later. ReadErrorOf() turns
 * either into its text.
 */
#include "platform/ui/imaging/TImageDecoder.h"

#include "platform/rtl/Exception.h"
#include "platform/ui/imaging/FantScaler.h"
#include "platform/ui/imaging/tests/JpegFixtures.h"

#include <QElapsedTimer>
#include <QFile>
#include <QPainter>
#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>

namespace {

using ui::TImageDecoder;
using ui::tests::Photo;
using ui::tests::TJpegFixture;

// Smooth gradients with a few hard edges: what a photograph has, and what a careless reduction
// would blur or alias.
QImage TestPicture(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    // Blue jumps between 0 and 200 every 37 columns and 53 rows. At (40, 10) the sum is 1 + 0,
    // odd, so blue is 200; at (40, 60) it is 1 + 1, even, so blue is 0.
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
        // EXPECT rather than ASSERT, because a fatal assertion returns without a value and so
        // cannot stand in a function that returns one.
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
    // JPEG is lossy, so the level may be off by a little, but a grey picture must still come out
    // with equal channels.
    EXPECT_NEAR(qRed(pixel), 100, 2);
    EXPECT_EQ(qRed(pixel), qBlue(pixel));
}

// One request and its answer: both sides of decoded must reach atLeast, unless the frame itself is
// smaller. A default QSize asks for no reduction.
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
    // The size announced beforehand and the size really decoded must agree, so that a caller can
    // plan with the first.
    EXPECT_EQ(decoder.DecodeSize(c.atLeast), c.decoded);
    EXPECT_EQ(decoder.DecodeFrame(c.atLeast).size(), c.decoded);
}

// 1600 x 1200 for 801 x 600 stays whole, since half is 800 wide, one short. For 200 x 100 an
// eighth, 200 x 150, still covers both sides. 1200 x 1600 for 375 x 500 stops at half, because a
// quarter would be only 300 x 400.
INSTANTIATE_TEST_SUITE_P(Cases, DecodeSize,
    testing::Values(ReductionCase { { 1600, 1200 }, { 800, 600 }, { 800, 600 } },
        ReductionCase { { 1600, 1200 }, { 799, 600 }, { 800, 600 } },
        ReductionCase { { 1600, 1200 }, { 801, 600 }, { 1600, 1200 } },
        ReductionCase { { 1600, 1200 }, { 200, 100 }, { 200, 150 } },
        ReductionCase { { 1200, 1600 }, { 375, 500 }, { 600, 800 } },
        // A reduced side is rounded up, so odd sizes are reduced as well.
        ReductionCase { { 1601, 1200 }, { 800, 600 }, { 801, 600 } },
        ReductionCase { { 8001, 6001 }, { 800, 600 }, { 1001, 751 } },
        ReductionCase { { 1599, 1200 }, { 800, 600 }, { 800, 600 } },
        ReductionCase { { 1599, 1200 }, { 801, 600 }, { 1599, 1200 } },
        ReductionCase { { 400, 300 }, { 800, 600 }, { 400, 300 } },
        ReductionCase { { 400, 300 }, {}, { 400, 300 } }));

TEST_F(TImageDecoderTest, ReducedDecodingLooksLikeFullDecodingThenScaling)
{
    const TImageDecoder decoder(WriteJpeg("big.jpg", TestPicture(QSize(1600, 1200))));
    const QSize target(800, 600);
    // This frame is already decoded at 800 x 600, so the scaler has nothing left to shrink; the
    // comparison sets the decoder's reduction against the scaler's averaging.
    const QImage viaReduction = ui::ScaleFant(decoder.DecodeFrame(target), target);
    const QImage viaFullFrame = ui::ScaleFant(decoder.DecodeFrame(), target);
    double difference = 0;
    for (int y = 0; y < target.height(); ++y) {
        const uchar* a = viaReduction.constScanLine(y);
        const uchar* b = viaFullFrame.constScanLine(y);
        for (int i = 0; i < target.width() * 4; ++i)
            difference += std::abs(a[i] - b[i]);
    }
    // The mean runs over all 1,920,000 bytes, alpha included. Alpha is opaque on both sides and
    // adds nothing, so 1.5 here allows a mean of 2 over the colour bytes alone.
    EXPECT_LT(difference / (target.width() * target.height() * 4), 1.5);
}

// The message of the read error that f raises.
template<class F> std::string ReadErrorOf(F f)
{
    // An exception of another type passes through and fails the test. If nothing is raised, the
    // failure is recorded and the empty answer also misses the expected text.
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
    // The object needs its name: the statement TImageDecoder(missing); would declare a new
    // variable called missing instead of opening the file.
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
    // Everything before this marker is header, so the shortened file still states its frame size
    // but holds no pixel data at all.
    const qsizetype scanStart = whole.indexOf("\xFF\xDA"); // start of scan
    ASSERT_GT(scanStart, 0);
    file.resize(0);
    file.write(whole.left(scanStart));
    file.close();

    // The constructor alone must raise here; no DecodeFrame() call is needed to notice that the
    // pixels are absent.
    EXPECT_EQ(ReadErrorOf([&] { TImageDecoder decoder(path); }),
        "Cannot read picture \"" + path.toStdString() + "\": the picture data is damaged");
}

// Pictures beyond what Qt decodes by default (128 MB of pixels), at full size or reduced, baseline
// or progressive, even or odd: each comes out at the size asked, with the content it holds.
struct LargeCase {
    const char* name;
    TJpegFixture fixture;
    QSize atLeast;
    QSize decoded;
};

class LargePicture : public TImageDecoderTest, public testing::WithParamInterface<LargeCase> { };

TEST_P(LargePicture, IsDecodedAtTheSizeAsked)
{
    const LargeCase& c = GetParam();
    const QString path = FDir.filePath(QStringLiteral("%1.jpg").arg(c.name));
    ui::tests::WriteJpeg(path, c.fixture);
    const QImage frame = TImageDecoder(path).DecodeFrame(c.atLeast);
    ASSERT_EQ(frame.size(), c.decoded);
    EXPECT_EQ(frame.format(), QImage::Format_ARGB32_Premultiplied);
    // Sample inside the bands, away from their edges, where reduction keeps the colour.
    int checked = 0;
    // Up to 81 sample points at tenths of each side, which keeps them off the picture's borders.
    for (int i = 1; i < 10; ++i) {
        for (int j = 1; j < 10; ++j) {
            const QPoint source(c.fixture.size.width() * i / 10, c.fixture.size.height() * j / 10);
            // At an eighth, one decoded pixel stands for 8 x 8 source pixels, so 16 keeps a sample
            // two such pixels away from a band's edge. In the 8001 wide picture the first x is
            // 800, and 800 % 97 = 24 lies within 16 to 80.
            if (!ui::tests::InsideBand(c.fixture, source.x(), source.y(), 16))
                continue;
            const QRgb expected = ui::tests::FixtureColour(c.fixture, source.x(), source.y());
            // Maps the source point into the decoded frame: for 8001 reduced to 1001, x = 800
            // becomes 800 * 1001 / 8001 = 100.
            const QRgb got = frame.pixel(source.x() * c.decoded.width() / c.fixture.size.width(),
                source.y() * c.decoded.height() / c.fixture.size.height());
            // The tolerance leaves room for JPEG loss and for the gradient changing within one
            // reduced pixel.
            EXPECT_NEAR(qRed(got), qRed(expected), 8) << source.x() << "," << source.y();
            EXPECT_NEAR(qGreen(got), qGreen(expected), 8) << source.x() << "," << source.y();
            EXPECT_NEAR(qBlue(got), qBlue(expected), 8) << source.x() << "," << source.y();
            EXPECT_EQ(qAlpha(got), 255);
            ++checked;
        }
    }
    // Points near band edges are skipped, so without this count the test could pass having
    // compared hardly anything.
    EXPECT_GT(checked, 10);
}

// At four bytes a pixel, 8000 x 6000 takes 192,000,000 bytes and 6001 x 6001 takes 144,048,004,
// both over 128 MB. An eighth of 6001 is 750.1, rounded up to 751.
INSTANTIATE_TEST_SUITE_P(Cases, LargePicture,
    testing::Values(LargeCase { "photo48mp_full", Photo({ 8000, 6000 }), {}, { 8000, 6000 } },
        LargeCase { "odd_reduced", Photo({ 8001, 6001 }), { 800, 600 }, { 1001, 751 } },
        LargeCase { "progressive_full", Photo({ 6001, 6001 }, true), {}, { 6001, 6001 } },
        LargeCase { "progressive_reduced", Photo({ 6001, 6001 }, true), { 500, 500 }, { 751, 751 } }),
    [](const testing::TestParamInfo<LargeCase>& info) { return std::string(info.param.name); });

TEST_F(TImageDecoderTest, APictureBeyondTheBoundIsTooLargeAndSaysItsSize)
{
    // 72 million pixels; as one bit a pixel the file itself stays small.
    QImage mono(9000, 8000, QImage::Format_Mono);
    // One bit a pixel makes 9,000,000 bytes before compression, but the four-byte output format
    // would need 288,000,000.
    mono.fill(0);
    const QString path = FDir.filePath("huge.png");
    ASSERT_TRUE(mono.save(path, "PNG"));
    EXPECT_EQ(ReadErrorOf([&] { TImageDecoder(path).DecodeFrame(); }),
        "Cannot read picture \"" + path.toStdString() + "\": too large: 9000 x 8000");
}

TEST_F(TImageDecoderTest, ASmallFileClaimingAHugeFrameIsRefusedAtOnce)
{
    const QString path = FDir.filePath("bomb.jpg");
    ui::tests::WriteJpeg(path, ui::tests::Photo({ 64, 64 }));
    // Only the header changes; the data still covers 64 x 64. The claimed frame has 4,290,250,000
    // pixels, more than a signed 32-bit count can hold.
    ui::tests::ClaimFrameSize(path, { 65500, 65500 });
    const TImageDecoder decoder(path);
    EXPECT_EQ(decoder.FrameSize(), QSize(65500, 65500));
    QElapsedTimer clock;
    clock.start();
    // Asked for both reduced and whole, since a reduced request needs far less memory and must be
    // refused all the same.
    EXPECT_EQ(ReadErrorOf([&] {
        decoder.DecodeFrame({ 800, 800 });
    }),
        "Cannot read picture \"" + path.toStdString() + "\": the picture data ends early");
    EXPECT_EQ(ReadErrorOf([&] { decoder.DecodeFrame(); }),
        "Cannot read picture \"" + path.toStdString() + "\": the picture data ends early");
    // The time for both refusals is only recorded in the test report, so a slow machine does not
    // fail the test.
    RecordProperty("refusal_ms", int(clock.elapsed()));
}

TEST_F(TImageDecoderTest, AJpegWhoseDataEndsEarlyIsUnreadableNotHalfGrey)
{
    // Cut data shows differently in the two kinds: a baseline file lacks its lower rows, while a
    // progressive one may already hold a coarse version of the whole picture. Both must be
    // refused.
    for (const bool progressive : { false, true }) {
        const QString path = FDir.filePath(progressive ? "cut_progressive.jpg" : "cut.jpg");
        ui::tests::WriteJpeg(path, ui::tests::Photo({ 640, 480 }, progressive));
        // Keeping 60 percent leaves the header and part of the pixels, so the constructor succeeds
        // and the error has to come from DecodeFrame().
        ui::tests::CutOff(path, 0.6);
        const TImageDecoder decoder(path);
        EXPECT_EQ(ReadErrorOf([&] { decoder.DecodeFrame(); }),
            "Cannot read picture \"" + path.toStdString() + "\": the picture data ends early")
            << (progressive ? "progressive" : "baseline");
    }
}

} // namespace
