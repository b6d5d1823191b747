#pragma once

#include <QCalendarWidget>
#include <QTableView>
#include <QTest>

namespace ui::test {

// The view that draws a calendar's grid of days.
inline QTableView* CalendarView(QCalendarWidget& calendar)
{
    return calendar.findChild<QTableView*>("qt_calendar_calendarview");
}

// The cell of the given day of the month on show: the grid starts with the last days of the month
// before, so the month's own days follow the first cell that reads 1.
inline QModelIndex DayCell(QCalendarWidget& calendar, int day)
{
    const QAbstractItemModel& model = *CalendarView(calendar)->model();
    bool inMonth = false;
    for (int row = 0; row < model.rowCount(); ++row) {
        for (int column = 0; column < model.columnCount(); ++column) {
            const QModelIndex cell = model.index(row, column);
            const int shown = cell.data(Qt::DisplayRole).toInt();
            inMonth = inMonth || shown == 1;
            if (inMonth && shown == day)
                return cell;
        }
    }
    return {};
}

// Clicks a day of the month on show, as a person would.
inline void ClickDay(QCalendarWidget& calendar, int day)
{
    QTableView& view = *CalendarView(calendar);
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, view.visualRect(DayCell(calendar, day)).center());
}

} // namespace ui::test
