#include "platform/ui/application/TApplication.h"
#include "visdates/MainForm.h"

int main(int argc, char** argv)
{
    ui::TApplication application(argc, argv);
    visdates::TForm17 form; // a top-level window has its own taskbar button
    form.show();
    return application.exec();
}
