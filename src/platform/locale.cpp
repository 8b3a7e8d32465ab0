/*
 * Serves one process-wide locale: the override while one is set, otherwise a system locale object
 * created on first use.
 */
#include "locale.h"

#include <optional>

namespace {
std::optional<QLocale>& overrideLocale() {
    static std::optional<QLocale> l;
    return l;
}
} // namespace

const QLocale& systemLocale() {
    static const QLocale sys = QLocale::system();
    auto& o = overrideLocale();
    return o ? *o : sys;
}

void setSystemLocale(const QLocale& locale) {
    overrideLocale() = locale;
}
void resetSystemLocale() {
    overrideLocale().reset();
}
QChar systemDecimalPoint() {
    const QString p = systemLocale().decimalPoint();
    // Only the first character of a longer separator is used.
    return p.isEmpty() ? QChar('.') : p.at(0);
}
