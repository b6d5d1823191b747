#include "platform/ui/application/GuardedRun.h"
#include "platform/ui/application/TApplication.h"
#include "wordclient/CommandLine.h"
#include "wordclient/MainForm.h"

int main(int argc, char** argv)
{
    ui::TApplication application(argc, argv);
    return ui::GuardedRun(application, [&] {
        wordclient::TForm1 form; // a top-level window has its own taskbar button
        wordclient::ApplyCommandLine(application.arguments(), form.DsConnection);
        form.show();
        application.exec();
    });
}
