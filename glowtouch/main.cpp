// The multi-touch glow demo: one full-screen window of glowing spots under the fingers.
#include "glowtouch/TTouchForm.h"
#include "platform/ui/application/TApplication.h"
#include "platform/ui/application/TWindowedCommandLine.h"

#include <QIcon>

int main(int argc, char** argv)
{
    ui::TWindowedCommandLine line("glowtouch", "[options]",
        "Multi-touch glowing spots that glide on with inertia, with an on-screen keyboard.");
    // Runs before the application object and the window are made, so a start that ends here leaves
    // neither to clean up.
    line.StartOrExit(argc, argv);
    ui::TApplication application(argc, argv);
    application.setWindowIcon(QIcon(QStringLiteral(":/icons/glowtouch.svg")));
    application.setApplicationName(QStringLiteral("glowtouch"));
    // Declared after the application, so it is destroyed first, as widgets need a living
    // application object.
    glowtouch::TTouchForm form;
    form.show();
    return application.exec();
}
