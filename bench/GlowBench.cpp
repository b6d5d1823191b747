// Frame time of the glow demo with 50 visible, captioned spots and the four buttons: one timer tick
// (fade, inertia, and the frame drawn where it changed, which with every spot fading is every spot)
// on the offscreen platform, at 1920 x 1080 and at 3840 x 2160. Measured side by side, in the same
// rounds, with two peers drawn with plain QPainter on a 1920 x 1080 image: one fill of the frame
// (clear), and the frame drawn naively, a radial gradient per spot per frame with its caption.

#include "glowtouch/TTouchForm.h"
#include "platform/ui/application/TApplication.h"
#include "touch/TouchWindow.h"

#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QRadialGradient>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <vector>

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kSpots = 50;
constexpr double kTickMs = 10;

std::vector<double> gFrameMs, gClearMs, gNaiveMs, gFrame4kMs;

using TClock = std::chrono::steady_clock;

template<typename F> double Milliseconds(F&& work)
{
    auto start = TClock::now();
    work();
    return std::chrono::duration<double, std::milli>(TClock::now() - start).count();
}

double Median(std::vector<double> values)
{
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2];
}

touch::TOUCHINPUT Record(std::uint32_t id, std::uint32_t flags, int x, int y)
{
    touch::TOUCHINPUT input {};
    input.x = x * 100;
    input.y = y * 100;
    input.dwID = id;
    input.dwFlags = flags;
    return input;
}

// The centre of spot i: a 10 x 5 grid right of the buttons, spread over the frame's size.
QPoint SpotCentre(int i, int width, int height)
{
    return { (330 + (i % 10) * 170) * width / kWidth, (140 + (i / 10) * 200) * height / kHeight };
}

// Fifty spots, each made by a finger's down and lifted again in place, with a caption.
void MakeSpots(glowtouch::TTouchForm& form, int width, int height)
{
    for (int i = 0; i < kSpots; ++i) {
        QPoint at = SpotCentre(i, width, height);
        touch::SendTouchMessage(&form, { Record(i + 1, touch::TOUCHEVENTF_DOWN, at.x(), at.y()) });
        touch::SendTouchMessage(&form, { Record(i + 1, touch::TOUCHEVENTF_UP, at.x(), at.y()) });
        form.Spots().back()->Caption = QStringLiteral("Spot %1").arg(i + 1);
    }
    if (form.Spots().size() != kSpots)
        throw std::runtime_error("a touch reached a button instead of making a spot");
}

// The form shown at the size with its spots, its timer stopped so that the bench drives the ticks.
std::unique_ptr<glowtouch::TTouchForm> ShowForm(int width, int height)
{
    auto form = std::make_unique<glowtouch::TTouchForm>();
    form->Timer1()->stop();
    form->show();
    form->setGeometry(0, 0, width, height);
    // A window paints only once the platform has exposed it.
    auto deadline = TClock::now() + std::chrono::seconds(5);
    while (!(form->windowHandle() && form->windowHandle()->isExposed()) && TClock::now() < deadline)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    if (!form->windowHandle() || !form->windowHandle()->isExposed())
        return nullptr;
    MakeSpots(*form, width, height);
    for (int i = 0; i < 20; ++i)
        form->Timer1Timer();
    return form;
}

// The naive frame: clear, then per spot a radial gradient evaluated for the disc and the caption.
void DrawNaiveFrame(QImage& image, const glowtouch::TTouchForm& form)
{
    QPainter painter(&image);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    painter.fillRect(image.rect(), Qt::black);
    QFont font(QStringLiteral("Tahoma"));
    font.setPointSize(14);
    painter.setFont(font);
    for (const auto& spot : form.Spots()) {
        QColor color(spot->Color & 0xFF, (spot->Color >> 8) & 0xFF, (spot->Color >> 16) & 0xFF);
        QColor rim = color;
        rim.setAlphaF(0);
        color.setAlphaF(std::clamp(float(spot->Alpha), 0.0f, 1.0f));
        QRadialGradient gradient(QPointF(spot->X, spot->Y), spot->Radius);
        gradient.setColorAt(0, color);
        gradient.setColorAt(1, rim);
        painter.setPen(Qt::NoPen);
        painter.setBrush(gradient);
        painter.drawEllipse(
            QRect(spot->X - spot->Radius, spot->Y - spot->Radius, 2 * spot->Radius, 2 * spot->Radius));
        painter.setPen(Qt::white);
        painter.drawText(QPoint(spot->X - 20, spot->Y - 10 + painter.fontMetrics().ascent()), spot->Caption);
    }
}

void BM_GlowFrame(benchmark::State& state)
{
    auto form = ShowForm(kWidth, kHeight);
    if (!form) {
        state.SkipWithError("the window was never exposed");
        return;
    }
    QImage clear(kWidth, kHeight, QImage::Format_RGB32);
    QImage naive(kWidth, kHeight, QImage::Format_RGB32);
    int round = 0;
    for (auto _ : state) {
        double frame = Milliseconds([&] { form->Timer1Timer(); });
        gFrameMs.push_back(frame);
        state.SetIterationTime(frame / 1000);
        gClearMs.push_back(Milliseconds([&] {
            QPainter painter(&clear);
            painter.fillRect(clear.rect(), Qt::black);
        }));
        // The naive frame takes several ticks: a sample every fifth round is plenty.
        if (round++ % 5 == 0)
            gNaiveMs.push_back(Milliseconds([&] { DrawNaiveFrame(naive, *form); }));
    }
}
BENCHMARK(BM_GlowFrame)->UseManualTime()->Iterations(500);

void BM_GlowFrame4k(benchmark::State& state)
{
    auto form = ShowForm(2 * kWidth, 2 * kHeight);
    if (!form) {
        state.SkipWithError("the window was never exposed");
        return;
    }
    for (auto _ : state) {
        double frame = Milliseconds([&] { form->Timer1Timer(); });
        gFrame4kMs.push_back(frame);
        state.SetIterationTime(frame / 1000);
    }
}
BENCHMARK(BM_GlowFrame4k)->UseManualTime()->Iterations(200);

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
    if (gFrameMs.empty() || gClearMs.empty() || gNaiveMs.empty() || gFrame4kMs.empty())
        return 1;
    double frame = Median(gFrameMs), clear = Median(gClearMs), naive = Median(gNaiveMs);
    std::printf("glow: frame_ms=%.3f clear_ms=%.3f vs_clear=%.2f naive_ms=%.3f vs_naive=%.3f frame4k_ms=%.3f "
                "tick_share=%.3f\n",
        frame, clear, frame / clear, naive, frame / naive, Median(gFrame4kMs), frame / kTickMs);
    return 0;
}
