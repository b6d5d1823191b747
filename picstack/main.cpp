// The picture stack: pictures of the current folder, moved, turned and scaled by touch, with
// inertia; the mouse stands in for a finger, and a double click plants a second, fixed finger.

#include "picstack/TForm21.h"
#include "platform/rtl/FloatControl.h"
#include "platform/ui/application/TApplication.h"
#include "platform/ui/application/TWindowedCommandLine.h"

#include <QFile>
#include <QIcon>
#include <string>

int main(int argc, char** argv)
{
    // Before anything else: all floating-point exceptions masked, so that infinities and NaNs in
    // the drawing and the processors pass quietly instead of trapping.
    rtl::Set8087CW(rtl::Default8087CW);
    ui::TWindowedCommandLine line("picstack", "[options] [<folder>]",
        "The JPEG pictures of a folder (the current one by default), moved, turned and scaled by touch.");
    std::string folder;
    line.FolderPositional(
        "folder", "The folder whose pictures are shown, in place of the current one.", folder);
    line.StartOrExit(argc, argv);
    ui::TApplication Application(argc, argv);
    Application.setWindowIcon(QIcon(QStringLiteral(":/icons/picstack.svg")));
    picstack::TForm21 Form21(nullptr, QFile::decodeName(folder.c_str()));
    try {
        // The stack is built with the windows; if that fails, the program reports why and ends.
        Form21.HandleNeeded();
    } catch (...) {
        Application.ShowCurrentException();
        return 1;
    }
    Form21.show();
    return Application.exec();
}
