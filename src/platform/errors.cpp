/*
 * Makes the numbered errors and, by a runtime cast, reads number and text back from a caught
 * exception.
 */
#include "errors.h"

QString errorDescription(const std::exception& e) {
    // Taken ahead of what(), whose UTF-8 copy of the description a non-UTF-8 locale would misread.
    if (auto* pe = dynamic_cast<const ProgramError*>(&e)) return pe->description();
    return QString::fromLocal8Bit(e.what());
}

int errorNumber(const std::exception& e) {
    if (auto* pe = dynamic_cast<const ProgramError*>(&e)) return pe->number();
    return 5;
}

ProgramError subscriptOutOfRange() {
    return ProgramError(subscriptOutOfRangeNumber, QStringLiteral("Subscript out of range"));
}

ProgramError objectNotSet() {
    return ProgramError(91, QStringLiteral("Object variable or With block variable not set"));
}
