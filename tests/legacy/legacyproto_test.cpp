// The older protocol's answer dispatcher on the main window: EEPROM bytes and words with their
// bounds, version and settings, map halves and write acknowledgements, device start, alarm,
// debug values, the version request and the offline demo.
#include "basic/datetext.h"
#include "data/globals.h"
#include "legacy/frmMaps_Large.h"
#include "legacy/frmMisc.h"
#include "legacy/legacy_bench.h"
#include "legacy/legacyprotocol.h"
#include "legacy/mapmarks.h"
#include "platform/textboxgrid.h"
#include "support/separators.h"
#include "tools/frmIGNDebug.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Answers go straight into DoCommand through the bench, so no framing or checksum takes part; a
// test gives only the command byte and its data.
class OlderDispatcher : public ::testing::Test {
  protected:
    // The bytes count up from first, so neighbouring cells differ and a half stored one cell off
    // is noticed: filled(160, 3) runs from 3 to 162.
    Bytes filled(size_t n, uint8_t first) {
        Bytes b(n);
        for (size_t k = 0; k < n; ++k)
            b[k] = uint8_t(first + k);
        return b;
    }
    // The bench's clock stands still, so a caption or read time made during the answer equals this
    // text exactly.
    QString timeNow() const { return systemTimeText(bench.now.time()); }
    LegacyBench bench;
};

// The value comes first, then the address with its low byte first: 0xB8, 0x0B is 184 + 11 * 256 =
// 3000. An accepted byte goes into both legacyEEImage and eeImage, with the time of its reading.
TEST_F(OlderDispatcher, AnEepromByteIsStoredAtItsAddressOrNowhere) {
    struct Case {
        Bytes data;
        int address; // -1: nowhere
    };
    const Case cases[] = {
        {{7, 5}, 0},              // no address: 0
        {{9, 0x10, 0x02}, 0x210}, // 528
        {{4, 0xB8, 0x0B}, 3000},  // the last byte of the image
        {{6, 0xB9, 0x0B}, -1},    // 3001: outside the image
        {{6, 0xFF, 0xFF}, -1},    // 65535
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        // Unloaded for each case, so that loaded() afterwards tells whether this very answer
        // created the window.
        frmMisc::unload();
        legacyEEImage.fill(0);
        bench.command('T', c.data);
        if (c.address < 0) {
            // The image holds addresses 0 to 3000. All 3001 entries must still be zero, so the 6
            // was neither stored at a wrapped address nor clamped to the last one.
            EXPECT_EQ(std::count(legacyEEImage.begin(), legacyEEImage.end(), 0), 3001);
            EXPECT_EQ(frmMisc::loaded(), nullptr);
            continue;
        }
        EXPECT_EQ(legacyEEImage[size_t(c.address)], c.data[0]);
        EXPECT_EQ(legacyEEReadTimes[size_t(c.address)], timeNow());
        // The stamp counts milliseconds since the epoch and so tells days apart, which the time
        // text alone cannot.
        EXPECT_EQ(legacyEEReadStamps[size_t(c.address)], bench.now.toMSecsSinceEpoch());
        EXPECT_EQ(eeImage[size_t(c.address)].value.toDouble(), c.data[0]);
        ASSERT_NE(frmMisc::loaded(), nullptr);
        EXPECT_TRUE(frmMisc::loaded()->isHidden());
        EXPECT_EQ(frmMisc::loaded()->TextArvo->text(), QString::number(c.data[0]));
    }
}

// Data and address both come low byte first: 1 + 2 * 256 = 513 goes to address 100. The byte image
// gets the two halves separately, while eeImage gets the whole word at the first address only.
TEST_F(OlderDispatcher, AnEepromWordFillsTwoBytesAndStopsAtTheImagesEnd) {
    bench.command('U', {0x01, 0x02, 100, 0});
    EXPECT_EQ(legacyEEImage[100], 1);
    EXPECT_EQ(legacyEEImage[101], 2);
    EXPECT_EQ(eeImage[100].value.toDouble(), 513);
    ASSERT_NE(frmMisc::loaded(), nullptr);
    EXPECT_EQ(frmMisc::loaded()->TextArvo->text(), "513");

    frmMisc::unload();
    // At 3000 the second byte would fall on 3001. The first byte is still stored, but the word's
    // value and the window are left out; the 77 shows that eeImage was not touched.
    eeImage[3000].value = Value(77);
    bench.command('U', {0x05, 0x06, 0xB8, 0x0B});
    EXPECT_EQ(legacyEEImage[3000], 5);
    EXPECT_EQ(eeImage[3000].value.toDouble(), 77);
    EXPECT_EQ(frmMisc::loaded(), nullptr);

    // Three bytes hold no address.
    legacyEEImage.fill(0);
    // The image was cleared just before, so a word stored under half an address, such as 0x10,
    // would show up as a non-zero entry.
    bench.command('U', {0x05, 0x06, 0x10});
    EXPECT_EQ(std::count(legacyEEImage.begin(), legacyEEImage.end(), 0), 3001);
}

