// The notices offscreen on an in-memory line: the data log stopped, the line lost, the ECU silent
// and an ECU text are each said at once in the main window's caption and on the maps window's
// status line, and each stands until its own cause ends, whatever else is said meanwhile.
#include "app/frmZorv2.h"
#include "basic/datetext.h"
#include "data/datalog.h"
#include "data/globals.h"
#include "link/cellwrites.h"
#include "link/compacket.h"
#include "link/dispatcher.h"
#include "link/host.h"
#include "link/notices.h"
#include "link/params.h"
#include "link/protocol.h"
#include "maps/frmMaps_V4.h"
#include "platform/clock.h"
#include "platform/programfolder.h"
#include "platform/prompts.h"
#include "platform/serialport.h"
#include "support/events.h"
#include "support/memory_line.h"
#include "support/program_state.h"
#include "support/windows.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

namespace {

const QTime wallTime(14, 5, 9);

class Notices : public ::testing::Test {
  protected:
    void SetUp() override {
        window = std::make_unique<frmZorv2>();
        port = new MemorySerialPort;
        window->setMSComm1(port);
        setClock([] { return QDateTime(QDate(2024, 1, 31), wallTime); });
        window->btnConnect_Click();
        ASSERT_TRUE(port->portOpen());
        ASSERT_TRUE(window->TimerRequestData->isActive());
        fMaps = new frmMaps_V4;
        fMaps->show();
    }
    void TearDown() override {
        window.reset();
        unloadEveryWindow();
    }

    // A live record arriving.
    void record() { receiveFrame(*port, msgLiveData, std::vector<uint8_t>(31, 0)); }
    // quietMs go by without a record, the watch for a silent ECU looking at every tick.
    void silenceOf(int quietMs) {
        for (int step = 0; quietMs > 0; quietMs -= step) {
            step = std::min(quietMs, window->TimerEcuSilence->interval());
            clock.advance(step);
            window->TimerEcuSilence_Timer();
        }
    }

    ProgramStateGuard programState;
    ScriptedPrompts prompts;
    FakeMonotonicClock clock{100000};
    std::unique_ptr<frmZorv2> window;
    MemorySerialPort* port = nullptr;
};

// What each cause's notice says, how it is raised and how its cause ends.
enum class Cause { dataLog, lineLost, silent, ecuText };

struct CauseSteps {
    const char* name;
    Cause cause;
};
const CauseSteps causes[] = {
    {"logging stopped", Cause::dataLog},
    {"the line lost", Cause::lineLost},
    {"the ECU silent", Cause::silent},
    {"an ECU text", Cause::ecuText},
};

class NoticePairs : public Notices {
  protected:
    QString said(Cause c) const {
        switch (c) {
        case Cause::dataLog:
            return systemTimeText(wallTime) +
                   "  logging stopped: the data log DATA_folder.txt cannot be written (";
        case Cause::lineLost:
            return systemTimeText(wallTime) + "  Error Connection lost: gone";
        case Cause::silent:
            return "the ECU has not answered since " + systemTimeText(QTime(14, 5, 8));
        case Cause::ecuText:
            return systemTimeText(wallTime) + "  ECU message: Check engine";
        }
        return {};
    }
    void raise(Cause c) {
        switch (c) {
        case Cause::dataLog:
            ASSERT_TRUE(QDir().mkpath(programFile("DATA_folder.txt")));
            window->txtDatalogFile->setText("DATA_folder");
            window->chkDatalog->setChecked(true);
            logCount = 3;
            EXPECT_FALSE(saveLogData());
            break;
        case Cause::lineLost:
            port->loseLine("gone");
            QCoreApplication::processEvents();
            break;
        case Cause::silent:
            silenceOf(1500);
            break;
        case Cause::ecuText: {
            // Held as while a transfer runs: the box waits, and the notice with it.
            hold.emplace();
            std::vector<uint8_t> text(20, ' ');
            const std::string words = "Check engine";
            std::copy(words.begin(), words.end(), text.begin());
            // Dispatched as the receiver does (also while the line is lost: the text came before).
            uint8_t command = msgText;
            int32_t length = int32_t(text.size());
            handleComPacket(command, length, text);
            break;
        }
        }
    }
    void end(Cause c) {
        switch (c) {
        case Cause::dataLog:
            window->txtDatalogFile->setText("DATA_written");
            window->chkDatalog->setChecked(true);
            ASSERT_TRUE(window->chkDatalog->isChecked());
            break;
        case Cause::lineLost:
            window->btnConnect_Click();
            ASSERT_TRUE(port->portOpen());
            break;
        case Cause::silent:
            record();
            break;
        case Cause::ecuText:
            hold.reset();
            ASSERT_TRUE(runQueuedPrompts()); // the user closes the box
            EXPECT_TRUE(prompts.takeMessages().contains(QString("Check engine        ")));
            break;
        }
    }
    // Whether the notice is said in the caption and on the maps status line.
    void expectSaid(Cause c, bool saidNow) {
        EXPECT_EQ(window->windowTitle().contains(said(c)), saidNow) << window->windowTitle().toStdString();
        EXPECT_EQ(fMaps->lblNotice->text().contains(said(c)), saidNow)
            << fMaps->lblNotice->text().toStdString();
    }

