/*
 * Writes items into one growing line whose length is also its current column, so zone padding
 * depends on what was added before. Value items are routed by kind to the matching number or text
 * form.
 */
#include "printlist.h"

namespace {
QString signedItem(const QString& digits) {
    return digits.startsWith('-') ? digits + ' ' : ' ' + digits + ' ';
}
} // namespace

QString printItem(double value) {
    return signedItem(numberText(value));
}
QString printItem(float value) {
    return signedItem(numberText(value));
}
QString printItem(qint64 value) {
    return signedItem(numberText(value));
}

PrintLine& PrintLine::addValue(const Value& value) {
    switch (value.kind()) {
    case Value::Kind::Empty:
        return *this;
    case Value::Kind::Whole:
        return addNumber(value.whole());
    case Value::Kind::Double:
        return addNumber(value.toDouble());
    case Value::Kind::Single:
        // Narrowed back to float so that 7 digits print; as a double, a single 0.1 would print as
        // 0.100000001490116.
        return addNumber(float(value.toDouble()));
    case Value::Kind::Truth:
    case Value::Kind::Text:
        return addText(value.toText());
    }
    return *this;
}

PrintLine& PrintLine::nextZone() {
    // Column 5 gives (0 + 1) * 14 = 14, so 9 blanks; column 14 gives 28, so 14 blanks.
    const int target = (column() / zoneWidth + 1) * zoneWidth;
    text_ += QString(target - column(), QChar(' '));
    return *this;
}

QString fixedCell(const QString& text, int width) {
    return text.leftJustified(width, QChar(' '), true);
}
