#include "wordclient/MainForm.h"

#include "platform/net/TTLSPolicy.h"
#include "platform/rtl/CodePage.h"
#include "platform/ui/application/TApplication.h"
#include "platform/ui/listbox/TListBox.h"
#include "testkit/TChildProcess.h"
#include "testkit/TSilentServer.h"
#include "testkit/TTestCertificates.h"
#include "testkit/TTestUsersFile.h"
#include "wordclient/CommandLine.h"
#include "wordclient/TSignInPrompt.h"
#include "wordclient/tests/Reference.h"
#include "wordclient/tests/SignInGate.h"
#include "wordclient/tests/StringServer.h"

#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <boost/json.hpp>
#include <chrono>
#include <gtest/gtest.h>
#include <map>
#include <qpa/qwindowsysteminterface.h>
#include <thread>
#include <tuple>

namespace wordclient::test {

namespace {

namespace json = boost::json;

// Looks a widget up by object name and type among all the form's descendants. A missing one throws
// with its name, so the test fails with a reason instead of following a null pointer.
template<typename T> T& Find(QWidget& form, const char* name)
{
    T* child = form.findChild<T*>(name);
    if (!child)
        throw std::runtime_error(std::string("no ") + name);
    return *child;
}

// The memo's text as the form sends it: lines parted by CR LF, in the 8-bit code page.
std::string RequestBytes(const QString& memo)
{
    QString text = memo;
    text.replace(u'\n', QStringLiteral("\r\n"));
    return rtl::UnicodeToAnsi(text.toStdU16String());
}

// The way back from RequestBytes: the answer's bytes become Unicode and CR LF becomes a single
// line feed, which is how toPlainText parts the memo's lines.
QString MemoText(const std::string& answer)
{
    return QString::fromStdU16String(rtl::AnsiToUnicode(answer))
        .replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

// Builds the list's lines from the reference pairs. The verse they come from is plain ASCII, so
// reading the bytes as UTF-8 changes nothing.
QStringList ExpectedLines(const TReference& reference)
{
    QStringList lines;
    for (const auto& [word, reversed] : reference.words)
        lines << QString::fromStdString("Original: \"" + word + "\", Reverse: \"" + reversed + "\"");
    return lines;
}

// Runs a hook each time the form lets the event loop run while the server runs (at most once per
// frame); between clicks the test runs no event loop, so the hook stays quiet.
class TDuringRun {
public:
    explicit TDuringRun(std::function<void()> hook)
    {
        FTimer.setInterval(0);
        // The connection ends with FTimer, so a hook may capture a test's locals by reference as
        // long as they are declared before this object.
        QObject::connect(&FTimer, &QTimer::timeout, std::move(hook));
        FTimer.start();
    }

private:
    QTimer FTimer;
};

// Counts the paint events a widget receives; runs a hook on each.
class TPaintCounter : public QObject {
public:
    explicit TPaintCounter(QWidget* widget, std::function<void()> hook = {})
        : FHook(std::move(hook))
    {
        widget->installEventFilter(this);
    }
    int Count() const { return FCount; }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            ++FCount;
            if (FHook)
                FHook();
        }
        // The event is only looked at: returning true here would keep the widget from painting.
        return false;
    }

private:
    std::function<void()> FHook;
    int FCount { 0 };
};

// The form against a server in this process. Error and message boxes are read, not shown.
class MainFormTest : public testing::Test {
protected:
    explicit MainFormTest(const remoting::TDSClass& cls = service::ServerMethodsClass())
        : server(cls)
    { }

    void SetUp() override
    {
        auto* application = ui::TApplication::Instance();
        application->SetErrorPresenter([this](const QString& text) { errors << text; });
        application->SetMessagePresenter([this](const QString& text) {
            messages << text;
            // The state is noted at the moment the box would show. Looked at after the click, it
            // could not tell whether the lines were listed first or whether the connection was
            // still open.
            linesAtMessage = Lines();
            paintsAtMessage = paints.Count();
            connectedAtMessage = form.DsConnection.Connected();
        });
        form.DsConnection.SetParamValue("HostName", "127.0.0.1");
        form.DsConnection.SetParamValue("Port", std::to_string(server.Port()));
        form.show();
        // The tests count paint events and read pixels, which need a window that is really on the
        // screen.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        verse = Memo().toPlainText();
    }

    // The recording presenters capture this fixture, while the application object lives on after
    // it. They are replaced, so that a late box fails the running test rather than write into a
    // destroyed fixture.
    void TearDown() override
    {
        auto unexpected
            = [](const QString& text) { ADD_FAILURE() << "box after the test: " << text.toStdString(); };
        ui::TApplication::Instance()->SetErrorPresenter(unexpected);
        ui::TApplication::Instance()->SetMessagePresenter(unexpected);
    }

    QPlainTextEdit& Memo() { return Find<QPlainTextEdit>(form, "Memo1"); }
    ui::TListBox& List() { return Find<ui::TListBox>(form, "ListBox1"); }
    QStringList Lines() { return List().Items(); }

    // Dark pixels of the window as last painted, where the list draws the given line.
    int InkOfLine(int index)
    {
        // ItemRect counts from the list's viewport and grabWindow from the window's corner, so the
        // rectangle is moved by the viewport's place in the form.
        const QRect rect = List().ItemRect(index).translated(List().viewport()->mapTo(&form, QPoint()));
        const QImage image = form.screen()
                                 ->grabWindow(form.winId(), rect.x(), rect.y(), rect.width(), rect.height())
                                 .toImage();
        int ink = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                ink += qGray(image.pixel(x, y)) < 128;
        return ink;
    }

    // The click is delivered synchronously: when Run returns, the server run, its box and the
    // closing of the connection are over, so a test may check the outcome on the next line.
    // Anything that has to happen during the run needs a timer set up beforehand.
    void Run(const QString& stopAfter)
    {
        Find<QLineEdit>(form, "Edit1").setText(stopAfter);
        QTest::mouseClick(&Find<QPushButton>(form, "Button1"), Qt::LeftButton);
    }

