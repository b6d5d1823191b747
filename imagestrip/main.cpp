// The image strip: the JPEG pictures of the current folder in a panel that a sideways pan scrolls.
#include "imagestrip/Unit31.h"
#include "platform/ui/application/GuardedRun.h"
#include "platform/ui/application/TApplication.h"
#include "platform/ui/application/TWindowedCommandLine.h"

#include <QFile>
#include <QIcon>
#include <string>

int main(int argc, char** argv)
{
    ui::TWindowedCommandLine line("imagestrip", "[options] [<folder>]",
        "The JPEG pictures of a folder (the current one by default) in a strip that a sideways pan scrolls.");
    std::string folder;
    line.FolderPositional(
        "folder", "The folder whose pictures are shown, in place of the current one.", folder);
    line.StartOrExit(argc, argv);
    ui::TApplication application(argc, argv);
    application.setWindowIcon(QIcon(QStringLiteral(":/icons/imagestrip.svg")));
    return ui::GuardedRun(application, [&] {
        imagestrip::TForm31 form(
            nullptr, QFile::decodeName(folder.c_str())); // a top-level window has its own taskbar button
        form.show();
        application.exec();
    });
}
