#include "platform/ui/canvas/TBandRenderer.h"

#include "platform/ui/canvas/TImageRenderTarget.h"

#include <algorithm>

namespace ui {

std::size_t TBandRenderer::DefaultThreadCount()
{
    return std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, MaxThreads);
}

TBandRenderer::TBandRenderer(std::size_t threadCount)
    : FCanvases(std::max<std::size_t>(threadCount, 1))
{
    // One set of glow pictures for all threads: each picture is made once and read by all.
    auto sprites = std::make_shared<TGradientSpriteCache>();
    for (auto& canvas : FCanvases) {
        auto target = std::make_unique<TImageRenderTarget>(D2D1SizeU(0, 0));
        canvas.Target = target.get();
        canvas.Canvas = std::make_unique<TDirect2DCanvas>(std::move(target), sprites);
    }
    // Canvas 0 is the calling thread's.
    for (std::size_t thread = 1; thread < FCanvases.size(); ++thread)
        FThreads.emplace_back([this, thread] { Work(thread); });
}

TBandRenderer::~TBandRenderer()
{
    {
        std::lock_guard lock(FLock);
        FStopping = true;
    }
    FStart.notify_all();
    for (auto& thread : FThreads)
        thread.join();
}

std::vector<QRect> TBandRenderer::Pieces(
    const std::vector<QRect>& rects, const QRect& bounds, std::size_t threads)
{
    std::vector<QRect> inside;
    qint64 area = 0;
    for (const QRect& rect : rects) {
        QRect part = rect & bounds;
        if (part.isEmpty())
            continue;
        inside.push_back(part);
        area += qint64(part.width()) * part.height();
    }
    // About BandsPerThread pieces per thread: a rectangle larger than its share is cut into bands.
    const qint64 share = std::max<qint64>(1, area / qint64(threads * BandsPerThread));
    std::vector<QRect> pieces;
    for (const QRect& rect : inside) {
        qint64 wanted = (qint64(rect.width()) * rect.height() + share - 1) / share;
        int count = int(std::clamp<qint64>(wanted, 1, std::max(1, rect.height() / MinBandHeight)));
        for (int band = 0; band < count; ++band) {
            int top = rect.top() + int(qint64(rect.height()) * band / count);
            int bottom = rect.top() + int(qint64(rect.height()) * (band + 1) / count);
            pieces.emplace_back(rect.left(), top, rect.width(), bottom - top);
        }
    }
    return pieces;
}

void TBandRenderer::Draw(QImage& image, const std::vector<QRect>& rects, const TDraw& draw)
{
    if (image.isNull())
        return;
    TJob job;
    job.Image = &image;
    job.Pieces = Pieces(rects, image.rect(), FCanvases.size());
    job.Draw = &draw;
    if (job.Pieces.empty())
        return;
    {
        std::lock_guard lock(FLock);
        FJob = &job;
        FError = nullptr;
        ++FGeneration;
    }
    if (!FThreads.empty() && job.Pieces.size() > 1)
        FStart.notify_all();
    DrawPieces(FCanvases[0], job);
    std::exception_ptr error;
    {
        // Every piece is taken now; late workers find the job closed, busy ones finish theirs.
        std::unique_lock lock(FLock);
        FJob = nullptr;
        FDone.wait(lock, [this] { return FBusy == 0; });
        error = FError;
        FError = nullptr;
    }
    if (error)
        std::rethrow_exception(error);
}

void TBandRenderer::Work(std::size_t thread)
{
    std::uint64_t seen = 0;
    for (;;) {
        TJob* job = nullptr;
        {
            std::unique_lock lock(FLock);
            FStart.wait(lock, [&] { return FStopping || FGeneration != seen; });
            if (FStopping)
                return;
            seen = FGeneration;
            if (!FJob)
                continue;
            job = FJob;
            ++FBusy;
        }
        DrawPieces(FCanvases[thread], *job);
        {
            std::lock_guard lock(FLock);
            --FBusy;
        }
        FDone.notify_one();
    }
}

void TBandRenderer::DrawPieces(TThreadCanvas& canvas, TJob& job) noexcept
{
    // An error must not leave a worker, nor keep the other pieces from being drawn: the first is
    // kept for Draw to raise.
    auto keep = [this](std::exception_ptr error) {
        std::lock_guard lock(FLock);
        if (!FError)
            FError = std::move(error);
    };
    const std::size_t count = job.Pieces.size();
    std::size_t piece = job.NextPiece.fetch_add(1);
    if (piece >= count)
        return;
    QImage& image = *job.Image;
    TDirect2DCanvas& drawing = *canvas.Canvas;
    try {
        // A view of the same pixels for each thread: painters never share an image object. The view
        // is kept while the pixels stay, and with it the paint engine that an image makes once.
        const QImage& view = canvas.Target->Image();
        if (view.constBits() != image.constBits() || view.size() != image.size()
            || view.bytesPerLine() != image.bytesPerLine() || view.format() != image.format())
            canvas.Target->Attach(
                QImage(image.bits(), image.width(), image.height(), image.bytesPerLine(), image.format()));
        drawing.BeginDraw();
    } catch (...) {
        keep(std::current_exception());
        return;
    }
    for (; piece < count; piece = job.NextPiece.fetch_add(1)) {
        try {
            drawing.Painter().setClipRect(job.Pieces[piece]);
            (*job.Draw)(drawing, job.Pieces[piece]);
        } catch (...) {
            keep(std::current_exception());
        }
    }
    try {
        drawing.EndDraw();
    } catch (...) {
        keep(std::current_exception());
    }
}

} // namespace ui
