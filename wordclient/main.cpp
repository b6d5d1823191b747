/*
 * Reads the command line, shows the client's one window and runs the event loop.
 */
#include "platform/ui/application/GuardedRun.h"
#include "platform/ui/application/TApplication.h"
#include "platform/ui/application/TWindowedCommandLine.h"
#include "wordclient/CommandLine.h"
#include "wordclient/MainForm.h"

#include <QIcon>

int main(int argc, char** argv)
{
    ui::TWindowedCommandLine line(
        "wordclient", "[options]", "Sends a text to the string service and lists the words it reverses.");
    wordclient::TServerOptions server;
    wordclient::AddOptions(line, server);
    // The options are read before the application object exists, and wait in server until the form
    // has a connection to take them, ahead of the first click.
    line.StartOrExit(argc, argv);
    ui::TApplication application(argc, argv);
    application.setWindowIcon(QIcon(QStringLiteral(":/icons/wordclient.svg")));
    return ui::GuardedRun(application, [&] {
        wordclient::TForm1 form; // a top-level window has its own taskbar button
        wordclient::ApplyCommandLine(server, form.DsConnection);
        form.show();
        application.exec();
    });
}
