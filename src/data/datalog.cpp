#include "datalog.h"

#include "basic/datetext.h"
#include "globals.h"
#include "platform/clock.h"
#include "platform/programfolder.h"
#include "platform/prompts.h"
#include "platform/textcodec.h"

#include <QFileInfo>

namespace {
std::function<QString()>& nameSource() {
    static std::function<QString()> s;
    return s;
}
// A data-log line in the file: 28 cells and CRLF, one byte a character.
constexpr qint64 logRowBytes = 28 * LogCell::width + 2;
// The data-log file whose last line is the start of a row a failed append could not take back.
QString& tornLogFile() {
    static QString path;
    return path;
}
std::function<void(const QString&)>& failureHook() {
    static std::function<void(const QString&)> h;
    return h;
}
} // namespace

void setDataLogFailureHook(std::function<void(const QString& said)> hook) {
    failureHook() = std::move(hook);
}

void setDataLogNameSource(std::function<QString()> source) {
    nameSource() = std::move(source);
}

void resetDataLogFile() {
    tornLogFile().clear();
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
    const QString path = dataLogFilePath();
    // A file left ending inside a row by an earlier failure: the rows start on a line of their own.
    const QString lineStart = tornLogFile() == path ? QStringLiteral("\r\n") : QString();
    QString text = lineStart;
    text.reserve(lineStart.size() + rows * logRowBytes);
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c <= 27; ++c)
            text += logBuffer[static_cast<size_t>(r)][static_cast<size_t>(c)].text();
        text += QStringLiteral("\r\n");
    }
    const TextWriteResult result = appendAnsiText(path, text);
    if (result.ok) {
        if (!lineStart.isEmpty()) tornLogFile().clear();
        logCount = 0;
        return true;
    }
    // The rows not written stay in the buffer: logging started again writes them first. A failed
    // append leaves the file as it was, so that is every row, unless the file could not be cut
    // back: the rows it took whole are not kept then (they would be written twice).
    if (!lineStart.isEmpty() && result.leftInFile >= lineStart.size()) tornLogFile().clear();
    const qint64 taken = result.leftInFile - lineStart.size();
    int kept = rows;
    if (taken > 0) {
        const int whole = static_cast<int>(std::min<qint64>(rows, taken / logRowBytes));
        std::move(logBuffer.begin() + whole, logBuffer.begin() + rows, logBuffer.begin());
        kept = rows - whole;
        if (taken % logRowBytes != 0) tornLogFile() = path;
    }
    // As the program ends nothing can write them later.
    logCount = programEnding ? 0 : kept;
    if (!programEnding && failureHook())
        failureHook()(QStringLiteral("logging stopped: the data log %1 cannot be written (%2 %3)")
                          .arg(QFileInfo(path).fileName(), result.error.trimmed())
                          .arg(result.errorNumber));
    const QString failed = QStringLiteral("Error saveLogData: ") + result.error +
                           QString::number(result.errorNumber) +
                           QStringLiteral("\nThe data log %1 cannot be written: ").arg(path);
    Prompts::message(failed + (programEnding
                                   ? QStringLiteral("its last %1 rows were not written and are lost, "
                                                    "as the program ends.")
                                   : QStringLiteral("logging stopped. Its last %1 rows were not "
                                                    "written; they are kept and written when "
                                                    "logging is started again."))
                                  .arg(kept),
                     MsgButtons::OK, MsgIcon::Exclamation);
    return false;
}

void logMessage(const QString& text) {
    const QDateTime now = currentDateTime();
    const QString path = programFile(QStringLiteral("DATA_Message_") +
                                     fileStamp(now, QStringLiteral("yyMMdd")) + QStringLiteral(".txt"));
    appendAnsiText(path, dateTimeText(now) + text + QStringLiteral("\r\n"));
}
