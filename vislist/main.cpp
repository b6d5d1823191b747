#include "platform/ui/application/TApplication.h"
#include "vislist/MainForm.h"

int main(int argc, char** argv)
{
    ui::TApplication application(argc, argv);
    vislist::TForm17 form; // a top-level window has its own taskbar button
    form.show();
    return application.exec();
}
