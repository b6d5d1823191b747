// Start-up of the image strip on 200 photographs of 12 MP (4000 x 3000): from creating the form to
// every picture decoded at the panel's size, side by side with vipsthumbnail making the same
// sizes from the same files (one process per file, as many at once as there are cores, so both
// use the whole machine). Then the peak resident memory of this process, which has run only the
// strip, against the bytes of the decoded pictures.
//
// The photographs are made once into a cache folder of the build tree (it takes a while) and
// reused by later runs.

#include "bench/PhotoLike.h"
#include "bench/TBestTimeReporter.h"
#include "bench/VipsThumbnails.h"
#include "imagestrip/Unit31.h"
#include "platform/ui/application/TApplication.h"
#include "platform/ui/gesture/TPanel.h"
#include "platform/ui/picture/TImage.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kPictures = 200;
const QSize kPhotoSize(4000, 3000);
const QSize kPanelSize(513, 329);

QString PhotoPath(const QString& folder, int i)
{
    return QDir(folder).filePath(QStringLiteral("photo%1.jpg").arg(i, 3, 10, QLatin1Char('0')));
}

// Writes the photographs that are missing, on all cores; the stamp file says the set is whole.
void MakePhotos(const QString& folder)
{
    std::atomic<int> next { 0 };
    std::atomic<bool> failed { false };
    auto work = [&] {
        for (int i = next++; i < kPictures; i = next++) {
            const QString path = PhotoPath(folder, i);
            const QString partial = path + ".part";
            if (!bench::PhotoLike(kPhotoSize, 1000 + i).save(partial, "JPEG", 90)
                || !QFile::rename(partial, path))
                failed = true;
        }
    };
    {
        std::vector<std::jthread> threads;
        for (unsigned i = 0; i < std::max(1u, std::thread::hardware_concurrency()); ++i)
            threads.emplace_back(work);
    }
    if (!failed)
        QFile(QDir(folder).filePath("complete")).open(QIODevice::WriteOnly);
}

// Made in a child process, so that the memory it takes counts nowhere in this one's peak.
bool EnsurePhotos(const QString& folder, int argc, char** argv)
{
    if (QFile::exists(QDir(folder).filePath("complete")))
        return true;
    std::fprintf(stderr, "imagestrip: making %d photographs in %s (once)\n", kPictures, qPrintable(folder));
    const pid_t child = fork();
    if (child == 0) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        QGuiApplication app(argc, argv);
        QDir().mkpath(folder);
        for (int i = 0; i < kPictures; ++i)
            QFile::remove(PhotoPath(folder, i));
        MakePhotos(folder);
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return QFile::exists(QDir(folder).filePath("complete"));
}

QStringList Photos(const QString& folder)
{
    QStringList paths;
    for (int i = 0; i < kPictures; ++i)
        paths << PhotoPath(folder, i);
    return paths;
}

// The form as the program starts it on the folder, until every picture is in the strip.
std::unique_ptr<imagestrip::TForm31> StartUp(const QString& folder)
{
    auto form = std::make_unique<imagestrip::TForm31>(nullptr, folder);
    while (form->Loading())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return form;
}

void CheckStrip(const imagestrip::TForm31& form)
{
    const auto pictures = form.Panel1->findChildren<ui::TImage*>(Qt::FindDirectChildrenOnly);
    if (pictures.size() != kPictures)
        throw std::runtime_error("the strip is incomplete: " + std::to_string(pictures.size()));
    for (const ui::TImage* picture : pictures) {
        if (picture->Picture().size() != kPanelSize)
            throw std::runtime_error("a picture of the wrong size");
    }
}

double PeakResidentMiB()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stod(line.substr(6)) / 1024;
    }
    return -1;
}

} // namespace

int main(int argc, char** argv)
{
    const QString folder = QStringLiteral(IMAGESTRIP_BENCH_PHOTOS);
    if (!EnsurePhotos(folder, argc, argv)) {
        std::fprintf(stderr, "imagestrip: cannot make the photographs in %s\n", qPrintable(folder));
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    ui::TApplication app(argc, argv);

    QTemporaryDir thumbnails;
    {
        auto shown = StartUp(folder);
        shown->show();
        if (!QTest::qWaitForWindowExposed(shown.get()))
            throw std::runtime_error("the window was never shown");
        CheckStrip(*shown);
    }
    const QStringList photos = Photos(folder);
    bench::VipsThumbnails(photos, kPanelSize, true, thumbnails.path());
    if (QDir(thumbnails.path()).entryList({ "*.v" }, QDir::Files).size() != kPictures) {
        std::fprintf(stderr, "imagestrip: vipsthumbnail made no thumbnails\n");
        return 1;
    }

    benchmark::RegisterBenchmark("ours",
        [&](benchmark::State& state) {
            for (auto _ : state)
                benchmark::DoNotOptimize(StartUp(folder));
        })
        ->UseRealTime()
        ->Repetitions(5)
        ->Iterations(1);
    benchmark::RegisterBenchmark("vips",
        [&](benchmark::State& state) {
            for (auto _ : state)
                bench::VipsThumbnails(photos, kPanelSize, true, thumbnails.path());
        })
        ->UseRealTime()
        ->Repetitions(5)
        ->Iterations(1);

    bench::TBestTimeReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double ours = reporter.Seconds("ours");
    const double vips = reporter.Seconds("vips");
    const double decodedMiB = double(kPictures) * kPanelSize.width() * kPanelSize.height() * 4 / (1 << 20);
    std::printf("imagestrip: ours_s=%.3f vips_s=%.3f vs_vips=%.2f rss_mib=%.0f decoded_mib=%.0f\n", ours,
        vips, ours / vips, PeakResidentMiB(), decodedMiB);
    return 0;
}
