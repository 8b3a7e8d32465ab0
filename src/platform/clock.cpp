#include "clock.h"

namespace {
std::function<QDateTime()>& clockFn() {
    static std::function<QDateTime()> f;
    return f;
}
} // namespace

QDateTime currentDateTime() {
    return clockFn() ? clockFn()() : QDateTime::currentDateTime();
}
void setClock(std::function<QDateTime()> clock) {
    clockFn() = std::move(clock);
}

int currentSecondOfMinute() {
    if (clockFn()) return clockFn()().time().second();
    return int(QDateTime::currentSecsSinceEpoch() % 60);
}
