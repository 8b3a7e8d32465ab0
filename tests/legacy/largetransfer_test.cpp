// The older large map window's transfers in the single-byte protocol: the reads, the two-half
// map writes paced byte by byte with their acknowledgements (answered through DoCommand), the
// refusals before the first byte, the initial-data and time-out timers, and the synchronous
// readers.
#include "basic/datetext.h"
#include "data/globals.h"
#include "legacy/frmMaps_Large.h"
#include "legacy/large_refusal.h"
#include "legacy/largetransfer.h"
#include "legacy/legacy_bench.h"
#include "link/sequence.h"
#include "platform/textboxgrid.h"
#include "support/events.h"

#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using Rows = std::vector<std::string>;

// Turns one byte into the row the pacer records for it: 'F' is 0x46, so the row reads "write 46".
std::string byteRow(uint8_t b) {
    return "write " + hexText(QByteArray(1, char(b)));
}

// The bench supplies the port and the main window, and the pacer logs each write, pump and sleep
// as a row. The port's written signal drives onWritten, which queues the answers a test has
// arranged, so a click handler called directly runs a whole transfer, acknowledgements included,
// before it returns.
class LargeTransferTest : public ::testing::Test {
  protected:
    LargeTransferTest() {
        // The live poll, where a test switches it on, stays off the line: only its state counts.
        bench.window.setLivePollInterval(3600000);
        // Zero selects the single-byte protocol; with 1 this window refuses its reads and writes.
        newCommunication = 0;
        window = std::make_unique<frmMaps_Large>();
        fMapsLarge = window.get();
        window->Form_Load(15375);
        // No timer of the window may tick by itself, or its requests and counts would mix with
        // those a test expects. Tests that need a timer start it or call its handler.
        for (QTimer* t : window->findChildren<QTimer*>())
            t->stop();
        // Both patterns stay within a byte, fuel from 0 to 249 and ignition from 0 to 199, so no
        // cell is capped or refused unless a test changes it. Neighbouring cells differ, so a
        // shifted or skipped cell shows up: cell 10 is 70 for fuel and 30 for ignition. A write
        // sends just these 320 cells.
        for (int i = 0; i < 320; ++i) {
            fuelMapOut[size_t(i)] = (i * 7) % 250;
            ignMapOut[size_t(i)] = (i * 3) % 200;
        }
        QObject::connect(bench.port, &MemorySerialPort::written, bench.port,
                         [this](const QByteArray& bytes) { onWritten(bytes); });
        // Rows recorded while the window loaded are dropped, so a table starts with the call under
        // test.
        pacer.clear();
    }
    // The window goes first, while acks, atByte and the bench still exist; plain member
    // destruction would take acks and atByte before it.
    ~LargeTransferTest() override { window.reset(); }

    // The ECU's acknowledgement of the half whose closing byte is byte number `after` (counted
    // from 1) on the line, answered through DoCommand at the next turn of the event loop.
    void acknowledgeAt(int after, uint8_t command, uint8_t first = 1) {
        // The first half is an opening byte, 160 values and a closing byte, so it ends at byte
        // 162. The second half has the same shape and ends at 324.
        acks.push_back({after, command, first});
    }
    // Keeps a running total over all writes and compares it for equality, which works because the
    // transfer sends its bytes singly; a longer write could step over a number. The answers are
    // queued, so they arrive at a later pump and not inside the write call itself.
    void onWritten(const QByteArray& bytes) {
        written += int(bytes.size());
        for (const Ack& a : acks)
            if (a.after == written)
                QMetaObject::invokeMethod(
                    &bench.window, [this, a] { bench.command(a.command, {a.first}); }, Qt::QueuedConnection);
        if (atByte && written == atByte->first) {
            auto action = atByte->second;
            QMetaObject::invokeMethod(&bench.window, action, Qt::QueuedConnection);
        }
    }
    // Takes the bytes and leaves the port's record empty, but does not touch the running total in
    // written, which a test must reset itself before it reuses byte numbers.
    QByteArray line() { return bench.port->takeWritten(); }
    bool pollActive() const { return bench.window.TimerRequestData->isActive(); }

