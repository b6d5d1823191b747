/*
 * Runs the date log as a program: the command line is dealt with first, then the application
 * object is made, and the form is created and shown inside the guarded body.
 */
#include "Tessaly/Unit5.h"
#include "platform/ui/application/GuardedRun.h"
#include "platform/ui/application/TApplication.h"
#include "platform/ui/application/TWindowedCommandLine.h"

#include <QIcon>

int main(int argc, char** argv)
{
    ui::TWindowedCommandLine line("Tessaly", "[options]", "A month calendar that logs the dates picked.");
    line.StartOrExit(argc, argv);
    ui::TApplication application(argc, argv);
    application.setWindowIcon(QIcon(QStringLiteral(":/icons/Tessaly.svg")));
    return ui::GuardedRun(application, [&] {
        // Local to the body, so it is destroyed before the application.
        tessaly::TForm5 form; // a top-level window has its own taskbar button
        form.show();
        application.exec();
    });
}
