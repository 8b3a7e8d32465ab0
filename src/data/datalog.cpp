#include "datalog.h"

#include "basic/datetext.h"
#include "globals.h"
#include "platform/clock.h"
#include "platform/programfolder.h"
#include "platform/prompts.h"
#include "platform/textcodec.h"

namespace {
std::function<QString()>& nameSource() {
    static std::function<QString()> s;
    return s;
}
} // namespace

void setDataLogNameSource(std::function<QString()> source) {
    nameSource() = std::move(source);
}

QString dataLogFilePath() {
    const QString name = nameSource() ? nameSource()() : QString();
    return programFile((name.isEmpty() ? QStringLiteral("DATA") : name) + QStringLiteral(".txt"));
}

void saveLogData() {
    const int rows = std::min<int>(logCount, logBufferRows);
    if (rows <= 0) {
        logCount = 0;
        return;
    }
    QString text;
    text.reserve(rows * 282);
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c <= 27; ++c)
            text += logBuffer[static_cast<size_t>(r)][static_cast<size_t>(c)].text();
        text += QStringLiteral("\r\n");
    }
    const TextWriteResult result = appendAnsiText(dataLogFilePath(), text);
    logCount = 0;
    if (!result.ok)
        Prompts::message(QStringLiteral("Error saveLogData: ") + result.error +
                         QString::number(result.errorNumber));
}

void logMessage(const QString& text) {
    const QDateTime now = currentDateTime();
    const QString path = programFile(QStringLiteral("DATA_Message_") +
                                     fileStamp(now, QStringLiteral("yyMMdd")) + QStringLiteral(".txt"));
    appendAnsiText(path, dateTimeText(now) + text + QStringLiteral("\r\n"));
}