    // The rows a write's step list gives for one map: its bytes and the pumps and sleeps
    // between them, the acknowledgements arriving at the first pump after each half.
    static Rows expectedRows(bool fuel, const std::array<int32_t, 1024>& values, bool firstAck,
                             bool secondAck) {
        // The list is built from the values and the acknowledgements alone, so a changed pause,
        // pump or byte in the window's own step list shows up as a differing row.
        Rows r;
        r.push_back(byteRow(fuel ? 'F' : 'A'));
        // Before each value of the first half fuel pumps twice, while ignition pumps once and
        // sleeps 1 ms.
        for (int i = 0; i < 160; ++i) {
            r.push_back("pump");
            r.push_back(fuel ? "pump" : "sleep 1");
            // A value above 255 is capped, so 300 gives FF. Ignition never gets this far with such
            // a value, because the write is refused.
            r.push_back(byteRow(uint8_t(std::min(values[size_t(i)], 255))));
        }
        // The closing byte is the complement of the opening one: 255 - 0x46 ('F') is 0xB9 and 255
        // - 0x41 ('A') is 0xBE. In the second half 0xF6 closes with 0x09 and 0xF8 with 0x07.
        r.push_back(byteRow(fuel ? 0xB9 : 0xBE));
        // An acknowledged half leaves after one turn, since the answer comes in at the first pump.
        // Without it all 151 turns run, 755 ms of recorded sleep.
        for (int j = 0; j < 151; ++j) {
            r.push_back("pump");
            r.push_back("sleep 5");
            if (firstAck) break;
        }
        // The second half follows whether or not the first was acknowledged; the missing answer
        // only counts at the end.
        for (const char* s : {"pump", "sleep 200", "pump"})
            r.push_back(s);
        r.push_back(byteRow(fuel ? 0xF6 : 0xF8));
        for (int i = 160; i < 320; ++i) {
            r.push_back("pump");
            r.push_back("sleep 1");
            r.push_back(byteRow(uint8_t(std::min(values[size_t(i)], 255))));
            // Only fuel pumps again after each value of the second half.
            if (fuel) r.push_back("pump");
        }
        r.push_back(byteRow(fuel ? 0x09 : 0x07));
        // The final wait is longer for ignition: 201 turns of 5 ms against 151 for fuel.
        for (int k = 0; k < (fuel ? 151 : 201); ++k) {
            r.push_back("pump");
            r.push_back("sleep 5");
            // The store letter, 'c' for fuel and 'b' for ignition, goes out only when both halves
            // were acknowledged. It is byte 325; without it the write ends at 324.
            if (firstAck && secondAck) {
                if (fuel) {
                    for (const char* s : {"pump", "sleep 100", "pump"})
                        r.push_back(s);
                } else {
                    r.push_back("sleep 100");
                }
                r.push_back(byteRow(fuel ? 'c' : 'b'));
                break;
            }
        }
        // This pause closes the write in either outcome.
        r.push_back("sleep 100");
        return r;
    }

    // The number in after is compared with the running total; command and first are what DoCommand
    // receives.
    struct Ack {
        int after;
        uint8_t command, first;
    };
    LegacyBench bench;
    // Declared after the bench because it is built on the bench's port.
    RecordingPacer pacer{bench.port};
    std::unique_ptr<frmMaps_Large> window;
    std::vector<Ack> acks;
    int written = 0;
    // One action to run in the middle of a transfer, queued when the running total reaches the
    // given number.
    std::optional<std::pair<int, std::function<void()>>> atByte;
};