    // The order matters: the server is up before the form and goes after it, and the paint
    // counter, which filters the events of a widget inside the form, is made after the form and
    // destroyed before it.
    TStringServer server;
    TForm1 form;
    TPaintCounter paints { List().viewport() };
    QString verse;
    QStringList errors;
    QStringList messages;
    QStringList linesAtMessage;
    int paintsAtMessage { 0 };
    bool connectedAtMessage { false };
};

TEST_F(MainFormTest, TheStopCountEndsTheRunOrLetsItGoToTheEnd)
{
    struct Case {
        const char* stopAfter;
        int stopAt; // for the reference run; 0: never
    };
    // The verse has 126 lines of at most 77 characters, 9702 in all, so a stop count of 10000 is
    // never reached and the run ends by itself. Zero and negative counts mean no stop, hence the 0
    // handed to the reference run for "-3".
    for (const Case& c : { Case { "1", 1 }, Case { "10000", 10000 }, Case { "0", 0 }, Case { "-3", 0 } }) {
        SCOPED_TRACE(c.stopAfter);
        // The run before has put its answer in the memo, so the verse is restored for each case to
        // start from the same text.
        Memo().setPlainText(verse);
        messages.clear();
        const TReference reference = ReferenceRun(RequestBytes(verse), c.stopAt);
        Run(c.stopAfter);

        EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
        EXPECT_EQ(Lines(), ExpectedLines(reference));
        EXPECT_EQ(messages, QStringList { QString("Count: %1").arg(reference.words.size()) });
        EXPECT_EQ(linesAtMessage, Lines()) << "the answer is in before the count is shown";
        EXPECT_EQ(Memo().toPlainText(), MemoText(reference.answer));
        EXPECT_TRUE(connectedAtMessage) << "the message box is part of the click";
        EXPECT_FALSE(form.DsConnection.Connected());
    }
}

TEST_F(MainFormTest, TheSameRunGoesThroughTheTunnelWithProtocolHTTP)
{
    cmdline::TCommandLine line("wordclient", "[options]", {});
    TServerOptions options;
    AddOptions(line, options);
    const std::string port = std::to_string(server.HTTPPort());
    const char* argv[] = { "wordclient", "--protocol", "http", "--port", port.c_str() };
    // Parse gives back a value when the program should end, as after a usage error; an empty
    // result means the options are good. The count of 5 includes the program's name.
    ASSERT_FALSE(line.Parse(5, argv));
    ApplyCommandLine(options, form.DsConnection);
    const TReference reference = ReferenceRun(RequestBytes(verse), 100);
    Run("100");
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    EXPECT_EQ(Lines(), ExpectedLines(reference));
    EXPECT_EQ(messages, QStringList { "Count: 100" });
    EXPECT_EQ(Memo().toPlainText(), MemoText(reference.answer));
    EXPECT_FALSE(form.DsConnection.Connected());
    // Without this the test would also pass if the protocol option were ignored and the run went
    // over plain TCP.
    EXPECT_EQ(server.ConnectionCount(), 0u) << "nothing came to the TCP port";
}

// With --tls the same run goes inside TLS; a certificate the client refuses is named in the error
// box with why, and nothing is listed.
TEST_F(MainFormTest, WithTLSTheRunGoesInsideItAndARefusedCertificateSaysWhy)
{
    testkit::TTestCertificates certificates;
    const std::string http = "http", tcp = "tcp";
    // Each case pairs a certificate with a protocol. An empty third value means that the run has
    // to succeed; otherwise it is a piece of the reason the error box must give.
    for (const auto& [cert, protocol, says] : { std::tuple { certificates.Server(), tcp, std::string() },
             std::tuple { certificates.Server(), http, std::string() },
             std::tuple { certificates.WrongHost(), tcp, std::string("name mismatch") },
             std::tuple { certificates.Expired(), http, std::string("has expired") } }) {
        SCOPED_TRACE(cert + " " + protocol);
        errors.clear();
        messages.clear();
        // Declared before the server that is given its address, so that it outlives that server.
        net::TTLSPolicy tls(cert, certificates.Key());
        TStringServer secure(service::ServerMethodsClass(), &tls);
        cmdline::TCommandLine line("wordclient", "[options]", {});
        TServerOptions options;
        AddOptions(line, options);
        const auto port = std::to_string(protocol == http ? secure.HTTPPort() : secure.Port());
        const std::string ca = certificates.CA();
        // The form is the same for all four cases, so each one gives host, protocol and port again
        // and nothing of the case before is left in force.
        const char* argv[] = { "wordclient", "--host", "localhost", "--protocol", protocol.c_str(), "--port",
            port.c_str(), "--tls", "--ca", ca.c_str() };
        ASSERT_FALSE(line.Parse(10, argv));
        ApplyCommandLine(options, form.DsConnection);
        Memo().setPlainText(verse);
        Run("3");
        if (says.empty()) {
            EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
            EXPECT_EQ(messages, QStringList { "Count: 3" });
        } else {
            ASSERT_EQ(errors.size(), 1);
            EXPECT_TRUE(errors[0].contains(QString::fromStdString(says))) << errors[0].toStdString();
            EXPECT_TRUE(messages.isEmpty());
        }
        EXPECT_FALSE(form.DsConnection.Connected());
    }
}

TEST_F(MainFormTest, OneWordListsOneLineAndLeavesTheTextAsItWas)
{
    // The first word is reported and ends the run at once: it is listed, but the text is not
    // touched. By the same rule a stop count of 3 lists three words and reverses two.
    Run("1");
    EXPECT_EQ(Lines(), QStringList { R"(Original: "Once", Reverse: "ecnO")" });
    EXPECT_EQ(messages, QStringList { "Count: 1" });
    EXPECT_EQ(Memo().toPlainText(), verse) << "the word it stopped on and the rest stay unreversed";
}

TEST_F(MainFormTest, TheListIsPaintedWhileTheServerRuns)
{
    Run("0");
    ASSERT_EQ(messages.size(), 1);
    EXPECT_GT(linesAtMessage.size(), 1000);
    EXPECT_GE(paintsAtMessage, 1) << "painted before the count box";
}

TEST_F(MainFormTest, AnEmptyMemoMakesNoCallBack)
{
    Memo().clear();
    Run("10000");
    EXPECT_TRUE(errors.isEmpty());
    EXPECT_TRUE(Lines().isEmpty());
    EXPECT_EQ(Memo().toPlainText(), "");
    EXPECT_EQ(messages, QStringList { "Count: 0" });
}

TEST_F(MainFormTest, ASecondClickSendsThePreviousAnswer)
{
    Run("0");
    const QString reversed = Memo().toPlainText();
    EXPECT_NE(reversed, verse);
    Run("0");
    EXPECT_EQ(Memo().toPlainText(), verse) << "reversing every word twice gives the verse back";
    // The second run starts from the first one's answer, so each pair comes back with its sides
    // exchanged.
    EXPECT_EQ(Lines().value(0), R"(Original: "ecnO", Reverse: "Once")");
    EXPECT_EQ(messages.size(), 2);
}

TEST_F(MainFormTest, AccentedLettersTravelInTheCodePageAndComeBackIntact)
{
    Memo().setPlainText(QString::fromUtf8("caf\u00E9 \u00E0 la cr\u00E8me\n\u20AC"));
    Run("0");
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    EXPECT_EQ(Memo().toPlainText(), QString::fromUtf8("fac\u00E9 \u00E0 al rc\u00E8em\n\u20AC"));
    EXPECT_EQ(Lines().value(1), QString::fromUtf8("Original: \"\u00E9\", Reverse: \"\u00E9\""));
}

TEST_F(MainFormTest, AStopCountThatIsNoNumberIsShownAndSendsNothing)
{
    // A good run first, so that there is a line in the list whose clearing can be seen and an
    // answer in the memo that has to stay.
    Run("1");
    const QString memo = Memo().toPlainText();
    ASSERT_EQ(Lines().size(), 1);
    // No number at all, nothing, a number with a letter after it, and one too large for a 32-bit
    // integer: all four give the same message with the text as typed.
    for (const char* text : { "abc", "", "12x", "99999999999" }) {
        errors.clear();
        Run(text);
        EXPECT_EQ(errors, QStringList { QString("'%1' is not a valid integer value").arg(text) });
        EXPECT_TRUE(Lines().isEmpty()) << "the list was cleared before the count was read";
        EXPECT_EQ(Memo().toPlainText(), memo);
        EXPECT_FALSE(form.DsConnection.Connected());
    }
    EXPECT_EQ(messages.size(), 1) << "no count box after an error";
    // The client has closed its side, but the server notices this in its own time. The wait gives
    // it up to 200 times 10 ms, two seconds, before the count is checked.
    for (int i = 0; i < 200 && server.ConnectionCount() > 0; ++i)
        QTest::qWait(10);
    EXPECT_EQ(server.ConnectionCount(), 0u) << "every connection was closed";
}

TEST_F(MainFormTest, AStopCountAfterBlanksIsANumber)
{
    Run("  2");
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    EXPECT_EQ(Lines().size(), 2);
    EXPECT_EQ(messages, QStringList { "Count: 2" });
}

TEST_F(MainFormTest, AServerThatIsDownIsAnErrorAndChangesNothing)
{
    Run("3");
    const QStringList lines = Lines();
    const QString memo = Memo().toPlainText();
    // The next click fails while connecting, which comes before the list is cleared. That is why
    // the old lines stay here, whereas a bad stop count, read later, leaves the list empty.
    server.Stop();
    Run("3");
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].startsWith("Could not connect to 127.0.0.1:")) << errors[0].toStdString();
    EXPECT_EQ(Lines(), lines);
    EXPECT_EQ(Memo().toPlainText(), memo);
    EXPECT_EQ(messages.size(), 1);
}

