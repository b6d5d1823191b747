#pragma once

#include <QApplication>
#include <QString>
#include <exception>
#include <functional>
#include <type_traits>
#include <utility>

namespace ui {

// The application object of every windowed program. Its one job beyond QApplication is the
// standard error handling: an exception that escapes an event handler is shown in the error box
// with its message, and the program goes on.
//
// Qt does not let exceptions cross its event loop, so handlers that may throw are connected
// through Guard() (below); notify() is the backstop for events delivered straight to our widgets.
//
// Both boxes go through replaceable presenters, so tests can read what a person would be shown
// without a modal loop.
class TApplication : public QApplication {
public:
    using Presenter = std::function<void(const QString& text)>;

    // A display that cannot be opened (DISPLAY names no X server) ends the program here with one
    // line on standard error and exit code 1, where Qt would print its own and abort.
    TApplication(int& argc, char** argv);
    ~TApplication() override;

    static TApplication* Instance();

    bool notify(QObject* receiver, QEvent* event) override;

    // The standard error box: the exception's message, the program's title as caption.
    void ShowException(const std::exception& error);
    void ShowCurrentException();
    // The plain information box.
    void ShowMessage(const QString& text);

    void SetErrorPresenter(Presenter presenter) { FErrorPresenter = std::move(presenter); }
    void SetMessagePresenter(Presenter presenter) { FMessagePresenter = std::move(presenter); }

private:
    // Around the making of the QApplication: Qt's messages held back until it is made or has failed.
    static int& HoldStartMessages(int& argc);
    static void ReleaseStartMessages();

    Presenter FErrorPresenter;
    Presenter FMessagePresenter;
};

// Wraps an event handler so that an exception it raises goes to the standard error box instead of
// unwinding through Qt: connect(button, &QPushButton::clicked, this, ui::Guard([this] { ... })).
// Signal arguments the handler does not take (clicked's "checked") are dropped.
template<typename Handler> auto Guard(Handler handler)
{
    return [handler = std::move(handler)](auto&&... args) mutable {
        try {
            if constexpr (std::is_invocable_v<Handler&, decltype(args)...>)
                handler(std::forward<decltype(args)>(args)...);
            else
                handler();
        } catch (...) {
            TApplication::Instance()->ShowCurrentException();
        }
    };
}

// The message box of the class library's ShowMessage.
void ShowMessage(const QString& text);

} // namespace ui
