/*
 * Checks the arithmetic that sizes a stack picture and the decoding of files to that size. MulDiv
 * and StackTargetSize run over tables of cases. The decoding tests write JPEG files to a temporary
 * folder, decode them as one batch and match the results to the paths by position, failures
 * included.
 */
#include "picstack/StackPictures.h"

#include "picstack/PictureFiles.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using namespace picstack;

struct MulDivCase {
    int number, numerator, denominator, expected;
};

class MulDivRounding : public testing::TestWithParam<MulDivCase> { };

TEST_P(MulDivRounding, RoundsToNearest)
{
    const MulDivCase& c = GetParam();
    EXPECT_EQ(MulDiv(c.number, c.numerator, c.denominator), c.expected);
}

// Halves round away from zero: 1 * 1 / 2 gives 1, -1 * 1 / 2 gives -1, and -3 * -1 / 2 = 1.5 gives
// 2. The result -1 also marks failure, for a zero denominator and for 6000000000, which does not
// fit an int.
INSTANTIATE_TEST_SUITE_P(Cases, MulDivRounding,
    testing::Values(MulDivCase { 1200, 500, 1600, 375 }, MulDivCase { 1, 1, 2, 1 }, MulDivCase { 1, 1, 3, 0 },
        MulDivCase { 2, 1, 3, 1 }, MulDivCase { -1, 1, 2, -1 }, MulDivCase { 1, -1, 2, -1 },
        MulDivCase { -3, -1, 2, 2 },
        // The product needs 64 bits; the quotient fits again.
        MulDivCase { 2000000000, 3, 4, 1500000000 }, MulDivCase { 5, 3, 0, -1 },
        MulDivCase { 2000000000, 3, 1, -1 }));

struct TargetCase {
    QSize frame;
    QSize target;
};

class StackTarget : public testing::TestWithParam<TargetCase> { };

TEST_P(StackTarget, IsLandscape800WideElse500High)
{
    EXPECT_EQ(StackTargetSize(GetParam().frame), GetParam().target);
}

// A square does not count as landscape, so 1000 x 1000 becomes 500 x 500. Small frames are
// enlarged: 400 x 300 becomes 800 x 600. The other side is rounded: 1001 x 1000 gives 800 * 1000 /
// 1001 = 799.2, so 799, and 3 x 1000 gives 3 * 500 / 1000 = 1.5, so 2.
INSTANTIATE_TEST_SUITE_P(Cases, StackTarget,
    testing::Values(TargetCase { { 1600, 1200 }, { 800, 600 } }, TargetCase { { 1200, 1600 }, { 375, 500 } },
        TargetCase { { 1000, 1000 }, { 500, 500 } }, TargetCase { { 400, 300 }, { 800, 600 } },
        TargetCase { { 4000, 3000 }, { 800, 600 } }, TargetCase { { 1001, 1000 }, { 800, 799 } },
        TargetCase { { 3, 1000 }, { 2, 500 } }));

class DecodeStackPicturesTest : public testing::Test {
protected:
    QString WriteJpeg(const QString& name, QSize size, QColor colour)
    {
        QImage image(size, QImage::Format_RGB32);
        image.fill(colour);
        const QString path = FDir.filePath(name);
        // A failed save is only recorded, and the path is returned all the same.
        EXPECT_TRUE(image.save(path, "JPEG"));
        return path;
    }

    QTemporaryDir FDir;
};

TEST_F(DecodeStackPicturesTest, KeepsTheOrderOfThePaths)
{
    QStringList paths;
    const QSize sizes[]
        = { { 1600, 1200 }, { 1200, 1600 }, { 64, 64 }, { 400, 300 }, { 2400, 1800 }, { 30, 90 } };
    // Hues lie 60 apart, far more than the tolerance of 4 that lossy JPEG needs, so a picture in
    // the wrong place is noticed by its colour as well as its path.
    for (int i = 0; i < 6; ++i)
        paths.append(
            WriteJpeg(QStringLiteral("p%1.jpg").arg(i), sizes[i], QColor::fromHsv(i * 60, 255, 255)));

    const std::vector<TStackPicture> pictures = DecodeStackPictures(paths);

    ASSERT_EQ(pictures.size(), 6u);
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(pictures[i].path, paths[i]);
        EXPECT_EQ(pictures[i].error, "");
        EXPECT_EQ(pictures[i].image.size(), StackTargetSize(sizes[i]));
        EXPECT_EQ(pictures[i].image.format(), QImage::Format_ARGB32_Premultiplied);
        // A flat colour stays that colour through decoding and scaling.
        const QColor centre = pictures[i].image.pixelColor(pictures[i].image.rect().center());
        EXPECT_NEAR(centre.hsvHue(), i * 60, 4);
    }
}

TEST_F(DecodeStackPicturesTest, AFileThatCannotBeReadGetsItsReasonAndHoldsUpNoOther)
{
    QFile broken(FDir.filePath("broken.jpg"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("not a picture");
    broken.close();
    const QString good = WriteJpeg("good.jpg", { 100, 50 }, Qt::red);

    // The broken file comes first, so the good one shows that decoding went on after the failure.
    // Its 100 x 50 frame is landscape: 800 wide and 50 * 800 / 100 = 400 high.
    const std::vector<TStackPicture> pictures = DecodeStackPictures({ broken.fileName(), good });

    ASSERT_EQ(pictures.size(), 2u);
    EXPECT_TRUE(pictures[0].image.isNull());
    EXPECT_NE(pictures[0].error.find("broken.jpg"), std::string::npos) << pictures[0].error;
    EXPECT_EQ(pictures[1].image.size(), QSize(800, 400));
    EXPECT_EQ(pictures[1].error, "");
}

TEST(DecodeStackPictures, OfNoPathsIsEmpty)
{
    EXPECT_TRUE(DecodeStackPictures({}).empty());
}

// What `make run APP=picstack` (and APP=imagestrip) shows on a machine without pictures of its own.
TEST(DecodeStackPictures, TheQuickStartsSamplePicturesAllDecode)
{
    const std::vector<TStackPicture> pictures
        = DecodeStackPictures(JpegFiles(QStringLiteral(SAMPLES_FOLDER)));
    ASSERT_GE(pictures.size(), 3u);
    for (const TStackPicture& picture : pictures) {
        EXPECT_EQ(picture.error, "");
        // The original size is not needed, because a finished size such as 800 x 600 or 375 x 500
        // maps to itself.
        EXPECT_EQ(picture.image.size(), StackTargetSize(picture.image.size())) << picture.path.toStdString();
    }
}

} // namespace
