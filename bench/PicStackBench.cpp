// Start-up of the picture stack for ten 4000 x 3000 photographs: from creating the form to a stack
// of pictures ready to draw at their target sizes, side by side with vipsthumbnail making the same
// sizes from the same files (one process per file, as many at once as there are cores, so both use
// the whole machine). Then the time of one paint of that stack.

#include "bench/TBestTimeReporter.h"
#include "picstack/StackPictures.h"
#include "picstack/TForm21.h"
#include "platform/ui/application/TApplication.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

constexpr int kPictures = 10;
const QSize kPhotoSize(4000, 3000);

// Something like a photograph: soft gradients, overlapping shapes with hard edges and fine grain,
// so the decoder meets the mix of smooth and busy blocks a camera makes.
QImage PhotoLike(int seed)
{
    QRandomGenerator random(seed);
    QImage image(kPhotoSize, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient sky(0, 0, 0, kPhotoSize.height());
    sky.setColorAt(0, QColor::fromHsv(random.bounded(360), 120, 240));
    sky.setColorAt(1, QColor::fromHsv(random.bounded(360), 200, 90));
    painter.fillRect(image.rect(), sky);
    painter.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < 60; ++i) {
        painter.setBrush(QColor::fromHsv(random.bounded(360), random.bounded(256), random.bounded(256), 180));
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(QPointF(random.bounded(kPhotoSize.width()), random.bounded(kPhotoSize.height())),
            random.bounded(50, 900), random.bounded(50, 600));
    }
    painter.end();
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int grain = int(random.bounded(17)) - 8;
            const QRgb p = line[x];
            line[x] = qRgb(qBound(0, qRed(p) + grain, 255), qBound(0, qGreen(p) + grain, 255),
                qBound(0, qBlue(p) + grain, 255));
        }
    }
    return image;
}

QStringList WritePhotos(const QTemporaryDir& dir)
{
    QStringList paths;
    for (int i = 0; i < kPictures; ++i) {
        const QString path = dir.filePath(QStringLiteral("photo%1.jpg").arg(i, 2, 10, QLatin1Char('0')));
        if (!PhotoLike(i + 1).save(path, "JPEG", 90))
            throw std::runtime_error("cannot write " + path.toStdString());
        paths.append(path);
    }
    return paths;
}

// The same target sizes through vipsthumbnail, into vips's own uncompressed format so that no
// encoder is timed.
void VipsThumbnails(const QStringList& paths, const QString& outDir)
{
    const QSize target = picstack::StackTargetSize(kPhotoSize);
    std::string command = "printf '%s\\n'";
    for (const QString& path : paths)
        command += " '" + path.toStdString() + "'";
    command += " | xargs -P " + std::to_string(std::max(1u, std::thread::hardware_concurrency()))
        + " -I{} vipsthumbnail {} --size " + std::to_string(target.width()) + "x"
        + std::to_string(target.height()) + " -o '" + outDir.toStdString() + "/%s.v'";
    if (std::system(command.c_str()) != 0)
        throw std::runtime_error("vipsthumbnail failed: " + command);
}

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
    VipsThumbnails(paths, thumbnails.path());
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
                VipsThumbnails(paths, thumbnails.path());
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

    bench::TBestTimeReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double ours = reporter.Seconds("ours");
    const double vips = reporter.Seconds("vips");
    const double paintMs = reporter.Seconds("paint") * 1000;
    std::printf(
        "picstack: ours_s=%.3f vips_s=%.3f vs_vips=%.2f paint_ms=%.2f\n", ours, vips, ours / vips, paintMs);
    return 0;
}