TEST_F(MainFormTest, ALinkLostDuringTheRunKeepsTheLinesSoFarAndTheText)
{
    qsizetype linesWhenStopped = -1;
    TDuringRun stopper([&] {
        // The hook may run again before the click ends, so -1 marks that the server has not been
        // stopped yet. The number of lines is noted just before the stop, to show that not one was
        // added afterwards.
        if (linesWhenStopped < 0) {
            linesWhenStopped = Lines().size();
            server.Stop();
        }
    });
    Run("0");
    ASSERT_EQ(errors.size(), 1);
    EXPECT_FALSE(errors[0].isEmpty());
    EXPECT_GT(linesWhenStopped, 0);
    EXPECT_EQ(Lines().size(), linesWhenStopped);
    EXPECT_EQ(Memo().toPlainText(), verse);
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_FALSE(form.DsConnection.Connected());
}

// A stand-in service whose call-backs carry other pairs than the real one.
class TOtherPairs {
public:
    std::unique_ptr<rtl::TMemoryStream> ReverseWordsInStream(remoting::TDBXCallback* callback, rtl::TStream*)
    {
        // The first text holds JSON escapes, which parsing turns into plain quotes and one
        // backslash. The others bring values that are not strings, a single pair and no pair at
        // all.
        for (const char* pairs : { R"({"Original":"ab","Reverse":"ba","Note":"a \"quoted\" \\ word"})",
                 R"({"Count":2,"Flag":true,"None":null})", R"({"Only":"one"})", "{}" })
            callback->Execute(json::parse(pairs));
        return std::make_unique<rtl::TMemoryStream>("done");
    }

    static const remoting::TDSClass& Class()
    {
        // Published under the class and method names the client calls, so the form needs no change
        // to run against it. Being static, the description lasts as long as any server made from
        // it.
        static const auto cls = remoting::TDSClass::Of<TOtherPairs>("TServerMethods")
                                    .Publish("ReverseWordsInStream", &TOtherPairs::ReverseWordsInStream);
        return cls;
    }
};

class OtherPairsTest : public MainFormTest {
protected:
    OtherPairsTest()
        : MainFormTest(TOtherPairs::Class())
    { }
};

TEST_F(OtherPairsTest, EachPairShowsInTheObjectsOrderPartedByCommas)
{
    Run("0");
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    // A string's text is shown as it is, with its inner quotes not escaped, and other values in
    // their JSON spelling, both between quotes. The empty object still makes a line, an empty one,
    // and counts as a word: four call-backs, "Count: 4".
    EXPECT_EQ(Lines(),
        QStringList({ R"(Original: "ab", Reverse: "ba", Note: "a "quoted" \ word")",
            R"(Count: "2", Flag: "true", None: "null")", R"(Only: "one")", "" }));
    EXPECT_EQ(messages, QStringList { "Count: 4" });
    EXPECT_EQ(Memo().toPlainText(), "done");
}

