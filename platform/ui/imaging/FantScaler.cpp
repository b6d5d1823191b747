#include "platform/ui/imaging/FantScaler.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace ui {

namespace {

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

} // namespace

QImage ScaleFant(const QImage& source, QSize target)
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

} // namespace ui
