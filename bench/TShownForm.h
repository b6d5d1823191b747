#pragma once

#include "platform/ui/application/TApplication.h"
#include "wordclient/MainForm.h"

#include <QString>
#include <QTest>
#include <cstdint>
#include <cstdio>
#include <string>

namespace bench {

// The desktop client's form, connected to a server's TCP port on loopback and shown, as the
// benchmarks of a click need it: the application's messages are kept for reading the click's count,
// its errors go to standard error.
class TShownForm {
public:
    // Before the application is made: no window system unless one is asked for.
    static void OffscreenUnlessAsked()
    {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
    }

    TShownForm(ui::TApplication& application, std::uint16_t port)
    {
        application.SetMessagePresenter([this](const QString& text) { FMessage = text; });
        application.SetErrorPresenter(
            [](const QString& text) { std::fprintf(stderr, "error: %s\n", qPrintable(text)); });
        FForm.DsConnection.SetParamValue("HostName", "127.0.0.1");
        FForm.DsConnection.SetParamValue("Port", std::to_string(port));
        FForm.show();
    }

    // Whether the window came up on the screen.
    bool WaitExposed() { return QTest::qWaitForWindowExposed(&FForm); }

    wordclient::TForm1& Form() { return FForm; }
    // The message shown last.
    QString& Message() { return FMessage; }

private:
    QString FMessage;
    wordclient::TForm1 FForm;
};

} // namespace bench
