#pragma once
// The data log (rows of live values, 101 at a time) and the day's message log of ECU events,
// both appended to text files in the program's folder.
#include <QString>
#include <functional>

// Where the data-log rows go: the text of the main window's data-log name box, read at each
// write. The main window installs the source; without one the rows go to "DATA.txt".
void setDataLogNameSource(std::function<QString()> source);
// The full path of the data-log file the rows would be written to now.
QString dataLogFilePath();

// Appends logBuffer rows 0 .. logCount - 1 (columns 0 to 27, ten characters each, CRLF) to the
// data-log file and empties the buffer. On a failure the rows are dropped and a message box
// says "Error saveLogData: " with the error's description and number.
void saveLogData();

// Appends the current date and time followed by text to today's "DATA_Message_yymmdd.txt".
// A failure loses the line silently.
void logMessage(const QString& text);
