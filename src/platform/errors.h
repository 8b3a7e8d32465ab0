#pragma once
// A failure raised to a caller with the number and description the program reports,
// the way the system's procedures raise and trap errors.
#include <QString>
#include <exception>
#include <stdexcept>

class ProgramError : public std::runtime_error {
  public:
    ProgramError(int number, const QString& description, const QString& source = QString())
        : std::runtime_error(description.toStdString()), number_(number), description_(description),
          source_(source) {}
    int number() const { return number_; }
    const QString& description() const { return description_; }
    const QString& source() const { return source_; }

  private:
    int number_;
    QString description_;
    QString source_;
};

// Error 9: an index outside an array's bounds.
inline constexpr int subscriptOutOfRangeNumber = 9;
ProgramError subscriptOutOfRange();
// Raises error 9 unless 0 <= index <= last.
inline void checkSubscript(long long index, long long last) {
    if (index < 0 || index > last) throw subscriptOutOfRange();
}

// Error 91: an object that is not there (a picture box, a data source, a control not set).
ProgramError objectNotSet();

// Description text of any exception, for captions and message boxes.
QString errorDescription(const std::exception& e);
// Number of any exception: a ProgramError's own, else 5 ("invalid procedure call or argument").
int errorNumber(const std::exception& e);

// Runs one step of a procedure whose failing steps are skipped: whatever the step raises is
// dropped and the caller goes on with its next step.
template <class F> void skipOnError(F&& step) {
    try {
        step();
    } catch (const std::exception&) {
    }
}
