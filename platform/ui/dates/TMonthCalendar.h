#pragma once

#include <QCalendarWidget>
#include <QDateTime>

class QLabel;

namespace ui {

// The class library's month calendar on QCalendarWidget. Its value is a date-time, so a time of day
// set at design time is held; a day the user picks replaces the value with that day (at midnight).
// Below the month it shows "Today: <short date>" (a click on it selects today), and today's cell is
// circled. Showing another month moves the selection to the same day of that month. The grid keeps
// its seven columns and six rows at any font, and the day names shrink to one letter where the
// short ones would not fit.
//
// The properties have the class library's names; in a .ui file set them with stdset="0".
class TMonthCalendar : public QCalendarWidget {
    Q_OBJECT
    Q_PROPERTY(QDateTime Date READ Date WRITE SetDate)
    Q_PROPERTY(bool ShowToday READ ShowToday WRITE SetShowToday)
    Q_PROPERTY(bool ShowTodayCircle READ ShowTodayCircle WRITE SetShowTodayCircle)

public:
    explicit TMonthCalendar(QWidget* parent = nullptr);

    QDateTime Date() const { return FDate; }
    void SetDate(const QDateTime& value);

    bool ShowToday() const { return FShowToday; }
    void SetShowToday(bool show);

    bool ShowTodayCircle() const { return FShowTodayCircle; }
    void SetShowTodayCircle(bool show);

protected:
    void paintCell(QPainter* painter, const QRect& rect, QDate date) const override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void FitDayNames();
    void DayPicked();
    void MonthShown(int year, int month);
    void UpdateTodayLine();

    QDateTime FDate;
    bool FShowToday = true;
    bool FShowTodayCircle = true;
    QLabel* FTodayLine;
};

} // namespace ui