    std::optional<PromptHold> hold;
};

// Two causes, raised one after the other, in every order: both are said; the first one's end
// leaves the second said, in the caption and on the status line, until its own end.
TEST_F(NoticePairs, EachOfTwoNoticesStandsUntilItsOwnCauseEnds) {
    for (const CauseSteps& first : causes)
        for (const CauseSteps& second : causes) {
            if (first.cause == second.cause) continue;
            // Not connected, no ECU is asked, and none is silent.
            const bool lostAndSilent = (first.cause == Cause::lineLost && second.cause == Cause::silent) ||
                                       (first.cause == Cause::silent && second.cause == Cause::lineLost);
            if (lostAndSilent) continue;
            SCOPED_TRACE(std::string(first.name) + ", then " + second.name);
            raise(first.cause);
            expectSaid(first.cause, true);
            raise(second.cause);
            expectSaid(first.cause, true);
            expectSaid(second.cause, true);
            EXPECT_TRUE(fMaps->lblNotice->isVisible());

            end(first.cause);
            expectSaid(first.cause, false);
            expectSaid(second.cause, true);
            EXPECT_TRUE(fMaps->lblNotice->text().startsWith(said(second.cause)));
            EXPECT_FALSE(fMaps->lblNotice->text().contains(noticeSeparator));

            end(second.cause);
            expectSaid(second.cause, false);
            EXPECT_EQ(fMaps->lblNotice->text(), "");
            EXPECT_FALSE(fMaps->lblNotice->isVisible());
        }
}

// The caption's own text and the notices share it: a notice is said at once, a later caption
// comes first and the notice stays said after it, and a notice that ends takes nothing else away.
TEST_F(NoticePairs, ALaterCaptionNeverHidesANoticeThatStands) {
    raise(Cause::lineLost);
    EXPECT_EQ(window->windowTitle(), said(Cause::lineLost));

    setHostCaption("MAP 1/7 Read DONE 1/31/24");
    EXPECT_EQ(window->statusCaption(), "MAP 1/7 Read DONE 1/31/24");
    EXPECT_EQ(window->windowTitle(), "MAP 1/7 Read DONE 1/31/24" + noticeSeparator + said(Cause::lineLost));
    // What is added to the caption is added to its own text.
    setHostCaption(window->statusCaption() + " - more");
    EXPECT_EQ(window->windowTitle(),
              "MAP 1/7 Read DONE 1/31/24 - more" + noticeSeparator + said(Cause::lineLost));

    raise(Cause::dataLog);
    EXPECT_TRUE(window->windowTitle().startsWith(said(Cause::dataLog)))
        << window->windowTitle().toStdString();
    EXPECT_TRUE(window->windowTitle().endsWith(noticeSeparator + said(Cause::lineLost)))
        << window->windowTitle().toStdString();

    end(Cause::lineLost);
    EXPECT_TRUE(fMaps->lblNotice->text().startsWith(said(Cause::dataLog)));
    EXPECT_EQ(window->windowTitle(), mainWindowCaption + noticeSeparator + fMaps->lblNotice->text());
    end(Cause::dataLog);
    EXPECT_EQ(window->windowTitle(), mainWindowCaption);
}

// A notice raised while there is no maps window is on its status line once it is made.
TEST_F(NoticePairs, ANoticeRaisedBeforeTheMapsWindowOpensShowsThereWhenItOpens) {
    delete fMaps.data();
    raise(Cause::lineLost);
    raise(Cause::dataLog);
    fMaps = new frmMaps_V4;
    fMaps->show();
    EXPECT_TRUE(fMaps->lblNotice->isVisible());
    EXPECT_TRUE(
        fMaps->lblNotice->text().startsWith(said(Cause::lineLost) + noticeSeparator + said(Cause::dataLog)))
        << fMaps->lblNotice->text().toStdString();
}

// An ECU text as the receiver dispatches it: its 20 bytes in a frame.
void ecuText(const QByteArray& bytes) {
    std::vector<uint8_t> text(bytes.begin(), bytes.end());
    uint8_t command = msgText;
    int32_t length = int32_t(text.size());
    handleComPacket(command, length, text);
}

// Answers the boxes as the user closes them, one after the other, noting what the caption and
// the maps window's status line said while each stood.
class BoxesClosedOneByOne : public PromptResponder {
  public:
    explicit BoxesClosedOneByOne(ScriptedPrompts& user) : user_(user) { Prompts::setResponder(this); }
    ~BoxesClosedOneByOne() override { Prompts::setResponder(&user_); }
    BoxesClosedOneByOne(const BoxesClosedOneByOne&) = delete;
    BoxesClosedOneByOne& operator=(const BoxesClosedOneByOne&) = delete;

