// Start-up of the picture stack for ten 4000 x 3000 photographs: from creating the form to a stack
// of pictures ready to draw at their target sizes, side by side with vipsthumbnail making the same
// sizes from the same files (one process per file, as many at once as there are cores, so both use
// the whole machine). Then the time of one paint of that stack, and of the Fant scaler shrinking
// one photograph to 800 x 600 next to Qt's smooth scaling.

#include "bench/PhotoLike.h"
#include "bench/TBestTimeReporter.h"
#include "bench/VipsThumbnails.h"
#include "picstack/StackPictures.h"
#include "picstack/TForm21.h"
#include "platform/ui/application/TApplication.h"
#include "platform/ui/imaging/FantScaler.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <string>

namespace {

constexpr int kPictures = 10;
const QSize kPhotoSize(4000, 3000);

QStringList WritePhotos(const QTemporaryDir& dir)
{
    QStringList paths;
    for (int i = 0; i < kPictures; ++i) {
        const QString path = dir.filePath(QStringLiteral("photo%1.jpg").arg(i, 2, 10, QLatin1Char('0')));
        if (!bench::PhotoLike(kPhotoSize, i + 1).save(path, "JPEG", 90))
            throw std::runtime_error("cannot write " + path.toStdString());
        paths.append(path);
    }
    return paths;
}

// The same target sizes through vipsthumbnail, into vips's own uncompressed format so that no
// encoder is timed.
// The form as the program starts it, up to the built stack; the current folder holds the photos.
std::unique_ptr<picstack::TForm21> StartUp()
{
    auto form = std::make_unique<picstack::TForm21>();
    form->setWindowState(Qt::WindowNoState);
    form->resize(1280, 800);
    form->HandleNeeded();
    return form;
}

void CheckStack(const picstack::TForm21& form)
{
    if (form.DrawStack().size() != kPictures)
        throw std::runtime_error("the stack is incomplete");
    for (const picstack::TD2DDrawItem* item : form.DrawStack()) {
        if (QSizeF(item->Width(), item->Height()) != QSizeF(picstack::StackTargetSize(kPhotoSize)))
            throw std::runtime_error("wrong picture size: " + item->Caption().toStdString());
    }
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    ui::TApplication app(argc, argv);

    QTemporaryDir photos;
    QTemporaryDir thumbnails;
    const QStringList paths = WritePhotos(photos);
    QDir::setCurrent(photos.path());
    CheckStack(*StartUp());
    bench::VipsThumbnails(paths, picstack::StackTargetSize(kPhotoSize), false, thumbnails.path());
    if (QDir(thumbnails.path()).entryList({ "*.v" }, QDir::Files).size() != kPictures) {
        std::fprintf(stderr, "picstack: vipsthumbnail made no thumbnails\n");
        return 1;
    }

    benchmark::RegisterBenchmark("ours",
        [&](benchmark::State& state) {
            for (auto _ : state)
                benchmark::DoNotOptimize(picstack::DecodeStackPictures(paths));
        })
        ->UseRealTime()
        ->Repetitions(5)
        ->Iterations(1);
    benchmark::RegisterBenchmark("vips",
        [&](benchmark::State& state) {
            for (auto _ : state)
                bench::VipsThumbnails(paths, picstack::StackTargetSize(kPhotoSize), false, thumbnails.path());
        })
        ->UseRealTime()
        ->Repetitions(5)
        ->Iterations(1);

    auto shown = StartUp();
    shown->show();
    if (!QTest::qWaitForWindowExposed(shown.get())) // painted only once on screen
        throw std::runtime_error("the window was never shown");
    benchmark::RegisterBenchmark("paint",
        [&](benchmark::State& state) {
            for (auto _ : state)
                shown->Panel()->repaint();
        })
        ->UseRealTime()
        ->Repetitions(5)
        ->MinTime(0.2);

    // The scaler alone, on one decoded photo, next to Qt's smooth scaling to the same size.
    const QImage photo = bench::PhotoLike(kPhotoSize, 1).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QSize target = picstack::StackTargetSize(kPhotoSize);
    benchmark::RegisterBenchmark("fant",
        [&](benchmark::State& state) {
            for (auto _ : state)
                benchmark::DoNotOptimize(ui::ScaleFant(photo, target));
        })
        ->UseRealTime()
        ->Repetitions(5)
        ->MinTime(0.2);
    benchmark::RegisterBenchmark("qt",
        [&](benchmark::State& state) {
            for (auto _ : state)
                benchmark::DoNotOptimize(
                    photo.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        })
        ->UseRealTime()
        ->Repetitions(5)
        ->MinTime(0.2);

    bench::TBestTimeReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double ours = reporter.Seconds("ours");
    const double vips = reporter.Seconds("vips");
    const double paintMs = reporter.Seconds("paint") * 1000;
    const double fantMs = reporter.Seconds("fant") * 1000;
    const double qtMs = reporter.Seconds("qt") * 1000;
    std::printf(
        "picstack: ours_s=%.3f vips_s=%.3f vs_vips=%.2f paint_ms=%.2f fant_ms=%.2f qt_ms=%.2f vs_qt=%.2f\n",
        ours, vips, ours / vips, paintMs, fantMs, qtMs, fantMs / qtMs);
    return 0;
}
