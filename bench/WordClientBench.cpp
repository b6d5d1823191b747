// The client form's run of a long text against a real wordserver in this process, side by side
// with its fair peer: a headless client making the same ReverseWordsInStream call, with a call-back
// that answers true and builds nothing, on the same server. The form lists every word, paints while
// the server runs and shows the answer; the ratio says what all that costs per word. Since the
// form's cost of a line must not grow with the list, the text is long (60,000 words).
#include "bench/Median.h"
#include "bench/TShownForm.h"
#include "platform/remoting/TDBXCommand.h"
#include "platform/remoting/TDBXConnection.h"
#include "platform/ui/application/TApplication.h"
#include "wordclient/MainForm.h"
#include "wordserver/ServerContainer.h"

#include <QElapsedTimer>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

using bench::Median;

using namespace remoting;

constexpr int kWords = 60000;
constexpr int kRounds = 5;

QString LongText()
{
    QString text;
    for (int i = 0; i < kWords; ++i)
        text += QString("word%1").arg(i) + (i % 10 == 9 ? "\n" : " ");
    return text;
}

class TTrue : public TDBXCallback {
public:
    boost::json::value Execute(const boost::json::value&) override { return true; }
};

// Words per second of the headless client.
double ProtocolRate(std::uint16_t port, const std::string& text)
{
    TDBXConnection connection;
    connection.Open("127.0.0.1", port);
    auto command = connection.CreateCommand();
    command->CommandType = TDBXCommand::ServerMethod;
    command->Text = "TServerMethods.ReverseWordsInStream";
    QElapsedTimer clock;
    clock.start();
    command->Prepare();
    command->Parameters()[0].Value().SetCallbackValue(std::make_unique<TTrue>());
    command->Parameters()[1].Value().SetStream(std::make_shared<rtl::TStringStream>(text), true);
    command->ExecuteUpdate();
    return kWords / (clock.nsecsElapsed() / 1e9);
}

// Lines per second of the form: one click, from the press to the count box.
double FormRate(wordclient::TForm1& form, const QString& text, QString& message)
{
    form.findChild<QPlainTextEdit*>("Memo1")->setPlainText(text);
    form.findChild<QLineEdit*>("Edit1")->setText("0");
    QElapsedTimer clock;
    clock.start();
    QTest::mouseClick(form.findChild<QPushButton*>("Button1"), Qt::LeftButton);
    const double seconds = clock.nsecsElapsed() / 1e9;
    return message == QString("Count: %1").arg(kWords) ? kWords / seconds : 0;
}

} // namespace

int main(int argc, char** argv)
{
    bench::TShownForm::OffscreenUnlessAsked();
    ui::TApplication application(argc, argv);
    wordserver::TServerContainer3 container { wordserver::TServerPorts { 0, 0 } };
    const auto port = container.DSTCPServerTransport1.BoundPort();

    bench::TShownForm shown(application, port);
    auto& form = shown.Form();
    auto& message = shown.Message();
    shown.WaitExposed();

    const QString text = LongText();
    const std::string bytes = text.toStdString();
    // Round by round, each run next to its peer, so that a change in the machine's load hits both.
    std::vector<double> lines, protocol, ratios;
    for (int round = 0; round < kRounds; ++round) {
        message.clear();
        lines.push_back(FormRate(form, text, message));
        protocol.push_back(ProtocolRate(port, bytes));
        ratios.push_back(lines.back() / protocol.back());
    }
    std::printf("wordclient: lines_per_s=%.0f protocol_per_s=%.0f vs_protocol=%.2f\n", Median(lines),
        Median(protocol), Median(ratios));
    return lines.back() > 0 ? 0 : 1;
}
