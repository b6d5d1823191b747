#include "platform/ui/application/TApplication.h"

#include "platform/ui/application/TWindowedCommandLine.h"

#include <QByteArray>
#include <QMessageBox>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace ui {

namespace {

QString Title()
{
    return QApplication::applicationName();
}

struct THeldMessage {
    QtMsgType type;
    QByteArray category;
    QString text;
};

// Only the main thread makes the application object, and no other thread of ours runs yet.
std::vector<THeldMessage> StartMessages;
QtMessageHandler PreviousHandler = nullptr;

void Pass(QtMsgType type, const QByteArray& category, const QString& text)
{
    const QMessageLogContext context(
        nullptr, 0, nullptr, category.isEmpty() ? nullptr : category.constData());
    if (PreviousHandler)
        PreviousHandler(type, context, text);
    else
        std::fprintf(stderr, "%s\n", qPrintable(text));
}

void HoldStartMessage(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    const QByteArray category(context.category ? context.category : "");
    if (type != QtFatalMsg) {
        StartMessages.push_back({ type, category, text });
        return;
    }
    // No platform plugin could be made. When it was a display's that failed to connect, that is the
    // one line worth printing; Qt would add a page of its own and abort.
    for (const auto& held : StartMessages) {
        if (held.category.startsWith("qt.qpa.xcb") || held.category.startsWith("qt.qpa.wayland")) {
            std::fprintf(stderr,
                "no display: %s; set DISPLAY or WAYLAND_DISPLAY, or run with QT_QPA_PLATFORM=offscreen\n",
                qPrintable(held.text.trimmed()));
            std::fflush(stderr);
            std::_Exit(TWindowedCommandLine::NoDisplay);
        }
    }
    // Anything else (a platform that does not exist, say) is Qt's to tell, and it aborts as it would.
    for (const auto& held : StartMessages)
        Pass(held.type, held.category, held.text);
    StartMessages.clear();
    Pass(type, category, text);
}

} // namespace

TApplication::TApplication(int& argc, char** argv)
    // The handler must be in place before QApplication's constructor, which makes the platform.
    : QApplication(HoldStartMessages(argc), argv)
    , FErrorPresenter([](const QString& text) { QMessageBox::critical(nullptr, Title(), text); })
    , FMessagePresenter([](const QString& text) { QMessageBox::information(nullptr, Title(), text); })
{
    ReleaseStartMessages();
}

int& TApplication::HoldStartMessages(int& argc)
{
    PreviousHandler = qInstallMessageHandler(HoldStartMessage);
    return argc;
}

void TApplication::ReleaseStartMessages()
{
    qInstallMessageHandler(PreviousHandler);
    for (const auto& held : StartMessages)
        Pass(held.type, held.category, held.text);
    StartMessages.clear();
}

TApplication::~TApplication() = default;

TApplication* TApplication::Instance()
{
    // Qt keeps the one application object (qApp); null when there is none or it is not ours.
    return dynamic_cast<TApplication*>(QCoreApplication::instance());
}

bool TApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        ShowCurrentException();
        return true;
    }
}

void TApplication::ShowException(const std::exception& error)
{
    FErrorPresenter(QString::fromUtf8(error.what()));
}

void TApplication::ShowCurrentException()
{
    try {
        throw;
    } catch (const std::exception& error) {
        ShowException(error);
    } catch (...) {
        FErrorPresenter(QString());
    }
}

void TApplication::ShowMessage(const QString& text)
{
    FMessagePresenter(text);
}

void ShowMessage(const QString& text)
{
    TApplication::Instance()->ShowMessage(text);
}

} // namespace ui
