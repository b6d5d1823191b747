#include "platform/ui/imaging/FantScaler.h"

#include <QRandomGenerator>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <vector>

namespace {

// The scaler as it was first written, one plain loop after the other: the faster one must give
// exactly its pixels.
namespace reference {

constexpr int Channels = 4;

// For each target index along one axis: the source indices it covers and their weights, which
// add up to one.
struct AreaTaps {
    std::vector<int> first; // first source index of target i
    std::vector<int> offset; // where target i's weights begin in weights; one more at the end
    std::vector<float> weights;

    int Count(int i) const { return offset[i + 1] - offset[i]; }
    const float* Weights(int i) const { return weights.data() + offset[i]; }
};

AreaTaps TapsFor(int sourceLength, int targetLength)
{
    AreaTaps taps;
    const double scale = double(sourceLength) / targetLength;
    taps.first.reserve(targetLength);
    taps.offset.reserve(targetLength + 1);
    for (int i = 0; i < targetLength; ++i) {
        const double begin = i * scale;
        const double end = std::min(double(sourceLength), (i + 1) * scale);
        const int first = std::min(sourceLength - 1, int(begin));
        const int last = std::clamp(int(std::ceil(end)) - 1, first, sourceLength - 1);
        taps.first.push_back(first);
        taps.offset.push_back(int(taps.weights.size()));
        for (int j = first; j <= last; ++j) {
            const double covered = std::min(end, j + 1.0) - std::max(begin, double(j));
            taps.weights.push_back(float(std::max(0.0, covered) / (end - begin)));
        }
    }
    taps.offset.push_back(int(taps.weights.size()));
    return taps;
}

// Weighted sum of the source rows that target row y covers, channel by channel.
void BlendRows(const QImage& source, const AreaTaps& rows, int y, std::vector<float>& sum)
{
    std::fill(sum.begin(), sum.end(), 0.0f);
    const float* weight = rows.Weights(y);
    for (int k = 0; k < rows.Count(y); ++k) {
        const std::uint8_t* line = source.constScanLine(rows.first[y] + k);
        const float w = weight[k];
        for (std::size_t c = 0; c < sum.size(); ++c)
            sum[c] += w * line[c];
    }
}

void BlendColumns(const std::vector<float>& sum, const AreaTaps& columns, std::uint8_t* target)
{
    for (std::size_t x = 0; x < columns.first.size(); ++x) {
        float acc[Channels] = {};
        const float* weight = columns.Weights(int(x));
        const float* pixel = sum.data() + std::size_t(columns.first[x]) * Channels;
        for (int k = 0; k < columns.Count(int(x)); ++k, pixel += Channels) {
            for (int c = 0; c < Channels; ++c)
                acc[c] += weight[k] * pixel[c];
        }
        for (int c = 0; c < Channels; ++c)
            target[x * Channels + c] = std::uint8_t(std::min(255.0f, acc[c] + 0.5f));
    }
}

QImage ReferenceScaleFant(const QImage& source, QSize target)
{
    if (target.isEmpty() || source.isNull())
        return {};
    const QImage premultiplied = source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (premultiplied.size() == target)
        return premultiplied;

    const AreaTaps rows = TapsFor(premultiplied.height(), target.height());
    const AreaTaps columns = TapsFor(premultiplied.width(), target.width());
    QImage scaled(target, QImage::Format_ARGB32_Premultiplied);
    std::vector<float> sum(std::size_t(premultiplied.width()) * Channels);
    for (int y = 0; y < target.height(); ++y) {
        BlendRows(premultiplied, rows, y, sum);
        BlendColumns(sum, columns, scaled.scanLine(y));
    }
    return scaled;
}

} // namespace reference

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

// Noise with transparency, premultiplied as it must be, so that every tap and rounding matters.
QImage Noise(QSize size)
{
    QRandomGenerator random(size.width() * 7919 + size.height());
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < size.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            const int a = int(random.bounded(256));
            line[x] = qRgba(
                int(random.bounded(a + 1)), int(random.bounded(a + 1)), int(random.bounded(a + 1)), a);
        }
    }
    return image;
}

TEST(FantScaler, GivesExactlyTheReferencePixelsOnOneThreadOrMany)
{
    const std::pair<QSize, QSize> cases[] = {
        { { 2400, 1800 }, { 800, 600 } }, // a photograph into the stack, on several threads
        { { 1001, 751 }, { 513, 329 } }, // a reduced odd-sized decoding into the strip's panel
        { { 2000, 1000 }, { 513, 329 } }, // another aspect ratio in either direction
        { { 1600, 1200 }, { 1599, 1201 } }, // nearly the same size
        { { 300, 200 }, { 800, 533 } }, // enlarged
        { { 997, 13 }, { 35, 7 } },
    };
    for (const auto& [from, to] : cases) {
        const QImage source = Noise(from);
        const QImage expected = reference::ReferenceScaleFant(source, to);
        const QImage scaled = ScaleFant(source, to);
        ASSERT_EQ(scaled.size(), to);
        int differing = 0;
        for (int y = 0; y < to.height(); ++y)
            differing += !std::equal(
                scaled.constScanLine(y), scaled.constScanLine(y) + to.width() * 4, expected.constScanLine(y));
        EXPECT_EQ(differing, 0) << from.width() << "x" << from.height() << " to " << to.width() << "x"
                                << to.height();
    }
}

} // namespace
