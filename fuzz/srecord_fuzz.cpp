// Feeds arbitrary bytes as a firmware file through the flasher's S-record check. A file found
// good must give lines that are each good on their own and hold no line end.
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
        if (!checkSRecords(line).good()) std::abort();
    }
    return 0;
}