// Features and version come high byte first: 0 * 256 + 3 = 3, and 4 * 256 + 0x6A = 1130, which is
// 1.13. The software type would be a fifth byte; without it the type, the caption and the offset
// table must stay as set here.
TEST_F(OlderDispatcher, AVersionAnswerWithoutSoftwareTypeLeavesTypeCaptionAndOffsets) {
    swType = 30;
    setEEOffsets(30);
    // A copy, not a reference, so the comparison at the end would notice a reloaded table.
    const auto offsets = eeOffsetTable;
    bench.window.setStatusCaption("Caption");
    bench.window.TimerGetSettings->start();
    bench.command('y', {0, 3, 4, 0x6A});
    EXPECT_EQ(ecuFeatures, 3);
    EXPECT_EQ(ecuVersion, 1.13f);
    EXPECT_EQ(bench.window.lblFeatures->text(), "3");
    EXPECT_EQ(eeImage[39999].descriptor, "HWRev");
    // The version is a float widened to double, so it is compared with double(1.13f); the literal
    // 1.13 is a slightly different number.
    EXPECT_EQ(eeImage[39999].value.toDouble(), double(1.13f));
    EXPECT_FALSE(bench.window.lblHwver->isHidden());
    EXPECT_FALSE(bench.window.TimerGetSettings->isActive());
    EXPECT_EQ(swType, 30);
    EXPECT_EQ(bench.window.windowTitle(), "Caption");
    EXPECT_EQ(eeOffsetTable, offsets);
}

// Types 14, 15 and 213 hold the map in two halves, so the first half's answer triggers the request
// F5 for the rest. Types 12 and 0 send nothing, yet the caption says 50% for them too.
TEST_F(OlderDispatcher, TheFuelMapsFirstHalfAsksForTheSecondOnlyForTwoHalfTypes) {
    fMapsLarge = new frmMaps_Large;
    fMapsLarge->Form_Load(); // the window the handlers fill has its cells
    for (int type : {14, 15, 213, 12, 0}) {
        SCOPED_TRACE(type);
        swType = type;
        // Cleared on each pass, since the clock stands still and the caption of the pass before
        // would otherwise satisfy the check.
        fMapsLarge->setWindowTitle(QString());
        bench.command('f', filled(160, 1));
        const bool twoHalves = type != 12 && type != 0;
        EXPECT_EQ(bench.written(), twoHalves ? "F5" : "");
        EXPECT_EQ(fMapsLarge->windowTitle(), "Received 50% Fuel map " + timeNow());
    }
    bench.command(0xF5, filled(160, 2));
    EXPECT_EQ(fMapsLarge->windowTitle(), "Received 100% Fuel map " + timeNow());
    swType = 14;
    // The ignition map's first half asks for its second in the same way, with F7, but its caption
    // names no percentage.
    bench.command('a', filled(160, 3));
    EXPECT_EQ(bench.written(), "F7");
    EXPECT_EQ(fMapsLarge->windowTitle(), "Received Ignition map " + timeNow());
    EXPECT_EQ(ignMapOut[159], uint8_t(3 + 159));
}

