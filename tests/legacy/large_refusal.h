#pragma once
// What a large map window's transfer leaves when it was refused before its first byte: nothing
// paced or written, the live poll on as it was, the caption it showed (or the one before) and
// the one message box it showed (or none).
#include "platform/pacer.h"
#include "platform/prompts.h"
#include "support/events.h"

#include <QString>
#include <QWidget>
#include <gtest/gtest.h>

inline void expectRefusedBeforeTheFirstByte(const RecordingPacer& pacer, bool pollActive,
                                            const QWidget& window, const ScriptedPrompts& prompts,
                                            const QString& caption, const QString& message) {
    EXPECT_TRUE(pacer.table().empty());
    EXPECT_TRUE(pollActive);
    EXPECT_EQ(window.windowTitle(), caption.isEmpty() ? QStringLiteral("before") : caption);
    EXPECT_TRUE(runQueuedPrompts()); // what the event loop shows once the transfer has returned
    if (message.isEmpty()) {
        EXPECT_TRUE(prompts.seen.empty());
    } else {
        ASSERT_EQ(prompts.seen.size(), 1u);
        EXPECT_EQ(prompts.seen[0].text, message);
    }
}
