#include "value.h"

#include "numbers.h"

bool Value::isNumeric() const {
    if (isNumber()) return true;
    bool ok = false;
    if (isText()) localeNumber(text(), &ok);
    return ok;
}

double Value::toDouble() const {
    switch (kind()) {
    case Kind::Empty:
        return 0;
    case Kind::Whole:
        return double(std::get<qint64>(data_));
    case Kind::Double:
        return std::get<double>(data_);
    case Kind::Single:
        return double(std::get<float>(data_));
    case Kind::Truth:
        return std::get<bool>(data_) ? -1 : 0;
    case Kind::Text:
        return parseLocaleNumber(text());
    }
    return 0;
}

QString Value::toText() const {
    switch (kind()) {
    case Kind::Empty:
        return QString();
    case Kind::Whole:
        return numberText(std::get<qint64>(data_));
    case Kind::Double:
        return numberText(std::get<double>(data_));
    case Kind::Single:
        return numberText(std::get<float>(data_));
    case Kind::Truth:
        return std::get<bool>(data_) ? QStringLiteral("True") : QStringLiteral("False");
    case Kind::Text:
        return text();
    }
    return QString();
}

bool operator==(const Value& a, const Value& b) {
    if (a.isNumber() && b.isNumber()) {
        // Two whole numbers compare as integers, because doubles would make 9007199254740993 equal
        // to 9007199254740992.
        if (a.kind() == Value::Kind::Whole && b.kind() == Value::Kind::Whole) return a.whole() == b.whole();
        return a.toDouble() == b.toDouble();
    }
    return a.data_ == b.data_;
}
