// The browser page's run of a megabyte of text (the sample verse again and again, no stop) side by
// side with its fair peer, the desktop client's form making the same run: both against one real
// wordserver in this process, round by round, so that a change in the machine's load hits both.
// The page runs in headless Chromium, driven by the browser test's script, which also times the same
// call from the page with a call-back that does nothing (the page's library without the page), and
// the floor: the leanest lockstep client a page can be (a fixed answer to each call-back, nothing
// decoded), which is what this browser's WebSocket and the server allow whatever the page does.
// A page ratio near the floor's says that the rest of the gap is the browser's own round trip.
#include "bench/Median.h"
#include "bench/TShownForm.h"
#include "platform/ui/application/TApplication.h"
#include "wordclient/MainForm.h"
#include "wordserver/ServerContainer.h"

#include <QElapsedTimer>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

namespace {

using bench::Median;

// The browser test's copies of the verse in its megabyte.
constexpr int VerseCopies = 163;
constexpr int Rounds = 3;
constexpr int PageTimeoutMs = 15 * 60 * 1000;

struct TRun {
    long long words;
    double seconds;
    double Rate() const { return words / seconds; }
};

std::optional<TRun> FormRun(wordclient::TForm1& form, const QString& text, QString& message)
{
    form.findChild<QPlainTextEdit*>("Memo1")->setPlainText(text);
    form.findChild<QLineEdit*>("Edit1")->setText("0");
    message.clear();
    QElapsedTimer clock;
    clock.start();
    QTest::mouseClick(form.findChild<QPushButton*>("Button1"), Qt::LeftButton);
    const double seconds = clock.nsecsElapsed() / 1e9;
    const auto match = QRegularExpression("^Count: (\\d+)$").match(message);
    if (!match.hasMatch())
        return std::nullopt;
    return TRun { match.captured(1).toLongLong(), seconds };
}

struct TPageRuns {
    TRun page;
    TRun bare;
    TRun floor;
};

// The script prints "words=N seconds=S bare_words=N bare_seconds=S floor_words=N floor_seconds=S"
// once its runs are over.
std::optional<TPageRuns> PageRun(std::uint16_t httpPort)
{
    QProcess script;
    script.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    script.start(SYSTEM_PYTHON3, { BROWSER_TEST_SCRIPT, "--bench", QString::number(httpPort) });
    if (!script.waitForFinished(PageTimeoutMs) || script.exitCode() != 0) {
        std::fprintf(stderr, "page: the browser script failed: %s\n", qPrintable(script.errorString()));
        script.kill();
        script.waitForFinished();
        return std::nullopt;
    }
    const auto output = QString::fromUtf8(script.readAllStandardOutput());
    const auto match = QRegularExpression("words=(\\d+) seconds=([0-9.]+) bare_words=(\\d+) "
                                          "bare_seconds=([0-9.]+) floor_words=(\\d+) floor_seconds=([0-9.]+)")
                           .match(output);
    if (!match.hasMatch())
        return std::nullopt;
    const auto run = [&match](int first) {
        return TRun { match.captured(first).toLongLong(), match.captured(first + 1).toDouble() };
    };
    return TPageRuns { run(1), run(3), run(5) };
}

} // namespace

int main(int argc, char** argv)
{
    bench::TShownForm::OffscreenUnlessAsked();
    ui::TApplication application(argc, argv);
    wordserver::TServerContainer3 container { wordserver::TServerPorts { 0, 0 } };

    bench::TShownForm shown(application, container.DSTCPServerTransport1.BoundPort());
    auto& form = shown.Form();
    if (!shown.WaitExposed())
        return 1;
    const QString text = form.findChild<QPlainTextEdit*>("Memo1")->toPlainText().repeated(VerseCopies);

    std::vector<double> pageRates, formRates, bareRates, floorRates, ratios, bareRatios, floorRatios;
    for (int round = 0; round < Rounds; ++round) {
        const auto page = PageRun(container.DSHTTPService1.BoundPort());
        const auto desktop = FormRun(form, text, shown.Message());
        if (!page || !desktop) {
            std::fprintf(stderr, "page: a run failed (%s)\n", page ? "the desktop form" : "the page");
            return 1;
        }
        pageRates.push_back(page->page.Rate());
        bareRates.push_back(page->bare.Rate());
        floorRates.push_back(page->floor.Rate());
        formRates.push_back(desktop->Rate());
        ratios.push_back(pageRates.back() / formRates.back());
        bareRatios.push_back(bareRates.back() / formRates.back());
        floorRatios.push_back(floorRates.back() / formRates.back());
        std::fprintf(stderr,
            "page: round %d: page %lld words in %.1f s, bare %.1f s, floor %.1f s, desktop %.1f s\n",
            round + 1, page->page.words, page->page.seconds, page->bare.seconds, page->floor.seconds,
            desktop->seconds);
    }
    std::printf("page: words_per_s=%.0f wordclient_words_per_s=%.0f vs_wordclient=%.2f "
                "browser_bare_per_s=%.0f bare_vs_wordclient=%.2f browser_floor_per_s=%.0f "
                "floor_vs_wordclient=%.2f\n",
        Median(pageRates), Median(formRates), Median(ratios), Median(bareRates), Median(bareRatios),
        Median(floorRates), Median(floorRatios));
    return 0;
}
