// The image strip: the JPEG pictures of the current folder in a panel that a sideways pan scrolls.
#include "imagestrip/Unit31.h"
#include "platform/ui/TApplication.h"

int main(int argc, char** argv)
{
    ui::TApplication application(argc, argv);
    // A top-level window has its own taskbar button here, so the main form needs no setting for it.
    imagestrip::TForm31 form;
    form.show();
    return application.exec();
}
