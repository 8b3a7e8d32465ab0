#pragma once
// The wall clock, replaceable so tests can put the program on either side of midnight.
#include <QDateTime>
#include <functional>

QDateTime currentDateTime();
void setClock(std::function<QDateTime()> clock); // empty function: the real clock
