/*
 * Hands the arguments to the command line before the application object exists, then shows one
 * form and returns the event loop's result as the exit code.
 */
#include "platform/ui/application/TApplication.h"
#include "platform/ui/application/TWindowedCommandLine.h"
#include "visdates/MainForm.h"

#include <QIcon>

int main(int argc, char** argv)
{
    ui::TWindowedCommandLine line("visdates", "[options]", "Fills list boxes with dates and strings.");
    line.StartOrExit(argc, argv);
    ui::TApplication application(argc, argv);
    application.setWindowIcon(QIcon(QStringLiteral(":/icons/visdates.svg")));
    visdates::TForm17 form; // a top-level window has its own taskbar button
    form.show();
    return application.exec();
}
