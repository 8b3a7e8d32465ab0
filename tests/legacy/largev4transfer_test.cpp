// The framed large map window's transfers: the row-by-row read requests with their captions,
// the cell-by-cell writes with the acknowledgement wait and the store request, the refusals
// before the first packet, the timers and LoadMisc.
#include "basic/datetext.h"
#include "basic/numbers.h"
#include "data/globals.h"
#include "legacy/frmMaps_LargeV4.h"
#include "legacy/large_refusal.h"
#include "legacy/largetransfer.h"
#include "legacy/legacy_bench.h"
#include "legacy/mapmarks.h"
#include "link/protocol.h"
#include "link/sequence.h"
#include "platform/clock.h"
#include "platform/locale.h"
#include "support/memory_line.h"

#include <QPushButton>
#include <QTimer>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

using Rows = std::vector<std::string>;

// Works like a small ECU around the window: the port's written signal counts the packets and the
// title signal records the captions, and either can queue an acknowledgement. The pacer logs
// packets, pumps and sleeps in the order the transfer makes them.
class LargeV4TransferTest : public ::testing::Test {
  protected:
    LargeV4TransferTest() {
        // The live poll, where a test switches it on, stays off the line: only its state counts.
        bench.window.setLivePollInterval(3600000);
        // The marks of known cells are global, so they are cleared before and after each test;
        // otherwise one test could make a map writable for the next.
        resetMapMarks();
        window = std::make_unique<frmMaps_LargeV4>();
        window->Form_Load(15500);
        // Keeps the window's timers from ticking during the pumps of a transfer.
        for (QTimer* t : window->findChildren<QTimer*>())
            t->stop();
        // The values reach past one byte but stay inside a word: fuel goes up to 1023 * 61 = 62403
        // and ignition up to 299. Both bytes of a cell are therefore exercised; fuel cell 100 is
        // 6100, sent as 23 and 212.
        for (int i = 0; i < 1024; ++i) {
            fuelMapOut[size_t(i)] = i * 61;
            ignMapOut[size_t(i)] = i % 300;
        }
        // Qt emits this signal only when the title really changes, so a caption set twice in a row
        // is recorded once.
        QObject::connect(window.get(), &QWidget::windowTitleChanged, [this](const QString& t) {
            captions.push_back(t);
            if (t == ackOnCaption) acknowledgeSoon();
        });
        // Each packet arrives as one write, so the count is also the number of the cell packet,
        // starting at 1.
        QObject::connect(bench.port, &MemorySerialPort::written, bench.port, [this](const QByteArray&) {
            ++writes;
            if (writes <= ackUpTo && writes != dropAck) acknowledgeSoon();
        });
        // Drops what loading the window recorded, so that row and caption numbers start with the
        // tested call.
        pacer.clear();
        captions.clear();
    }
    ~LargeV4TransferTest() override {
        // The window is destroyed before the marks are reset, while the members its title signal
        // writes to still exist.
        window.reset();
        resetMapMarks();
    }
    // The ECU's msgWriteAck, arriving at the next turn of the event loop.
    void acknowledgeSoon() {
        // Queued, so the frame reaches the port at a pump and never inside the write or title
        // change that caused it.
        QMetaObject::invokeMethod(
            &bench.window, [this] { receiveFrame(*bench.port, msgWriteAck, {}); }, Qt::QueuedConnection);
    }
    // Enabled itself, whether or not its page is shown.
    static bool ownEnabled(const QWidget* w) { return w->isEnabledTo(w->parentWidget()); }
    bool pollActive() const { return bench.window.TimerRequestData->isActive(); }
    // Takes the first list by value and appends to that copy, so a caller's list changes only when
    // the result is assigned back.
    static Rows join(Rows a, const Rows& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    }

