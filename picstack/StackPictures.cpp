/*
 * Turns picture files into images ready to draw: each file's frame size gives its target size,
 * then the frame is decoded and scaled to that. Worker threads draw indexes from one shared
 * counter and write only to the element drawn, so the results need no lock.
 */
#include "picstack/StackPictures.h"

#include "platform/ui/imaging/DevicePixels.h"
#include "platform/ui/imaging/FantScaler.h"
#include "platform/ui/imaging/TImageDecoder.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <limits>
#include <thread>

namespace picstack {

int MulDiv(int number, int numerator, int denominator)
{
    if (denominator == 0)
        return -1;
    const std::int64_t product = std::int64_t(number) * numerator;
    const bool negative = (product < 0) != (denominator < 0);
    const std::int64_t magnitude = std::abs(product);
    const std::int64_t divisor = std::abs(std::int64_t(denominator));
    // Half the divisor is added because integer division truncates: 333 * 800 / 500 is 532.8, and
    // (266400 + 250) / 500 gives 533.
    const std::int64_t quotient = (magnitude + divisor / 2) / divisor;
    if (quotient > std::numeric_limits<int>::max())
        return -1;
    return int(negative ? -quotient : quotient);
}

QSize StackTargetSize(QSize frame)
{
    if (frame.width() > frame.height())
        return { 800, MulDiv(frame.height(), 800, frame.width()) };
    return { MulDiv(frame.width(), 500, frame.height()), 500 };
}

namespace {

void DecodeOne(TStackPicture& picture, qreal ratio)
{
    try {
        const ui::TImageDecoder decoder(picture.path);
        const QSize target = ui::DevicePixels(StackTargetSize(decoder.FrameSize()), ratio);
        picture.image = ui::ScaleFant(decoder.DecodeFrame(target), target);
        picture.image.setDevicePixelRatio(ratio);
    } catch (const std::exception& e) {
        // Kept for the caller: an exception must not leave a worker thread.
        picture.error = e.what();
    }
}

} // namespace

std::vector<TStackPicture> DecodeStackPictures(const QStringList& paths, qreal ratio)
{
    std::vector<TStackPicture> pictures(paths.size());
    for (std::size_t i = 0; i < pictures.size(); ++i)
        pictures[i].path = paths[qsizetype(i)];

    // Each worker takes the next file still to do, so a large file holds up no one else's.
    std::atomic<std::size_t> next { 0 };
    auto work = [&] {
        for (std::size_t i = next++; i < pictures.size(); i = next++)
            DecodeOne(pictures[i], ratio);
    };
    // hardware_concurrency may return 0, hence the floor of 1; an empty list gives 0 workers and
    // starts no thread.
    const std::size_t workers
        = std::min<std::size_t>(pictures.size(), std::max(1u, std::thread::hardware_concurrency()));
    {
        // The calling thread is the remaining worker, so the loop starts at 1. Leaving this block
        // joins the threads, which must happen before pictures is returned.
        std::vector<std::jthread> threads;
        for (std::size_t i = 1; i < workers; ++i)
            threads.emplace_back(work);
        work();
    }
    return pictures;
}

} // namespace picstack
