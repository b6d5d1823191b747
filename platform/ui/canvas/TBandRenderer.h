#pragma once

// Draws rectangles of an image's pixels on several threads at once: a frame of many blended
// pictures then costs about what its share of the work costs. The rectangles are the pieces of
// work, those larger than a share cut into horizontal bands, a few pieces per thread; each piece
// goes to whichever thread is free, the calling thread included, so a thread that a busy machine
// does not schedule in time holds up no more than the piece it has taken.
//
// The draw routine is called on several threads at once, so it may only read what it draws from;
// each call gets the canvas of the thread it runs on, which draws on the whole image but is
// clipped to the one piece the call is to fill. Each thread keeps its canvas (with its kept
// pictures, texts and font) from one drawing to the next.

#include "platform/ui/canvas/TDirect2DCanvas.h"

#include <QImage>
#include <QRect>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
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

    // One thread per core, no more than MaxThreads: past that, waiting for threads to be scheduled
    // on a busy machine costs more than thinner bands save.
    static std::size_t DefaultThreadCount();

    explicit TBandRenderer(std::size_t threadCount = DefaultThreadCount());
    ~TBandRenderer();

    TBandRenderer(const TBandRenderer&) = delete;
    TBandRenderer& operator=(const TBandRenderer&) = delete;

    // The threads that draw, the calling one (canvas 0) among them.
    std::size_t ThreadCount() const { return FCanvases.size(); }
    TDirect2DCanvas& Canvas(std::size_t thread) { return *FCanvases.at(thread).Canvas; }

    // Fills the rectangles (image pixels, which should not overlap) of image: for every piece, draw
    // is called with the canvas of the thread that took it, clipped to the piece. Returns once every
    // piece is done; the first error of a piece is raised then.
    void Draw(QImage& image, const std::vector<QRect>& rects, const TDraw& draw);

    // The rectangles within bounds, those larger than their share of the work for the threads cut
    // into bands of at least MinBandHeight rows.
    static std::vector<QRect> Pieces(
        const std::vector<QRect>& rects, const QRect& bounds, std::size_t threads);

    static constexpr std::size_t MaxThreads = 8;
    static constexpr int BandsPerThread = 3;
    // Bands no lower than this, so that a rectangle is not cut into slivers.
    static constexpr int MinBandHeight = 32;

private:
    struct TThreadCanvas {
        TImageRenderTarget* Target = nullptr;
        std::unique_ptr<TDirect2DCanvas> Canvas;
    };
    // One drawing: what it draws, and how far it has got.
    struct TJob {
        QImage* Image = nullptr;
        std::vector<QRect> Pieces;
        const TDraw* Draw = nullptr;
        std::atomic<std::size_t> NextPiece = 0;
    };

    void Work(std::size_t thread);
    // Takes pieces of the job and draws them until none is left.
    void DrawPieces(TThreadCanvas& canvas, TJob& job) noexcept;

    std::vector<TThreadCanvas> FCanvases;

    std::mutex FLock;
    std::condition_variable FStart;
    std::condition_variable FDone;
    TJob* FJob = nullptr;
    std::uint64_t FGeneration = 0;
    // Workers inside the present job's DrawPieces.
    std::size_t FBusy = 0;
    bool FStopping = false;
    std::exception_ptr FError;
    std::vector<std::thread> FThreads;
};

} // namespace ui
