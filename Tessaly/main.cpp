#include "Tessaly/Unit5.h"
#include "platform/ui/application/GuardedRun.h"
#include "platform/ui/application/TApplication.h"

int main(int argc, char** argv)
{
    ui::TApplication application(argc, argv);
    return ui::GuardedRun(application, [&] {
        tessaly::TForm5 form; // a top-level window has its own taskbar button
        form.show();
        application.exec();
    });
}
