// The multi-touch glow demo: one full-screen window of glowing spots under the fingers.
#include "glowtouch/TTouchForm.h"
#include "platform/ui/application/TApplication.h"

int main(int argc, char** argv)
{
    ui::TApplication application(argc, argv);
    application.setApplicationName(QStringLiteral("glowtouch"));
    glowtouch::TTouchForm form;
    form.show();
    return application.exec();
}
