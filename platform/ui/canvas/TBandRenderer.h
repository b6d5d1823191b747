#pragma once

// Draws into an image's pixels in horizontal bands, one band per core, each on a thread of its own
// with a canvas of its own; the calling thread draws the first band. A frame of many blended
// pictures costs then about what its largest band costs.
//
// The draw routine is called on every band's thread at once, so it may only read what it draws
// from; each call gets its band's canvas, which draws on the whole image but is clipped to the one
// rectangle the call is to fill. Each band keeps its canvas (with its kept pictures, texts and font)
// and its thread from one drawing to the next.

#include "platform/ui/canvas/TDirect2DCanvas.h"

#include <QImage>
#include <QRect>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace ui {

class TImageRenderTarget;

class TBandRenderer {
public:
    using TDraw = std::function<void(TDirect2DCanvas& canvas, const QRect& rect)>;

    // One band per core, no more than MaxBands: past that the wait for the slowest thread to be
    // scheduled on a busy machine costs more than the thinner bands save.
    static std::size_t DefaultBandCount();

    explicit TBandRenderer(std::size_t bandCount = DefaultBandCount());
    ~TBandRenderer();

    TBandRenderer(const TBandRenderer&) = delete;
    TBandRenderer& operator=(const TBandRenderer&) = delete;

    std::size_t BandCount() const { return FBands.size(); }
    TDirect2DCanvas& Canvas(std::size_t band) { return *FBands.at(band).Canvas; }

    // Fills the rectangles (image pixels) of image: each band calls draw for the part of every
    // rectangle that lies in the band, with its canvas clipped to that part. Returns once every
    // band is done; the first error of a band is raised then.
    void Draw(QImage& image, const std::vector<QRect>& rects, const TDraw& draw);

    static constexpr std::size_t MaxBands = 8;
    // Bands no lower than this, so that a small image is not cut into slivers.
    static constexpr int MinBandHeight = 32;

private:
    struct TBand {
        TImageRenderTarget* Target = nullptr;
        std::unique_ptr<TDirect2DCanvas> Canvas;
        QRect Rows;
        std::exception_ptr Error;
    };

    void DrawBand(TBand& band) noexcept;
    void Work(std::size_t index);

    std::vector<TBand> FBands;
    // The drawing under way, read by the workers between its start and its end.
    const std::vector<QRect>* FRects = nullptr;
    const TDraw* FDraw = nullptr;
    std::size_t FActiveBands = 0;

    std::mutex FLock;
    std::condition_variable FStart;
    std::condition_variable FDone;
    std::uint64_t FGeneration = 0;
    std::size_t FPending = 0;
    bool FStopping = false;
    std::vector<std::thread> FWorkers;
};

} // namespace ui
