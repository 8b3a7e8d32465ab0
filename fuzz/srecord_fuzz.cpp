// Feeds arbitrary bytes as a firmware file through the flasher's S-record check. A file found
// good must give lines that hold no line end and are each a good record on their own (lacking
// only the end record a file needs), the last of them its one end record (which, alone, is a file
// with no data); the same file twice over is refused at its second end record.
#include "flasher/srecordcheck.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray text(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const SRecordCheck check = checkSRecords(text);
    if (!check.good()) {
        if (!check.lines.isEmpty()) std::abort();
        return 0;
    }
    if (check.badLine != 0 || check.lines.isEmpty()) std::abort();
    QByteArray twice;
    for (qsizetype i = 0; i < check.lines.size(); ++i) {
        const QByteArray& line = check.lines[i];
        if (line.contains('\r') || line.contains('\n')) std::abort();
        const SRecordCheck alone = checkSRecords(line);
        const bool last = i + 1 == check.lines.size();
        if (alone.fault != (last ? SRecordFault::noData : SRecordFault::noEndRecord)) std::abort();
        twice += line + '\n';
    }
    const SRecordCheck joined = checkSRecords(twice + twice);
    if (joined.fault != SRecordFault::secondEnd || joined.badLine != 2 * check.lineCount()) std::abort();
    return 0;
}