    // The rows a write's step list gives: every cell packet with its pause, the pending state,
    // the 200 ms pause and the polls, ending with the store request on the acknowledgement.
    // The receiver lets events run once more after each acknowledgement it takes in: after the
    // pump that follows each write acknowledged (1 to ackUpTo but dropAck), or the first pump
    // of the pause.
    static Rows expectedWrite(uint8_t map, const std::array<int32_t, 1024>& values, int ackUpTo, int dropAck,
                              bool ackInPause, bool acknowledged) {
        Rows r;
        // A cell's index splits into row and column by 32, its value into high and low byte by
        // 256. Fuel cell 33 is row 1, column 1, with 33 * 61 = 2013 sent as 7 and 221.
        for (int i = 0; i < 1024; ++i) {
            const int32_t v = values[size_t(i)];
            r.push_back(frameRow(reqMapCellWrite, {map, 2, uint8_t(i / 32), uint8_t(i % 32), uint8_t(v / 256),
                                                   uint8_t(v % 256)}));
            r.push_back("sleep 5");
            r.push_back("pump");
            // The loop index starts at 0 and the packet numbers at 1, hence the i + 1.
            if (i + 1 <= ackUpTo && i + 1 != dropAck) r.push_back("pump");
        }
        r.push_back("pump");
        // An acknowledgement triggered by a caption after the last cell is taken in at this pump
        // and gives one more.
        if (ackInPause) r.push_back("pump");
        r = join(r, {"sleep 5", "pump", "sleep 200", "pump"});
        const bool fuel = map == 0;
        // Fuel waits up to 151 turns of 5 ms and ignition up to 201. A complete set of
        // acknowledgements ends the wait in its first turn; otherwise all turns run and no store
        // request follows.
        for (int d = 0; d < (fuel ? 151 : 201); ++d) {
            r = join(r, {"pump", "sleep 5"});
            if (acknowledged) {
                r = join(r, fuel ? Rows{"pump", "sleep 100", "pump"} : Rows{"sleep 100"});
                // The store request carries the same data for both maps.
                r.push_back(frameRow(reqApplyGroup, {1, 2}));
                break;
            }
        }
        // The closing pause follows in either outcome, but is shorter for ignition.
        r.push_back(fuel ? "sleep 100" : "sleep 20");
        return r;
    }

    LegacyBench bench;
    RecordingPacer pacer{bench.port};
    std::unique_ptr<frmMaps_LargeV4> window;
    std::vector<QString> captions;
    int writes = 0;
    // The ECU acknowledges the writes numbered 1 to ackUpTo but dropAck, each at the next turn
    // of the event loop, and one more when the window shows ackOnCaption.
    int ackUpTo = 0;
    // The packet count is at least 1 when compared, so -1 drops nothing.
    int dropAck = -1;
    // The title to answer with one extra acknowledgement, used to place it after the last cell.
    QString ackOnCaption;
};

TEST_F(LargeV4TransferTest, TheFuelReadAsksForBothAxesAndThe32RowsWithItsCaptions) {
    // A time format other than "hh:mm:ss": the captions give the time as the system writes it.
    const ScopedSystemLocale locale(QLocale(QLocale::English, QLocale::UnitedStates));
    const QDateTime now = currentDateTime();
    window->btnReadFuel_Click();
    Rows expected;
    // The two axis requests come first and have the longer pause, 50 ms against 25 ms for a row.
    for (uint8_t kind : {10, 11})
        expected = join(expected, {frameRow(reqMapRead, {0, kind, 0, 0}), "pump", "sleep 50", "pump"});
    for (int row = 0; row < 32; ++row)
        expected =
            join(expected, {frameRow(reqMapRead, {0, 2, uint8_t(row), 100}), "pump", "sleep 25", "pump"});
    EXPECT_EQ(pacer.table(), expected);

    // One opening caption, two for the axes, one for each of the 32 rows and a closing one make
    // 36.
    ASSERT_EQ(captions.size(), 1u + 2 + 32 + 1);
    EXPECT_EQ(captions[0], "Receiving FUEL data from Device...2:05:09 PM");
    EXPECT_EQ(captions[1], "Downloading  FUEL data: 0 %");
    EXPECT_EQ(captions[2], "Downloading  FUEL data: 1 %");
    EXPECT_EQ(captions[3], "Downloading  FUEL data: 0%");
    // The percentage is the row times 100 over 31, cut to a whole number: row 1 gives 3, row 2
    // gives 6, row 30 gives 96 (from 96.77) and row 31 reaches 100.
    EXPECT_EQ(captions[4], "Downloading  FUEL data: 3%");
    EXPECT_EQ(captions[5], "Downloading  FUEL data: 6%");
    EXPECT_EQ(captions[33], "Downloading  FUEL data: 96%");
    EXPECT_EQ(captions[34], "Downloading  FUEL data: 100%");
    // The closing caption speaks only of data requested, since the window does not take in the
    // answers.
    EXPECT_TRUE(captions[35].startsWith("FUEL data: 100 % requested;"));
    EXPECT_TRUE(captions[35].contains("this window receives no map data"));
    EXPECT_TRUE(captions[35].endsWith(dateText(now.date()) + " 2:05:09 PM")) << captions[35].toStdString();
}