TEST_F(OlderDispatcher, TheShownLargeWindowTakesTheFuelAnswerIntoAll320CellsAndAsksForTheSecondHalf) {
    swType = 14;
    bench.window.showLargeMaps();
    ASSERT_FALSE(fMapsLarge.isNull());
    frmMaps_Large& w = *fMapsLarge;
    EXPECT_TRUE(w.isVisible());
    EXPECT_TRUE(w.loadComplete()) << "showing ran the load first";
    EXPECT_TRUE(w.Timer1->isActive());
    EXPECT_TRUE(w.TimerInitialGetData->isActive());
    // Showing the window started its timers; they are stopped so that only the answer below can
    // change the cells or write to the line.
    for (QTimer* t : w.findChildren<QTimer*>())
        t->stop();
    EXPECT_EQ(bench.written(), "") << "the load sends nothing";
    // Cells the answer does not carry get a non-zero value. A text of 0 in any of the 320 cells
    // then means that the window did not fill it from fuelMapIn.
    for (size_t k = 160; k < 320; ++k)
        fuelMapIn[k] = 100;

    bench.command('f', filled(160, 1));
    EXPECT_EQ(bench.written(), "F5");
    EXPECT_EQ(w.windowTitle(), "Received 50% Fuel map " + timeNow());
    ASSERT_EQ(w.txtFuel->count(), 320);
    for (int k = 0; k < 320; ++k) {
        SCOPED_TRACE(k);
        EXPECT_NE(w.txtFuel->text(k), "0");
        EXPECT_EQ(fuelMapIn[size_t(k)], k < 160 ? 1 + k : 100);
    }
}

// No large-map window exists here, so the answers must fill the global maps by themselves:
// ignition cells 0 to 159 with 1 to 160, fuel cells 160 to 319 with 50 to 209. Only the half that
// came is marked known.
TEST_F(OlderDispatcher, MapHalvesWithoutALargeMapWindowFillBothCopiesAndMarkTheirCells) {
    swType = 14;
    bench.command('a', filled(160, 1));
    bench.command(0xF5, filled(160, 50));
    EXPECT_EQ(bench.written(), ""); // the second-half request comes after the window's caption
    for (size_t k = 0; k < 160; ++k) {
        EXPECT_EQ(ignMapIn[k], uint8_t(1 + k));
        EXPECT_EQ(ignMapOut[k], uint8_t(1 + k));
        EXPECT_TRUE(ignMapKnown[k]);
        EXPECT_FALSE(ignMapKnown[160 + k]);
        EXPECT_EQ(fuelMapIn[160 + k], uint8_t(50 + k));
        EXPECT_EQ(fuelMapOut[160 + k], uint8_t(50 + k));
        EXPECT_TRUE(fuelMapKnown[160 + k]);
        EXPECT_FALSE(fuelMapKnown[k]);
    }
    // A short half fills what it holds.
    bench.command('f', {9, 9});
    // Two bytes fill cells 0 and 1; cell 2 keeps its zero and stays unknown, so nothing is read
    // past the end of the data.
    EXPECT_EQ(fuelMapIn[1], 9);
    EXPECT_EQ(fuelMapIn[2], 0);
    EXPECT_FALSE(fuelMapKnown[2]);
}

// The halves overwrite the first 320 cells of the maps the framed window sends: a map that
// window knew whole is whole no more, and only the cells of the half that came are forgotten.
TEST_F(OlderDispatcher, AMapHalfForgetsTheFramedWindowsMarksOfTheCellsItWrote) {
    swType = 14;
    const struct {
        uint8_t command;
        int map, first;
        size_t length;
    } cases[] = {
        {'f', 0, 0, 160},    {0xF5, 0, 160, 160}, {'a', 1, 0, 160},
        {0xF7, 1, 160, 160}, {'f', 0, 0, 2}, // a short half forgets the whole half it began
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.command));
        // Both maps start each case wholly known, so every mark missing afterwards was removed by
        // this one answer.
        mapKnownCells[0].set();
        mapKnownCells[1].set();
        // 500 does not fit in a byte, so the 7 found after the last case shows that the whole cell
        // was replaced, not just its low part.
        fuelMapOut[0] = 500;
        bench.command(c.command, filled(c.length, 7));
        EXPECT_FALSE(mapFullyKnown(c.map));
        EXPECT_TRUE(mapFullyKnown(1 - c.map)) << "the other map";
        // A known mark must survive outside the 160 cells of the half: for 0xF5, cells 0 to 159
        // and 320 to 1023 stay set and 160 to 319 are cleared.
        for (int k = 0; k < 1024; ++k)
            ASSERT_EQ(mapKnownCells[size_t(c.map)][size_t(k)], k < c.first || k >= c.first + 160) << k;
    }
    EXPECT_EQ(fuelMapOut[0], 7);
    // The marks are global; they are reset so that later tests do not start with the ones set
    // here.
    resetMapMarks();
}

