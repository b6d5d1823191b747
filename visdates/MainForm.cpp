#include "visdates/MainForm.h"

#include "platform/ui/application/TApplication.h"
#include "platform/ui/dates/DateTimeFormat.h"
#include "ui_MainForm.h"

namespace visdates {

TForm17::TForm17(Clock clock, QWidget* parent)
    : QWidget(parent)
    , FUi(std::make_unique<Ui::TForm17>())
    , FClock(std::move(clock))
{
    FUi->setupUi(this);
    connect(FUi->Button1, &QPushButton::clicked, this, ui::Guard([this] { Button1Click(); }));
    connect(FUi->Button2, &QPushButton::clicked, this, ui::Guard([this] { Button2Click(); }));
    // Button3 is there to be clicked, and does nothing.
}

TForm17::~TForm17() = default;

void TForm17::Button1Click()
{
    const QDateTime now = FClock();
    const QDateTime inTwoDays = now.addDays(2);
    const QDateTime inFourDays = inTwoDays.addDays(2);
    for (const QDateTime& value : { inFourDays, inTwoDays, inTwoDays })
        FUi->ListBox1->addItem(ui::DateTimeToStr(value));
}

void TForm17::Button2Click()
{
    const QStringList strings { QStringLiteral("모루벤"), QStringLiteral("Talvik"),
        QStringLiteral("하누림소") };
    FUi->ListBox1->clear();
    FUi->ListBox1->addItems(strings);
}

} // namespace visdates
