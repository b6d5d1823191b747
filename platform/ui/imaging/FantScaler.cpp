#include "platform/ui/imaging/FantScaler.h"

#include <QRunnable>
#include <QThreadPool>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <exception>
#include <immintrin.h>
#include <memory>
#include <mutex>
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

// Four channels of one pixel (or of one pixel's sum), one vector register: the taps of a target
// pixel add whole pixels, each channel doing exactly what it would on its own.
typedef float TPixelSum __attribute__((vector_size(16)));

// A target row is made in runs of this many target pixels: the vertical sums of the source columns
// a run covers stay in the first-level cache between the two passes, where a whole row of a
// photograph's sums (4000 x 4 floats) would not.
constexpr int RunLength = 32;

// One source row's share of the sums, first (assigned: the same sums as added to zeros, one pass
// less) and further (added). Plain loops over arrays that cannot overlap, which the compiler
// vectorises for processors without AVX2.
[[gnu::always_inline]] inline void FirstRow(
    const std::uint8_t* __restrict line, float weight, float* __restrict sum, std::size_t length)
{
    for (std::size_t c = 0; c < length; ++c)
        sum[c] = weight * float(line[c]);
}

[[gnu::always_inline]] inline void FurtherRow(
    const std::uint8_t* __restrict line, float weight, float* __restrict sum, std::size_t length)
{
    for (std::size_t c = 0; c < length; ++c)
        sum[c] += weight * float(line[c]);
}

void BlendRowsPlain(const std::uint8_t* const* lines, const float* weight, int count, std::size_t from,
    float* sum, std::size_t length)
{
    FirstRow(lines[0] + from, weight[0], sum, length);
    for (int k = 1; k < count; ++k)
        FurtherRow(lines[k] + from, weight[k], sum, length);
}

// Eight channels (two pixels) of a row, widened from bytes to floats in one step each.
[[gnu::target("avx2")]] inline __m256 EightChannels(const std::uint8_t* bytes)
{
    return _mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(bytes))));
}

[[gnu::target("avx2")]] inline __m256 AddRow(__m256 sum, __m256 weight, const std::uint8_t* bytes)
{
    return _mm256_add_ps(sum, _mm256_mul_ps(weight, EightChannels(bytes)));
}

// The same sums, 32 channels at a time with every source row added while they stay in registers:
// the plain loops store and load the sums again for each row, and the compiler widens the bytes
// in two shuffles where one does. The operations and their order are the plain loops', a multiply
// and then an add, never fused into one (that would round differently), so the pixels are the
// same to the bit.
[[gnu::target("avx2")]] void BlendRowsAvx2(const std::uint8_t* const* lines, const float* weight, int count,
    std::size_t from, float* sum, std::size_t length)
{
    std::size_t c = 0;
    for (; c + 32 <= length; c += 32) {
        const std::uint8_t* line = lines[0] + from + c;
        __m256 w = _mm256_broadcast_ss(weight);
        __m256 s0 = _mm256_mul_ps(w, EightChannels(line));
        __m256 s1 = _mm256_mul_ps(w, EightChannels(line + 8));
        __m256 s2 = _mm256_mul_ps(w, EightChannels(line + 16));
        __m256 s3 = _mm256_mul_ps(w, EightChannels(line + 24));
        for (int k = 1; k < count; ++k) {
            line = lines[k] + from + c;
            w = _mm256_broadcast_ss(weight + k);
            s0 = AddRow(s0, w, line);
            s1 = AddRow(s1, w, line + 8);
            s2 = AddRow(s2, w, line + 16);
            s3 = AddRow(s3, w, line + 24);
        }
        _mm256_storeu_ps(sum + c, s0);
        _mm256_storeu_ps(sum + c + 8, s1);
        _mm256_storeu_ps(sum + c + 16, s2);
        _mm256_storeu_ps(sum + c + 24, s3);
    }
    for (; c + 8 <= length; c += 8) {
        __m256 s = _mm256_mul_ps(_mm256_broadcast_ss(weight), EightChannels(lines[0] + from + c));
        for (int k = 1; k < count; ++k)
            s = AddRow(s, _mm256_broadcast_ss(weight + k), lines[k] + from + c);
        _mm256_storeu_ps(sum + c, s);
    }
    for (; c < length; ++c) {
        float s = weight[0] * float(lines[0][from + c]);
        for (int k = 1; k < count; ++k)
            s += weight[k] * float(lines[k][from + c]);
        sum[c] = s;
    }
}

// Weighted sum of the source rows that target row y covers, channel by channel, for the source
// bytes [from, from + length) of each row; with AVX2 where the processor has it.
void BlendRows(const std::uint8_t* const* lines, const float* weight, int count, std::size_t from, float* sum,
    std::size_t length)
{
    static const bool Avx2 = __builtin_cpu_supports("avx2");
    if (Avx2)
        BlendRowsAvx2(lines, weight, count, from, sum, length);
    else
        BlendRowsPlain(lines, weight, count, from, sum, length);
}

