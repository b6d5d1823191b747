// The multi-touch glow demo: one full-screen window of glowing spots under the fingers.
#include "glowtouch/TTouchForm.h"
#include "platform/ui/application/TApplication.h"
#include "platform/ui/application/TCommandLine.h"

#include <QIcon>

int main(int argc, char** argv)
{
    ui::TCommandLine line(
        "glowtouch", "Multi-touch glowing spots that glide on with inertia, with an on-screen keyboard.");
    line.ParseOrExit(argc, argv);
    ui::TApplication application(argc, argv);
    application.setWindowIcon(QIcon(QStringLiteral(":/icons/glowtouch.svg")));
    application.setApplicationName(QStringLiteral("glowtouch"));
    glowtouch::TTouchForm form;
    form.show();
    return application.exec();
}