TEST_F(LargeTransferTest, TheWritesFollowTheirStepListsAndStoreOnlyWhenBothHalvesAreAcknowledged) {
    struct Case {
        const char* name;
        bool fuel, firstAck, secondAck;
        int bytes;
        QString caption;
        int32_t counter;
    };
    // The expected counter is 11 after both acknowledgements, 1 after the first alone and 0 after
    // none. Fuel keeps it in writeAckState and ignition in writeAckCount.
    const Case cases[] = {
        {"fuel, both acknowledged", true, true, true, 325, largeFuelStoredText, 11},
        {"fuel, first only", true, true, false, 324, largeFuelFailedText, 1},
        {"fuel, none", true, false, false, 324, largeFuelFailedText, 0},
        {"ignition, both acknowledged", false, true, true, 325, largeIgnStoredText, 11},
        {"ignition, no second", false, true, false, 324, largeIgnFailedText, 1},
    };
    for (const Case& c : cases) {
        for (bool pollBefore : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (pollBefore ? ", poll on" : ", poll off"));
            acks.clear();
            // The acknowledgements are tied to byte numbers, so the total must start at zero for
            // each pass.
            written = 0;
            pacer.clear();
            line();
            bench.window.setLivePollActive(pollBefore);
            // Each half is acknowledged with its own opening byte as the command.
            const uint8_t first = c.fuel ? 'F' : 'A', second = c.fuel ? 0xF6 : 0xF8;
            if (c.firstAck) acknowledgeAt(162, first);
            if (c.secondAck) acknowledgeAt(324, second);
            // Starts as true so that the check below also fails if the action never ran. Byte 100
            // lies inside the first half, well before any acknowledgement.
            bool pollDuring = true;
            atByte = {{100, [&] { pollDuring = pollActive(); }}};

            c.fuel ? window->btnWriteFuel_Click() : window->btnWriteIgn_Click();

            const QByteArray bytes = line();
            EXPECT_EQ(bytes.size(), c.bytes);
            EXPECT_EQ(pacer.table(), expectedRows(c.fuel, c.fuel ? fuelMapOut : ignMapOut, c.firstAck,
                                                  c.firstAck && c.secondAck));
            EXPECT_EQ(window->windowTitle(), c.caption);
            EXPECT_EQ(c.fuel ? writeAckState : writeAckCount, c.counter);
            EXPECT_FALSE(pollDuring);
            // The write switches the poll off for its duration and must put back the state it
            // found, not simply switch it on.
            EXPECT_EQ(pollActive(), pollBefore);
            EXPECT_TRUE(bench.prompts.seen.empty());
        }
    }
}

TEST_F(LargeTransferTest, FuelValuesAbove255GoAs255AndTurnTheirBoxesBlue) {
    // One cell in each half, because the halves are sent by separate loops: cell 170 is number 10
    // of the second half.
    fuelMapOut[10] = 300;
    fuelMapOut[170] = 400;
    acknowledgeAt(162, 'F');
    acknowledgeAt(324, 0xF6);
    window->btnWriteFuel_Click();
    const QByteArray bytes = line();
    ASSERT_EQ(bytes.size(), 325);
    // Offset 1 skips the opening byte. For the second half 162 skips the whole first half and 1
    // its own opening byte, so cell 170 is at offset 173.
    EXPECT_EQ(uint8_t(bytes[1 + 10]), 255);
    EXPECT_EQ(uint8_t(bytes[162 + 1 + 10]), 255);
    EXPECT_EQ(window->txtFuel->foreColor(10), QColor(0, 0, 255));
    EXPECT_EQ(window->txtFuel->foreColor(170), QColor(0, 0, 255));
    EXPECT_EQ(window->windowTitle(), largeFuelStoredText);
}

