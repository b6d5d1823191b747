#include "platform/ui/canvas/TBandRenderer.h"

#include "platform/ui/canvas/TImageRenderTarget.h"

#include <algorithm>

namespace ui {

std::size_t TBandRenderer::DefaultBandCount()
{
    return std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, MaxBands);
}

TBandRenderer::TBandRenderer(std::size_t bandCount)
    : FBands(std::max<std::size_t>(bandCount, 1))
{
    for (auto& band : FBands) {
        auto target = std::make_unique<TImageRenderTarget>(D2D1SizeU(0, 0));
        band.Target = target.get();
        band.Canvas = std::make_unique<TDirect2DCanvas>(std::move(target));
    }
    // Band 0 is drawn by the caller.
    for (std::size_t index = 1; index < FBands.size(); ++index)
        FWorkers.emplace_back([this, index] { Work(index); });
}

TBandRenderer::~TBandRenderer()
{
    {
        std::lock_guard lock(FLock);
        FStopping = true;
    }
    FStart.notify_all();
    for (auto& worker : FWorkers)
        worker.join();
}

void TBandRenderer::Draw(QImage& image, const std::vector<QRect>& rects, const TDraw& draw)
{
    if (rects.empty() || image.isNull())
        return;
    const int height = image.height();
    FActiveBands = std::clamp<std::size_t>(std::size_t(height / MinBandHeight), 1, FBands.size());
    for (std::size_t index = 0; index < FActiveBands; ++index) {
        TBand& band = FBands[index];
        int top = int(height * index / FActiveBands);
        int bottom = int(height * (index + 1) / FActiveBands);
        band.Rows = QRect(0, top, image.width(), bottom - top);
        band.Error = nullptr;
        // A view of the same pixels for each band: painters never share an image object.
        band.Target->Attach(
            QImage(image.bits(), image.width(), image.height(), image.bytesPerLine(), image.format()));
    }
    FRects = &rects;
    FDraw = &draw;
    {
        std::lock_guard lock(FLock);
        FPending = FActiveBands - 1;
        ++FGeneration;
    }
    FStart.notify_all();
    DrawBand(FBands[0]);
    {
        std::unique_lock lock(FLock);
        FDone.wait(lock, [this] { return FPending == 0; });
    }
    FRects = nullptr;
    FDraw = nullptr;
    for (std::size_t index = 0; index < FActiveBands; ++index)
        if (FBands[index].Error)
            std::rethrow_exception(FBands[index].Error);
}

void TBandRenderer::Work(std::size_t index)
{
    std::uint64_t seen = 0;
    for (;;) {
        {
            std::unique_lock lock(FLock);
            FStart.wait(lock, [&] { return FStopping || FGeneration != seen; });
            if (FStopping)
                return;
            seen = FGeneration;
            if (index >= FActiveBands)
                continue;
        }
        DrawBand(FBands[index]);
        {
            std::lock_guard lock(FLock);
            --FPending;
        }
        FDone.notify_one();
    }
}

void TBandRenderer::DrawBand(TBand& band) noexcept
{
    // An error must not leave a worker: it is kept for Draw to raise.
    try {
        TDirect2DCanvas& canvas = *band.Canvas;
        canvas.BeginDraw();
        try {
            for (const QRect& rect : *FRects) {
                QRect part = rect & band.Rows;
                if (part.isEmpty())
                    continue;
                canvas.Painter().setClipRect(part);
                (*FDraw)(canvas, part);
            }
        } catch (...) {
            canvas.EndDraw();
            throw;
        }
        canvas.EndDraw();
    } catch (...) {
        band.Error = std::current_exception();
    }
}

} // namespace ui
