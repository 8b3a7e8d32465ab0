#pragma once
// Runs a test suite once under each decimal separator of the replaceable system locale.
#include "platform/locale.h"

#include <QString>
#include <gtest/gtest.h>
#include <ostream>
#include <string>

inline std::ostream& operator<<(std::ostream& os, const QString& text) {
    return os << '"' << text.toStdString() << '"';
}

inline QLocale dotLocale() {
    return QLocale(QLocale::English, QLocale::UnitedStates);
}
inline QLocale commaLocale() {
    return QLocale(QLocale::Finnish, QLocale::Finland);
}

class SeparatorTest : public ::testing::TestWithParam<QLocale> {
  protected:
    // An expected or typed number text written with "." gets the system separator.
    static QString local(QString text) { return text.replace('.', systemDecimalPoint()); }
    // The separator that is not the system's.
    static QChar otherSeparator() { return systemDecimalPoint() == '.' ? QChar(',') : QChar('.'); }

  private:
    ScopedSystemLocale locale_{GetParam()};
};

#define INSTANTIATE_FOR_BOTH_SEPARATORS(Suite)                                                               \
    INSTANTIATE_TEST_SUITE_P(                                                                                \
        Separators, Suite, ::testing::Values(dotLocale(), commaLocale()),                                    \
        [](const auto& info) { return std::string(info.param.decimalPoint() == "," ? "comma" : "dot"); })