    PromptAnswer answer(const PromptRequest& request) override {
        boxes.push_back({request.text, standingNotices(), fMaps->lblNotice->text()});
        return user_.answer(request);
    }
    struct Box {
        QString text;
        QStringList notices;
        QString statusLine;
    };
    std::vector<Box> boxes;

  private:
    ScriptedPrompts& user_;
};

// Two different ECU texts are two notices, each said until its own box is closed: closing the
// first box takes only the first text's notice away.
TEST_F(Notices, EachOfTwoEcuTextsHasANoticeOfItsOwnUntilItsBoxIsClosed) {
    std::optional<PromptHold> hold(std::in_place); // the boxes wait, as while a transfer runs
    ecuText("Check engine        ");
    ecuText("Low fuel pressure   ");
    const QString first = systemTimeText(wallTime) + "  ECU message: Check engine";
    const QString second = systemTimeText(wallTime) + "  ECU message: Low fuel pressure";
    EXPECT_EQ(standingNotices(), QStringList({first, second}));
    EXPECT_EQ(window->windowTitle(), second + noticeSeparator + first);
    EXPECT_EQ(fMaps->lblNotice->text(), first + noticeSeparator + second);

    BoxesClosedOneByOne user(prompts);
    hold.reset();
    ASSERT_TRUE(runQueuedPrompts());
    ASSERT_EQ(user.boxes.size(), 2u);
    EXPECT_EQ(user.boxes[0].text, "Check engine        ");
    EXPECT_EQ(user.boxes[0].notices, QStringList({first, second}));
    EXPECT_EQ(user.boxes[1].text, "Low fuel pressure   ");
    EXPECT_EQ(user.boxes[1].notices, QStringList({second})) << "the first box closed, the second stands";
    EXPECT_EQ(user.boxes[1].statusLine, second);
    EXPECT_TRUE(standingNotices().isEmpty());
    EXPECT_EQ(window->windowTitle(), mainWindowCaption);
    EXPECT_EQ(fMaps->lblNotice->text(), "");
}

// The zero bytes of an ECU text (its end filled with them, or one inside it) reach neither the
// caption nor the maps window's status line: the notice says the text without them.
TEST_F(Notices, AnEcuTextsZeroBytesAreNotShownInItsNotice) {
    const struct {
        const char* name;
        QByteArray bytes;
        QString said;
    } cases[] = {
        {"filled with zeros", QByteArray("Check engine\0\0\0\0\0\0\0\0", 20), "Check engine"},
        {"a zero inside", QByteArray("Oil\0low             ", 20), "Oillow"},
        {"a zero first", QByteArray("\0ault 12\0\0\0\0\0\0\0\0\0\0\0", 20), "Fault 12"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(c.bytes.size(), 20);
        std::optional<PromptHold> hold(std::in_place);
        ecuText(c.bytes);
        const QString notice = systemTimeText(wallTime) + "  ECU message: " + c.said;
        EXPECT_EQ(window->windowTitle(), notice);
        EXPECT_EQ(fMaps->lblNotice->text(), notice);
        EXPECT_FALSE(window->windowTitle().contains(QChar(0)));
        EXPECT_FALSE(fMaps->lblNotice->text().contains(QChar(0)));
        hold.reset();
        ASSERT_TRUE(runQueuedPrompts());
        EXPECT_FALSE(noticeStands(NoticeCause::ecuText));
    }
}

// A tick of the silence watch that comes late, the program having been busy while records came,
// says nothing of them: they wait on the port to be taken in. Records that stop for good are
// said on the next tick that comes in time.
TEST_F(Notices, ALateTickOfTheSilenceWatchSaysNoSilenceWhileRecordsCame) {
    record();
    silenceOf(500);
    // Busy for three seconds: the ECU's records came meanwhile and wait, and the tick is late.
    clock.advance(3000);
    port->feed(comPacket(msgLiveData, std::vector<uint8_t>(31, 0).data(), 31), false);
    window->TimerEcuSilence_Timer();
    EXPECT_FALSE(noticeStands(NoticeCause::ecuSilent)) << "said of records waiting to be taken in";
    EXPECT_EQ(window->windowTitle(), mainWindowCaption);
    // Taken in with the next one, and the ticks come in time again.
    record();
    silenceOf(750);
    EXPECT_FALSE(noticeStands(NoticeCause::ecuSilent));

    // Busy again, and no record came: the late tick says nothing yet, the next one in time does.
    clock.advance(3000);
    window->TimerEcuSilence_Timer();
    EXPECT_FALSE(noticeStands(NoticeCause::ecuSilent));
    silenceOf(250);
    EXPECT_TRUE(noticeStands(NoticeCause::ecuSilent));
}

// The poll runs and no record comes: once a second has passed without one, "Packets / s" shows 0
// and the notice says since when, with the values typed since then that the ECU did not
// acknowledge (realtime map cells less acknowledgements, parameter writes); what a transfer sends
// while it holds the poll off is not counted. The next record ends it and the count starts again.
TEST_F(Notices, ASilentEcuIsSaidAfterASecondUntilRecordsComeAgain) {
    QTime wall = wallTime;
    setClock([&] { return QDateTime(QDate(2024, 1, 31), wall); });
    for (int i = 0; i < 3; ++i)
        record();
    wall = wall.addSecs(1);
    record();
    ASSERT_EQ(window->lblPackets->text(), "3");

    silenceOf(900);
    EXPECT_FALSE(noticeStands(NoticeCause::ecuSilent)) << "said before a second has passed";
    EXPECT_EQ(window->lblPackets->text(), "3");
    silenceOf(200);
    const QString since = "the ECU has not answered since " + systemTimeText(QTime(14, 5, 8));
    EXPECT_EQ(window->lblPackets->text(), "0");
    EXPECT_EQ(window->windowTitle(), since);
    EXPECT_EQ(fMaps->lblNotice->text(), since);

    // Two cells with "Realtime changes" and a parameter, one cell acknowledged.
    sendComPacket(reqMapCellWrite, {0, 2, 1, 1, 0, 5});
    sendComPacket(reqMapCellWrite, {0, 2, 1, 2, 0, 5});
    writeParam(7500, Value(4), parByte, 0, 0);
    receiveFrame(*port, msgWriteAck, {});
    silenceOf(250);
    const QString two = since + "; 2 value(s) typed since then not acknowledged";
    EXPECT_EQ(window->windowTitle(), two);
    EXPECT_EQ(fMaps->lblNotice->text(), two);
    {
        // A map's send holds the poll off: nothing is said of it meanwhile, nor counted after.
        const PollPause pause;
        CellWriteBatch send;
        for (uint8_t c = 0; c < 5; ++c)
            send.send({0, 2, 2, c, 0, 5});
        silenceOf(5000);
        EXPECT_EQ(window->windowTitle(), two);
    }
    silenceOf(250);
    EXPECT_EQ(window->windowTitle(), two);

    wall = wall.addSecs(9);
    record();
    EXPECT_FALSE(noticeStands(NoticeCause::ecuSilent));
    EXPECT_EQ(window->windowTitle(), mainWindowCaption);
    EXPECT_EQ(fMaps->lblNotice->text(), "");
    for (int i = 0; i < 4; ++i)
        record();
    wall = wall.addSecs(1);
    record();
    EXPECT_EQ(window->lblPackets->text(), "5") << "the count does not start again";
}

// The values typed while the ECU is silent stay counted through a transfer that holds the poll
// off, whatever the ECU acknowledges of the transfer's own cells meanwhile: those
// acknowledgements are the transfer's, never the typed values'.
TEST_F(Notices, AcknowledgementsOfATransfersCellsDuringItsPauseLeaveTheTypedCountAsItWas) {
    record();
    silenceOf(1100);
    const QString since = "the ECU has not answered since " + systemTimeText(QTime(14, 5, 8));
    ASSERT_EQ(window->windowTitle(), since);
    sendComPacket(reqMapCellWrite, {0, 2, 1, 1, 0, 5});
    sendComPacket(reqMapCellWrite, {0, 2, 1, 2, 0, 5});
    silenceOf(250);
    const QString two = since + "; 2 value(s) typed since then not acknowledged";
    ASSERT_EQ(window->windowTitle(), two);
    for (const int acknowledged : {0, 3, 5}) {
        SCOPED_TRACE(std::to_string(acknowledged) + " of the transfer's 5 cells acknowledged");
        {
            const PollPause pause;
            CellWriteBatch send;
            for (uint8_t c = 0; c < 5; ++c)
                send.send({0, 2, 2, c, 0, 5});
            for (int k = 0; k < acknowledged; ++k)
                receiveFrame(*port, msgWriteAck, {});
            EXPECT_EQ(send.acknowledgedCount(), acknowledged);
            silenceOf(1000);
        }
        silenceOf(250);
        EXPECT_EQ(window->windowTitle(), two);
        EXPECT_EQ(fMaps->lblNotice->text(), two);
    }
}

// Nothing is said while no ECU is asked: not connected, or the poll held off by a transfer; once
// the poll runs again a second is given before the ECU counts as silent.
TEST_F(Notices, NoSilenceIsSaidWhileNoRecordIsAskedFor) {
    record();
    {
        const PollPause pause;
        silenceOf(5000);
        EXPECT_FALSE(noticeStands(NoticeCause::ecuSilent)) << "said while a transfer held the poll off";
    }
    silenceOf(900);
    EXPECT_FALSE(noticeStands(NoticeCause::ecuSilent)) << "the pause counted as silence";
    silenceOf(200);
    EXPECT_TRUE(noticeStands(NoticeCause::ecuSilent));

    window->btnConnect_Click(); // Disconnect
    ASSERT_FALSE(port->portOpen());
    EXPECT_FALSE(noticeStands(NoticeCause::ecuSilent)) << "still said once disconnected";
    silenceOf(5000);
    EXPECT_FALSE(noticeStands(NoticeCause::ecuSilent));
    EXPECT_EQ(window->windowTitle(), mainWindowCaption);
}

} // namespace
