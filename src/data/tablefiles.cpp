/*
 * Writes a table as one text line per element and reads such lines back. Both writers go through
 * saveTable, which takes the element's formatter, refuses an oversized table before touching the
 * file and shows failures itself.
 */
#include "tablefiles.h"

#include "basic/numbers.h"
#include "basic/printlist.h"
#include "fileerror.h"
#include "platform/textcodec.h"

#include <QStringList>

namespace {

const QString operation = QStringLiteral("tablesave");

template <typename T, typename Format>
void saveTable(const QString& path, std::span<const T> table, Format format) {
    // The highest element is not written.
    if (qsizetype(table.size()) > tableFileMaxElements) {
        const ProgramError e = overflowError();
        showFileError(operation, e.description(), e.number());
        return;
    }
    QStringList lines;
    // size() is unsigned, so for an empty table size() - 1 would wrap to a huge bound; this form
    // makes no pass.
    for (std::size_t i = 0; i + 1 < table.size(); ++i)
        lines.append(format(table[i]));
    const TextWriteResult written = writeAnsiLinesAtomic(path, lines);
    if (!written.ok) showFileError(operation, written.error, written.errorNumber);
}

} // namespace

void saveByteTable(const QString& path, std::span<const uint8_t> table) {
    saveTable(path, table, [](uint8_t b) { return printItem(qint64(b)); });
}

void saveValueTable(const QString& path, std::span<const Value> table) {
    saveTable(path, table, [](const Value& v) { return PrintLine().addValue(v).text(); });
}

void loadLineTable(const QString& path, std::span<QString> table) {
    const TextReadResult file = readAnsiLines(path);
    if (!file.ok) return;
    for (qsizetype k = 0; k < file.lines.size(); ++k) {
        // With a table of 3, k = 0 and 1 fill table[1] and table[2], and k = 2 ends the load.
        const std::size_t index = std::size_t(k) + 1;
        if (index >= table.size()) return;
        table[index] = file.lines[k];
    }
}