// A stand-in service that reports its words slower than the window paints: 40 of them, more than
// the list shows at once, one every 25 ms.
class TSlowWords {
public:
    static constexpr int Words = 40;

    std::unique_ptr<rtl::TMemoryStream> ReverseWordsInStream(remoting::TDBXCallback* callback, rtl::TStream*)
    {
        for (int i = 1; i <= Words; ++i) {
            // Longer than TBusyWindow::FrameIntervalMs, which is 16, so a frame is due again by
            // the time each word arrives. All 40 words take at least one second.
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
            const std::string word = "word" + std::to_string(i);
            callback->Execute(json::object {
                { "Original", word }, { "Reverse", std::string(word.rbegin(), word.rend()) } });
        }
        return std::make_unique<rtl::TMemoryStream>("done");
    }

    static const remoting::TDSClass& Class()
    {
        static const auto cls = remoting::TDSClass::Of<TSlowWords>("TServerMethods")
                                    .Publish("ReverseWordsInStream", &TSlowWords::ReverseWordsInStream);
        return cls;
    }
};

class SlowWordsTest : public MainFormTest {
protected:
    SlowWordsTest()
        : MainFormTest(TSlowWords::Class())
    { }
};

TEST_F(SlowWordsTest, EachLineIsOnTheScreenBeforeTheNextArrives)
{
    std::map<qsizetype, int> inkOfNewest; // lines listed so far -> ink where the newest one is drawn
    // Frame() paints what is pending before it handles events, and this hook is one of those
    // events: the newest line should be on the screen when it looks. Only the first look at each
    // line count is kept, so a line drawn late is not excused by a later frame.
    TDuringRun look([&] {
        const qsizetype lines = Lines().size();
        if (lines > 0 && !inkOfNewest.contains(lines))
            inkOfNewest[lines] = InkOfLine(static_cast<int>(lines) - 1);
    });
    Run("0");
    EXPECT_EQ(messages, QStringList { "Count: 40" });
    for (qsizetype line = 1; line <= TSlowWords::Words; ++line) {
        ASSERT_TRUE(inkOfNewest.contains(line)) << "no frame while line " << line << " was the newest";
        // More than 20 dark pixels mean that text was drawn there, not just an empty row.
        EXPECT_GT(inkOfNewest[line], 20) << "line " << line << " is not drawn";
    }
    EXPECT_GT(List().TopIndex(), 0) << "the list follows the newest line";
}

TEST_F(SlowWordsTest, TheWindowPaintsButTakesNoInputWhileTheServerRuns)
{
    TPaintCounter memoPaints(Memo().viewport());
    auto& edit = Find<QLineEdit>(form, "Edit1");
    int memoPaintsDuringRun = -1;
    bool visibleDuringRun = false;
    int frames = 0;
    TDuringRun act([&] {
        if (++frames == 1) {
            // Holds the paint count at the first frame for now; the fifth frame turns it into the
            // number of paints in between.
            memoPaintsDuringRun = memoPaints.Count();
            Memo().viewport()->update(); // as when the window is uncovered
            // The click, the key and the close all pass through the application-wide filter of
            // TBusyWindow. The first two are dropped; the close is ignored and remembered until
            // the click is over.
            QTest::mouseClick(&Find<QPushButton>(form, "Button1"), Qt::LeftButton);
            QTest::keyClicks(&edit, "7");
            form.close();
        } else if (frames == 5) {
            memoPaintsDuringRun = memoPaints.Count() - memoPaintsDuringRun;
            // Noted during the run, since by the time Run returns the remembered close has been
            // carried out and the window is hidden.
            visibleDuringRun = form.isVisible();
        }
    });
    Run("0");
    // Shows that the fifth frame came, without which the two values noted there would still have
    // their starting or halfway values.
    EXPECT_GT(frames, 5);
    EXPECT_GE(memoPaintsDuringRun, 1) << "the memo was painted again during the run";
    EXPECT_EQ(messages, QStringList { "Count: 40" }) << "the click during the run started nothing";
    EXPECT_EQ(edit.text(), "0") << "keys during the run went nowhere";
    EXPECT_TRUE(visibleDuringRun) << "the close waits for the end of the run";
    EXPECT_FALSE(form.isVisible()) << "the window closed once the click was over";
}

TEST(SilentServerTest, AServerThatNeverAnswersEndsInTheErrorBoxOnceTheReadTimeoutRunsOut)
{
    testkit::TSilentServer silent;
    TForm1 form;
    QStringList errors;
    ui::TApplication::Instance()->SetErrorPresenter([&](const QString& text) { errors << text; });
    form.DsConnection.SetParamValue("HostName", "127.0.0.1");
    form.DsConnection.SetParamValue("Port", std::to_string(silent.Port()));
    // Short, so that the test takes about a third of a second; the driver's default is 30000 ms.
    // The error text names the value in force, which also shows that the parameter was used.
    form.DsConnection.SetParamValue("ReadTimeout", "300");
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    const QString memo = Find<QPlainTextEdit>(form, "Memo1").toPlainText();
    QTest::mouseClick(&Find<QPushButton>(form, "Button1"), Qt::LeftButton);
    EXPECT_EQ(errors, QStringList { "Timed out after 300 ms waiting for the peer" });
    EXPECT_EQ(Find<QPlainTextEdit>(form, "Memo1").toPlainText(), memo);
    EXPECT_FALSE(form.DsConnection.Connected());
    // The presenter set above captures a local list, so it must not stay in the application after
    // this test.
    ui::TApplication::Instance()->SetErrorPresenter(
        [](const QString& text) { ADD_FAILURE() << "box after the test: " << text.toStdString(); });
}

