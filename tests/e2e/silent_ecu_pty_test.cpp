// A silent ECU against the simulator on a real pseudo-terminal, the live poll at its fastest (10
// ms): once the ECU stops answering, "Packets / s" shows 0 and a notice in the main window's
// caption and on the maps window's status line says since when, within two seconds of the last
// record; records again take it away. With an ECU text as well, each notice stands until its own
// cause ends, whichever came first.
#include "e2e/live_window.h"
#include "link/notices.h"
#include "link/protocol.h"

#include <QElapsedTimer>
#include <QLabel>
#include <gtest/gtest.h>
#include <optional>

namespace {

const QString silentSaid = QStringLiteral("the ECU has not answered since ");
const QString ecuText = QStringLiteral("Oil pressure low");

class SilentEcuOnPty : public LiveWindowOnPty {
  protected:
    void SetUp() override {
        openWindow();
        clock.start();
        setPacketTap([this](uint8_t command, int32_t length, const std::vector<uint8_t>&) {
            if (command != msgLiveData || length != 31) return;
            ++records;
            lastRecordAt = clock.elapsed();
        });
        // When the caption last began to say the ECU silent, on the same clock: a machine too busy
        // to take records in for a second says so once before the simulator falls silent.
        QObject::connect(window.get(), &QWidget::windowTitleChanged, window.get(),
                         [this](const QString& caption) {
                             const bool says = caption.contains(silentSaid);
                             if (says && !silentSaying) silentSaidAt = clock.elapsed();
                             silentSaying = says;
                         });
        ASSERT_NO_FATAL_FAILURE(connectWindow());
        // Records flow, and "Packets / s" counts them.
        ASSERT_TRUE(pumpUntil([this] { return window->lblPackets->text().toInt() > 0; }));
    }
    // Whether the notice is said in the caption and on the maps window's status line.
    bool said(const QString& text) const {
        return window->windowTitle().contains(text) && fMaps->lblNotice->text().contains(text);
    }
    bool saidNowhere(const QString& text) const {
        return !window->windowTitle().contains(text) && !fMaps->lblNotice->text().contains(text);
    }

    QElapsedTimer clock;
    int records = 0;
    qint64 lastRecordAt = -1, silentSaidAt = -1;
    bool silentSaying = false;
};

TEST_F(SilentEcuOnPty, PacketsShowZeroAndTheNoticeSaysSoWithinTwoSecondsUntilRecordsComeAgain) {
    sim.setSilent(true);
    ASSERT_TRUE(pumpUntil([this] { return said(silentSaid); })) << window->windowTitle().toStdString();
    EXPECT_EQ(window->lblPackets->text(), "0");
    ASSERT_GE(lastRecordAt, 0);
    ASSERT_GE(silentSaidAt, lastRecordAt);
    EXPECT_LE(silentSaidAt - lastRecordAt, 2000) << "said so long after the last record";
    const int recordsWhenSaid = records;

    sim.setSilent(false);
    ASSERT_TRUE(pumpUntil([this] { return saidNowhere(silentSaid); })) << window->windowTitle().toStdString();
    EXPECT_GT(records, recordsWhenSaid);
    EXPECT_FALSE(fMaps->lblNotice->isVisible());
    ASSERT_TRUE(pumpUntil([this] { return window->lblPackets->text().toInt() > 0; }))
        << "\"Packets / s\" does not count again";
}

// The ECU falls silent and sends a text, in either order; the user reads the text (closes its
// box) before the ECU answers again, or after.
TEST_F(SilentEcuOnPty, TheSilenceAndAnEcuTextEachStandUntilTheirOwnCauseEnds) {
    for (const bool silenceFirst : {true, false}) {
        SCOPED_TRACE(silenceFirst ? "silent, then the text" : "the text, then silent");
        // The text's box waits while this holds, as for a user who has not read it yet.
        std::optional<PromptHold> unread;
        const auto fallSilent = [&] {
            sim.setSilent(true);
            ASSERT_TRUE(pumpUntil([this] { return said(silentSaid); }))
                << window->windowTitle().toStdString();
        };
        const auto sendText = [&] {
            unread.emplace();
            sim.sendText(ecuText.toStdString());
            ASSERT_TRUE(pumpUntil([this] { return said(ecuText); })) << window->windowTitle().toStdString();
        };
        const auto answerAgain = [&] {
            sim.setSilent(false);
            ASSERT_TRUE(pumpUntil([this] { return saidNowhere(silentSaid); }));
        };
        const auto readText = [&] {
            prompts.seen.clear();
            unread.reset();
            ASSERT_TRUE(runQueuedPrompts());
            ASSERT_EQ(prompts.takeMessages().size(), 1);
            EXPECT_TRUE(saidNowhere(ecuText));
        };
        if (silenceFirst) {
            fallSilent();
            sendText();
        } else {
            sendText();
            fallSilent();
        }
        EXPECT_TRUE(said(silentSaid));
        EXPECT_TRUE(said(ecuText));
        if (silenceFirst) {
            answerAgain();
            EXPECT_TRUE(said(ecuText)) << "the records took the text's notice away";
            readText();
        } else {
            readText();
            EXPECT_TRUE(said(silentSaid)) << "the text read took the silence's notice away";
            answerAgain();
        }
        EXPECT_EQ(fMaps->lblNotice->text(), "");
        EXPECT_FALSE(noticeStands(NoticeCause::ecuSilent));
        EXPECT_FALSE(noticeStands(NoticeCause::ecuText));
    }
}

} // namespace
