#pragma once
// The wall clock, replaceable so tests can put the program on either side of midnight.
#include <QDateTime>
#include <functional>

QDateTime currentDateTime();
void setClock(std::function<QDateTime()> clock); // empty function: the real clock
// The seconds field (0..59) of currentDateTime(). With the real clock it is read without the
// local-time conversion, which consults the system's time-zone file on every call: time zones
// differ from UTC by whole minutes, so the seconds field is UTC's.
int currentSecondOfMinute();
