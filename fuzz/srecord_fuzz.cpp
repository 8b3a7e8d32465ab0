// Feeds arbitrary bytes as a firmware file through the flasher's S-record check. A file found
// good must give lines that hold no line end and are each a good record on their own (lacking
// only the end record a file needs), the last of them its end record.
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
    for (const QByteArray& line : check.lines) {
        if (line.contains('\r') || line.contains('\n')) std::abort();
        const SRecordCheck alone = checkSRecords(line);
        if (!alone.good() && alone.fault != SRecordFault::noEndRecord) std::abort();
    }
    if (!checkSRecords(check.lines.back()).good()) std::abort();
    return 0;
}
