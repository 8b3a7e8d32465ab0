/*
 * Formats dates and times, using the system locale for what follows the user's habits and the C
 * locale for fixed patterns. The clock is read only in nowText and timeOfDayText.
 */
#include "datetext.h"

#include "platform/clock.h"
#include "platform/locale.h"

QString dateText(const QDate& date) {
    return systemLocale().toString(date, QLocale::ShortFormat);
}
QString timeText(const QTime& time) {
    return QLocale::c().toString(time, QStringLiteral("HH:mm:ss"));
}
QString systemTimeText(const QTime& time) {
    // The long time format carries the zone ("t"); the system's time of day has none.
    QString format = systemLocale().timeFormat(QLocale::LongFormat);
    // Removing the zone can leave a stray blank, which simplified() drops: "h:mm:ss AP t" becomes
    // "h:mm:ss AP".
    format.remove(QLatin1Char('t'));
    return systemLocale().toString(time, format.simplified());
}
QString dateTimeText(const QDateTime& dateTime) {
    return dateText(dateTime.date()) + ' ' + timeText(dateTime.time());
}
QString nowText() {
    // One reading of the clock supplies both parts, so date and time cannot straddle midnight.
    return dateTimeText(currentDateTime());
}
QString timeOfDayText() {
    return timeText(currentDateTime().time());
}
QString fileStamp(const QDateTime& dateTime, const QString& pattern) {
    return QLocale::c().toString(dateTime, pattern);
}
