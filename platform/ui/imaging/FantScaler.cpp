#include "platform/ui/imaging/FantScaler.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <thread>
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

// Weighted sum of the source rows that target row y covers, channel by channel. The first row is
// assigned rather than added to zeros: the same sums, one pass less. The loops run over plain
// arrays that cannot overlap, so the compiler vectorises them.
void BlendRows(const QImage& source, const AreaTaps& rows, int y, float* __restrict sum, std::size_t length)
{
    const float* weight = rows.Weights(y);
    const std::uint8_t* __restrict line = source.constScanLine(rows.first[y]);
    const float first = weight[0];
    for (std::size_t c = 0; c < length; ++c)
        sum[c] = first * float(line[c]);
    for (int k = 1; k < rows.Count(y); ++k) {
        line = source.constScanLine(rows.first[y] + k);
        const float w = weight[k];
        for (std::size_t c = 0; c < length; ++c)
            sum[c] += w * float(line[c]);
    }
}

void BlendColumns(const float* __restrict sum, const AreaTaps& columns, std::uint8_t* __restrict target)
{
    for (std::size_t x = 0; x < columns.first.size(); ++x) {
        float acc[Channels] = {};
        const float* weight = columns.Weights(int(x));
        const float* pixel = sum + std::size_t(columns.first[x]) * Channels;
        for (int k = 0; k < columns.Count(int(x)); ++k, pixel += Channels) {
            for (int c = 0; c < Channels; ++c)
                acc[c] += weight[k] * pixel[c];
        }
        for (int c = 0; c < Channels; ++c)
            target[x * Channels + c] = std::uint8_t(std::min(255.0f, acc[c] + 0.5f));
    }
}

// Target rows [begin, end), each on its own.
void ScaleRows(
    const QImage& source, const AreaTaps& rows, const AreaTaps& columns, QImage& scaled, int begin, int end)
{
    std::vector<float> sum(std::size_t(source.width()) * Channels);
    for (int y = begin; y < end; ++y) {
        BlendRows(source, rows, y, sum.data(), sum.size());
        BlendColumns(sum.data(), columns, scaled.scanLine(y));
    }
}

// Bands of target rows for as many threads as pay: a small picture is scaled on the calling
// thread alone (the callers decode many pictures at once already), a photograph on all cores.
int BandsFor(const QImage& source, QSize target)
{
    constexpr std::int64_t PixelsPerBand = 1 << 19;
    constexpr int RowsPerBand = 16;
    const std::int64_t pixels = std::int64_t(source.width()) * source.height();
    const int cores = int(std::max(1u, std::thread::hardware_concurrency()));
    return int(std::max<std::int64_t>(
        1, std::min<std::int64_t>({ cores, target.height() / RowsPerBand, pixels / PixelsPerBand })));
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
    if (scaled.isNull())
        return {};
    // Written by the bands, each into its own rows: detached once here, not from several threads.
    scaled.bits();
    const int bands = BandsFor(premultiplied, target);
    auto band = [&](int i) {
        ScaleRows(premultiplied, rows, columns, scaled, target.height() * i / bands,
            target.height() * (i + 1) / bands);
    };
    {
        std::vector<std::jthread> helpers;
        for (int i = 1; i < bands; ++i)
            helpers.emplace_back(band, i);
        band(0);
    }
    return scaled;
}

} // namespace ui
