/*
 * Turns date-time values into text with the names and formats of a QLocale. DateTimeToStr joins
 * the short date with the long time, both from Qt format strings that are first adjusted here.
 * FormatDateTime reads its own pattern language instead: it takes one run of equal letters at a
 * time and hands it to the helper for that field, with "c" leading back to DateTimeToStr. Nothing
 * is kept between calls.
 */
#include "platform/ui/dates/DateTimeFormat.h"

namespace ui {

namespace {

// Qt's long time formats end in the time zone ("h:mm:ss AP t", "Bh:mm:ss [t]"). Our values carry no
// zone, so its field goes, with the brackets and blanks around it.
QString LongTimeFormat(const QLocale& locale)
{
    const QString zoned = locale.timeFormat(QLocale::LongFormat);
    QString format;
    bool quoted = false;
    for (const QChar c : zoned) {
        if (c == u'\'')
            quoted = !quoted;
        // Inside quotes these characters are literal text and stay. The quotes are copied too,
        // since QLocale reads the result as a format again. "h:mm:ss AP t" becomes "h:mm:ss AP "
        // and loses its last blank in the trim.
        if (!quoted && (c == u't' || c == u'[' || c == u']'))
            continue;
        format += c;
    }
    return format.trimmed();
}

bool HasTimeOfDay(QTime time)
{
    return time.hour() != 0 || time.minute() != 0 || time.second() != 0;
}

QString Number(int value, qsizetype letters)
{
    // Two or more letters pad to two digits and never cut: 9 gives "09", 27 stays "27".
    return letters == 1 ? QString::number(value) : QString::number(value).rightJustified(2, u'0');
}

QString DayField(QDate date, qsizetype letters, const QLocale& locale)
{
    switch (letters) {
    case 1:
    case 2:
        return Number(date.day(), letters);
    case 3:
        return locale.dayName(date.dayOfWeek(), QLocale::ShortFormat);
    case 4:
        return locale.dayName(date.dayOfWeek(), QLocale::LongFormat);
    case 5:
        return locale.toString(date, ShortDateFormat(locale));
    // Six letters or more give the long date.
    default:
        return locale.toString(date, QLocale::LongFormat);
    }
}

QString MonthField(QDate date, qsizetype letters, const QLocale& locale)
{
    switch (letters) {
    case 1:
    case 2:
        return Number(date.month(), letters);
    case 3:
        return locale.monthName(date.month(), QLocale::ShortFormat);
    default:
        return locale.monthName(date.month(), QLocale::LongFormat);
    }
}

QString YearField(QDate date, qsizetype letters)
{
    // One or two letters give two digits, more give at least four: 2009 becomes "09" for "yy", and
    // 987 becomes "0987" for "yyyy".
    const int year = letters <= 2 ? date.year() % 100 : date.year();
    return QString::number(year).rightJustified(letters <= 2 ? 2 : 4, u'0');
}

// Counts the equal letters from at, ignoring case, so "Mm" is one run of two. The index must lie
// inside the format; the result is at least 1, so the callers' loops move on.
qsizetype RunLength(QStringView format, qsizetype at)
{
    const QChar letter = format[at].toLower();
    qsizetype end = at + 1;
    while (end < format.size() && format[end].toLower() == letter)
        ++end;
    return end - at;
}

} // namespace

QString ShortDateFormat(const QLocale& locale)
{
    const QString format = locale.dateFormat(QLocale::ShortFormat);
    QString widened;
    bool quoted = false;
    for (qsizetype at = 0; at < format.size();) {
        const QChar c = format[at];
        if (c == u'\'')
            quoted = !quoted;
        // Unquoted years are taken as a whole run, everything else one character at a time.
        // "M/d/yy" thus becomes "M/d/yyyy", while a run of four is copied unchanged.
        const qsizetype letters = !quoted && c == u'y' ? RunLength(format, at) : 1;
        widened += letters == 2 ? QStringLiteral("yyyy") : format.mid(at, letters);
        at += letters;
    }
    return widened;
}

QString DateTimeToStr(const QDateTime& value, const QLocale& locale)
{
    QString text = locale.toString(value.date(), ShortDateFormat(locale));
    if (HasTimeOfDay(value.time()))
        text += u' ' + locale.toString(value.time(), LongTimeFormat(locale));
    return text;
}

QString FormatDateTime(QStringView format, const QDateTime& value, const QLocale& locale)
{
    const QDate date = value.date();
    const QTime time = value.time();
    QString text;
    bool afterHour = false; // "m" means minutes right after an hour field ("hh:mm")
    qsizetype at = 0;
    while (at < format.size()) {
        const QChar c = format[at];
        if (c == u'\'' || c == u'"') {
            const qsizetype closing = format.indexOf(c, at + 1);
            // Without a closing quote the rest of the pattern is literal, and at ends up past the
            // size, which stops the loop. The other kind of quote inside is plain text.
            const qsizetype end = closing < 0 ? format.size() : closing;
            text += format.mid(at + 1, end - at - 1);
            at = end + 1;
            continue;
        }
        const qsizetype letters = RunLength(format, at);
        const QStringView run = format.mid(at, letters);
        at += letters;
        switch (c.toLower().unicode()) {
        case u'c':
            text += DateTimeToStr(value, locale);
            break;
        case u'd':
            text += DayField(date, letters, locale);
            break;
        case u'm':
            // In "hh:mm" the colon leaves the flag set, so this is the minute; in "mm/dd hh" no
            // hour has come yet, so it is the month.
            text += afterHour ? Number(time.minute(), letters) : MonthField(date, letters, locale);
            break;
        case u'y':
            text += YearField(date, letters);
            break;
        case u'h':
            text += Number(time.hour(), letters);
            afterHour = true;
            // Skips the reset below the switch, which every other field reaches; after "hh:mm" a
            // further "mm" is therefore the month again.
            continue;
        case u'n':
            text += Number(time.minute(), letters);
            break;
        case u's':
            text += Number(time.second(), letters);
            break;
        default:
            text += run; // separators and other text keep the hour context: "hh:mm"
            continue;
        }
        afterHour = false;
    }
    return text;
}

} // namespace ui
