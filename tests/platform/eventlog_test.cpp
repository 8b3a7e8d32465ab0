// The event log's replaceable sink: entries arrive in order and exactly as written.
#include "platform/eventlog.h"

#include <gtest/gtest.h>

namespace {

TEST(EventLog, EntriesArriveInOrderAndAsTheyStand) {
    // Each text would come out changed if it were used as a format, skipped when empty, narrowed
    // to one byte a character or split at its newline.
    const QStringList texts = {
        "Connected to COM1", "%s%n%d %x %%", "", QString::fromUtf8("Käynnistys € 日本"), "two\nlines",
    };
    RecordingEventLog log;
    for (const QString& text : texts)
        writeEventLog(text);
    EXPECT_EQ(log.entries, texts) << "format characters are not interpreted";
}

TEST(EventLog, SinksNestAndThePreviousOneComesBack) {
    QStringList outer;
    auto before = setEventLogSink([&](const QString& text) { outer.append("outer: " + text); });
    EXPECT_FALSE(before) << "the system log was installed";
    {
        // Takes over as the sink until the block ends, so "one" never reaches outer.
        RecordingEventLog inner;
        writeEventLog("one");
        EXPECT_EQ(inner.entries, QStringList{"one"});
    }
    writeEventLog("two");
    EXPECT_EQ(outer, QStringList{"outer: two"});
    // Putting back the empty sink also drops the lambda, which refers to outer and must not
    // outlive it.
    EXPECT_TRUE(setEventLogSink(before)) << "the outer sink was still installed";
}

} // namespace
