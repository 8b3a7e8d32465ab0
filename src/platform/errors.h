#pragma once
// A failure raised to a caller with the number and description the program reports,
// the way the system's procedures raise and trap errors.
#include <QString>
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

// Description text of any exception, for captions and message boxes.
QString errorDescription(const std::exception& e);
// Number of any exception: a ProgramError's own, else 5 ("invalid procedure call or argument").
int errorNumber(const std::exception& e);
