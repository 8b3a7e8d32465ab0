#pragma once
// The message box a file routine shows when it fails: "Error " + the routine's name + ": ",
// then the error's description and its number with nothing between them
// ("Error save: Permission denied70").
#include "platform/prompts.h"

#include <QString>

inline QString fileErrorText(const QString& operation, const QString& description, int number) {
    return QStringLiteral("Error ") + operation + QStringLiteral(": ") + description +
           QString::number(number);
}

inline void showFileError(const QString& operation, const QString& description, int number) {
    Prompts::message(fileErrorText(operation, description, number), MsgButtons::OK);
}