// A first byte of 0 is a refusal: it raises the warning and leaves the state alone. A 1 is an
// acceptance, which only changes the caption and the counters.
TEST_F(OlderDispatcher, WriteAcknowledgementsCountToElevenAndARefusalOnlyWarns) {
    fMapsLarge = new frmMaps_Large;
    fMapsLarge->Form_Load(); // the window the handlers fill has its cells
    bench.command('F', {0});
    ASSERT_EQ(bench.prompts.seen.size(), 1u);
    EXPECT_EQ(bench.prompts.seen[0].title, "Virhe");
    EXPECT_EQ(bench.prompts.seen[0].text, "Tiedon lähetys epäonnistui. Lähetä data uudelleen");
    EXPECT_EQ(bench.prompts.seen[0].icon, MsgIcon::Exclamation);
    EXPECT_EQ(writeAckState, 0);

    struct Step {
        uint8_t command;
        QString caption;
        int state, count;
    };
    // The order matters, since the counters carry over from step to step. The fuel map's halves
    // take writeAckState to 1 and then 11, the ignition map's do the same to writeAckCount, and
    // neither touches the other's counter.
    const Step steps[] = {{'F', "Sent 50% of Inj map ", 1, 0},
                          {0xF6, "Sent 100% of Inj map ", 11, 0},
                          {'A', "Sent 50% of Ign map ", 11, 1},
                          {0xF8, "Sent 100% of Ign map ", 11, 11}};
    for (const Step& s : steps) {
        bench.command(s.command, {1});
        EXPECT_EQ(fMapsLarge->windowTitle(), s.caption + timeNow());
        EXPECT_EQ(writeAckState, s.state);
        EXPECT_EQ(writeAckCount, s.count);
    }
    EXPECT_EQ(bench.prompts.seen.size(), 1u);
}

// The start is accepted only when the first byte is '{' and a second byte follows. A lone '{' and
// a pair beginning with 'x' change neither the protocol nor the caption.
TEST_F(OlderDispatcher, ADeviceStartSwitchesToTheFramedProtocolOnlyWithTwoBytes) {
    newCommunication = 0;
    bench.window.setStatusCaption("Before");
    bench.command(0xAA, {'{'});
    EXPECT_EQ(newCommunication, 0);
    EXPECT_EQ(bench.window.windowTitle(), "Before");
    bench.command(0xAA, {'x', 0});
    EXPECT_EQ(newCommunication, 0);
    bench.command(0xAA, {'{', 0});
    EXPECT_EQ(newCommunication, 1);
    EXPECT_EQ(bench.window.windowTitle(),
              "Velkora Tuner v1.3 by Penrak,  Velkor4 Device started " + timeNow());
}

TEST_F(OlderDispatcher, AnAlarmFlashesTheWindowRedFor100Ms) {
    // Read before the alarm, because the tick that ends the flash must bring back this button
    // colour as the window's background.
    const QColor face = bench.window.palette().color(QPalette::Button);
    bench.command('!', {});
    EXPECT_EQ(bench.window.palette().color(QPalette::Window), QColor(255, 0, 0));
    EXPECT_TRUE(bench.window.TimerAlarm->isActive());
    EXPECT_EQ(bench.window.TimerAlarm->interval(), 100);
    // The tick is raised by hand instead of waiting 100 ms. It also stops the timer, so one alarm
    // gives one flash.
    bench.window.TimerAlarm->timeout({});
    EXPECT_EQ(bench.window.palette().color(QPalette::Window), face);
    EXPECT_FALSE(bench.window.TimerAlarm->isActive());
}

TEST_F(OlderDispatcher, SmallAnswersFillWhatTheyCarry) {
    // The nine bytes land at indexes 1 to 9; entries 0 and 10 of the array stay zero.
    bench.command('m', {1, 2, 3, 4, 5, 6, 7, 8, 9});
    EXPECT_EQ(miscBytes, (std::array<uint8_t, 11>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0}));
    // The first byte is the cell and the second its value, which goes to both copies of the map.
    bench.command('p', {200, 42});
    EXPECT_EQ(pwmMapIn[200], 42);
    EXPECT_EQ(pwmMapOut[200], 42);
    bench.command('Q', {10, 11, 12});
    frmIGNDebug* debug = frmIGNDebug::loaded();
    ASSERT_NE(debug, nullptr);
    EXPECT_TRUE(debug->isHidden());
    // Each label takes the data byte of its own index, and a label beyond the data shows a dash:
    // three bytes reach index 2, so label 3 has none.
    EXPECT_EQ(debug->Label4[1]->text(), "11");
    EXPECT_EQ(debug->Label4[2]->text(), "12");
    EXPECT_EQ(debug->Label4[3]->text(), "-");
    // Nothing is checked after these two commands; they only have to return.
    bench.command(0x99, {1, 2});
    bench.command('Z', {1, 2});
}

