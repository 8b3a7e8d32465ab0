#pragma once
// The program's INI files, read and written one section at a time. A section runs from its
// header line ("[name]", matched without regard to case, more text after the bracket allowed)
// to the next line that begins with "[". Lines are kept without their surrounding blanks; a
// line beginning with ";" is a comment, and in a section's body text from the first ";" on is
// cut away. Empty lines are skipped.
#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>

// Status of readIniSection.
inline constexpr int16_t iniSectionFound = 0;
inline constexpr int16_t iniFileMissing = 1;
inline constexpr int16_t iniSectionMissing = 2; // also an empty file, or the header as last line

// Status of writeIniSection.
inline constexpr int16_t iniWritten = 0;
inline constexpr int16_t iniNotAnArray = 1; // kept for the status table; a QStringList always is one
inline constexpr int16_t iniNoLines = 2;
inline constexpr int16_t iniCannotOpen = 3;
inline constexpr int16_t iniCopyFailed = 4;
inline constexpr int16_t iniTextNotHeld = 5; // the file's encoding cannot hold a character of a line

// The body lines of the section (an empty list when it has none) with status 0; otherwise one
// empty text with status 1 or 2. A file that exists but cannot be read raises ProgramError.
// lineNumbers, when given, receives the file's line number (from 1) of each body line, so that a
// reader can say where a line it cannot use is.
QStringList readIniSection(const QString& file, const QString& section, int16_t& status,
                           QList<int>* lineNumbers = nullptr);

// A section for a reader whose lines hold fixed places: the same body lines, and between them
// each blank line (nothing but blanks) as an empty text, from the line after the header to the
// last line that is not empty (blank lines after it separate sections). Comment lines are left
// out as readIniSection leaves them out. A file that exists but cannot be read raises
// ProgramError.
struct IniSectionInPlace {
    int16_t status = iniSectionMissing;
    int headerLine = 0;     // the header's line in the file (from 1); 0 when not found
    QStringList lines;      // empty when the section has no body lines or was not found
    QList<int> lineNumbers; // the file's line of each
};
IniSectionInPlace readIniSectionInPlace(const QString& file, const QString& section);

// Replaces the section's body with lines, or appends the section (after one empty line) when
// the file lacks it; a missing file is created (Windows-1252, CRLF). Other sections are copied
// byte for byte, only the blanks and tabs around each line trimmed, with their comments and
// empty lines and their line ends; the file keeps its encoding (UTF-8 behind its byte-order mark,
// or Windows-1252: a UTF-8 file without the mark too, as its bytes stay), and the lines written
// take the encoding and the line end the file has. The new file takes the old one's place in one
// atomic rename, so a failure (status 3 or 4) leaves the file exactly as it was; error, when
// given, then receives why (the system's description). A line holding a character the file's
// encoding cannot hold ("λ" in a Windows-1252 file, or in a file this write would create) is not
// changed into another: nothing is written, status 5, and error receives those characters
// (charactersNotHeld).
int16_t writeIniSection(const QString& file, const QString& section, const QStringList& lines,
                        QString* error = nullptr);

// One section's new body.
struct IniSectionLines {
    QString section;
    QStringList lines;
};
// Several sections written as one change, each as writeIniSection writes it, in one atomic
// rename: the file takes all of them or, on any failure, none. Status 2 when a section has no
// lines; the others as writeIniSection's.
int16_t writeIniSections(const QString& file, const QList<IniSectionLines>& sections,
                         QString* error = nullptr);

// The system's temporary folder and a fresh temporary file name in it; the file is not created.
QString tempFilePath();
// Deletes the file, read-only or not, when it exists; raises ProgramError when it cannot.
void deleteFileForced(const QString& path);

// a when a < b, else b (so b on a tie).
template <class T> T minOf(const T& a, const T& b) {
    return a < b ? a : b;
}
// a when a > b, else b (so b on a tie).
template <class T> T maxOf(const T& a, const T& b) {
    return a > b ? a : b;
}
