#include "platform/ui/dates/TMonthCalendar.h"

#include <QLabel>
#include <QLayout>
#include <QPainter>
#include <QTextCharFormat>

namespace ui {

namespace {

const QColor TodayCircleColor(192, 0, 0);

} // namespace

TMonthCalendar::TMonthCalendar(QWidget* parent)
    : QCalendarWidget(parent)
    , FDate(selectedDate().startOfDay())
    , FTodayLine(new QLabel(this))
{
    setSelectionMode(SingleSelection);
    setVerticalHeaderFormat(NoVerticalHeader);
    // Weekends look like every other day, as in the system's calendar (Qt paints them red).
    for (int day = Qt::Monday; day <= Qt::Sunday; ++day)
        setWeekdayTextFormat(Qt::DayOfWeek(day), QTextCharFormat());
    FTodayLine->setObjectName("TodayLine");
    FTodayLine->setAlignment(Qt::AlignCenter);
    // QCalendarWidget stacks its navigation bar and its grid in a vertical box; the line goes below.
    layout()->addWidget(FTodayLine);
    UpdateTodayLine();
    connect(this, &QCalendarWidget::selectionChanged, this, &TMonthCalendar::DayPicked);
}

void TMonthCalendar::SetDate(const QDateTime& value)
{
    FDate = value;
    setSelectedDate(value.date());
}

void TMonthCalendar::SetShowToday(bool show)
{
    FShowToday = show;
    FTodayLine->setVisible(show);
}

void TMonthCalendar::SetShowTodayCircle(bool show)
{
    FShowTodayCircle = show;
    updateCells();
}

void TMonthCalendar::paintCell(QPainter* painter, const QRect& rect, QDate date) const
{
    QCalendarWidget::paintCell(painter, rect, date);
    if (!FShowTodayCircle || date != QDate::currentDate())
        return;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(QPen(TodayCircleColor, 1.5));
    painter->setBrush(Qt::NoBrush);
    painter->drawEllipse(QRectF(rect).adjusted(1.5, 1.5, -1.5, -1.5));
    painter->restore();
}

void TMonthCalendar::DayPicked()
{
    // Setting the value selects its day too; only a day the user picked replaces the value.
    if (selectedDate() != FDate.date())
        FDate = selectedDate().startOfDay();
}

void TMonthCalendar::UpdateTodayLine()
{
    FTodayLine->setText(
        QStringLiteral("Today: %1").arg(locale().toString(QDate::currentDate(), QLocale::ShortFormat)));
}

} // namespace ui
