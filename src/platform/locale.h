#pragma once
// The system's regional settings (number and time formats). Tests replace them to run under
// both "." and "," decimal separators.
#include <QChar>
#include <QLocale>

const QLocale& systemLocale();
void setSystemLocale(const QLocale& locale);
void resetSystemLocale();
// The decimal separator of the system locale ("." or ",").
QChar systemDecimalPoint();

// Switches the system locale for one scope (tests).
class ScopedSystemLocale {
  public:
    explicit ScopedSystemLocale(const QLocale& locale) : saved_(systemLocale()) { setSystemLocale(locale); }
    ~ScopedSystemLocale() { setSystemLocale(saved_); }
    ScopedSystemLocale(const ScopedSystemLocale&) = delete;
    ScopedSystemLocale& operator=(const ScopedSystemLocale&) = delete;

  private:
    QLocale saved_;
};
