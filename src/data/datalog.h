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

// What a failed write of the data log does to the logging (the main window stops it and says
// `said` at once where the user looks, while the message waits for the typing to pause); none
// installed: nothing. `said` is one line: "logging stopped: the data log DATA.txt cannot be
// written (" the error's description and number ")".
void setDataLogFailureHook(std::function<void(const QString& said)> hook);

// Appends logBuffer rows 0 .. logCount - 1 (columns 0 to 27, ten characters each, CRLF) to the
// data-log file and empties the buffer; true when they were written. A failure keeps the rows,
// calls the failure hook (logging stops: every further batch would fail the same way, one box
// each) and says once, in a message (shown once the live record's handling has returned),
// "Error saveLogData: " with the error's description and number, the file, that logging stopped
// and how many rows were not written. A failure part-way leaves the file as it was (or, where
// it cannot be cut back, keeps only the rows it did not take whole and starts them on a new
// line), so each row reaches the file once. programEnding: the last write as the program ends,
// after which nothing writes rows kept: a failure drops them and says that they are lost.
bool saveLogData(bool programEnding = false);

// Start-up state of what the data-log writer knows about its files (resetGlobals calls it).
void resetDataLogFile();

// Appends the current date and time followed by text to today's "DATA_Message_yymmdd.txt".
// A failure loses the line silently.
void logMessage(const QString& text);