TEST_F(LargeV4TransferTest, TheOtherReadsFollowTheirOwnPacing) {
    struct Case {
        const char* name;
        void (frmMaps_LargeV4::*click)();
        Rows head; // before the rows
        uint8_t map, kind;
        bool pumpAfterRequest;
        QString firstRowCaption;
    };
    // Only ignition asks for axes first. PWM and the wide-band log share map number 3 and differ
    // in the kind, 1 and 2.
    const Case cases[] = {
        {"ignition",
         &frmMaps_LargeV4::btnReadIgn_Click,
         {frameRow(reqMapRead, {1, 10, 0, 0}), "pump", "sleep 50", "pump",
          frameRow(reqMapRead, {1, 11, 0, 0}), "pump", "sleep 50", "pump"},
         1,
         2,
         false,
         "Downloading  IGN data: 0%"},
        {"PWM", &frmMaps_LargeV4::btnReadPWM_Click, {}, 3, 1, false, "Downloading  PWM data: 0%"},
        {"wide-band log",
         &frmMaps_LargeV4::btnReadWBOLog_Click,
         {},
         3,
         2,
         false,
         "Downloading WBO log data: 0%"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pacer.clear();
        captions.clear();
        bench.window.setLivePollActive(true);
        (window.get()->*c.click)();
        Rows expected = c.head;
        // Unlike the fuel read, these rows have no pump between the request and its pause.
        for (int row = 0; row < 32; ++row)
            expected = join(expected,
                            {frameRow(reqMapRead, {c.map, c.kind, uint8_t(row), 100}), "sleep 25", "pump"});
        EXPECT_EQ(pacer.table(), expected);
        EXPECT_TRUE(std::find(captions.begin(), captions.end(), c.firstRowCaption) != captions.end());
        ASSERT_FALSE(captions.empty());
        EXPECT_TRUE(captions.back().endsWith(dateText(currentDateTime().date()) + " " +
                                             systemTimeText(currentDateTime().time())));
        EXPECT_TRUE(pollActive()) << "reads leave the live poll running";
    }
    // The captions are cleared at the start of each case, so those left here belong to the
    // wide-band log, the last one.
    ASSERT_GE(captions.size(), 3u);
    EXPECT_EQ(captions[1], "Downloading WBO log data: 0 %");
    EXPECT_EQ(captions[2], "Downloading WBO log data: 1 %");
}

TEST_F(LargeV4TransferTest, AReadOnAClosedPortSaysNotConnectedAndNeverDone) {
    bench.port->setPortOpen(false);
    for (auto click : {&frmMaps_LargeV4::btnReadFuel_Click, &frmMaps_LargeV4::btnReadIgn_Click,
                       &frmMaps_LargeV4::btnReadPWM_Click, &frmMaps_LargeV4::btnReadWBOLog_Click}) {
        pacer.clear();
        (window.get()->*click)();
        EXPECT_TRUE(pacer.table().empty());
        EXPECT_EQ(window->windowTitle(), notConnectedText);
    }
    // The captions were not cleared between the clicks, so this covers all four reads.
    for (const QString& c : captions)
        EXPECT_FALSE(c.contains("DONE")) << c.toStdString();
}

TEST_F(LargeV4TransferTest, TheWritesStoreOnlyWhenTheEcuAcknowledgedEveryCellAndTheLastOneLast) {
    // Stands for 1023 confirmed cells out of 1024.
    const QString oneMissing = unconfirmedCellsText(1023, 1024);
    struct Case {
        const char* name;
        bool fuel;
        int ackUpTo;        // the ECU acknowledges the writes (from 1) up to this one
        int dropAck;        // but not this one (-1: none)
        QString ackCaption; // and once more after this caption
        bool stored;
        QString caption;
    };
    // The caption depends on which acknowledgement is missing. Without the last one the write
    // reports a plain failure; if an earlier one is lost but the last arrives, it names the
    // unconfirmed cell count. In both cases nothing is stored and the wait runs its full length.
    const Case cases[] = {
        {"fuel, every cell acknowledged", true, 1024, -1, {}, true, largeFuelStoredText},
        {"fuel, the last one in the pause", true, 1023, -1, "Sending.. 32  0", true, largeFuelStoredText},
        {"fuel, the last cell not acknowledged", true, 1023, -1, {}, false, largeFuelFailedText},
        {"fuel, never", true, 0, -1, {}, false, largeFuelFailedText},
        {"fuel, one cell's acknowledgement dropped", true, 1024, 500, {}, false, oneMissing},
        {"ignition, every cell acknowledged", false, 1024, -1, {}, true, largeIgnStoredText},
        {"ignition, the last one in the pause", false, 1023, -1, "Sending.. 32  0", true, largeIgnStoredText},
        {"ignition, never", false, 0, -1, {}, false, largeIgnFailedText},
        {"ignition, the first cell's acknowledgement dropped", false, 1024, 1, {}, false, oneMissing},
    };
    for (const Case& c : cases) {
        for (bool pollBefore : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (pollBefore ? ", poll on" : ", poll off"));
            // A write needs the whole map marked as known, or it is refused before the first
            // packet. Index 0 is fuel and 1 is ignition.
            mapKnownCells[c.fuel ? 0 : 1].set();
            bench.window.setLivePollActive(pollBefore);
            pacer.clear();
            bench.port->takeWritten();
            // ackUpTo and dropAck refer to packet numbers, so the count restarts for each pass.
            writes = 0;
            ackUpTo = c.ackUpTo;
            dropAck = c.dropAck;
            ackOnCaption = c.ackCaption;
            c.fuel ? window->btnWriteFuel_Click() : window->btnWriteIgn_Click();
            // A non-empty ackCaption means that the last acknowledgement comes in the pause, which
            // moves one pump in the expected rows.
            EXPECT_EQ(pacer.table(), expectedWrite(c.fuel ? 0 : 1, c.fuel ? fuelMapOut : ignMapOut, c.ackUpTo,
                                                   c.dropAck, !c.ackCaption.isEmpty(), c.stored));
            EXPECT_EQ(window->windowTitle(), c.caption);
            // The poll returns to the state it had before the write, whether that was on or off.
            EXPECT_EQ(pollActive(), pollBefore);
        }
    }
}