// A box as a person meets it: a real modal one, dismissed once what the window system sent
// meanwhile has reached the windows.
void ShowBoxAndDismissIt(const QString& text)
{
    QMessageBox box(QMessageBox::Information, QStringLiteral("wordclient"), text, QMessageBox::Ok);
    // Fires only once the box runs its own event loop, when the box is already modal. Events still
    // queued are delivered first, so a close that had not been taken in earlier would now meet a
    // blocked window and be dropped, and the test would see the window stay open.
    QTimer::singleShot(0, &box, [&box] {
        QCoreApplication::processEvents();
        box.accept();
    });
    box.exec();
}

// The window manager's close button, as the platform queues what the window system sends: for the
// user-interface thread to deliver whenever it next handles events. Safe from any thread.
void PressCloseButton(QWindow* window)
{
    QWindowSystemInterface::handleCloseEvent<QWindowSystemInterface::AsynchronousDelivery>(window);
}

// A stand-in service that makes one call-back and has the close button pressed after it, while
// the client waits for the result: a close that comes after the run's last frame.
class TCloseAfterTheWord {
public:
    // Static, as the test holds no instance of the class that the server runs, and atomic, as the
    // test sets it on one thread while the service reads it on another.
    static inline std::atomic<QWindow*> Window { nullptr };

    std::unique_ptr<rtl::TMemoryStream> ReverseWordsInStream(remoting::TDBXCallback* callback, rtl::TStream*)
    {
        callback->Execute(json::object { { "Original", "ab" }, { "Reverse", "ba" } });
        PressCloseButton(Window.load());
        return std::make_unique<rtl::TMemoryStream>("done");
    }

    static const remoting::TDSClass& Class()
    {
        static const auto cls
            = remoting::TDSClass::Of<TCloseAfterTheWord>("TServerMethods")
                  .Publish("ReverseWordsInStream", &TCloseAfterTheWord::ReverseWordsInStream);
        return cls;
    }
};

class CloseAfterTheWordTest : public MainFormTest {
protected:
    CloseAfterTheWordTest()
        : MainFormTest(TCloseAfterTheWord::Class())
    { }
};

TEST_F(CloseAfterTheWordTest, ACloseAskedForAfterTheLastLineClosesTheWindowOnceTheCountBoxIsDismissed)
{
    // The native window exists only because SetUp has shown the form, and it must be set before
    // the click that makes the service use it.
    TCloseAfterTheWord::Window = form.windowHandle();
    // Takes the place of the recording presenter: only a real modal box can block the window and
    // so put the close at risk.
    ui::TApplication::Instance()->SetMessagePresenter([this](const QString& text) {
        messages << text;
        ShowBoxAndDismissIt(text);
    });
    Run("0");
    // Lets whatever the click has left in the event queue run before the window is looked at.
    QCoreApplication::processEvents();
    EXPECT_EQ(messages, QStringList { "Count: 1" });
    EXPECT_EQ(Memo().toPlainText(), "done");
    EXPECT_FALSE(form.isVisible()) << "the close was carried out once the run and its box were over";
}

TEST(SilentServerTest, ACloseAskedForWhileTheRunWaitsClosesTheWindowOnceTheErrorBoxIsDismissed)
{
    testkit::TSilentServer silent;
    TForm1 form;
    QStringList errors;
    ui::TApplication::Instance()->SetErrorPresenter([&](const QString& text) {
        errors << text;
        ShowBoxAndDismissIt(text);
    });
    form.DsConnection.SetParamValue("HostName", "127.0.0.1");
    form.DsConnection.SetParamValue("Port", std::to_string(silent.Port()));
    // Long enough for the other thread to see the connection and press the button well before the
    // wait ends. With a very short timeout the close might come after the run.
    form.DsConnection.SetParamValue("ReadTimeout", "2000");
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    // Pressed while the only thread waits for the server.
    std::thread closer([&silent, window = form.windowHandle()] {
        // The click blocks this test's own thread, so the connection's arrival is the sign that
        // the form is now inside its run.
        silent.WaitForConnection();
        PressCloseButton(window);
    });
    QTest::mouseClick(&Find<QPushButton>(form, "Button1"), Qt::LeftButton);
    closer.join();
    QCoreApplication::processEvents();
    EXPECT_EQ(errors, QStringList { "Timed out after 2000 ms waiting for the peer" });
    EXPECT_FALSE(form.isVisible()) << "the close was carried out once the run and its box were over";
    ui::TApplication::Instance()->SetErrorPresenter(
        [](const QString& text) { ADD_FAILURE() << "box after the test: " << text.toStdString(); });
}

// Answers the sign-in dialog whenever it shows, as a person would: types the password and presses
// Return, or presses Escape when there is none to give. Records what the dialog showed.
class TSignInAnswer {
public:
    explicit TSignInAnswer(std::optional<QString> password)
        : FPassword(std::move(password))
    {
        // The dialog is shown by exec(), which blocks Run but keeps an event loop of its own
        // going. The timer fires in that loop, which is how the answer can be given from within
        // the same thread.
        FTimer.setInterval(0);
        QObject::connect(&FTimer, &QTimer::timeout, [this] { AnswerIfShown(); });
        FTimer.start();
    }
    // Sets the answer for dialogs still to come; an empty value means Escape.
    void Give(std::optional<QString> password) { FPassword = std::move(password); }

    int shown { 0 };
    QString title;
    QString label;
    QLineEdit::EchoMode echo { QLineEdit::Normal };

private:
    void AnswerIfShown()
    {
        auto* dialog = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
        // Other modal windows are left alone: the dialog is known by the object name that
        // TSignInPrompt gives it. Until it is visible nothing is typed, and a later tick tries
        // again.
        if (!dialog || dialog->objectName() != TSignInPrompt::DialogName || !dialog->isVisible())
            return;
        // Counts dialogs, not ticks: the Return or Escape sent below closes this one, so the next
        // tick no longer finds it.
        ++shown;
        title = dialog->windowTitle();
        label = dialog->labelText();
        echo = dialog->textEchoMode();
        auto* edit = dialog->findChild<QLineEdit*>();
        if (FPassword) {
            // Key by key, with the letters beyond ASCII that keyClicks cannot type: Latin-1 keys
            // are their capitals' code points.
            for (QChar c : *FPassword)
                QTest::sendKeyEvent(
                    QTest::Click, edit, Qt::Key(c.toUpper().unicode()), QString(c), Qt::NoModifier);
            QTest::keyClick(edit, Qt::Key_Return);
        } else {
            QTest::keyClick(edit, Qt::Key_Escape);
        }
    }

