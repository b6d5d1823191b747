#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QStringView>

namespace ui {

// Date-time values are wall-clock values: a date and a time of day, with no time zone. These are the
// class library's formatting routines, built on the locale data Qt has.

// The locale's short date format (Qt's format letters) with the year in four digits, as the class
// library takes it from the system: M/d/yyyy for en_US, dd.MM.yyyy for de_DE, where Qt's own short
// format has two-digit years.
QString ShortDateFormat(const QLocale& locale = QLocale());

// The default date-time format: the locale's short date (above), then, unless the hours, minutes and seconds
// are all zero, a blank and the locale's long time. Milliseconds never show, so 00:00:00.5 is a date
// alone.
QString DateTimeToStr(const QDateTime& value, const QLocale& locale = QLocale());

// Formats a value by a pattern whose letters are not case-sensitive:
//   d, dd        day of the month, without / with a leading zero
//   ddd, dddd    abbreviated / full day name of the locale
//   ddddd        the locale's short date; dddddd its long date
//   m, mm        month, without / with a leading zero; minutes when they follow h or hh
//   mmm, mmmm    abbreviated / full month name of the locale
//   yy, yyyy     year in two / four digits
//   h, hh        hour (0-23); n, nn minutes; s, ss seconds, without / with a leading zero
//   c            the default date-time format above
// Text in single or double quotes is copied without its quotes; every other character is copied as it
// stands.
QString FormatDateTime(QStringView format, const QDateTime& value, const QLocale& locale = QLocale());

} // namespace ui
