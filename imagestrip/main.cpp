// The image strip: the JPEG pictures of the current folder in a panel that a sideways pan scrolls.
#include "imagestrip/Unit31.h"
#include "platform/ui/application/GuardedRun.h"
#include "platform/ui/application/TApplication.h"
#include "platform/ui/application/TCommandLine.h"

#include <QIcon>

int main(int argc, char** argv)
{
    ui::TCommandLine line("imagestrip",
        "The JPEG pictures of a folder (the current one by default) in a strip that a sideways pan scrolls.");
    line.AddFolderPositional("folder", "The folder whose pictures are shown, in place of the current one.");
    line.ParseOrExit(argc, argv);
    ui::TApplication application(argc, argv);
    application.setWindowIcon(QIcon(QStringLiteral(":/icons/imagestrip.svg")));
    return ui::GuardedRun(application, [&] {
        imagestrip::TForm31 form(nullptr, line.Positional()); // a top-level window has its own taskbar button
        form.show();
        application.exec();
    });
}
