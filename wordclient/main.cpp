#include "platform/ui/application/GuardedRun.h"
#include "platform/ui/application/TApplication.h"
#include "platform/ui/application/TCommandLine.h"
#include "wordclient/CommandLine.h"
#include "wordclient/MainForm.h"

#include <QIcon>

int main(int argc, char** argv)
{
    ui::TCommandLine line(
        "wordclient", "Sends a text to the string service and lists the words it reverses.");
    wordclient::AddOptions(line);
    line.ParseOrExit(argc, argv);
    ui::TApplication application(argc, argv);
    application.setWindowIcon(QIcon(QStringLiteral(":/icons/wordclient.svg")));
    return ui::GuardedRun(application, [&] {
        wordclient::TForm1 form; // a top-level window has its own taskbar button
        wordclient::ApplyCommandLine(application.arguments(), form.DsConnection);
        form.show();
        application.exec();
    });
}
