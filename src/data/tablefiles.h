#pragma once
// Table files: one array element per line, Windows-1252 text, every line ending with CRLF.
// Line k (counted from 1) holds element k - 1 of the array written, and the array's last
// element is not written: an array of n elements gives n - 1 lines. Reading puts line k into
// element k, so element 0 is never filled and what was cell c comes back at index c + 1.
// Both quirks are kept: files written this way exist (lambda setpoint tables, ".lam").
#include "basic/value.h"

#include <QString>
#include <cstdint>
#include <span>

// The writers count indexes in a signed 16-bit counter; an array whose last written index
// reaches 32767 is refused with an overflow error (number 6) and nothing is written.
inline constexpr qsizetype tableFileMaxElements = 32768;

// One number per line as a printed-list item: the byte 7 gives " 7 ". Replaces the file through
// a temporary file, so a failure leaves an existing file as it was; a failure shows
// "Error tablesave: " + description + number.
void saveByteTable(const QString& path, std::span<const uint8_t> table);
// As saveByteTable, for values: a number as a printed-list item (system decimal separator, "-"
// in the first character for a negative), a text as it stands, an empty value as an empty line.
void saveValueTable(const QString& path, std::span<const Value> table);

// Fills table[1], table[2], ... with the file's lines (without their line ends). Stops silently
// at the end of the file, when the table has no element left, or when the file cannot be read;
// elements no line reaches keep their contents.
void loadLineTable(const QString& path, std::span<QString> table);