    std::optional<QString> FPassword;
    QTimer FTimer;
};

// The form signing in as alice, through a gate that does the sign-in for the server behind it.
class SignInTest : public MainFormTest {
protected:
    void SetUp() override
    {
        // The base class points the connection at the server itself. The options come after it, so
        // that their port, the gate's, is the one that stays; the other way round, the sign-in
        // would be bypassed.
        MainFormTest::SetUp();
        cmdline::TCommandLine line("wordclient", "[options]", {});
        TServerOptions options;
        AddOptions(line, options);
        const std::string port = std::to_string(gate.Port());
        const char* argv[]
            = { "wordclient", "--host", "127.0.0.1", "--port", port.c_str(), "--user", "alice" };
        ASSERT_FALSE(line.Parse(7, argv));
        ApplyCommandLine(options, form.DsConnection);
        // A line that no run would produce: if it is still there, the click ended before the list
        // was cleared.
        List().AddItem("kept");
    }

    using TSignIns = std::vector<std::pair<std::string, std::string>>;

    // Made after the server it stands before, as a member of the derived class, and destroyed
    // ahead of it. The password is given to it as UTF-8 bytes, the form in which TSignInPrompt
    // stores what was typed.
    TSignInGate gate { server.Port(), "alice", "s3cr\u00E9t" };
    const QString password = QString::fromUtf8("s3cr\u00E9t");
};

TEST_F(SignInTest, TheFirstRunAsksForThePasswordAndTheRunsAfterUseIt)
{
    TSignInAnswer answer(password);
    Run("3");
    EXPECT_EQ(answer.shown, 1);
    EXPECT_EQ(answer.title, "Sign in");
    EXPECT_EQ(answer.label, "Password for alice at 127.0.0.1:");
    EXPECT_EQ(answer.echo, QLineEdit::Password) << "the password is not shown as it is typed";
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    EXPECT_EQ(messages, QStringList { "Count: 3" });
    EXPECT_EQ(Lines().size(), 3);

    Run("2");
    EXPECT_EQ(answer.shown, 1) << "asked once";
    EXPECT_EQ(messages, QStringList({ "Count: 3", "Count: 2" }));
    // Two equal entries, one for each click: the connection is opened anew every time and signs in
    // again, with the remembered password the second time.
    EXPECT_EQ(gate.SignIns(), TSignIns(2, { "alice", "s3cr\u00E9t" }));
    EXPECT_FALSE(form.DsConnection.Connected());
}

TEST_F(SignInTest, ARefusedPasswordIsShownAndForgottenSoTheNextRunAsksAgain)
{
    TSignInAnswer answer(QStringLiteral("guess"));
    const QString memo = Memo().toPlainText();
    Run("3");
    EXPECT_EQ(errors, QStringList { "Wrong user name or password" });
    // The refusal comes while connecting, so the list has not been cleared and no text has been
    // sent.
    EXPECT_EQ(Lines(), QStringList { "kept" }) << "nothing ran";
    EXPECT_EQ(Memo().toPlainText(), memo);
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_FALSE(form.DsConnection.Connected());

    errors.clear();
    // The refused password has been dropped by TSignInPrompt::Failed, so a dialog shows again and
    // this answer goes into it. Had it been kept, the second run would have sent the same wrong
    // one without asking.
    answer.Give(password);
    Run("3");
    EXPECT_EQ(answer.shown, 2) << "asked again after the refusal";
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    EXPECT_EQ(messages, QStringList { "Count: 3" });
    EXPECT_EQ(gate.SignIns(), TSignIns({ { "alice", "guess" }, { "alice", "s3cr\u00E9t" } }));
}

TEST_F(SignInTest, CancelInTheDialogRunsNothingAndTheNextRunAsksAgain)
{
    // With no password to give, the helper presses Escape. Prepare then returns false before it
    // has stored anything, so the next click finds no password and asks again.
    TSignInAnswer answer(std::nullopt);
    const QString memo = Memo().toPlainText();
    Run("3");
    EXPECT_EQ(answer.shown, 1);
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_EQ(Lines(), QStringList { "kept" });
    EXPECT_EQ(Memo().toPlainText(), memo);
    // The question comes before the connection is opened, so a cancelled dialog leaves no trace at
    // the gate.
    EXPECT_EQ(gate.Connections(), 0) << "no connection was made";

    answer.Give(password);
    Run("3");
    EXPECT_EQ(answer.shown, 2);
    EXPECT_EQ(messages, QStringList { "Count: 3" });
}

// The form against a wordserver program that lets in only the users of a file: the password typed
// in the dialog signs in, and the run goes as without a sign-in.
TEST_F(MainFormTest, ARunSignsInToAWordserverWithAUsersFile)
{
    const testkit::TTestUsersFile users(
        { { "alice", "s3cr\u00E9t", testkit::TTestUsersFile::TMethod::Yescrypt } });
    testkit::TChildProcess::TOptions piped;
    // The server's error output is piped so that the test can search it for a refusal at the end.
    piped.errors = testkit::TChildProcess::TErrors::Pipe;
    // Port 0 lets the system choose a free port for each protocol, so the test cannot collide with
    // another server; the number chosen has to be read from the program's output.
    testkit::TChildProcess wordserver(WORDSERVER_PATH,
        { "--no-console", "--tcp-port", "0", "--http-port", "0", "--users", users.Path() }, piped);
    // Waits until the ports have been printed. The first line is then skipped and the second read:
    // "TCP/IP port 40123" would give "40123" once the 12 characters of the prefix are cut off.
    ASSERT_TRUE(wordserver.WaitForOutput("HTTP port ")) << wordserver.Out() << wordserver.Err();
    wordserver.ReadLine();
    const std::string port = wordserver.ReadLine().substr(std::string("TCP/IP port ").size());

    cmdline::TCommandLine line("wordclient", "[options]", {});
    TServerOptions options;
    AddOptions(line, options);
    const char* argv[] = { "wordclient", "--host", "127.0.0.1", "--port", port.c_str(), "--user", "alice" };
    ASSERT_FALSE(line.Parse(7, argv));
    ApplyCommandLine(options, form.DsConnection);
    TSignInAnswer answer(QString::fromUtf8("s3cr\u00E9t"));
    Run("3");
    EXPECT_EQ(answer.shown, 1);
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    EXPECT_EQ(messages, QStringList { "Count: 3" });
    EXPECT_EQ(Lines().size(), 3);
    EXPECT_EQ(wordserver.Err().find("refused: wrong user name or password"), std::string::npos)
        << wordserver.Err();
}