// Target pixels [begin, end) of a row from the vertical sums, which start at source column `base`,
// as sums first (a pixel's taps add whole pixels, each channel on its own) and then rounded to
// bytes in one loop over the run, which the compiler vectorises where converting pixel by pixel
// would go channel by channel.
__attribute__((target_clones("avx2", "default"))) void BlendColumns(const float* __restrict sum, int base,
    const AreaTaps& columns, int begin, int end, float* __restrict blended, std::uint8_t* __restrict target)
{
    for (int x = begin; x < end; ++x) {
        TPixelSum acc = {};
        const float* weight = columns.Weights(x);
        const float* pixel = sum + std::size_t(columns.first[x] - base) * Channels;
        for (int k = 0; k < columns.Count(x); ++k, pixel += Channels) {
            TPixelSum value;
            std::memcpy(&value, pixel, sizeof value);
            acc += weight[k] * value;
        }
        std::memcpy(blended + std::size_t(x - begin) * Channels, &acc, sizeof acc);
    }
    std::uint8_t* out = target + std::size_t(begin) * Channels;
    const std::size_t length = std::size_t(end - begin) * Channels;
    for (std::size_t c = 0; c < length; ++c)
        out[c] = std::uint8_t(std::min(255.0f, blended[c] + 0.5f));
}

// Target rows [begin, end), each in runs of RunLength pixels.
void ScaleRows(
    const QImage& source, const AreaTaps& rows, const AreaTaps& columns, QImage& scaled, int begin, int end)
{
    const int width = int(columns.first.size());
    // The widest run of source columns any run of target pixels covers.
    int span = 0;
    for (int x = 0; x < width; x += RunLength) {
        const int last = std::min(width, x + RunLength) - 1;
        span = std::max(span, columns.first[last] + columns.Count(last) - columns.first[x]);
    }
    std::vector<float> sum(std::size_t(span) * Channels);
    std::vector<float> blended(std::size_t(RunLength) * Channels);
    std::vector<const std::uint8_t*> lines;
    for (int y = begin; y < end; ++y) {
        lines.clear();
        for (int k = 0; k < rows.Count(y); ++k)
            lines.push_back(source.constScanLine(rows.first[y] + k));
        std::uint8_t* target = scaled.scanLine(y);
        for (int x = 0; x < width; x += RunLength) {
            const int last = std::min(width, x + RunLength) - 1;
            const int base = columns.first[x];
            const int covered = columns.first[last] + columns.Count(last) - base;
            BlendRows(lines.data(), rows.Weights(y), rows.Count(y), std::size_t(base) * Channels, sum.data(),
                std::size_t(covered) * Channels);
            BlendColumns(sum.data(), base, columns, x, last + 1, blended.data(), target);
        }
    }
}

// Threads for as many as pay: a small picture is scaled on the calling thread alone (the callers
// decode many pictures at once already), a photograph on all cores.
int ThreadsFor(const QImage& source, QSize target)
{
    constexpr std::int64_t PixelsPerThread = 1 << 19;
    constexpr int RowsPerThread = 16;
    const std::int64_t pixels = std::int64_t(source.width()) * source.height();
    const int cores = int(std::max(1u, std::thread::hardware_concurrency()));
    return int(std::max<std::int64_t>(
        1, std::min<std::int64_t>({ cores, target.height() / RowsPerThread, pixels / PixelsPerThread })));
}

// Runs rows(begin, end) over stripes of the target's rows on the calling thread and on up to
// `threads - 1` threads of Qt's pool, which are started already (starting threads of its own for
// every picture cost the scaler a third of its time). Each takes the next stripe still to do, so a
// thread the system holds up delays no other.
//
// The calling thread does every stripe that no helper has taken, and helpers still waiting in the
// pool's queue are taken back unstarted: the scaler never waits for a helper to begin, so it may
// be called from tasks of the same pool without ever waiting on itself. A helper's failure (memory)
// is raised on the calling thread, as no exception may leave a pool thread.
template<typename Rows> void InStripes(int height, int threads, const Rows& rows)
{
    constexpr int RowsPerStripe = 8;
    const int stripes = (height + RowsPerStripe - 1) / RowsPerStripe;
    std::atomic<int> next { 0 };
    auto work = [&] {
        for (int i = next++; i < stripes; i = next++)
            rows(i * RowsPerStripe, std::min(height, (i + 1) * RowsPerStripe));
    };
    std::mutex lock;
    std::condition_variable finished;
    int running = 0;
    std::exception_ptr failure;
    std::vector<std::unique_ptr<QRunnable>> helpers;
    QThreadPool& pool = *QThreadPool::globalInstance();
    for (int i = 1; i < threads; ++i) {
        helpers.push_back(std::unique_ptr<QRunnable>(QRunnable::create([&] {
            try {
                work();
            } catch (...) {
                const std::lock_guard guard(lock);
                failure = std::current_exception();
            }
            const std::lock_guard guard(lock);
            --running;
            finished.notify_all();
        })));
        helpers.back()->setAutoDelete(false);
        {
            const std::lock_guard guard(lock);
            ++running;
        }
        pool.start(helpers.back().get());
    }
    work();
    for (const auto& helper : helpers)
        if (pool.tryTake(helper.get())) {
            const std::lock_guard guard(lock);
            --running;
        }
    std::unique_lock guard(lock);
    finished.wait(guard, [&] { return running == 0; });
    if (failure)
        std::rethrow_exception(failure);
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
    // Written by the stripes, each into its own rows: detached once here, not from several threads.
    scaled.bits();
    InStripes(target.height(), ThreadsFor(premultiplied, target),
        [&](int begin, int end) { ScaleRows(premultiplied, rows, columns, scaled, begin, end); });
    return scaled;
}

} // namespace ui