TEST_F(LargeTransferTest, AWriteIsRefusedBeforeItsFirstByte) {
    struct Case {
        const char* name;
        std::function<void()> arrange;
        bool fuel;
        QString message; // empty: none
        QString caption; // empty: unchanged
    };
    // A refused cell is named in a message and in the caption.
    const QString negativeFuel = largeNegativeCellText.arg(319).arg(-1);
    // The first placeholder takes the cell number, the second its value.
    const QString negativeIgnition = largeNegativeCellText.arg(0).arg(-5);
    // As a byte 300 would become 300 - 256 = 44. Cell 200 belongs to the second half, so the check
    // has to cover the whole map before the first byte goes out.
    const QString aboveByte = largeCellAboveByteText.arg(200).arg(300);
    const Case cases[] = {
        {"a fuel cell at -1", [] { fuelMapOut[319] = -1; }, true, negativeFuel, negativeFuel},
        {"an ignition cell at -5", [] { ignMapOut[0] = -5; }, false, negativeIgnition, negativeIgnition},
        // An advance above a byte would go out as another one: refused, also in the second half.
        {"an ignition cell at 300", [] { ignMapOut[200] = 300; }, false, aboveByte, aboveByte},
        {"the framed protocol", [] { newCommunication = 1; }, true, largeOlderProtocolOffText, {}},
        {"the port closed", [this] { bench.port->setPortOpen(false); }, false, {}, notConnectedText},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases change global state, so the maps and the protocol are saved here and put back
        // at the end of each pass.
        const auto fuel = fuelMapOut, ign = ignMapOut;
        const int16_t protocol = newCommunication;
        bench.prompts.seen.clear();
        pacer.clear();
        bench.window.setLivePollActive(true);
        // A known title keeps a caption left by the previous case from passing for this one's.
        window->setWindowTitle("before");
        c.arrange();

        c.fuel ? window->btnWriteFuel_Click() : window->btnWriteIgn_Click();

        EXPECT_TRUE(line().isEmpty());
        expectRefusedBeforeTheFirstByte(pacer, pollActive(), *window, bench.prompts, c.caption, c.message);
        fuelMapOut = fuel;
        ignMapOut = ign;
        newCommunication = protocol;
        // The next case needs an open port, or it would be refused for the wrong reason.
        if (!bench.port->portOpen()) bench.port->setPortOpen(true);
    }
}

TEST_F(LargeTransferTest, ASecondPressWhileAWriteRunsIsRefused) {
    acknowledgeAt(162, 'F');
    acknowledgeAt(324, 0xF6);
    bool buttonEnabled = true;
    // Byte 50 lies in the first half. Had either press got through, its bytes would have made the
    // line longer than 325 and moved the later acknowledgement points.
    atByte = {{50, [&] {
                   buttonEnabled = window->btnReadMisc->isEnabled();
                   window->btnWriteIgn_Click();
                   window->btnReadFuel_Click();
               }}};
    window->btnWriteFuel_Click();
    const QByteArray bytes = line();
    ASSERT_EQ(bytes.size(), 325);
    EXPECT_EQ(bytes.front(), 'F');
    EXPECT_EQ(bytes.back(), 'c');
    EXPECT_FALSE(buttonEnabled);
    EXPECT_EQ(window->windowTitle(), largeFuelStoredText);
    EXPECT_TRUE(window->btnReadMisc->isEnabled());
    // The run must be released at the end, as the buttons are, so that later transfers can start.
    EXPECT_FALSE(SequenceRun::running());
}

TEST_F(LargeTransferTest, TheReadsWriteTheirRequestsOnlyOnAnOpenLineOfTheOlderProtocol) {
    struct Case {
        const char* name;
        // A pointer to the click handler lets one loop drive all four reads.
        void (frmMaps_Large::*click)();
        Rows open;
    };
    const Case cases[] = {
        {"fuel", &frmMaps_Large::btnReadFuel_Click, {"write 66"}},
        {"ignition", &frmMaps_Large::btnReadIgn_Click, {"write 61"}},
        {"misc", &frmMaps_Large::btnReadMisc_Click, {"write 6D"}},
        {"PWM", &frmMaps_Large::btnReadPWM_Click, {"sleep 200", "write 70", "write 00", "write 8F", "pump"}},
    };
    const QString time = systemTimeText(bench.now.time());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bench.window.setLivePollActive(true);
        pacer.clear();
        (window.get()->*c.click)();
        EXPECT_EQ(pacer.table(), c.open);
        // The number of rows tells the PWM read, with five, from the three single-letter reads,
        // because its caption differs.
        EXPECT_EQ(window->windowTitle(),
                  (c.open.size() > 1 ? QStringLiteral("PWM table Received ")
                                     : QStringLiteral("Receiving data from Device...")) +
                      time);
        EXPECT_TRUE(pollActive());
        line();

        // On a closed port nothing is written or even paced. The letter reads still show their
        // receiving caption, while the PWM read reports that there is no connection.
        bench.port->setPortOpen(false);
        pacer.clear();
        (window.get()->*c.click)();
        EXPECT_TRUE(pacer.table().empty());
        EXPECT_EQ(window->windowTitle(), c.open.size() > 1
                                             ? notConnectedText
                                             : QStringLiteral("Receiving data from Device...") + time);
        bench.port->setPortOpen(true);

        newCommunication = 1;
        bench.prompts.seen.clear();
        (window.get()->*c.click)();
        EXPECT_TRUE(line().isEmpty());
        EXPECT_TRUE(runQueuedPrompts()); // what the event loop shows once the transfer has returned
        ASSERT_EQ(bench.prompts.seen.size(), 1u);
        EXPECT_EQ(bench.prompts.seen[0].text, largeOlderProtocolOffText);
        newCommunication = 0;
    }
}