TEST_F(OlderDispatcher, IgnitionDebugSamplesCountErrorsAndLogAShortRow) {
    bench.window.chkDatalog->setChecked(true);
    logBuffer[0][20] = "stale";
    // IgnDeb 0x5555 (a test pattern), RPMticks 1000, SparkDeb 7, EnnakkoTicks 300.
    bench.command('S', {0x55, 0x55, 0xE8, 0x03, 7, 0, 0x2C, 0x01});
    // The answer creates the debug window, hidden, and fills its own labels.
    frmIGNDebug* debug = frmIGNDebug::loaded();
    ASSERT_NE(debug, nullptr);
    EXPECT_TRUE(debug->isHidden());
    EXPECT_EQ(debug->lblIgnDeb->text(), "21845");
    EXPECT_EQ(debug->lblRPMticks->text(), "1000");
    EXPECT_EQ(debug->lblSparkDeb->text(), "7");
    EXPECT_EQ(debug->lblEnnakkoTicks->text(), "300");
    EXPECT_EQ(debug->lblIgnErr->text(), "0") << "a test pattern is no error";
    EXPECT_EQ(debug->lblSparkErr->text(), "1");
    // The trends take a tenth of the sample: 21845 / 10 = 2184.5, and 300 / 10 = 30.
    EXPECT_EQ(bench.window.trendBuffer1[0].number(2), 2184.5);
    EXPECT_EQ(bench.window.trendBuffer2[1].number(2), 30);
    ASSERT_EQ(logCount, 1);
    EXPECT_EQ(logBuffer[0][0].text(), "14:05:09  ");
    EXPECT_EQ(logBuffer[0][1].text(), "1000      ");
    EXPECT_EQ(logBuffer[0][3].text(), "21845     ");
    EXPECT_EQ(logBuffer[0][6].text(), "1         ");
    EXPECT_EQ(logBuffer[0][20].text(), QString(10, ' '));

    // The other test pattern counts no error either; any other value counts one.
    bench.command('S', {0xAA, 0xAA, 0, 0, 0x55, 0x55, 0, 0});
    EXPECT_EQ(debug->lblIgnErr->text(), "0");
    EXPECT_EQ(debug->lblSparkErr->text(), "1");
    // The counts add up over the answers. 5 and 9 match neither test pattern, so ignition errors
    // go from 0 to 1 and spark errors from 1 to 2.
    bench.command('S', {5, 0, 0, 0, 9, 0, 0, 0});
    EXPECT_EQ(debug->lblIgnDeb->text(), "5");
    EXPECT_EQ(debug->lblIgnErr->text(), "1");
    EXPECT_EQ(debug->lblSparkErr->text(), "2");
}

TEST_F(OlderDispatcher, TheVersionRequestGoesOutWhileThePortIsOpen) {
    bench.window.TimerGetSettings->timeout({});
    // The last byte is the first one inverted: 0x79 and 0x86 add up to 0xFF.
    EXPECT_EQ(bench.written(), "79 00 86");
    bench.port->setPortOpen(false);
    // With the port closed the tick sends nothing and stops its own timer, so the request is not
    // repeated on a dead line.
    bench.window.TimerGetSettings->timeout({});
    EXPECT_EQ(bench.written(), "");
    EXPECT_FALSE(bench.window.TimerGetSettings->isActive());
    EXPECT_EQ(bench.window.TimerGetSettings->interval(), 1000);
    // "Connect" starts it only while the older protocol is selected.
    bench.window.btnConnect_Click();
    ASSERT_TRUE(bench.port->portOpen());
    EXPECT_FALSE(bench.window.TimerGetSettings->isActive());
    // The button toggles the port, so this click closes it and the next can connect again, now
    // with the older protocol selected.
    bench.window.btnConnect_Click();
    newCommunication = 0;
    bench.window.btnConnect_Click();
    ASSERT_TRUE(bench.port->portOpen());
    EXPECT_TRUE(bench.window.TimerGetSettings->isActive());
}