TEST_F(LargeV4TransferTest, TheWriteCaptionsCountTheCellsInTenths) {
    mapKnownCells[0].set();
    // No acknowledgement is arranged, so the write sends all its cells, waits in vain and ends
    // with the failure caption.
    window->btnWriteFuel_Click();
    ASSERT_GE(captions.size(), 1027u);
    EXPECT_EQ(captions[0], "Sending  fuel data");
    EXPECT_EQ(captions[1], "Sending INJ MAP: 0 %");
    EXPECT_EQ(captions[2], "Sending INJ MAP: " + numberText(0.1) + " %");
    // The figure is the cell index divided by ten, not a share of 1024, so the last cell, 1023,
    // shows 102.3.
    EXPECT_EQ(captions[1024], "Sending INJ MAP: " + numberText(102.3) + " %");
    EXPECT_EQ(captions[1025], "Sending.. 32  0");
    EXPECT_EQ(captions[1026], "Sending 2.. 32  0");
    EXPECT_EQ(captions.back(), largeFuelFailedText);
}

TEST_F(LargeV4TransferTest, AWordCellGoesHighByteFirstAndAnythingOutsideAWordIsRefused) {
    mapKnownCells[0].set();
    // The largest value a word can hold must still pass, in cell 33, which is row 1, column 1.
    fuelMapOut[33] = 65535;
    window->btnWriteFuel_Click();
    const std::vector<ecusim::Frame> frames = takeSentFrames(*bench.port);
    // Stops the test before frame 33 is read if fewer frames were sent.
    ASSERT_GE(frames.size(), 34u);
    EXPECT_EQ(frames[33].data, (Bytes{0, 2, 1, 1, 255, 255}));

    struct Case {
        const char* name;
        std::function<void()> arrange;
        QString message;
        QString caption;
    };
    // 65536 is the first value too large: its high part, 256, would become 0 in a byte and the
    // cell would go out as 0. The bad cells are the last and the first of the map, so the check
    // must cover both ends.
    const Case cases[] = {
        {"65536", [] { fuelMapOut[1023] = 65536; }, largeCellAboveWordText.arg(1023).arg(65536), {}},
        {"-1", [] { fuelMapOut[0] = -1; }, largeNegativeCellText.arg(0).arg(-1), {}},
        {"a fresh program",
         [] { resetMapMarks(); },
         "Not sent: only 0 of the map's 1024 cells are known. In this window only \"Hae arvot tiedostosta\" "
         "with a file of 1024 cells that was saved with the map whole makes a map known. Nothing was sent.",
         {}},
        {"one cell unknown", [] { mapKnownCells[0].reset(700); }, largeMapUnknownText.arg(1023), {}},
        {"the port closed", [this] { bench.port->setPortOpen(false); }, {}, notConnectedText},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto saved = fuelMapOut;
        // The marks are set before arrange runs, because two of the cases clear some or all of
        // them. This also repairs what the previous case cleared.
        mapKnownCells[0].set();
        bench.prompts.seen.clear();
        bench.window.setLivePollActive(true);
        window->setWindowTitle("before");
        pacer.clear();
        c.arrange();
        window->btnWriteFuel_Click();
        expectRefusedBeforeTheFirstByte(pacer, pollActive(), *window, bench.prompts, c.caption, c.message);
        // Restores the map, so a bad value from one case cannot cause the refusal in the next.
        fuelMapOut = saved;
        if (!bench.port->portOpen()) bench.port->setPortOpen(true);
    }
}