TEST_F(LargeTransferTest, TheButtonsAndTimersRunTheirHandlers) {
    // Here the press goes through the button's signal, so the connection is tested as well as the
    // handler.
    window->btnReadMisc->click();
    EXPECT_EQ(line(), QByteArray("m"));
    window->TimeOutTimer->start(1);
    window->TimerInitialGetData->start(1);
    // Waits for both timers: one must have counted at least once, the other must have stopped
    // itself after its single tick.
    EXPECT_TRUE(waitForEvents(
        [this] { return window->timeOutCount > 0 && !window->TimerInitialGetData->isActive(); }, 5000));
    // The length is given because the request contains a zero byte, at which a plain C string
    // would end.
    EXPECT_EQ(line(), QByteArray("mfap\x00\x8F", 6));
}

TEST_F(LargeTransferTest, TheInitialTickReadsMiscFuelIgnitionAndPwmOnce) {
    window->TimerInitialGetData->start();
    window->TimerInitialGetData_Timer();
    EXPECT_FALSE(window->TimerInitialGetData->isActive());
    // The first of the two closing pumps belongs to the PWM read, the second to the tick itself.
    EXPECT_EQ(pacer.table(), (Rows{"write 6D", "pump", "write 66", "pump", "write 61", "pump", "sleep 200",
                                   "write 70", "write 00", "write 8F", "pump", "pump"}));
    EXPECT_EQ(window->windowTitle(),
              QStringLiteral("PWM table Received ") + systemTimeText(bench.now.time()));

    // With the framed protocol, or with the port closed, the tick only stops its timer.
    for (bool framed : {true, false}) {
        pacer.clear();
        // Each pass blocks the tick for one reason only: first the framed protocol on an open
        // port, then the older protocol on a closed one.
        newCommunication = framed ? 1 : 0;
        if (!framed) bench.port->setPortOpen(false);
        window->TimerInitialGetData->start();
        window->TimerInitialGetData_Timer();
        EXPECT_FALSE(window->TimerInitialGetData->isActive());
        EXPECT_TRUE(pacer.table().empty());
        EXPECT_TRUE(bench.prompts.seen.empty());
    }
}

TEST_F(LargeTransferTest, TheTimeOutCountStopsAt30000) {
    EXPECT_EQ(window->timeOutCount, 0);
    window->TimeOutTimer_Timer();
    EXPECT_EQ(window->timeOutCount, 1);
    // From 29999 the first tick reaches the limit and the second must leave it there.
    window->timeOutCount = 29999;
    window->TimeOutTimer_Timer();
    window->TimeOutTimer_Timer();
    EXPECT_EQ(window->timeOutCount, 30000);
}

// Calls the synchronous readers directly, with a timer and a counter of its own in place of the
// window's.
class SyncReaderTest : public LargeTransferTest {
  protected:
    // Feeds the answer once the request letter is on the line, without a receive event (the
    // reader takes the bytes off the port itself).
    void answerWith(QByteArray answer) {
        // The slot runs inside the write, so the answer is already waiting on the port when the
        // reader comes to look for it.
        QObject::connect(bench.port, &MemorySerialPort::written, bench.port,
                         [this, answer](const QByteArray& b) {
                             if (b.size() == 1 && (b[0] == 'f' || b[0] == 'a'))
                                 bench.port->feed(answer, false);
                         });
    }
    // Builds a whole answer: the echoed letter, 160 values from 20 to 179 and the letter's
    // complement, 0x99 for 'f' (0x66). Values above 127 check that the reader takes the bytes as
    // unsigned.
    static QByteArray half(char letter) {
        QByteArray a(1, letter);
        for (int i = 0; i < 160; ++i)
            a.append(char(i + 20));
        a.append(char(255 - uint8_t(letter)));
        return a;
    }
    QTimer timeOut;
    int16_t count = 0;
};