// The first timer delivers one made-up version answer, stops itself and starts the second, which
// feeds a live frame on each tick.
TEST_F(OlderDispatcher, TheOfflineDemoAnswersTheVersionThenFeedsMovingFrames) {
    bench.window.ComboRefresh->setCurrentIndex(3);
    bench.window.Timerofflinefeat->start();
    bench.window.Timerofflinefeat->timeout({});
    EXPECT_EQ(ecuFeatures, 257);
    EXPECT_EQ(swType, 11);
    EXPECT_FALSE(bench.window.Timerofflinefeat->isActive());
    EXPECT_TRUE(bench.window.TimerOffline->isActive());
    // Stopped so that frames come only from the ticks raised below, which keeps the index into the
    // vectors equal to the tick.
    bench.window.TimerOffline->stop();

    // Bytes 8 and 9 of the demo frame are the throttle and lambda readings of the live frame.
    std::vector<int> byte8, byte9;
    for (int tick = 0; tick < 86; ++tick) {
        bench.window.TimerOffline->timeout({});
        // The raw reading is taken because the converted throttle value is capped at 100 percent
        // and would hide the climb to 252.
        byte8.push_back(int(parameterTable[5].raw));
        byte9.push_back(int(parameterTable[6].raw));
    }
    // This byte climbs by 3 a tick: 84 * 3 = 252 at index 83, and instead of 255 the next tick
    // gives 0.
    EXPECT_EQ(byte8[0], 3);
    EXPECT_EQ(byte8[83], 252);
    EXPECT_EQ(byte8[84], 0);
    // This one climbs by 5 and does reach 255, at index 50 (51 * 5); the tick after it starts
    // again from 0.
    EXPECT_EQ(byte9[0], 5);
    EXPECT_EQ(byte9[50], 255);
    EXPECT_EQ(byte9[51], 0);
    EXPECT_EQ(bench.window.TimerOffline->interval(), bench.window.ComboRefresh->currentText().toInt());
    EXPECT_EQ(parameterTable[0].raw, 5 * 256 + 5);
    EXPECT_EQ(parameterTable[23].value, 16);
}

// Each test runs once per decimal separator, because the version shown on the label is written
// with the local one.
class OlderVersionAnswer : public SeparatorTest {
  protected:
    LegacyBench bench;
};

// The five bytes are features 1 * 256 + 1 = 257, version 13 * 256 + 58 = 3386, shown as 3.386, and
// software type 11, whose name comes from swTypeNames.
TEST_P(OlderVersionAnswer, TheDemoVersionShowsFeaturesVersionAndSoftwareType) {
    swTypeNames[11] = "Type eleven";
    bench.window.setStatusCaption("Velkora Tuner v1.3 by Penrak");
    bench.window.TimerGetSettings->start();
    bench.command('y', {1, 1, 13, 58, 11});
    EXPECT_EQ(ecuFeatures, 257);
    EXPECT_EQ(ecuVersion, 3.386f);
    EXPECT_EQ(swType, 11);
    EXPECT_EQ(bench.window.lblHwver->text(), "hwVer: " + local("3.386"));
    EXPECT_FALSE(bench.window.lblHwver->isHidden());
    EXPECT_EQ(bench.window.lblFeatures->text(), "257");
    EXPECT_FALSE(bench.window.TimerGetSettings->isActive());
    // The caption has 28 characters and fills 30 places before the type's name, hence the two
    // blanks. A caption of 30 or more leaves no blank at all, as the next case shows.
    EXPECT_EQ(bench.window.windowTitle(), "Velkora Tuner v1.3 by Penrak  Type eleven");
    EXPECT_EQ(bench.pacer.totalSleptMs, 30);

    // A long caption is cut to 30 characters before the type's name.
    bench.window.setStatusCaption("0123456789012345678901234567890123");
    bench.command('y', {1, 1, 13, 58, 11});
    EXPECT_EQ(bench.window.windowTitle(), "012345678901234567890123456789Type eleven");
}

INSTANTIATE_FOR_BOTH_SEPARATORS(OlderVersionAnswer);

} // namespace
