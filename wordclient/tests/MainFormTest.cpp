#include "wordclient/MainForm.h"

#include "platform/rtl/CodePage.h"
#include "platform/ui/application/TApplication.h"
#include "wordclient/CommandLine.h"
#include "wordclient/tests/Reference.h"
#include "wordclient/tests/StringServer.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <boost/json.hpp>
#include <gtest/gtest.h>

namespace wordclient::test {

namespace {

namespace json = boost::json;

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

QString MemoText(const std::string& answer)
{
    return QString::fromStdU16String(rtl::AnsiToUnicode(answer))
        .replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

QStringList ExpectedLines(const TReference& reference)
{
    QStringList lines;
    for (const auto& [word, reversed] : reference.words)
        lines << QString::fromStdString("Original: \"" + word + "\", Reverse: \"" + reversed + "\"");
    return lines;
}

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
            linesAtMessage = Lines();
            paintsAtMessage = paints.Count();
            connectedAtMessage = form.DsConnection.Connected();
        });
        form.DsConnection.SetParamValue("HostName", "127.0.0.1");
        form.DsConnection.SetParamValue("Port", std::to_string(server.Port()));
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        verse = Memo().toPlainText();
    }

    void TearDown() override
    {
        auto unexpected
            = [](const QString& text) { ADD_FAILURE() << "box after the test: " << text.toStdString(); };
        ui::TApplication::Instance()->SetErrorPresenter(unexpected);
        ui::TApplication::Instance()->SetMessagePresenter(unexpected);
    }

    QPlainTextEdit& Memo() { return Find<QPlainTextEdit>(form, "Memo1"); }
    QListWidget& List() { return Find<QListWidget>(form, "ListBox1"); }

    QStringList Lines()
    {
        QStringList lines;
        for (int row = 0; row < List().count(); ++row)
            lines << List().item(row)->text();
        return lines;
    }

    void Run(const QString& stopAfter)
    {
        Find<QLineEdit>(form, "Edit1").setText(stopAfter);
        QTest::mouseClick(&Find<QPushButton>(form, "Button1"), Qt::LeftButton);
    }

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
    for (const Case& c : { Case { "1", 1 }, Case { "10000", 10000 }, Case { "0", 0 }, Case { "-3", 0 } }) {
        SCOPED_TRACE(c.stopAfter);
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

TEST_F(MainFormTest, OneWordListsOneLineAndLeavesTheTextAsItWas)
{
    Run("1");
    EXPECT_EQ(Lines(), QStringList { R"(Original: "Once", Reverse: "ecnO")" });
    EXPECT_EQ(messages, QStringList { "Count: 1" });
    EXPECT_EQ(Memo().toPlainText(), verse) << "the word it stopped on and the rest stay unreversed";
}

TEST_F(MainFormTest, TheListIsRepaintedAfterEveryLineWhileTheServerRuns)
{
    Run("0");
    ASSERT_EQ(messages.size(), 1);
    EXPECT_GT(linesAtMessage.size(), 1000);
    EXPECT_GE(paintsAtMessage, linesAtMessage.size());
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
    Run("1");
    const QString memo = Memo().toPlainText();
    ASSERT_EQ(Lines().size(), 1);
    for (const char* text : { "abc", "", "12x", "99999999999" }) {
        errors.clear();
        Run(text);
        EXPECT_EQ(errors, QStringList { QString("'%1' is not a valid integer value").arg(text) });
        EXPECT_TRUE(Lines().isEmpty()) << "the list was cleared before the count was read";
        EXPECT_EQ(Memo().toPlainText(), memo);
        EXPECT_FALSE(form.DsConnection.Connected());
    }
    EXPECT_EQ(messages.size(), 1) << "no count box after an error";
    for (int i = 0; i < 200 && server.ConnectionCount() > 0; ++i)
        QTest::qWait(10);
    EXPECT_EQ(server.ConnectionCount(), 0u) << "every connection was closed";
}

TEST_F(MainFormTest, AServerThatIsDownIsAnErrorAndChangesNothing)
{
    Run("3");
    const QStringList lines = Lines();
    const QString memo = Memo().toPlainText();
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
    TPaintCounter stopper(List().viewport(), [this] {
        if (List().count() == 3)
            server.Stop();
    });
    Run("0");
    ASSERT_EQ(errors.size(), 1);
    EXPECT_FALSE(errors[0].isEmpty());
    EXPECT_EQ(Lines().size(), 3);
    EXPECT_EQ(Memo().toPlainText(), verse);
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_FALSE(form.DsConnection.Connected());
}

// A stand-in service whose call-backs carry other pairs than the real one.
class TOtherPairs {
public:
    std::unique_ptr<rtl::TMemoryStream> ReverseWordsInStream(remoting::TDBXCallback* callback, rtl::TStream*)
    {
        for (const char* pairs : { R"({"Original":"ab","Reverse":"ba","Note":"a \"quoted\" \\ word"})",
                 R"({"Count":2,"Flag":true,"None":null})", R"({"Only":"one"})", "{}" })
            callback->Execute(json::parse(pairs));
        return std::make_unique<rtl::TMemoryStream>("done");
    }

    static const remoting::TDSClass& Class()
    {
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
    EXPECT_EQ(Lines(),
        QStringList({ R"(Original: "ab", Reverse: "ba", Note: "a "quoted" \ word")",
            R"(Count: "2", Flag: "true", None: "null")", R"(Only: "one")", "" }));
    EXPECT_EQ(messages, QStringList { "Count: 4" });
    EXPECT_EQ(Memo().toPlainText(), "done");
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
    EXPECT_NEAR(form.geometry().center().x(), form.screen()->availableGeometry().center().x(), 1);
    EXPECT_NEAR(form.geometry().center().y(), form.screen()->availableGeometry().center().y(), 1);

    struct Case {
        const char* name;
        QRect geometry;
        const char* anchors;
    };
    auto& label = Find<QLabel>(form, "Label1");
    EXPECT_EQ(label.pos(), QPoint(523, 8));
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

    auto& list = Find<QListWidget>(form, "ListBox1");
    EXPECT_EQ(list.count(), 0);
    EXPECT_EQ(list.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    list.addItem("x");
    QCoreApplication::processEvents();
    EXPECT_EQ(list.visualItemRect(list.item(0)).height(), 13);
}

TEST_F(DesignedFormTest, TabGoesMemoButtonEditList)
{
    QApplication::setActiveWindow(&form);
    Find<QWidget>(form, "Memo1").setFocus();
    for (const char* next : { "Button1", "Edit1", "ListBox1", "Memo1" }) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_TRUE(Find<QWidget>(form, next).hasFocus()) << "expected focus on " << next;
    }
}

