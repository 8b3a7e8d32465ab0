#include "eventlog.h"

#include <syslog.h>

namespace {
std::function<void(const QString&)>& sinkFn() {
    static std::function<void(const QString&)> f;
    return f;
}

void writeSystemLog(const QString& text) {
    static const bool opened = [] {
        openlog("velkora-tuner", LOG_PID, LOG_USER);
        return true;
    }();
    (void)opened;
    // Informational: an entry records what the program did for whoever reads the log later; it
    // does not ask anyone to act, so it stays out of the journal's warning views.
    // The text is an argument, never the format: a "%" in it is written as it stands.
    syslog(LOG_INFO, "%s", text.toUtf8().constData());
}
} // namespace

void writeEventLog(const QString& text) {
    if (sinkFn()) return sinkFn()(text);
    writeSystemLog(text);
}

std::function<void(const QString&)> setEventLogSink(std::function<void(const QString&)> sink) {
    std::swap(sinkFn(), sink);
    return sink;
}

RecordingEventLog::RecordingEventLog()
    : previous_(setEventLogSink([this](const QString& text) { entries.append(text); })) {}

RecordingEventLog::~RecordingEventLog() {
    setEventLogSink(std::move(previous_));
}
