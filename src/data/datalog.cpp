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
std::function<void()>& failureHook() {
    static std::function<void()> h;
    return h;
}
} // namespace

void setDataLogFailureHook(std::function<void()> hook) {
    failureHook() = std::move(hook);
}

void setDataLogNameSource(std::function<QString()> source) {
    nameSource() = std::move(source);
}

QString dataLogFilePath() {
    const QString name = nameSource() ? nameSource()() : QString();
    return programFile((name.isEmpty() ? QStringLiteral("DATA") : name) + QStringLiteral(".txt"));
}

bool saveLogData(bool programEnding) {
    const int rows = std::min<int>(logCount, logBufferRows);
    if (rows <= 0) {
        logCount = 0;
        return true;
    }
    QString text;
    text.reserve(rows * 282);
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c <= 27; ++c)
            text += logBuffer[static_cast<size_t>(r)][static_cast<size_t>(c)].text();
        text += QStringLiteral("\r\n");
    }
    const QString path = dataLogFilePath();
    const TextWriteResult result = appendAnsiText(path, text);
    if (result.ok) {
        logCount = 0;
        return true;
    }
    if (programEnding) {
        // Nothing can write them later.
        logCount = 0;
        Prompts::message(QStringLiteral("Error saveLogData: ") + result.error +
                             QString::number(result.errorNumber) +
                             QStringLiteral("\nThe data log %1 cannot be written: its last %2 rows were not "
                                            "written and are lost, as the program ends.")
                                 .arg(path)
                                 .arg(rows),
                         MsgButtons::OK, MsgIcon::Exclamation);
        return false;
    }
    // The rows stay in the buffer (logCount = rows): logging started again writes them first.
    logCount = rows;
    if (failureHook()) failureHook()();
    Prompts::message(
        QStringLiteral("Error saveLogData: ") + result.error + QString::number(result.errorNumber) +
            QStringLiteral("\nThe data log %1 cannot be written: logging stopped. Its last %2 rows "
                           "were not written; they are kept and written when logging is started "
                           "again.")
                .arg(path)
                .arg(rows),
        MsgButtons::OK, MsgIcon::Exclamation);
    return false;
}

void logMessage(const QString& text) {
    const QDateTime now = currentDateTime();
    const QString path = programFile(QStringLiteral("DATA_Message_") +
                                     fileStamp(now, QStringLiteral("yyMMdd")) + QStringLiteral(".txt"));
    appendAnsiText(path, dateTimeText(now) + text + QStringLiteral("\r\n"));
}
