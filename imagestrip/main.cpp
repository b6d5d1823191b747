// The image strip: the JPEG pictures of the current folder in a panel that a sideways pan scrolls.
#include "imagestrip/Unit31.h"
#include "platform/ui/application/GuardedRun.h"
#include "platform/ui/application/TApplication.h"

#include <QStringList>

int main(int argc, char** argv)
{
    ui::TApplication application(argc, argv);
    return ui::GuardedRun(application, [&] {
        // An optional folder argument takes the place of the current folder.
        const QStringList arguments = application.arguments();
        imagestrip::TForm31 form(nullptr,
            arguments.size() > 1 ? arguments[1] : QString()); // a top-level window has its own taskbar button
        form.show();
        application.exec();
    });
}
