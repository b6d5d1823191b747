#include "visdates/MainForm.h"

#include "platform/ui/anchors/TAnchors.h"
#include "platform/ui/anchors/TScreenFit.h"
#include "platform/ui/application/TApplication.h"
#include "platform/ui/dates/DateTimeFormat.h"
#include "platform/ui/listbox/TDeviceFrame.h"
#include "ui_MainForm.h"

#include <QStyle>

namespace visdates {

TForm17::TForm17(Clock clock, QWidget* parent)
    : QWidget(parent)
    , FUi(std::make_unique<Ui::TForm17>())
    , FClock(std::move(clock))
{
    FUi->setupUi(this);
    new ui::TAnchors(this);
    new ui::TScreenFit(this);
    new ui::TDeviceFrame(FUi->ListBox1); // whole at fractional scale factors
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
    QStringList lines;
    for (const QDateTime& value : { inFourDays, inTwoDays, inTwoDays })
        lines << ui::DateTimeToStr(value);
    FUi->ListBox1->addItems(lines);
    WidenToFit();
}

// Date-time lines are read whole: where the locale writes them wider than the designed list box
// (Japanese and Korean add the units of the time, 14時18分39秒), the form widens and the list box,
// anchored to both sides, with it, as the lines arrive; where they fit, the form keeps its designed
// size. It never narrows, so a line once shown stays whole.
void TForm17::WidenToFit()
{
    QListWidget& list = *FUi->ListBox1;
    if (list.count() == 0)
        return;
    // The widest line as the list lays it out (its text and margins), and the room inside the
    // frame, less a vertical scroll bar once the rows need one (it shows only after the next
    // layout, so it is foreseen here).
    const int widest = list.sizeHintForColumn(0);
    int room = list.contentsRect().width();
    if (list.count() * list.sizeHintForRow(0) > list.contentsRect().height())
        room -= list.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &list);
    if (widest > room)
        resize(width() + widest - room, height());
}

void TForm17::Button2Click()
{
    const QStringList strings { QStringLiteral("모루벤"), QStringLiteral("Talvik"),
        QStringLiteral("하누림소") };
    FUi->ListBox1->clear();
    FUi->ListBox1->addItems(strings);
}

} // namespace visdates
