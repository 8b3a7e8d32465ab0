/*
 * Turns raw stored settings into entries the main window can select at once, and ECU figures into
 * something to show. Parsing and rounding of a stored index happen in storedListIndex; withinOr
 * adds the range check and the fallback, while the screen size does its own check because it also
 * reports whether the fallback was used. Consumption is computed as a whole number of hundredths
 * first and turned into text separately.
 */
#include "mainsettings.h"

#include "basic/numbers.h"
#include "data/globals.h"

#include <cmath>

bool storedListIndex(const Value& stored, int& index) {
    // Set before any return, so a caller that gets false still finds 0 here.
    index = 0;
    if (stored.isEmpty()) return true;
    const QString text = stored.toText().trimmed();
    if (text.isEmpty()) return true;
    bool ok = false;
    const double number = localeNumber(text, &ok);
    if (!ok || !std::isfinite(number)) return false;
    const double whole = roundHalfEven(number);
    // Tested before the cast, since converting a double outside the int range is undefined.
    // Rounding comes first and takes halves to even: "2.5" gives 2, "3.5" gives 4.
    if (whole < -2147483648.0 || whole > 2147483647.0) return false;
    index = static_cast<int>(whole);
    return true;
}

namespace {
int withinOr(const Value& stored, int count, int fallback) {
    int index = 0;
    if (!storedListIndex(stored, index) || index < 0 || index >= count) return fallback;
    return index;
}
} // namespace

int restoredPortIndex(const Value& stored) {
    return withinOr(stored, portListCount, 0);
}

int restoredSpeedIndex(const Value& stored) {
    const int index = withinOr(stored, baudListCount, baudIndex57600);
    return index == 0 ? baudIndex57600 : index;
}

int restoredRefreshIndex(const Value& stored) {
    return withinOr(stored, refreshListCount, 0);
}

int restoredScreenSizeIndex(const Value& stored, bool* storeBack) {
    int index = 0;
    const bool outside = !storedListIndex(stored, index) || index < 0 || index >= mapSizeListCount;
    if (storeBack) *storeBack = outside;
    return outside ? 1 : index;
}

bool restoredUseSound(const Value& stored) {
    if (stored.isEmpty()) return false;
    const QString text = stored.toText().trimmed();
    if (text.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0) return true;
    bool ok = false;
    const double number = localeNumber(text, &ok);
    return ok && number != 0;
}

int pollIntervalMs(int refreshIndex) {
    const int ms = refreshIndex * 25;
    return ms == 0 ? 10 : ms;
}

bool warningLedLit(int32_t warningWord, int led) {
    return (static_cast<int32_t>(bitMask.at(static_cast<size_t>(led))) & warningWord) != 0;
}

int16_t fuelConsumptionHundredths(const Value& cylinders, const Value& injectorSize, double injectionTime,
                                  double rpm) {
    int16_t cyl = 6;
    const double cylValue = cylinders.toDouble();
    if (cylValue != 0) cyl = toInt16(cylValue);
    float k = 125; // 7500 / 60
    const double injValue = injectorSize.toDouble();
    if (injValue != 0) k = toSingle(injValue * 10 / 60);
    // With 6 cylinders, k = 125, injection time 2 and 1000 rpm this is 6 * 2 * 1000 / 2 * 125 * 60
    // / 100 / 1000 = 450, shown as 4.5 L/h.
    const double x = cyl * injectionTime * rpm / 2 * static_cast<double>(k) * 60 / 100 / 1000;
    return toInt16(x);
}

QString fuelConsumptionText(int16_t hundredths) {
    return numberText(static_cast<double>(hundredths) / 100) + QStringLiteral(" L/h");
}