TEST_F(DesignedFormTest, ResizingKeepsTheAnchoredDistances)
{
    for (QSize size : { QSize(1000, 700), QSize(700, 500), QSize(780, 553) }) {
        form.resize(size);
        QCoreApplication::processEvents();
        ASSERT_EQ(form.size(), size);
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
    EXPECT_EQ(connection.Params, std::vector<std::string> { "DriverUnit=RemotingDriver" });
    EXPECT_EQ(connection.ParamValue("HostName"), "localhost");
    EXPECT_EQ(connection.ParamValue("Port"), "211");
    EXPECT_EQ(connection.ParamValue("CommunicationProtocol"), "tcp/ip");
    EXPECT_EQ(connection.ParamValue("BufferKBSize"), "32");
    EXPECT_FALSE(connection.Connected());
}

TEST_F(DesignedFormTest, HostAndPortFlagsReachTheConnection)
{
    ApplyCommandLine({ "wordclient" }, form.DsConnection);
    EXPECT_EQ(form.DsConnection.Params, std::vector<std::string> { "DriverUnit=RemotingDriver" });
    ApplyCommandLine({ "wordclient", "--host", "::1", "--port", "2211" }, form.DsConnection);
    EXPECT_EQ(form.DsConnection.ParamValue("HostName"), "::1");
    EXPECT_EQ(form.DsConnection.ParamValue("Port"), "2211");
}

TEST_F(DesignedFormTest, TheSampleVerseHasItsShape)
{
    const QStringList lines = Find<QPlainTextEdit>(form, "Memo1").toPlainText().split('\n');
    ASSERT_EQ(lines.size(), 126);
    qsizetype longest = 0;
    qsizetype words = 0;
    for (int i = 0; i < lines.size(); ++i) {
        const QString& line = lines[i];
        EXPECT_EQ(line.isEmpty(), i % 7 == 6)
            << "18 stanzas of six lines, each followed by an empty one; line " << i + 1;
        for (QChar c : line)
            EXPECT_TRUE(c.unicode() >= 0x20 && c.unicode() < 0x7F) << "line " << i + 1;
        longest = std::max(longest, line.size());
        words += line.split(' ', Qt::SkipEmptyParts).size();
    }
    EXPECT_EQ(words, 1125);
    EXPECT_EQ(longest, 77);
    EXPECT_TRUE(lines.front().startsWith("  ") && !lines.front().startsWith("   "));
    EXPECT_TRUE(lines.back().isEmpty());
}

} // namespace

} // namespace wordclient::test
