// The windows ECU messages write into, reached through the main window's wiring: what each
// message leaves in the main window, the parameter window's pages, the ignition debug window, the
// data-log viewer and the hidden older settings window, and what the main window writes at exit.
#include "app/main_window_bench.h"
#include "basic/datetext.h"
#include "basic/numbers.h"
#include "data/datalog.h"
#include "data/globals.h"
#include "data/legacyhook.h"
#include "legacy/frmMisc.h"
#include "link/binding.h"
#include "link/host.h"
#include "link/messagewindows.h"
#include "link/params.h"
#include "link/protocol.h"
#include "link/scope.h"
#include "params/frmVlk4OutputPar.h"
#include "params/frmVlk4parameters.h"
#include "platform/clock.h"
#include "platform/programfolder.h"
#include "platform/prompts.h"
#include "platform/textcodec.h"
#include "support/errors.h"
#include "support/message_log.h"
#include "support/separators.h"
#include "tools/frmIGNDebug.h"
#include "tools/frmTrend_txt.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTimer>
#include <bit>
#include <gtest/gtest.h>
#include <optional>

namespace {

using ecusim::Frame;
using Bytes = std::vector<uint8_t>;

// The moment the stopped clock returns, which makes times in captions and log lines exact and
// fixes which day's message log is read.
const QDateTime testNow(QDate(2026, 3, 5), QTime(14, 7, 9));

// Builds the read request expected on the link, with offset and size low byte first: offset 518,
// size 1 becomes 06 02 01 00. The 16-bit values in the ECU's answers run the other way, high byte
// first.
Frame readFrame(int offset, int size) {
    return Frame{reqParamRead,
                 {uint8_t(offset & 0xFF), uint8_t(offset >> 8), uint8_t(size & 0xFF), uint8_t(size >> 8)}};
}

// The main window with its messages wired to the real windows, none of which is loaded yet; the
// clock stands still and the day's message log starts empty.
class DispatchIntoWindows : public SeparatorTest {
  protected:
    // The bench member is built before this body runs, so the frames its start-up sent are drained
    // here by sent(). Without that they would show up in the first comparison of sent frames. The
    // log file is removed because an earlier run with the same fixed date would have left lines in
    // it.
    DispatchIntoWindows() {
        setClock([] { return testNow; });
        QFile::remove(messageLogPath(testNow));
        bench.sent();
        bench.window.setWindowTitle(mainWindowCaption);
    }

    // Resets the caption before each message, because failures are reported there; an earlier
    // failure would otherwise still count for the next message.
    void receive(uint8_t command, const Bytes& data) {
        bench.window.setWindowTitle(mainWindowCaption);
        bench.receive(command, data);
    }
    // The receiver reported a failure of the last message in the caption.
    bool failed() const { return bench.window.windowTitle().contains(" newOnComm ERROR "); }

