#pragma once
// Dates and times as the program writes them in captions, logs and file names.
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>

// The system locale's short date, e.g. "3/7/24" or "7.3.2024".
QString dateText(const QDate& date);
// The time of day on the 24-hour clock with seconds, "hh:mm:ss" (zero-padded, colons always).
QString timeText(const QTime& time);
// The time of day as the system formats it, with seconds and without a time zone, e.g.
// "2:05:09 PM" or "14.05.09": the form of the status line's error captions.
QString systemTimeText(const QTime& time);
// The short date, a blank and the time with seconds: "3/7/24 14:05:09".
QString dateTimeText(const QDateTime& dateTime);
// The same for the (replaceable) clock's current date and time.
QString nowText();
QString timeOfDayText();
// A date and time in a fixed pattern for file names, in Qt's format syntax and independent of
// the system locale: fileStamp(dt, "yyMMdd_HHmm") -> "240307_1405".
QString fileStamp(const QDateTime& dateTime, const QString& pattern);