// The window as designed, with no server behind it.
class DesignedFormTest : public testing::Test {
protected:
    void SetUp() override
    {
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    }

    TForm1 form;
};

TEST_F(DesignedFormTest, ComponentsSitWhereTheyWereDesigned)
{
    EXPECT_EQ(form.windowTitle(), "Reverse Strings Client");
    EXPECT_EQ(form.size(), QSize(780, 553));
    EXPECT_EQ(form.font().family(), "Tahoma");
    EXPECT_EQ(form.font().pointSize(), 8);
    // The centres are compared to within a pixel because they are whole numbers, and halving an
    // odd width or height rounds.
    EXPECT_NEAR(form.geometry().center().x(), form.screen()->availableGeometry().center().x(), 1);
    EXPECT_NEAR(form.geometry().center().y(), form.screen()->availableGeometry().center().y(), 1);

    struct Case {
        const char* name;
        QRect geometry;
        const char* anchors;
    };
    auto& label = Find<QLabel>(form, "Label1");
    EXPECT_EQ(label.pos(), QPoint(523, 8));
    // The label has no fixed size in this check: its width follows the font, so it only has to be
    // wide enough for the caption.
    EXPECT_GE(label.width(), label.fontMetrics().horizontalAdvance("Stop after")) << "the caption is not cut";
    EXPECT_EQ(label.property("anchors").toString(), "top,right");
    for (const Case& c : { Case { "Edit1", { 578, 5, 67, 21 }, "top,right" },
             Case { "Button1", { 523, 32, 122, 25 }, "top,right" },
             Case { "Memo1", { 9, 8, 508, 537 }, "left,top,right,bottom" },
             Case { "ListBox1", { 523, 66, 249, 479 }, "top,right,bottom" } }) {
        QWidget& control = Find<QWidget>(form, c.name);
        EXPECT_EQ(control.geometry(), c.geometry) << c.name;
        EXPECT_EQ(control.property("anchors").toString(), c.anchors) << c.name;
    }
    EXPECT_EQ(Find<QLabel>(form, "Label1").text(), "Stop after");
    EXPECT_EQ(Find<QLineEdit>(form, "Edit1").text(), "10000");
    EXPECT_EQ(Find<QPushButton>(form, "Button1").text(), "Reverse Strings");
}

