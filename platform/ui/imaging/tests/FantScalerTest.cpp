#include "platform/ui/imaging/FantScaler.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

using ui::ScaleFant;

// A one-row picture of grey levels, opaque.
QImage GreyRow(const std::vector<int>& levels)
{
    QImage image(int(levels.size()), 1, QImage::Format_ARGB32_Premultiplied);
    for (int x = 0; x < image.width(); ++x)
        image.setPixel(x, 0, qRgb(levels[x], levels[x], levels[x]));
    return image;
}

std::vector<int> GreyLevels(const QImage& image)
{
    std::vector<int> levels;
    for (int x = 0; x < image.width(); ++x)
        levels.push_back(qGray(image.pixel(x, 0)));
    return levels;
}

struct RowCase {
    const char* name;
    std::vector<int> source;
    int targetWidth;
    std::vector<int> expected;
};

class FantRow : public testing::TestWithParam<RowCase> { };

TEST_P(FantRow, AveragesTheCoveredArea)
{
    const RowCase& c = GetParam();
    const QImage scaled = ScaleFant(GreyRow(c.source), QSize(c.targetWidth, 1));
    ASSERT_EQ(scaled.size(), QSize(c.targetWidth, 1));
    EXPECT_EQ(GreyLevels(scaled), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, FantRow,
    testing::Values(RowCase { "halve", { 0, 100, 200, 40 }, 2, { 50, 120 } },
        // Three into two: each target pixel covers one and a half source pixels.
        RowCase { "three_into_two", { 0, 90, 180 }, 2, { 30, 150 } },
        RowCase { "all_into_one", { 10, 20, 30, 40, 50 }, 1, { 30 } },
        // Enlarging blends only where a target pixel straddles two source pixels.
        RowCase { "double", { 0, 200 }, 4, { 0, 0, 200, 200 } },
        RowCase { "two_into_three", { 0, 90 }, 3, { 0, 45, 90 } },
        RowCase { "same_size", { 1, 2, 3 }, 3, { 1, 2, 3 } }),
    [](const testing::TestParamInfo<RowCase>& info) { return std::string(info.param.name); });

TEST(FantScaler, ShrinksBlocksToTheirAverageInBothDirections)
{
    QImage source(4, 4, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            source.setPixel(x, y, qRgb(x * 40 + y * 10, 255 - x * 20, y * 60));
    const QImage scaled = ScaleFant(source, QSize(2, 2));
    // Top-left block: x in {0,1}, y in {0,1}.
    EXPECT_EQ(scaled.pixel(0, 0), qRgb(25, 245, 30));
    // Bottom-right block: x in {2,3}, y in {2,3}.
    EXPECT_EQ(scaled.pixel(1, 1), qRgb(125, 205, 150));
}

TEST(FantScaler, KeepsAFlatColourFlatAtAnyRatio)
{
    QImage source(1000, 7, QImage::Format_ARGB32_Premultiplied);
    source.fill(qRgb(255, 1, 128));
    const QImage scaled = ScaleFant(source, QSize(333, 3));
    for (int y = 0; y < scaled.height(); ++y)
        for (int x = 0; x < scaled.width(); ++x)
            ASSERT_EQ(scaled.pixel(x, y), qRgb(255, 1, 128)) << x << "," << y;
}

TEST(FantScaler, AveragesPremultipliedSoTransparencyLeavesNoFringe)
{
    // An opaque red pixel next to a fully transparent one gives half-transparent red, not a
    // darkened one: premultiplied (128, 0, 0, 128), which is pure red at half opacity.
    QImage source(2, 1, QImage::Format_ARGB32_Premultiplied);
    source.setPixel(0, 0, qRgba(255, 0, 0, 255));
    source.setPixel(1, 0, qRgba(0, 0, 0, 0));
    const QImage scaled = ScaleFant(source, QSize(1, 1));
    EXPECT_EQ(scaled.format(), QImage::Format_ARGB32_Premultiplied);
    EXPECT_EQ(scaled.pixel(0, 0), qRgba(128, 0, 0, 128));
}

TEST(FantScaler, ConvertsOtherFormatsAndRefusesAnEmptyTarget)
{
    QImage rgb(8, 8, QImage::Format_RGB888);
    rgb.fill(Qt::blue);
    const QImage scaled = ScaleFant(rgb, QSize(3, 5));
    EXPECT_EQ(scaled.format(), QImage::Format_ARGB32_Premultiplied);
    EXPECT_EQ(scaled.pixel(2, 4), qRgb(0, 0, 255));
    EXPECT_TRUE(ScaleFant(rgb, QSize(0, 5)).isNull());
    EXPECT_TRUE(ScaleFant(QImage(), QSize(5, 5)).isNull());
}

} // namespace
