#include "Tessaly/Unit5.h"

#include "platform/ui/anchors/TScreenFit.h"
#include "platform/ui/application/TApplication.h"
#include "platform/ui/dates/DateTimeFormat.h"
#include "platform/ui/listbox/TDeviceFrame.h"
#include "ui_Unit5.h"

namespace tessaly {

TForm5::TForm5(QWidget* parent)
    : QWidget(parent)
    , FUi(std::make_unique<Ui::TForm5>())
{
    FUi->setupUi(this);
    FUi->Label1->adjustSize(); // the label sizes itself to its text, in whatever font stood in
    new ui::TScreenFit(this); // on a screen too small for it, at its top-left and shrunk to it
    new ui::TDeviceFrame(FUi->Memo1); // whole at fractional scale factors
    connect(FUi->Button1, &QPushButton::clicked, this, ui::Guard([this] { Button1Click(); }));
    connect(FUi->Button2, &QPushButton::clicked, this, ui::Guard([this] { Button2Click(); }));
}

TForm5::~TForm5() = default;

void TForm5::Button1Click()
{
    FUi->Label1->setText(ui::FormatDateTime(u"MMM-DD-YYYY", FUi->MonthCalendar1->Date()));
    FUi->Label1->adjustSize();
    FUi->Memo1->appendPlainText(FUi->Label1->text());
}

void TForm5::Button2Click()
{
    FUi->Memo1->clear();
}

} // namespace tessaly
