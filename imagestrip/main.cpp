// The image strip: the JPEG pictures of the current folder in a panel that a sideways pan scrolls.
#include "imagestrip/Unit31.h"
#include "platform/ui/application/GuardedRun.h"
#include "platform/ui/application/TApplication.h"

int main(int argc, char** argv)
{
    ui::TApplication application(argc, argv);
    return ui::GuardedRun(application, [&] {
        imagestrip::TForm31 form; // a top-level window has its own taskbar button
        form.show();
        application.exec();
    });
}
