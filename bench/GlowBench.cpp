// Frame time of the glow demo at 1920 x 1080 with 50 visible spots and the four buttons: one timer
// tick (fade, inertia, the whole frame drawn through the canvas) on the offscreen platform. The tick
// comes every 10 ms, so the share of it that a frame takes is what matters.

#include "glowtouch/TTouchForm.h"
#include "platform/ui/application/TApplication.h"
#include "touch/TouchWindow.h"

#include <QCoreApplication>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <vector>

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kSpots = 50;
constexpr double kTickMs = 10;

std::vector<double> gFrameMs;

touch::TOUCHINPUT Record(std::uint32_t id, std::uint32_t flags, int x, int y)
{
    touch::TOUCHINPUT input {};
    input.x = x * 100;
    input.y = y * 100;
    input.dwID = id;
    input.dwFlags = flags;
    return input;
}

// Fifty spots on a 10 x 5 grid right of the buttons, each made by a finger's down and lifted
// again, with a caption.
void MakeSpots(glowtouch::TTouchForm& form)
{
    for (int i = 0; i < kSpots; ++i) {
        int x = 330 + (i % 10) * 170, y = 140 + (i / 10) * 200;
        touch::SendTouchMessage(&form, { Record(i + 1, touch::TOUCHEVENTF_DOWN, x, y) });
        touch::SendTouchMessage(&form, { Record(i + 1, touch::TOUCHEVENTF_UP, x, y) });
        form.Spots().back()->Caption = QStringLiteral("Spot %1").arg(i + 1);
    }
    if (form.Spots().size() != kSpots)
        throw std::runtime_error("a touch reached a button instead of making a spot");
}

void BM_GlowFrame(benchmark::State& state)
{
    glowtouch::TTouchForm form;
    form.Timer1()->stop();
    form.show();
    form.setGeometry(0, 0, kWidth, kHeight);
    // A window paints only once the platform has exposed it.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!(form.windowHandle() && form.windowHandle()->isExposed())
        && std::chrono::steady_clock::now() < deadline)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    if (!form.windowHandle() || !form.windowHandle()->isExposed()) {
        state.SkipWithError("the window was never exposed");
        return;
    }
    MakeSpots(form);
    for (int i = 0; i < 20; ++i)
        form.Timer1Timer();
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        form.Timer1Timer();
        std::chrono::duration<double, std::milli> elapsed = std::chrono::steady_clock::now() - start;
        gFrameMs.push_back(elapsed.count());
        state.SetIterationTime(elapsed.count() / 1000);
    }
}
BENCHMARK(BM_GlowFrame)->UseManualTime()->Iterations(500);

// The one summary line is ours; Google Benchmark's own report would be a second.
class TSilentReporter : public benchmark::BenchmarkReporter {
public:
    bool ReportContext(const Context&) override { return true; }
    void ReportRuns(const std::vector<Run>&) override { }
};

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ui::TApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    TSilentReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    if (gFrameMs.empty())
        return 1;
    std::nth_element(gFrameMs.begin(), gFrameMs.begin() + gFrameMs.size() / 2, gFrameMs.end());
    double median = gFrameMs[gFrameMs.size() / 2];
    std::printf("glow: frame_ms=%.3f tick_share=%.3f\n", median, median / kTickMs);
    return 0;
}