TEST_F(DesignedFormTest, TheMemoScrollsUpAndDownOnlyAndTheListHasShortItems)
{
    auto& memo = Find<QPlainTextEdit>(form, "Memo1");
    EXPECT_EQ(memo.font().family(), "Tahoma");
    EXPECT_EQ(memo.font().pointSize(), 12);
    EXPECT_EQ(memo.lineWrapMode(), QPlainTextEdit::NoWrap);
    EXPECT_EQ(memo.verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(memo.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);

    auto& list = Find<ui::TListBox>(form, "ListBox1");
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    // The list starts empty, and a row's height can be read only once there is a row.
    list.AddItem("x");
    EXPECT_EQ(list.ItemRect(0).height(), 13);
}

TEST_F(DesignedFormTest, TabGoesMemoButtonEditList)
{
    // A widget reports the focus only while its window is the active one.
    QApplication::setActiveWindow(&form);
    Find<QWidget>(form, "Memo1").setFocus();
    for (const char* next : { "Button1", "Edit1", "ListBox1", "Memo1" }) {
        // The key goes to whichever widget has the focus now, so each step starts where the last
        // one ended, and the return to Memo1 closes the circle. A plain text edit takes Tab as a
        // character by default; here it has to pass the focus on.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_TRUE(Find<QWidget>(form, next).hasFocus()) << "expected focus on " << next;
    }
}

TEST_F(DesignedFormTest, ResizingKeepsTheAnchoredDistances)
{
    // One size is larger than the design, one smaller, and the last is the design itself, which
    // shows that no error builds up on the way back.
    for (QSize size : { QSize(1000, 700), QSize(700, 500), QSize(780, 553) }) {
        form.resize(size);
        QCoreApplication::processEvents();
        ASSERT_EQ(form.size(), size);
        // How far the window is from its designed size. At 1000 by 700 these are 220 and 147: the
        // memo grows to 728 by 684, while the button keeps its size and moves to x 743. At 700 by
        // 500 they are negative and the memo shrinks to 428 by 484.
        const int dx = size.width() - 780;
        const int dy = size.height() - 553;
        EXPECT_EQ(Find<QWidget>(form, "Memo1").geometry(), QRect(9, 8, 508 + dx, 537 + dy));
        EXPECT_EQ(Find<QWidget>(form, "Label1").pos(), QPoint(523 + dx, 8));
        EXPECT_EQ(Find<QWidget>(form, "Edit1").geometry(), QRect(578 + dx, 5, 67, 21));
        EXPECT_EQ(Find<QWidget>(form, "Button1").geometry(), QRect(523 + dx, 32, 122, 25));
        EXPECT_EQ(Find<QWidget>(form, "ListBox1").geometry(), QRect(523 + dx, 66, 249, 479 + dy));
    }
}

TEST_F(DesignedFormTest, TheConnectionUsesTheDriverDefaults)
{
    const auto& connection = form.DsConnection;
    EXPECT_EQ(connection.DriverName, "Remoting");
    EXPECT_FALSE(connection.LoginPrompt);
    // The parameter list holds this one entry only; the values checked below are defaults that
    // ParamValue supplies for names not in the list.
    EXPECT_EQ(connection.Params, std::vector<std::string> { "DriverUnit=RemotingDriver" });
    EXPECT_EQ(connection.ParamValue("HostName"), "localhost");
    EXPECT_EQ(connection.ParamValue("Port"), "211");
    EXPECT_EQ(connection.ParamValue("CommunicationProtocol"), "tcp/ip");
    EXPECT_EQ(connection.ParamValue("BufferKBSize"), "32");
    EXPECT_EQ(connection.ParamValue("ReadTimeout"), "30000");
    EXPECT_FALSE(connection.Connected());
}

TEST_F(DesignedFormTest, HostAndPortFlagsReachTheConnection)
{
    // Goes the same way as main: parse, then apply to the form's connection. A failed assertion
    // inside leaves only this function, and the checks after the call still run.
    auto apply = [this](std::vector<const char*> argv) {
        cmdline::TCommandLine line("wordclient", "[options]", {});
        TServerOptions options;
        AddOptions(line, options);
        ASSERT_FALSE(line.Parse(static_cast<int>(argv.size()), argv.data()));
        ApplyCommandLine(options, form.DsConnection);
    };
    // Without flags nothing is written to the connection, so the driver's defaults stay in force.
    apply({ "wordclient" });
    EXPECT_EQ(form.DsConnection.Params, std::vector<std::string> { "DriverUnit=RemotingDriver" });
    apply({ "wordclient", "--host", "::1", "--port", "2211" });
    EXPECT_EQ(form.DsConnection.ParamValue("HostName"), "::1");
    EXPECT_EQ(form.DsConnection.ParamValue("Port"), "2211");
    EXPECT_EQ(form.DsConnection.ParamValue("CommunicationProtocol"), "tcp/ip");
}

TEST_F(DesignedFormTest, ProtocolAndPathFlagsReachTheConnection)
{
    struct Case {
        std::vector<const char*> argv;
        std::string protocol, port, path;
    };
    // The port depends on the protocol when none is given: 211 for TCP and 8080 for HTTP. A port
    // given explicitly wins over both.
    const Case cases[] = {
        { { "wordclient", "--protocol", "tcp" }, "tcp/ip", "211", "" },
        { { "wordclient", "--protocol", "http" }, "http", "8080", "" },
        { { "wordclient", "--protocol", "http", "--port", "9090", "--path", "/app" }, "http", "9090",
            "/app" },
    };
    for (const Case& c : cases) {
        // A new form for each case, so that no parameter set by the case before can make this one
        // pass.
        TForm1 fresh;
        cmdline::TCommandLine line("wordclient", "[options]", {});
        TServerOptions options;
        AddOptions(line, options);
        ASSERT_FALSE(line.Parse(static_cast<int>(c.argv.size()), c.argv.data()));
        ApplyCommandLine(options, fresh.DsConnection);
        EXPECT_EQ(fresh.DsConnection.ParamValue("CommunicationProtocol"), c.protocol);
        EXPECT_EQ(fresh.DsConnection.ParamValue("Port"), c.port);
        EXPECT_EQ(fresh.DsConnection.ParamValue("URLPath"), c.path);
    }
    // TLS: off unless asked, and a CA given is never ignored.
    for (const auto& [argv, tls, ca] : { std::tuple { std::vector<const char*> { "wordclient" }, "", "" },
             std::tuple { std::vector<const char*> { "wordclient", "--tls" }, "True", "" },
             std::tuple { std::vector<const char*> { "wordclient", "--ca", "ca.pem" }, "True", "ca.pem" } }) {
        TForm1 fresh;
        cmdline::TCommandLine line("wordclient", "[options]", {});
        TServerOptions options;
        AddOptions(line, options);
        ASSERT_FALSE(line.Parse(static_cast<int>(argv.size()), argv.data()));
        ApplyCommandLine(options, fresh.DsConnection);
        EXPECT_EQ(fresh.DsConnection.ParamValue("TLS"), tls) << argv.back();
        EXPECT_EQ(fresh.DsConnection.ParamValue("TLSCAFile"), ca);
    }
    // An unknown protocol, a path with a question mark and a user name with a colon. Parse itself
    // turns them down with the usage error code, so they never get as far as a connection.
    for (std::vector<const char*> refused : { std::vector<const char*> { "wordclient", "--protocol", "udp" },
             { "wordclient", "--path", "/a?b" }, { "wordclient", "--user", "al:ice" } }) {
        cmdline::TCommandLine line("wordclient", "[options]", {});
        TServerOptions options;
        AddOptions(line, options);
        const auto exit = line.Parse(static_cast<int>(refused.size()), refused.data());
        ASSERT_TRUE(exit) << refused[1];
        EXPECT_EQ(exit->code, cmdline::TCommandLine::UsageError);
    }
}

TEST_F(DesignedFormTest, TheSampleVerseHasItsShape)
{
    const QStringList lines = Find<QPlainTextEdit>(form, "Memo1").toPlainText().split('\n');
    ASSERT_EQ(lines.size(), 126);
    qsizetype longest = 0;
    qsizetype words = 0;
    for (int i = 0; i < lines.size(); ++i) {
        const QString& line = lines[i];
        // Stanzas repeat every seven lines, so indexes 6, 13 and so on up to 125 are the empty
        // ones: 18 times 7 makes the 126 lines.
        EXPECT_EQ(line.isEmpty(), i % 7 == 6)
            << "18 stanzas of six lines, each followed by an empty one; line " << i + 1;
        for (QChar c : line)
            EXPECT_TRUE(c.unicode() >= 0x20 && c.unicode() < 0x7F) << "line " << i + 1;
        longest = std::max(longest, line.size());
        // Counts what stands between blanks, punctuation included, so it need not equal the number
        // of words the service reports.
        words += line.split(' ', Qt::SkipEmptyParts).size();
    }
    EXPECT_EQ(words, 1125);
    EXPECT_EQ(longest, 77);
    // The first line is indented by exactly two blanks, and the verse ends with a line break,
    // which leaves an empty last line.
    EXPECT_TRUE(lines.front().startsWith("  ") && !lines.front().startsWith("   "));
    EXPECT_TRUE(lines.back().isEmpty());
}

} // namespace

} // namespace wordclient::test
