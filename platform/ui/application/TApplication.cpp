#include "platform/ui/application/TApplication.h"

#include <QMessageBox>

namespace ui {

namespace {

QString Title()
{
    return QApplication::applicationName();
}

} // namespace

TApplication::TApplication(int& argc, char** argv)
    : QApplication(argc, argv)
    , FErrorPresenter([](const QString& text) { QMessageBox::critical(nullptr, Title(), text); })
    , FMessagePresenter([](const QString& text) { QMessageBox::information(nullptr, Title(), text); })
{ }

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
