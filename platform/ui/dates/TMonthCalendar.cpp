#include "platform/ui/dates/TMonthCalendar.h"

#include "platform/ui/dates/DateTimeFormat.h"

#include <QEvent>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QTableView>
#include <QTextCharFormat>
#include <algorithm>

namespace ui {

namespace {

const QColor TodayCircleColor(192, 0, 0);

// The room a day name needs beside its own width in a header cell: the cell's text margins.
constexpr int HeaderTextMargins = 6;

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
    FTodayLine->installEventFilter(this); // a click on it goes to today
    // QCalendarWidget stacks its navigation bar and its grid in a vertical box; the line goes below.
    layout()->addWidget(FTodayLine);
    UpdateTodayLine();
    connect(this, &QCalendarWidget::selectionChanged, this, &TMonthCalendar::DayPicked);
    connect(this, &QCalendarWidget::currentPageChanged, this, &TMonthCalendar::MonthShown);
    // Rows and columns share the grid whatever the font: a header's smallest section follows the
    // font, and with a tall one (the CJK fonts that stand in for the designed one) seven rows no
    // longer fit, so the grid would scroll its first row and last column out of sight.
    if (auto* grid = findChild<QTableView*>("qt_calendar_calendarview")) {
        grid->horizontalHeader()->setMinimumSectionSize(1);
        grid->verticalHeader()->setMinimumSectionSize(1);
    }
}

void TMonthCalendar::changeEvent(QEvent* event)
{
    QCalendarWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::LocaleChange)
        FitDayNames();
}

void TMonthCalendar::resizeEvent(QResizeEvent* event)
{
    QCalendarWidget::resizeEvent(event);
    FitDayNames();
}

void TMonthCalendar::FitDayNames()
{
    // The short names where all of them fit their column, as the system's calendar has them; the
    // narrow ones otherwise, rather than names cut short.
    const int column = width() / 7 - HeaderTextMargins;
    const QFontMetrics metrics(font());
    bool fit = true;
    for (int day = Qt::Monday; day <= Qt::Sunday; ++day)
        fit = fit && metrics.horizontalAdvance(locale().dayName(day, QLocale::ShortFormat)) <= column;
    setHorizontalHeaderFormat(fit ? ShortDayNames : SingleLetterDayNames);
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

bool TMonthCalendar::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == FTodayLine && event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        setSelectedDate(QDate::currentDate());
        return true;
    }
    return QCalendarWidget::eventFilter(watched, event);
}

void TMonthCalendar::MonthShown(int year, int month)
{
    // The selection goes along to the same day of the month shown, or its last day if it has fewer,
    // as in the system's calendar; the new day counts as picked.
    const QDate selected = selectedDate();
    if (selected.year() == year && selected.month() == month)
        return;
    const QDate first(year, month, 1);
    setSelectedDate(first.addDays(std::min(selected.day(), first.daysInMonth()) - 1));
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
        QStringLiteral("Today: %1").arg(locale().toString(QDate::currentDate(), ShortDateFormat(locale()))));
}

} // namespace ui
