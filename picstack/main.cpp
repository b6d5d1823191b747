// The picture stack: pictures of the current folder, moved, turned and scaled by touch, with
// inertia; the mouse stands in for a finger, and a double click plants a second, fixed finger.

#include "picstack/TForm21.h"
#include "platform/rtl/FloatControl.h"
#include "platform/ui/application/TApplication.h"

#include <QStringList>

int main(int argc, char** argv)
{
    // Before anything else: all floating-point exceptions masked, so that infinities and NaNs in
    // the drawing and the processors pass quietly instead of trapping.
    rtl::Set8087CW(rtl::Default8087CW);
    ui::TApplication Application(argc, argv);
    // An optional folder argument takes the place of the current folder.
    const QStringList arguments = Application.arguments();
    picstack::TForm21 Form21(nullptr, arguments.size() > 1 ? arguments[1] : QString());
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
