#pragma once
// The system event log: the program appends short text entries to it; on Linux they go to the
// system journal through syslog. Replaceable so tests collect the entries instead.
#include <QString>
#include <QStringList>
#include <functional>

// Appends one entry to the system event log. Never throws; the text arrives as it stands.
void writeEventLog(const QString& text);

// Installs where entries go (empty function: the system log) and returns the sink it replaces.
std::function<void(const QString&)> setEventLogSink(std::function<void(const QString&)> sink);

// Collects the entries written during its lifetime instead of logging them, then puts the
// previous sink back.
class RecordingEventLog {
  public:
    RecordingEventLog();
    ~RecordingEventLog();
    RecordingEventLog(const RecordingEventLog&) = delete;
    RecordingEventLog& operator=(const RecordingEventLog&) = delete;

    QStringList entries;

  private:
    std::function<void(const QString&)> previous_;
};
