/*
 * Turns ECU scope messages into numbered records in the shared scopeLog and writes them out as
 * text rows. Decoding fills the log and triggers the flush itself; a flush restarts count and
 * numbering but keeps previousStamp, so time deltas run on across files.
 */
#include "scope.h"

#include "basic/datetext.h"
#include "basic/printlist.h"
#include "bytes.h"
#include "platform/clock.h"
#include "platform/errors.h"
#include "platform/programfolder.h"
#include "platform/textcodec.h"

ScopeLog scopeLog;

void resetScopeLog() {
    scopeLog = ScopeLog{};
}

void flushScopeLog() {
    if (scopeLog.count <= 0) return;
    QString text;
    text.reserve(scopeLog.count * 24);
    for (int32_t i = 1; i <= scopeLog.count; ++i) {
        const scopeRecord& r = scopeLog.records[static_cast<size_t>(i)];
        text += printItem(static_cast<qint64>(r.sampleNumber)) + printItem(static_cast<qint64>(r.value)) +
                printItem(static_cast<qint64>(r.level)) + printItem(static_cast<qint64>(r.timeDelta)) +
                QStringLiteral("\r\n");
    }
    // Appended, never replaced: a second write in the same minute keeps the first one's samples.
    const QString path =
        programFile(QStringLiteral("scope_") + fileStamp(currentDateTime(), QStringLiteral("HH_mm")) +
                    QStringLiteral(".csv"));
    const TextWriteResult result = appendAnsiText(path, text);
    if (!result.ok) throw ProgramError(result.errorNumber, result.error);
    // Reached only after a successful append: when the write throws, the records stay held for the
    // next flush.
    scopeLog.count = 0;
    scopeLog.nextSampleNumber = 0;
}

void decodeScopeSamples(const std::vector<uint8_t>& data, int32_t length) {
    const PayloadReader samples(data, length);
    for (qsizetype i = 0; i < samples.size() - 1; i += 4) {
        // A group of two or three bytes at the end raises before anything of it is kept.
        const int b1 = samples.u8(i + 1);
        const int32_t stamp = samples.u16(i + 2);
        // Slot 0 is unused, so the log is full at 2000 records; flushing here keeps the ++count
        // below inside the array.
        if (scopeLog.count >= static_cast<int32_t>(scopeLog.records.size()) - 1) flushScopeLog();
        int32_t delta = stamp - scopeLog.previousStamp;
        // The 16-bit stamp wrapped: from 65530 to 4 gives -65526, corrected to 10.
        if (stamp < scopeLog.previousStamp) delta += 65536;
        scopeRecord& r = scopeLog.records[static_cast<size_t>(++scopeLog.count)];
        r.sampleNumber = scopeLog.nextSampleNumber;
        // One byte carries both level and value: 130 becomes level 0, value 30, while 100 stays
        // level 1, value 100.
        r.level = b1 > 100 ? 0 : 1;
        r.value = static_cast<int16_t>(b1 > 100 ? b1 - 100 : b1);
        r.timeDelta = delta;
        ++scopeLog.nextSampleNumber;
        scopeLog.previousStamp = stamp;
    }
    if (scopeLog.count > 1000) flushScopeLog();
}