TEST_F(LargeV4TransferTest, AWriteWhoseLineGoesPartWayStopsThereAndSaysWhy) {
    mapKnownCells[0].set();
    for (const LineEnding& ending : lineEndings()) {
        SCOPED_TRACE(ending.name);
        // The previous ending may have left the port closed.
        if (!bench.port->portOpen()) bench.port->setPortOpen(true);
        takeSentFrames(*bench.port);
        captions.clear();
        // Lives for one pass of the loop, so each ending gets a pacer of its own.
        LineEndingPacer ends(*bench.port, 300, ending.end); // at the pause after the 300th cell
        window->btnWriteFuel_Click();
        // Exactly 300 packets: the write has to notice the ended line at that pause and send no
        // further cell.
        EXPECT_EQ(takeSentFrames(*bench.port).size(), 300u);
        EXPECT_EQ(window->windowTitle(), ending.why);
        for (const QString& c : captions)
            EXPECT_NE(c, largeFuelStoredText);
        // A write that breaks off must release the run as well, or the next pass could not start
        // its own.
        EXPECT_FALSE(SequenceRun::running());
    }
}

TEST_F(LargeV4TransferTest, ASecondPressWhileAWriteRunsIsRefused) {
    mapKnownCells[0].set();
    mapKnownCells[1].set();
    bool enabledDuring = true;
    // The zero timer fires once events run, which happens at a pump inside the write started
    // below.
    QTimer::singleShot(0, window.get(), [&] {
        enabledDuring = ownEnabled(window->btnReadPWM);
        window->btnWriteIgn_Click();
        window->btnReadIgn_Click();
    });
    window->btnWriteFuel_Click();
    const std::vector<ecusim::Frame> frames = takeSentFrames(*bench.port);
    // With no acknowledgements there is no store request, so the line holds the 1024 fuel cells
    // alone. A read request would raise the count, and an ignition cell would begin with map
    // number 1 instead of 0.
    EXPECT_EQ(frames.size(), 1024u);
    EXPECT_TRUE(
        std::all_of(frames.begin(), frames.end(), [](const ecusim::Frame& f) { return f.data.at(0) == 0; }));
    EXPECT_FALSE(enabledDuring);
    EXPECT_TRUE(ownEnabled(window->btnReadPWM));
}

TEST_F(LargeV4TransferTest, TheTimersAndLoadMisc) {
    window->TimerInitialGetData->start();
    window->TimerInitialGetData_Timer();
    EXPECT_FALSE(window->TimerInitialGetData->isActive());
    // In this window the initial tick only lets events run four times and sends nothing.
    EXPECT_EQ(pacer.table(), (Rows{"pump", "pump", "pump", "pump"}));
    EXPECT_TRUE(bench.port->takeWritten().isEmpty());

    // The first tick reaches 30000 and the second must not go beyond it.
    window->timeOutCount = 29999;
    window->TimeOutTimer_Timer();
    window->TimeOutTimer_Timer();
    EXPECT_EQ(window->timeOutCount, 30000);

    pacer.clear();
    // The timer runs, the count stands at 30000 and the poll is off, so each change LoadMisc makes
    // can be seen.
    window->TimeOutTimer->start();
    bench.window.setLivePollActive(false);
    EXPECT_EQ(window->LoadMisc(false), 0);
    EXPECT_EQ(window->timeOutCount, 0);
    EXPECT_FALSE(window->TimeOutTimer->isActive());
    EXPECT_TRUE(pollActive());
    EXPECT_EQ(pacer.table(), (Rows{"sleep 10"}));
}

} // namespace