TEST_F(SyncReaderTest, AFuelHalfIsStoredAndRepaintedAfterItsEchoAndBeforeItsComplement) {
    // Old bytes must be dropped before the request, or the 's' would be taken for the echo.
    bench.port->feed(QByteArray("stale"), false);
    answerWith(half('f'));
    bool repainted = false;
    bench.window.setLivePollActive(true);
    EXPECT_TRUE(readFuelHalfSync(window.get(), count, &timeOut, [&] { repainted = true; }));
    EXPECT_TRUE(repainted);
    EXPECT_EQ(fuelMapIn[0], 20);
    // The last cell of the half is 159 + 20 = 179; the cell after it stays untouched.
    EXPECT_EQ(fuelMapIn[159], 179);
    EXPECT_EQ(fuelMapIn[160], 0);
    EXPECT_EQ(window->windowTitle(), "Fuel Kartan haku onnistui!");
    EXPECT_FALSE(timeOut.isActive());
    EXPECT_EQ(count, 0);
    EXPECT_TRUE(pollActive());
    EXPECT_EQ(bench.port->takeWritten(), QByteArray("f"));
}

TEST_F(SyncReaderTest, AnIgnitionHalfShowsTheRawValuesInRed) {
    answerWith(half('a'));
    // The false argument asks for a real read; true skips it.
    EXPECT_TRUE(readIgnHalfSync(window.get(), window->txtIgn, false, count, &timeOut));
    EXPECT_EQ(ignMapIn[5], 25);
    EXPECT_EQ(window->txtIgn->text(5), "25");
    EXPECT_EQ(window->txtIgn->foreColor(159), QColor(255, 0, 0));
    EXPECT_EQ(window->windowTitle(), "Kartan haku onnistui!");
}

TEST_F(SyncReaderTest, AWrongEchoEndsTheReadAtOnce) {
    answerWith(QByteArray("x"));
    // A known filling shows that a failed read leaves the map alone. Nothing advances count in
    // this test, so the wrong echo itself has to end the read.
    fuelMapIn.fill(3);
    EXPECT_FALSE(readFuelHalfSync(window.get(), count, &timeOut, [] {}));
    EXPECT_EQ(window->windowTitle(), "Fuel Kartan haku epäonnistui!");
    EXPECT_EQ(fuelMapIn[0], 3);
}

TEST_F(SyncReaderTest, SilenceEndsTheReadAfterFiveTimeOutSecondsWithTheCaptionUnchanged) {
    // The time-out timer counts the seconds, here one a millisecond.
    timeOut.setInterval(1);
    // Only the interval and the counting are set up here; the test does not start the timer
    // itself.
    QObject::connect(&timeOut, &QTimer::timeout, [this] { countTimeOutSecond(count); });
    bench.port->takeWritten();
    window->setWindowTitle("before");
    EXPECT_FALSE(readIgnHalfSync(window.get(), window->txtIgn, false, count, &timeOut));
    // The caption from the start of the read stays; neither the success nor the failure text
    // replaces it.
    EXPECT_EQ(window->windowTitle(), "Getting data from Zorvalite!");
    EXPECT_EQ(count, 0);
    EXPECT_FALSE(timeOut.isActive());
}

TEST_F(SyncReaderTest, ASkippedIgnitionReadOnlyEndsTheCountAndSwitchesThePollOn) {
    // The count, the running timer and the stopped poll are all set opposite to the expected
    // result, so each effect of the skipped read is visible.
    count = 12;
    timeOut.start(1000);
    bench.window.setLivePollActive(false);
    EXPECT_FALSE(readIgnHalfSync(window.get(), window->txtIgn, true, count, &timeOut));
    EXPECT_EQ(count, 0);
    EXPECT_FALSE(timeOut.isActive());
    EXPECT_TRUE(pollActive());
    EXPECT_TRUE(bench.port->takeWritten().isEmpty());
}

} // namespace
