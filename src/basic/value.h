#pragma once
// A value of any of the kinds the program keeps in its EEPROM image and passes to controls:
// empty (never set), a whole number, a double, a single, a truth value or a text.
#include <QString>
#include <QtGlobal>
#include <concepts>
#include <variant>

class Value {
  public:
    enum class Kind { Empty, Whole, Double, Single, Truth, Text };

    Value() = default;
    template <std::integral T>
    requires(!std::same_as<T, bool>) Value(T whole) : data_(static_cast<qint64>(whole)) {}
    Value(double number) : data_(number) {}
    Value(float single) : data_(single) {} // kept apart: a single prints with 7 digits
    Value(bool truth) : data_(truth) {}
    Value(const QString& text) : data_(text) {}
    Value(const char* text) : data_(QString::fromUtf8(text)) {}

    Kind kind() const { return Kind(data_.index()); }
    bool isEmpty() const { return kind() == Kind::Empty; }
    // A whole number, double or single (not a truth value, not a text that reads as a number).
    bool isNumber() const {
        return kind() == Kind::Whole || kind() == Kind::Double || kind() == Kind::Single;
    }
    bool isText() const { return kind() == Kind::Text; }
    // A number, or a text that the system's conversion reads as a number.
    bool isNumeric() const;

    // Empty gives 0, True -1 and False 0 (the system's truth values), a text its number read
    // with the system's decimal separator; a text that is not a number raises a type mismatch.
    double toDouble() const;
    // As the system writes it: numbers through numberText, truth values "True"/"False",
    // texts as they stand, empty as "".
    QString toText() const;

    // The stored alternatives, for callers that act on the kind.
    qint64 whole() const { return std::get<qint64>(data_); }
    const QString& text() const { return std::get<QString>(data_); }

    // Numbers compare by value whatever their kind (5 == 5.0); otherwise the kinds must match
    // and so must the contents. A number never equals a text.
    friend bool operator==(const Value& a, const Value& b);

  private:
    std::variant<std::monostate, qint64, double, float, bool, QString> data_;
};
