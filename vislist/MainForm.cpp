#include "vislist/MainForm.h"

#include "platform/ui/anchors/TAnchors.h"
#include "platform/ui/anchors/TScreenFit.h"
#include "platform/ui/application/TApplication.h"
#include "platform/ui/listbox/TDeviceFrame.h"
#include "ui_MainForm.h"

namespace vislist {

TForm17::TForm17(QWidget* parent)
    : QWidget(parent)
    , FUi(std::make_unique<Ui::TForm17>())
{
    FUi->setupUi(this);
    // Shrunk to a small screen, the list gives up room and the button stays in sight.
    new ui::TAnchors(this);
    new ui::TScreenFit(this);
    new ui::TDeviceFrame(FUi->ListBox1); // whole at fractional scale factors
    connect(FUi->Button1, &QPushButton::clicked, this, ui::Guard([this] { Button1Click(); }));
}

TForm17::~TForm17() = default;

void TForm17::Button1Click()
{
    FUi->ListBox1->clear();
}

} // namespace vislist
