#include "datetext.h"

#include "platform/clock.h"
#include "platform/locale.h"

QString dateText(const QDate& date) {
    return systemLocale().toString(date, QLocale::ShortFormat);
}
QString timeText(const QTime& time) {
    return QLocale::c().toString(time, QStringLiteral("HH:mm:ss"));
}
QString dateTimeText(const QDateTime& dateTime) {
    return dateText(dateTime.date()) + ' ' + timeText(dateTime.time());
}
QString nowText() {
    return dateTimeText(currentDateTime());
}
QString timeOfDayText() {
    return timeText(currentDateTime().time());
}
QString fileStamp(const QDateTime& dateTime, const QString& pattern) {
    return QLocale::c().toString(dateTime, pattern);
}
