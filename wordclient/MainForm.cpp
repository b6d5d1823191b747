#include "wordclient/MainForm.h"

#include "platform/rtl/CodePage.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/StrUtils.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/TStreamReader.h"
#include "platform/ui/anchors/TAnchors.h"
#include "platform/ui/anchors/TScreenFit.h"
#include "platform/ui/application/TApplication.h"
#include "platform/ui/listbox/TDeviceFrame.h"
#include "ui_MainForm.h"
#include "wordclient/ClientProxy.h"
#include "wordclient/DSUtils.h"
#include "wordclient/TBusyWindow.h"

#include <QFontMetricsF>
#include <QLabel>
#include <QScopeGuard>
#include <QScreen>
#include <QStyle>
#include <algorithm>
#include <boost/json/serialize.hpp>
#include <cmath>
#include <cstdint>
#include <utility>

namespace wordclient {

namespace {

// A JSON value as plain text: a string without quotes or escapes, anything else as JSON.
std::string PlainText(const boost::json::value& value)
{
    return value.is_string() ? std::string(value.get_string()) : boost::json::serialize(value);
}

// Keeps a connection open for as long as it lives.
class TOpenConnection {
public:
    explicit TOpenConnection(remoting::TSQLConnection& connection)
        : FConnection(connection)
    {
        FConnection.Open();
    }
    ~TOpenConnection() { FConnection.Close(); }
    TOpenConnection(const TOpenConnection&) = delete;
    TOpenConnection& operator=(const TOpenConnection&) = delete;

private:
    remoting::TSQLConnection& FConnection;
};

// The least room between a caption and the control it names, in logical pixels.
constexpr qreal CaptionGap = 2;

// A label sizes itself to its caption, whichever font stands in for the designed one, and keeps
// clear of the control that follows it at `next`. The font's hinting at the screen's scale factor
// changes the caption's width (DejaVu Sans is a pixel wider at 1.5 than at 1, against its edit
// box); a caption that would run into the next control is set a little narrower instead.
void FitCaption(QLabel& label, int next)
{
    const qreal room = next - CaptionGap - label.x();
    const qreal width = QFontMetricsF(label.font(), &label).horizontalAdvance(label.text());
    if (width > room) {
        QFont narrower = label.font();
        narrower.setStretch(std::max(50, int(std::floor(100 * room / width))));
        label.setFont(narrower);
    }
    label.resize(label.sizeHint());
}

} // namespace

// The state one click shares with the call-back it hands to the server: the stop count, the
// number of call-backs so far, and the form whose list shows them.
class TForm1::TReverseWordsClosure {
public:
    explicit TReverseWordsClosure(TForm1* form)
        : FForm(form)
    { }

    std::int32_t LStopAfter { 0 };
    std::int32_t LCount { 0 };

    // One call-back: {"Original": word, "Reverse": reversed} becomes one line of the list.
    boost::json::value operator()(const boost::json::value& Args)
    {
        if (!Args.is_object())
            throw rtl::EArgumentException("The call-back argument is not a JSON object");
        QString line;
        const auto& pairs = Args.get_object();
        for (auto pair = pairs.begin(); pair != pairs.end(); ++pair) {
            const char* separator = std::next(pair) == pairs.end() ? "" : ", ";
            line += QString::asprintf("%s: \"%s\"%s", std::string(pair->key()).c_str(),
                PlainText(pair->value()).c_str(), separator);
        }
        ui::TListBox& list = *FForm->FUi->ListBox1;
        list.AddItem(line);
        list.MakeVisible(list.Count() - 1); // the newest line stays in view
        // The only thread is inside the server call: the window paints only when it is let to.
        if (FForm->FBusy)
            FForm->FBusy->Frame();
        ++LCount;
        return LCount != LStopAfter;
    }

private:
    TForm1* FForm;
};

TForm1::TForm1(QWidget* parent)
    : QWidget(parent)
    , FUi(std::make_unique<Ui::TForm1>())
{
    FUi->setupUi(this);
    FitCaption(*FUi->Label1, FUi->Edit1->x());
    new ui::TAnchors(this);
    setGeometry(QStyle::alignedRect(
        Qt::LeftToRight, Qt::AlignCenter, size(), screen()->availableGeometry())); // centred when shown
    new ui::TScreenFit(this); // on a screen too small for it, at its top-left and shrunk to it
    new ui::TDeviceFrame(FUi->Memo1); // whole at fractional scale factors, as the list box draws its own
    connect(FUi->Button1, &QPushButton::clicked, this,
        [this, click = ui::Guard([this] { Button1Click(); })]() mutable {
            click();
            CloseIfAsked();
        });

    DsConnection.DriverName = "Remoting";
    DsConnection.LoginPrompt = false;
    DsConnection.Params = { "DriverUnit=RemotingDriver" };
}

TForm1::~TForm1() = default;

void TForm1::CloseIfAsked()
{
    if (std::exchange(FCloseAsked, false))
        close();
}

void TForm1::Button1Click()
{
    if (!FSignIn.Prepare(*this, DsConnection))
        return; // cancelled: no connection, and the list stays as it was
    try {
        ReverseWords();
    } catch (const std::exception& e) {
        FSignIn.Failed(e, DsConnection);
        throw;
    }
}

void TForm1::ReverseWords()
{
    auto closure = std::make_shared<TReverseWordsClosure>(this);
    TOpenConnection open(DsConnection);
    TServerMethodsClient proxy(DsConnection.DBXConnection(), false);

    QString text = FUi->Memo1->toPlainText();
    text.replace(u'\n', QStringLiteral("\r\n"));
    auto request = std::make_shared<rtl::TStringStream>(rtl::UnicodeToAnsi(text.toStdU16String()));
    auto adapter = std::make_unique<TDSCallbackWithMethod>(
        [closure](const boost::json::value& Args) { return (*closure)(Args); });

    FUi->ListBox1->Clear();
    closure->LCount = 0;
    closure->LStopAfter = rtl::StrToInt(FUi->Edit1->text().toStdU16String());

    std::shared_ptr<rtl::TStream> answer;
    {
        // Busy until the box: a close asked for up to then is the run's, and is held for its end.
        TBusyWindow busy(*this, FCloseAsked);
        FBusy = &busy;
        const auto leaving = qScopeGuard([this] { FBusy = nullptr; });
        answer = proxy.ReverseWordsInStream(std::move(adapter), request);
        // The service answers in the code page it was sent; a byte-order mark would say otherwise.
        QString result = QString::fromStdU16String(
            rtl::TStreamReader(*answer, rtl::TEncoding::ANSI, true, 1024).ReadToEnd());
        result.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        FUi->Memo1->setPlainText(result);
    }
    ui::ShowMessage(QString::asprintf("Count: %d", closure->LCount));
    answer.reset();
    // Leaving: the request stream, then the proxy with its command and the adapter, then the
    // connection closes.
}

} // namespace wordclient