    MainWindowBench bench;
    // Takes the place of real prompts and records them in seen, so a test can also show that
    // nothing was asked.
    ScriptedPrompts prompts;
};

// ---- msgDeviceStarted ---------------------------------------------------------------------

TEST_P(DispatchIntoWindows, DeviceStartedWithSixBytes) {
    // The markers show that the short form leaves the three hardware entries alone instead of
    // clearing them.
    eeImage[29998].value = Value("untouched");
    eeImage[29997].value = Value("untouched");
    eeImage[29996].value = Value("untouched");
    // Bytes 2 and 3 are the software version in thousandths, 0x04D2 = 1234 giving 1.234, and the
    // last two are the device number 7.
    receive(msgDeviceStarted, {0x6E, 0x00, 0x04, 0xD2, 0x00, 0x07});
    ASSERT_FALSE(failed()) << bench.window.windowTitle();

    EXPECT_EQ(bench.window.windowTitle(),
              "Velkora Tuner v1.3 by Penrak,  Velkor4 Device started (WDT ) #7 " + timeText(testNow.time()));
    EXPECT_EQ(bench.window.lblHwver->text(), "SW: " + local("1.234") + " HW: ");
    EXPECT_FALSE(bench.window.lblHwver->isHidden());
    EXPECT_EQ(ecuVersion, 1.234f);
    EXPECT_EQ(eeImage[29999].value, Value(1.234f));
    // The stored version must keep single precision, like ecuVersion; the hardware version in the
    // ten-byte form is compared with a double instead.
    EXPECT_EQ(eeImage[29999].value.kind(), Value::Kind::Single);
    for (int e : {29996, 29997, 29998})
        EXPECT_EQ(eeImage[e].value, Value("untouched")) << e;
    EXPECT_EQ(messageLogLines(testNow),
              QStringList{dateTimeText(testNow) + " ********   Device Started: WDT  ***********"});
}

TEST_P(DispatchIntoWindows, DeviceStartedWithTenBytesCarriesTheHardware) {
    // Version 0x07D0 = 2000 gives 2, device number 0x0100 is 256, and hardware 0x05DC = 1500 gives
    // 1.5. The last two bytes are stored as the numbers 65 and 3 but shown together as A3, the
    // first one as a character.
    receive(msgDeviceStarted, {0x64, 0x00, 0x07, 0xD0, 0x01, 0x00, 0x05, 0xDC, 0x41, 0x03});
    ASSERT_FALSE(failed()) << bench.window.windowTitle();
    EXPECT_EQ(bench.window.windowTitle(),
              "Velkora Tuner v1.3 by Penrak,  Velkor4 Device started (Power ON) #256 " +
                  timeText(testNow.time()));
    EXPECT_EQ(bench.window.lblHwver->text(), "SW: 2 HW: " + local("1.5") + " A3");
    EXPECT_EQ(eeImage[29998].value, Value(1.5));
    EXPECT_EQ(eeImage[29997].value, Value(65));
    EXPECT_EQ(eeImage[29996].value, Value(3));
    EXPECT_EQ(eeImage[29999].value, Value(2.0f));
    EXPECT_EQ(messageLogLines(testNow),
              QStringList{dateTimeText(testNow) + " ********   Device Started: Power ON ***********"});
}

TEST_P(DispatchIntoWindows, DeviceStartedThatCannotBeReadChangesNothing) {
    // Between six and ten bytes the hardware part is incomplete, so the message is refused. In the
    // last row the length is right, but 0x8000 is 32768, one more than a signed 16-bit number
    // holds. Its software version is readable and still must not be stored, so nothing may be
    // written before the whole message has been decoded.
    const struct {
        const char* name;
        Bytes data;
    } cases[] = {
        {"three bytes", {0x6E, 0x00, 0x04}},
        {"seven bytes", {0x6E, 0x00, 0x04, 0xD2, 0x00, 0x07, 0x05}},
        {"nine bytes", {0x6E, 0x00, 0x04, 0xD2, 0x00, 0x07, 0x05, 0xDC, 0x41}},
        {"hardware version 32768", {0x6E, 0x00, 0x04, 0xD2, 0x00, 0x07, 0x80, 0x00, 0x41, 0x03}},
    };
    for (const auto& c : cases) {
        // The version and the entries are set again for each row, so a value written by one bad
        // message cannot hide behind the next.
        ecuVersion = 9;
        eeImage[29999].value = Value();
        eeImage[29998].value = Value();
        receive(msgDeviceStarted, c.data);
        EXPECT_TRUE(failed()) << c.name;
        EXPECT_EQ(ecuVersion, 9.0f) << c.name;
        EXPECT_TRUE(eeImage[29999].value.isEmpty()) << c.name;
        EXPECT_TRUE(eeImage[29998].value.isEmpty()) << c.name;
        EXPECT_TRUE(bench.window.lblHwver->isHidden()) << c.name;
    }
    EXPECT_TRUE(messageLogLines(testNow).isEmpty());

    // Four and five bytes are enough: the device number reads as 0.
    receive(msgDeviceStarted, {0x78, 0x00, 0x03, 0xE8, 0x00});
    EXPECT_FALSE(failed());
    EXPECT_TRUE(bench.window.windowTitle().contains("Device started (Ext ) #0 "));
    EXPECT_EQ(bench.window.lblHwver->text(), "SW: 1 HW: ");
}

// ---- msgParamValue ------------------------------------------------------------------------

class ParamAnswerIntoWindows : public DispatchIntoWindows {
  protected:
    // Loads the parameter window and puts two text boxes on its first page. Object name and index
    // property are what the control's descriptor is made from, here frmVlk4GenPar;TextBox;txtGen;0
    // and 1, so they must be set before a read is requested.
    ParamAnswerIntoWindows() {
        frmVlk4parameters& parameters = frmVlk4parameters::load();
        QWidget* general = parameters.parColl.at(0);
        for (int i = 0; i < 2; ++i) {
            auto* box = new QLineEdit(general);
            box->setObjectName("txtGen");
            box->setProperty("index", i);
            txtGen.push_back(box);
        }
    }
    // Borrowed pointers: the page is the boxes' Qt parent and deletes them, so they are valid only
    // while the parameter window stays loaded.
    std::vector<QLineEdit*> txtGen;
};

TEST_P(ParamAnswerIntoWindows, DuplicateOffsetsAreAllServedOnTheParameterPage) {
    // Two reads of offset 200 with one of 204 between them: a single answer must take both out of
    // the queue and leave the one in the middle.
    readParam(200, txtGen[0], parWord);
    readParam(204, bench.window.txtName[0], parWord);
    readParam(200, txtGen[1], parWord);
    bench.sent();
    // C8 00 is offset 200, low byte first, and 1B 58 is the value 7000, high byte first.
    receive(msgParamValue, {0xC8, 0x00, 0x1B, 0x58});
    EXPECT_FALSE(failed());
    EXPECT_EQ(txtGen[0]->text(), "7000");
    EXPECT_EQ(txtGen[1]->text(), "7000");
    EXPECT_EQ(controlBackColor(txtGen[0]), answeredColor);
    EXPECT_EQ(eeImage[200].value, Value(7000));
    EXPECT_EQ(eeImage[200].descriptor, "frmVlk4GenPar;TextBox;txtGen;1") << "the later read was served last";
    ASSERT_EQ(pendingEEReads.size(), 1u);
    EXPECT_EQ(pendingEEReads[0].offset, 204);

    // The first answer loaded the older settings window, hidden; its load asked for offset 518
    // without queueing a read, and it took the 16-bit answer (too large for its byte image).
    ASSERT_NE(frmMisc::loaded(), nullptr);
    EXPECT_TRUE(frmMisc::loaded()->isHidden());
    EXPECT_EQ(bench.sent(), std::vector<Frame>{readFrame(518, 1)});
    EXPECT_EQ(legacyEEImage[200], 0);
    // Later answers load nothing more.
    receive(msgParamValue, {0xCC, 0x00, 0x00, 0x09});
    EXPECT_TRUE(bench.sent().empty());
    EXPECT_EQ(legacyEEImage[204], 9);
}

TEST_P(ParamAnswerIntoWindows, AShortAnswerFailsAndTheReadStaysPending) {
    // A marker value: it would change if the incomplete answer were passed on to the older
    // settings window.
    legacyEEImage[200] = 77;
    readParam(200, txtGen[0], parWord);
    // A word needs two bytes after the offset and only one is here. The request is kept and the
    // box stays in its waiting colour, so a later complete answer still finds its target.
    receive(msgParamValue, {0xC8, 0x00, 0x05});
    EXPECT_TRUE(failed());
    ASSERT_EQ(pendingEEReads.size(), 1u);
    EXPECT_EQ(controlBackColor(txtGen[0]), waitingColor);
    EXPECT_EQ(legacyEEImage[200], 77) << "the older settings window is not reached";

    // The whole answer, when it comes, is served.
    receive(msgParamValue, {0xC8, 0x00, 0x00, 0x05});
    EXPECT_FALSE(failed());
    EXPECT_EQ(txtGen[0]->text(), "5");
    EXPECT_TRUE(pendingEEReads.empty());
    EXPECT_EQ(legacyEEImage[200], 5);
}

TEST_P(ParamAnswerIntoWindows, ATextAnswerEndsAtItsFirstZeroByte) {
    readParam(30, bench.window.txtName[0], parText, 0, 19);
    Bytes data{0x1E, 0x00, 'A', 'b', 'c'};
    // Two offset bytes and the 19 requested text bytes make 21; the resize fills the rest of the
    // text with zeros.
    data.resize(21, 0);
    receive(msgParamValue, data);
    EXPECT_FALSE(failed());
    EXPECT_EQ(bench.window.txtName[0]->text(), "Abc");
    EXPECT_EQ(eeImage[30].value, Value("Abc"));
    EXPECT_TRUE(pendingEEReads.empty());
}

TEST_P(ParamAnswerIntoWindows, AnAnswerNobodyWaitsForStillReachesTheOlderSettingsWindow) {
    // Offset 352 is the third acceleration-pump cell of the older settings window.
    receive(msgParamValue, {0x60, 0x01, 72});
    EXPECT_FALSE(failed());
    EXPECT_EQ(legacyEEImage[352], 72);
    ASSERT_NE(frmMisc::loaded(), nullptr);
    // The cell shows a converted figure, not the raw byte: 72 appears as 1, while the byte image
    // keeps 72.
    EXPECT_EQ(frmMisc::loaded()->txtAccel[2]->text(), "1");
    EXPECT_TRUE(eeImage[352].value.isEmpty()) << "no control asked for it";
}

// ---- msgIgnDebug --------------------------------------------------------------------------

TEST_P(DispatchIntoWindows, IgnitionDebugValuesFillTheLabelsFromOne) {
    // Each value is an unsigned 16-bit number, high byte first: 01 02 is 258 and FF FF is 65535,
    // not -1. The first value goes to label 1, so label 0 keeps its dash.
    receive(msgIgnDebug, {0x01, 0x02, 0x00, 0x00, 0xFF, 0xFF});
    EXPECT_FALSE(failed());
    frmIGNDebug* w = frmIGNDebug::loaded();
    ASSERT_NE(w, nullptr) << "loaded by the message";
    EXPECT_TRUE(w->isHidden());
    EXPECT_EQ(w->Label4[0]->text(), "-");
    EXPECT_EQ(w->Label4[1]->text(), "258");
    EXPECT_EQ(w->Label4[2]->text(), "0");
    EXPECT_EQ(w->Label4[3]->text(), "65535");
    EXPECT_EQ(w->Label4[4]->text(), "-");
}

TEST_P(DispatchIntoWindows, IgnitionDebugLabelsEndAtFifteen) {
    // The labels are numbered 0 to 15 and filling starts at 1, which leaves room for fifteen
    // values. Values are shown as they are read, so those before the bad one stay visible although
    // the message is reported as failed.
    const struct {
        const char* name;
        int bytes;
        int labelsSet;
        bool fails;
    } cases[] = {
        {"fifteen values", 30, 15, false},
        {"a sixteenth value", 32, 15, true},
        {"an odd last byte", 5, 2, true},
        {"no data", 0, 0, false},
    };
    for (const auto& c : cases) {
        // Unloading gives each row fresh labels, and lets the row without data show that the
        // window is not even loaded.
        frmIGNDebug::unload();
        Bytes data;
        // The high byte is 1 and the low byte is the byte's own position, so each label expects a
        // different number: value k is 256 + 2k - 1, for example 257 for the first and 285 for the
        // fifteenth.
        for (int i = 0; i < c.bytes; ++i)
            data.push_back(i % 2 ? uint8_t(i) : 1);
        receive(msgIgnDebug, data);
        EXPECT_EQ(failed(), c.fails) << c.name;
        frmIGNDebug* w = frmIGNDebug::loaded();
        if (c.bytes == 0) {
            EXPECT_EQ(w, nullptr) << "nothing to show: " << c.name;
            continue;
        }
        ASSERT_NE(w, nullptr) << c.name;
        EXPECT_EQ(w->Label4[0]->text(), "-") << c.name;
        for (int k = 1; k < 16; ++k) {
            const QString expected = k <= c.labelsSet ? QString::number(256 + 2 * k - 1) : QString("-");
            EXPECT_EQ(w->Label4[size_t(k)]->text(), expected) << c.name << " label " << k;
        }
    }
}

// ---- msgPidValues -------------------------------------------------------------------------

Bytes pidMessage(std::initializer_list<float> values) {
    // Four leading bytes come before the values, so four values make a message of 20 bytes and six
    // make 28.
    Bytes data{2, 0, 0, 0};
    for (float v : values) {
        // The float's bit pattern is taken unchanged and sent from the highest byte down, whatever
        // the byte order of the machine running the test: 1.5 has the bits 0x3FC00000 and goes out
        // as 3F C0 00 00.
        const auto bits = std::bit_cast<uint32_t>(v);
        for (int shift = 24; shift >= 0; shift -= 8)
            data.push_back(uint8_t(bits >> shift));
    }
    return data;
}

TEST_P(DispatchIntoWindows, PidValuesFillFourOrSixLabelsOfTheOutputsPage) {
    frmVlk4OutputPar* page = frmVlk4parameters::load().fOutputPar();
    ASSERT_NE(page, nullptr);
    const QStringList design{"P", "I", "D", "v", "uc=", "outval"};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(page->Labelpidval[size_t(i)]->text(), design[i]);

    // The values are printed with single precision: 3.1f must read 3.1, not the 3.0999999 that
    // widening it to a double would bring out. Sixteen value bytes fill four labels and leave the
    // last two captions alone.
    receive(msgPidValues, pidMessage({1.5f, -0.25f, 100.0f, 3.1f}));
    EXPECT_FALSE(failed());
    const QStringList four{local("1.5"), local("-0.25"), "100", local("3.1"), "uc=", "outval"};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(page->Labelpidval[size_t(i)]->text(), four[i]) << i;

    receive(msgPidValues, pidMessage({1, 2, 3, 4, 0.001f, 12345.67f}));
    EXPECT_FALSE(failed());
    const QStringList six{"1", "2", "3", "4", local("0.001"), local("12345.67")};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(page->Labelpidval[size_t(i)]->text(), six[i]) << i;

    // 22 bytes: labels 0 to 3; label 4 lacks its bytes and keeps its caption.
    Bytes cut = pidMessage({5, 6, 7, 8, 9});
    // Five values make 24 bytes, so the cut falls in the middle of the fifth. Unlike an odd byte
    // in the ignition debug message this is no failure: the whole values are shown, and the last
    // two labels keep what the previous message wrote.
    cut.resize(22);
    receive(msgPidValues, cut);
    EXPECT_FALSE(failed());
    const QStringList partial{"5", "6", "7", "8", local("0.001"), local("12345.67")};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(page->Labelpidval[size_t(i)]->text(), partial[i]) << i;
}

TEST_P(DispatchIntoWindows, PidValuesWithoutTheParameterWindowGoNowhere) {
    // The message is accepted and its values are dropped, whereas ignition debug and scope
    // messages load their window when it is absent.
    receive(msgPidValues, pidMessage({1, 2, 3, 4}));
    EXPECT_FALSE(failed());
    EXPECT_EQ(frmVlk4parameters::loaded(), nullptr) << "the window is not created for them";
}

// ---- msgScopeSamples ----------------------------------------------------------------------

struct ScopeInput {
    // 1 or 0 as the decoder should see it; scopeMessage turns it into a raw byte of 100 or 150.
    int level;
    // Time since the previous sample. The message itself carries a running stamp, from which the
    // decoder has to work out this difference again.
    int delta;
};

// Writes four bytes per sample: a zero, the level byte and the stamp, high byte first. The stamp
// is kept to 16 bits, so 65000 + 900 becomes 364. It is passed by reference so that a further
// message can carry on from where the last one ended.
Bytes scopeMessage(const std::vector<ScopeInput>& samples, int& stamp) {
    Bytes data;
    for (const ScopeInput& s : samples) {
        stamp = (stamp + s.delta) & 0xFFFF;
        data.push_back(0);
        data.push_back(s.level ? 100 : 150);
        data.push_back(uint8_t(stamp >> 8));
        data.push_back(uint8_t(stamp & 0xFF));
    }
    return data;
}

// The samples a trace of the viewer holds, newest first, up to the first empty position.
std::vector<double> traceSamples(const frmTrend_txt& viewer, int trace) {
    // Index 0 of a trace holds its name, and the samples start at index 2. The size check ends the
    // loop on a trace that is full and has no empty position.
    std::vector<double> out;
    const auto& t = viewer.scopeTrendData[size_t(trace)];
    for (size_t p = 2; p < t.size() && !t[p].isEmpty(); ++p)
        out.push_back(t[p].toDouble());
    return out;
}

TEST_P(DispatchIntoWindows, ScopeSamplesDrawTheNewestFiftyOneRecordsAsASquareWave) {
    // Deltas whose thousands round half to even: 500 -> 0, 1500 -> 2, 2500 -> 2, 3600 -> 4.
    const int deltas[] = {500, 1500, 2500, 3600, 900};
    std::vector<ScopeInput> samples;
    for (int i = 0; i < 60; ++i)
        samples.push_back({i % 2, deltas[i % 5]});
    // Five deltas add up to 9000 and the 60 samples to 108000, so the stamp passes 65536 once on
    // the way; the expected deltas hold only if the decoder takes the difference modulo 65536.
    int stamp = 0;
    receive(msgScopeSamples, scopeMessage(samples, stamp));
    EXPECT_FALSE(failed());
    EXPECT_EQ(scopeLog.count, 60);

    frmTrend_txt* viewer = frmTrend_txt::loaded();
    ASSERT_NE(viewer, nullptr) << "loaded by the message";
    EXPECT_TRUE(viewer->isHidden());
    EXPECT_TRUE(viewer->TimerScope->isActive());
    EXPECT_EQ(viewer->TimerScope->interval(), 500);
    EXPECT_EQ(viewer->trend.DrawPoints, 1890);
    EXPECT_EQ(viewer->trend.Resolution, 10);
    EXPECT_FALSE(viewer->trend.AutoScale);

    // Records 10 to 60 (the newest 51), each repeated (delta / 1000, halves to even) + 1 times.
    std::vector<double> level, flat;
    for (int n = 10; n <= 60; ++n) {
        const ScopeInput& s = samples[size_t(n - 1)];
        // The repeats are 1, 3, 3, 5 and 2 for deltas of 500, 1500, 2500, 3600 and 900. Ordinary
        // rounding up of halves would give 2 for 500 and 4 for 2500.
        const int repeats = int(roundHalfEven(s.delta / 1000.0)) + 1;
        for (int r = 0; r < repeats; ++r) {
            // Inserting at the front matches the viewer, which keeps the newest sample first.
            level.insert(level.begin(), s.level * 100);
            flat.insert(flat.begin(), 0);
        }
    }
    EXPECT_EQ(traceSamples(*viewer, 0), level);
    EXPECT_EQ(traceSamples(*viewer, 1), flat);
    EXPECT_EQ(viewer->scopeTrendData[0][0], Value("CAM"));
    EXPECT_EQ(viewer->scopeTrendData[1][0], Value("CRANK"));
    EXPECT_TRUE(traceSamples(*viewer, 2).empty());
}

TEST_P(DispatchIntoWindows, FewScopeRecordsAreDrawnFromPositionZero) {
    int stamp = 0;
    // 1200 rounds to 1 thousand and 2600 to 3, and one more repeat each gives 2 and 4. With
    // position 0 that makes seven samples per trace.
    receive(msgScopeSamples, scopeMessage({{1, 1200}, {0, 2600}}, stamp));
    EXPECT_FALSE(failed());
    frmTrend_txt* viewer = frmTrend_txt::loaded();
    ASSERT_NE(viewer, nullptr);
    // Position 0 (level 0, no time) once, record 1 twice, record 2 four times; newest first.
    EXPECT_EQ(traceSamples(*viewer, 0), (std::vector<double>{0, 0, 0, 0, 100, 100, 0}));
    EXPECT_EQ(traceSamples(*viewer, 1), std::vector<double>(7, 0));
}

TEST_P(DispatchIntoWindows, AScopeMessageCutInASampleKeepsTheWholeSamplesAndDrawsNothing) {
    int stamp = 0;
    Bytes data = scopeMessage({{1, 100}, {1, 100}}, stamp);
    // Leaves one whole sample of four bytes and half of the second. The whole one is logged before
    // the failure, but drawing waits for the complete message, so the viewer is not loaded.
    data.resize(6);
    receive(msgScopeSamples, data);
    EXPECT_TRUE(failed());
    EXPECT_EQ(scopeLog.count, 1);
    EXPECT_EQ(frmTrend_txt::loaded(), nullptr);
}

// ---- Unknown codes ------------------------------------------------------------------------

TEST_P(DispatchIntoWindows, CodeC0AndUnknownCodesChangeNothing) {
    // Marker values that a wrongly handled code would overwrite.
    parameterTable[0].value = 1234;
    writeAckCount = 3;
    for (uint8_t code : {uint8_t(0xC0), uint8_t(0x41), uint8_t(0x00), uint8_t(0xFF)}) {
        receive(code, {0x52, 0x54, 1, 2, 3, 4, 5, 6});
        // The caption must be exactly the plain one: an unknown code is ignored without an error
        // report.
        EXPECT_EQ(bench.window.windowTitle(), mainWindowCaption) << int(code);
    }
    EXPECT_EQ(parameterTable[0].value, 1234);
    EXPECT_EQ(writeAckCount, 3);
    EXPECT_TRUE(prompts.seen.empty());
    EXPECT_TRUE(messageLogLines(testNow).isEmpty());
    EXPECT_EQ(frmIGNDebug::loaded(), nullptr);
    EXPECT_EQ(frmTrend_txt::loaded(), nullptr);
    EXPECT_EQ(frmMisc::loaded(), nullptr);
    EXPECT_TRUE(bench.sent().empty());
}

// ---- The main window's wiring -------------------------------------------------------------

class Wiring : public ::testing::Test {
  protected:
    // This fixture only builds the window: the clock is not stopped and start-up frames are not
    // drained, so a test that depends on either does it itself.
    MainWindowBench bench;
};

// The main window is the link's host window: its boxes are filed under its name and saved values
// are restored into them, whatever window a descriptor names.
TEST_F(Wiring, SavedValuesAreRestoredIntoTheMainWindowsBoxes) {
    EXPECT_EQ(linkHost(), &bench.window);
    EXPECT_EQ(controlDescriptor(bench.window.txtName[0]), "frmZorv2;TextBox;txtName;0");
    EXPECT_EQ(bindingWindowOf(bench.window.txtInfo[0]), &bench.window);
    restoreControlValue("frmZorv2;TextBox;txtName;0", Value("Kuplavolkkari 1.6"));
    EXPECT_EQ(bench.window.txtName[0]->text(), "Kuplavolkkari 1.6");
    restoreControlValue("frmSomething;TextBox;txtInfo;0", Value("info"));
    EXPECT_EQ(bench.window.txtInfo[0]->text(), "info");
}

TEST_F(Wiring, EntriesLoadTheirWindowsHiddenOnFirstUse) {
    MessageWindows& w = messageWindows();
    // The entries must be filled in as soon as the main window exists, before any of the windows
    // they write into.
    ASSERT_TRUE(w.ignDebugLabel && w.pidLabel && w.scopeSample && w.liveRefresh && w.showVersions);

    w.ignDebugLabel(4, "123");
    ASSERT_NE(frmIGNDebug::loaded(), nullptr);
    EXPECT_TRUE(frmIGNDebug::loaded()->isHidden());
    EXPECT_EQ(frmIGNDebug::loaded()->Label4[4]->text(), "123");
    // Label 16 is one past the last, and the entry lets the error out to its caller instead of
    // swallowing it.
    EXPECT_EQ(errorNumberOf([&] { w.ignDebugLabel(16, "1"); }), 9);

    w.scopeSample(100, 0);
    ASSERT_NE(frmTrend_txt::loaded(), nullptr);
    EXPECT_TRUE(frmTrend_txt::loaded()->isHidden());
    EXPECT_EQ(frmTrend_txt::loaded()->scopeTrendData[0][2], Value(100));

    // The outputs page exists only with the parameter window; the entry does not create it.
    w.pidLabel(0, "1.5");
    // With no parameter window the first call is dropped without an error, and loading the window
    // later does not bring the value back.
    EXPECT_EQ(frmVlk4parameters::loaded(), nullptr);
    frmVlk4parameters::load();
    w.pidLabel(5, "7");
    EXPECT_EQ(frmVlk4parameters::loaded()->fOutputPar()->Labelpidval[5]->text(), "7");
    EXPECT_EQ(errorNumberOf([&] { w.pidLabel(6, "1"); }), 9);

    w.showVersions("SW: 1 HW: ");
    EXPECT_EQ(bench.window.lblHwver->text(), "SW: 1 HW: ");
    EXPECT_FALSE(bench.window.lblHwver->isHidden());
}

TEST_F(Wiring, TheOlderSettingsWindowIsLoadedByTheFirstValueHandedToIt) {
    ASSERT_TRUE(hasLegacyEEUpdateHook()) << "routed from start-up on";
    // Drains the start-up frames, so that what is compared below was sent by the older window's
    // load alone.
    bench.sent();
    legacyUpdateReadEE(72, 352, false);
    frmMisc* misc = frmMisc::loaded();
    ASSERT_NE(misc, nullptr);
    EXPECT_TRUE(misc->isHidden());
    EXPECT_EQ(misc->txtAccel[2]->text(), "1");
    EXPECT_EQ(legacyEEImage[352], 72);
    // Its load asked for the lambda type: one byte at 518, with nothing queued for the answer.
    const std::vector<ecusim::Frame> expected{ecusim::Frame{reqParamRead, {0x06, 0x02, 1, 0}}};
    EXPECT_EQ(bench.sent(), expected);
    EXPECT_TRUE(pendingEEReads.empty());

    // The answer to the load's own request: value 1 at offset 518 selects the first lambda option.
    // The window is the same one as before, and no second request goes out.
    legacyUpdateReadEE(1, 518, false);
    EXPECT_EQ(frmMisc::loaded(), misc);
    EXPECT_TRUE(misc->optLambdaType[0]->isChecked());
    EXPECT_TRUE(bench.sent().empty()) << "loaded once";

    // Unloaded, it is loaded again by the next value.
    frmMisc::unload();
    // A new load sends the request for offset 518 again, which tells a fresh window from a reused
    // one.
    legacyUpdateReadEE(2, 518, false);
    ASSERT_NE(frmMisc::loaded(), nullptr);
    EXPECT_EQ(bench.sent(), expected);
}

TEST_F(Wiring, ClosingTheMainWindowWritesTheHeldScopeSamplesAndLogRows) {
    const QDateTime now(QDate(2026, 3, 5), QTime(14, 7, 9));
    // The clock is captured by value because the function may still be called after this test's
    // local variables are gone. Its hour and minute also give the scope file its name,
    // scope_14_07.csv.
    setClock([now] { return now; });
    const QString scopeFile = programFile("scope_14_07.csv");
    const QString logFile = programFile("DATA_exit_rows.txt");
    // Both files are removed first, since leftovers of an earlier run would add lines to the exact
    // comparisons below.
    QFile::remove(scopeFile);
    QFile::remove(logFile);
    // A file of the same minute already holds samples: they are kept.
    ASSERT_TRUE(appendAnsiText(scopeFile, " 7  1  1  9 \r\n").ok);
    setDataLogNameSource([] { return QStringLiteral("DATA_exit_rows"); });

    // Two samples with the stamps 500 and 100. The second is lower, so its difference is taken
    // modulo 65536: 100 - 500 + 65536 = 65136, the last figure of its line in the file.
    decodeScopeSamples({0, 101, 0x01, 0xF4, 0, 100, 0x00, 0x64}, 8);
    ASSERT_EQ(scopeLog.count, 2);
    // Puts three rows straight into the buffer, the time in column 0 and the numbers r x 100 + c
    // in columns 1 to 27, so row 2 starts with 201. As the logger is bypassed, logCount has to be
    // set by hand.
    for (int r = 0; r < 3; ++r) {
        logBuffer[size_t(r)][0] = QStringLiteral("14:07:0%1").arg(r);
        for (int c = 1; c <= 27; ++c)
            logBuffer[size_t(r)][size_t(c)] = QString::number(r * 100 + c);
    }
    logCount = 3;

    bench.window.close();

    const TextReadResult scope = readAnsiLines(scopeFile);
    ASSERT_TRUE(scope.ok);
    EXPECT_EQ(scope.lines, (QStringList{" 7  1  1  9 ", " 0  1  0  500 ", " 1  100  1  65136 "}));
    // The count returns to zero once the samples are written, so they are no longer held and
    // cannot be written a second time.
    EXPECT_EQ(scopeLog.count, 0);

    const TextReadResult rows = readAnsiLines(logFile);
    ASSERT_TRUE(rows.ok);
    ASSERT_EQ(rows.lines.size(), 3);
    // 28 columns padded to 10 characters each make 280, without the line end.
    for (const QString& line : rows.lines)
        EXPECT_EQ(line.size(), 280);
    EXPECT_TRUE(rows.lines[2].startsWith("14:07:02  201       202       "));
    EXPECT_EQ(logCount, 0);
}

// Runs each test with both decimal separators, which is why expected figures go through local().
INSTANTIATE_FOR_BOTH_SEPARATORS(DispatchIntoWindows);
// A derived fixture is a test suite of its own and needs its own instantiation; the line above
// does not cover its tests.
INSTANTIATE_FOR_BOTH_SEPARATORS(ParamAnswerIntoWindows);

} // namespace
