#pragma once
// The day's message log of ECU events, as tests read it back.
#include "basic/datetext.h"
#include "platform/programfolder.h"
#include "platform/textcodec.h"

#include <QDateTime>
#include <QStringList>

// The day's message log for the day of `day`.
inline QString messageLogPath(const QDateTime& day) {
    return programFile("DATA_Message_" + fileStamp(day, "yyMMdd") + ".txt");
}

inline QStringList messageLogLines(const QDateTime& day) {
    const TextReadResult r = readAnsiLines(messageLogPath(day));
    return r.ok ? r.lines : QStringList();
}
