// Every ECU message through the receiver and the dispatcher into the windows it writes to: the
// main window, the parameter window's pages, the ignition debug window, the data-log viewer,
// the hidden older settings window, the map editors, the message log and the message box.
#include "basic/datetext.h"
#include "basic/numbers.h"
#include "legacy/frmMisc.h"
#include "link/messagewindows.h"
#include "link/protocol.h"
#include "link/scope.h"
#include "link_bench.h"
#include "params/frmVlk4OutputPar.h"
#include "params/frmVlk4parameters.h"
#include "platform/clock.h"
#include "platform/programfolder.h"
#include "platform/prompts.h"
#include "platform/textcodec.h"
#include "support/separators.h"
#include "support/windows.h"
#include "tools/frmIGNDebug.h"
#include "tools/frmTrend_txt.h"

#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <bit>
#include <gtest/gtest.h>
#include <map>
#include <optional>

namespace {

using ecusim::Frame;
using Bytes = std::vector<uint8_t>;

const QDateTime testNow(QDate(2026, 3, 5), QTime(14, 7, 9));

Frame readFrame(int offset, int size) {
    return Frame{reqParamRead,
                 {uint8_t(offset & 0xFF), uint8_t(offset >> 8), uint8_t(size & 0xFF), uint8_t(size >> 8)}};
}

// The main window on an in-memory line with its messages wired to the real windows, none of
// which is loaded yet; the clock stands still and the day's message log starts empty.
class Dispatch : public SeparatorTest {
  protected:
    Dispatch() {
        unloadMessageWindows();
        resetScopeLog();
        setClock([] { return testNow; });
        QFile::remove(messageLogPath(testNow));
        bench.sent();
        bench.window.setWindowTitle(mainWindowCaption);
    }
    ~Dispatch() override {
        unloadMessageWindows();
        resetScopeLog();
        setClock(nullptr);
    }

    void receive(uint8_t command, const Bytes& data) {
        bench.window.setWindowTitle(mainWindowCaption);
        bench.receive(command, data);
    }
    // The receiver reported a failure of the last message in the caption.
    bool failed() const { return bench.window.windowTitle().contains(" newOnComm ERROR "); }

    LinkBench bench;
    ScriptedPrompts prompts;
};

// ---- msgDeviceStarted ---------------------------------------------------------------------

TEST_P(Dispatch, DeviceStartedWithSixBytes) {
    eeImage[29998].value = Value("untouched");
    eeImage[29997].value = Value("untouched");
    eeImage[29996].value = Value("untouched");
    receive(msgDeviceStarted, {0x6E, 0x00, 0x04, 0xD2, 0x00, 0x07});
    ASSERT_FALSE(failed()) << bench.window.windowTitle();

    EXPECT_EQ(bench.window.windowTitle(),
              "Velkora Tuner v1.3 by Penrak,  Velkor4 Device started (WDT ) #7 " + timeText(testNow.time()));
    EXPECT_EQ(bench.window.lblHwver->text(), "SW: " + local("1.234") + " HW: ");
    EXPECT_FALSE(bench.window.lblHwver->isHidden());
    EXPECT_EQ(ecuVersion, 1.234f);
    EXPECT_EQ(eeImage[29999].value, Value(1.234f));
    EXPECT_EQ(eeImage[29999].value.kind(), Value::Kind::Single);
    for (int e : {29996, 29997, 29998})
        EXPECT_EQ(eeImage[e].value, Value("untouched")) << e;
    EXPECT_EQ(messageLogLines(testNow),
              QStringList{dateTimeText(testNow) + " ********   Device Started: WDT  ***********"});
}

TEST_P(Dispatch, DeviceStartedWithTenBytesCarriesTheHardware) {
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

TEST_P(Dispatch, DeviceStartedCauseTexts) {
    const struct {
        uint8_t cause;
        const char* text;
    } cases[] = {{0x6E, "WDT "},    {0x64, "Power ON"},  {0x78, "Ext "},
                 {130, " -else- "}, {140, " -reInit- "}, {0x41, "65"}};
    QStringList expected;
    for (const auto& c : cases) {
        receive(msgDeviceStarted, {c.cause, 0x00, 0x03, 0xE8, 0x00, 0x01});
        EXPECT_TRUE(bench.window.windowTitle().contains(QString("Device started (") + c.text + ") #1 "))
            << c.text;
        expected << dateTimeText(testNow) + " ********   Device Started: " + c.text + " ***********";
    }
    EXPECT_EQ(messageLogLines(testNow), expected);
}

TEST_P(Dispatch, DeviceStartedThatCannotBeReadChangesNothing) {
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

// ---- msgLiveData --------------------------------------------------------------------------

TEST_P(Dispatch, LiveRecordsReachTheLiveTableShortOnesWithoutAnError) {
    Bytes record(31, 0);
    record[0] = 0x0B, record[1] = 0xB8;   // 3000 rpm
    record[7] = 0x00, record[8] = 0x64;   // lambda 1.00
    record[23] = 0xFF, record[24] = 0x9C; // advance -10.0
    record[29] = 0x72, record[30] = 0xEE; // battery 7.5 V
    receive(msgLiveData, record);
    EXPECT_FALSE(failed());
    EXPECT_EQ(parameterTable[0].value, 3000);
    EXPECT_DOUBLE_EQ(parameterTable[6].value, 1.0);
    EXPECT_DOUBLE_EQ(parameterTable[11].value, -10);
    EXPECT_DOUBLE_EQ(parameterTable[3].value, 7.5);

    // A record of 20 bytes: items up to 21 change, item 7 (byte 20 missing) and later keep theirs.
    parameterTable[7].value = 42;
    parameterTable[11].value = 43;
    Bytes shortRecord(record.begin(), record.begin() + 20);
    shortRecord[0] = 0x0F, shortRecord[1] = 0xA0; // 4000 rpm
    receive(msgLiveData, shortRecord);
    EXPECT_FALSE(failed());
    EXPECT_EQ(parameterTable[0].value, 4000);
    EXPECT_EQ(parameterTable[7].value, 42);
    EXPECT_EQ(parameterTable[11].value, 43);
}

// ---- msgParamValue ------------------------------------------------------------------------

class ParamAnswer : public Dispatch {
  protected:
    ParamAnswer() {
        frmVlk4parameters& parameters = frmVlk4parameters::load();
        QWidget* general = parameters.parColl.at(0);
        for (int i = 0; i < 2; ++i) {
            auto* box = new QLineEdit(general);
            box->setObjectName("txtGen");
            box->setProperty("index", i);
            txtGen.push_back(box);
        }
    }
    std::vector<QLineEdit*> txtGen;
};

TEST_P(ParamAnswer, DuplicateOffsetsAreAllServedOnTheParameterPage) {
    readParam(200, txtGen[0], parWord);
    readParam(204, bench.window.txtName[0], parWord);
    readParam(200, txtGen[1], parWord);
    bench.sent();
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

TEST_P(ParamAnswer, AShortAnswerFailsAndTheReadStaysPending) {
    legacyEEImage[200] = 77;
    readParam(200, txtGen[0], parWord);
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

TEST_P(ParamAnswer, ATextAnswerEndsAtItsFirstZeroByte) {
    readParam(30, bench.window.txtName[0], parText, 0, 19);
    Bytes data{0x1E, 0x00, 'A', 'b', 'c'};
    data.resize(21, 0);
    receive(msgParamValue, data);
    EXPECT_FALSE(failed());
    EXPECT_EQ(bench.window.txtName[0]->text(), "Abc");
    EXPECT_EQ(eeImage[30].value, Value("Abc"));
    EXPECT_TRUE(pendingEEReads.empty());
}

TEST_P(ParamAnswer, AnAnswerNobodyWaitsForStillReachesTheOlderSettingsWindow) {
    // Offset 352 is the third acceleration-pump cell of the older settings window.
    receive(msgParamValue, {0x60, 0x01, 72});
    EXPECT_FALSE(failed());
    EXPECT_EQ(legacyEEImage[352], 72);
    ASSERT_NE(frmMisc::loaded(), nullptr);
    EXPECT_EQ(frmMisc::loaded()->txtAccel[2]->text(), "1");
    EXPECT_TRUE(eeImage[352].value.isEmpty()) << "no control asked for it";
}

// ---- msgIgnDebug --------------------------------------------------------------------------

TEST_P(Dispatch, IgnitionDebugValuesFillTheLabelsFromOne) {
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

TEST_P(Dispatch, IgnitionDebugLabelsEndAtFifteen) {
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
        frmIGNDebug::unload();
        Bytes data;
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

// ---- msgWriteAck --------------------------------------------------------------------------

TEST_P(Dispatch, WriteAcknowledgementsAreCounted) {
    writeAckState = 0;
    writeAckCount = 5;
    receive(msgWriteAck, {});
    receive(msgWriteAck, {1, 2, 3});
    EXPECT_FALSE(failed());
    EXPECT_EQ(writeAckState, 11);
    EXPECT_EQ(writeAckCount, 7);
}

// ---- msgMapBlock --------------------------------------------------------------------------

// A map editor as far as the map blocks reach it.
class RecordingEditor : public MapBlockTarget {
  public:
    RecordingEditor(int mapNumber, int bytesPerCell) : map_(mapNumber), bytes_(bytesPerCell) {
        mapBlockTargets().push_back(this);
    }
    ~RecordingEditor() override { std::erase(mapBlockTargets(), this); }
    bool MapIdentifier(int mapNumber, int kind) override {
        return mapNumber == map_ && (kind == bytes_ || kind == 10 || kind == 11);
    }
    void MapItemValue(int index, int value) override { cells[index] = value; }
    void MapXItemValue(int index, int value) override { rpmAxis[index] = value; }
    void MapYItemValue(int index, int value) override { loadAxis[index] = value; }
    void updateMap() override { ++updates; }

    std::map<int, int> cells, rpmAxis, loadAxis;
    int updates = 0;

  private:
    int map_, bytes_;
};

struct MapBlockCase {
    const char* name;
    Bytes header;
    int values;     // values after the header
    bool wide;      // two bytes a value
    int base;       // value k is base + k
    int extraBytes; // bytes after the last whole value
    // What each editor receives: 'c' cells, 'x' rpm axis, 'y' load axis, '-' nothing.
    const char* received;
    int firstIndex;
    const char* updates; // updateMap calls per editor
};

TEST_P(Dispatch, MapBlocksGoToTheEditorsTheirNumberAndWidthName) {
    // Editors: map 0 with 16-bit cells, map 0 with 8-bit cells, map 3 with 8-bit cells, map 1
    // with 16-bit cells.
    const MapBlockCase cases[] = {
        {"load axis to both editors of map 0", {0, 10, 0, 0}, 32, true, 1000, 0, "yy--", 0, "0000"},
        {"rpm axis, second block", {0, 11, 1, 0}, 32, true, 500, 0, "xx--", 32, "0000"},
        {"16-bit row only to the 16-bit editor", {0, 2, 4, 0}, 32, true, 2000, 0, "c---", 128, "1000"},
        {"8-bit row of map 3", {3, 1, 5, 100}, 32, false, 10, 0, "--c-", 160, "0010"},
        {"16-bit row for a map only an 8-bit editor has", {3, 2, 0, 0}, 32, true, 7, 0, "----", 0, "0000"},
        {"unknown kind", {0, 7, 0, 0}, 32, true, 7, 0, "----", 0, "0000"},
        {"odd byte after the last value", {1, 2, 0, 0}, 3, true, 300, 1, "---c", 0, "0001"},
        {"header only", {1, 2, 0, 0}, 0, true, 0, 0, "----", 0, "0001"},
    };
    for (const auto& c : cases) {
        RecordingEditor e[] = {{0, 2}, {0, 1}, {3, 1}, {1, 2}};
        pwmMapOut.fill(-1);
        Bytes data = c.header;
        for (int k = 0; k < c.values; ++k) {
            const int v = c.base + k;
            if (c.wide) data.push_back(uint8_t(v >> 8));
            data.push_back(uint8_t(v & 0xFF));
        }
        for (int k = 0; k < c.extraBytes; ++k)
            data.push_back(0x99);
        receive(msgMapBlock, data);
        EXPECT_FALSE(failed()) << c.name;

        std::map<int, int> expected;
        for (int k = 0; k < c.values; ++k)
            expected[c.firstIndex + k] = c.base + k;
        for (int i = 0; i < 4; ++i) {
            const char r = c.received[i];
            const std::map<int, int> none;
            EXPECT_EQ(e[i].cells, r == 'c' ? expected : none) << c.name << " editor " << i;
            EXPECT_EQ(e[i].rpmAxis, r == 'x' ? expected : none) << c.name << " editor " << i;
            EXPECT_EQ(e[i].loadAxis, r == 'y' ? expected : none) << c.name << " editor " << i;
            EXPECT_EQ(e[i].updates, c.updates[i] - '0') << c.name << " editor " << i;
        }
        // Only 8-bit rows of map 3 go into pwmMapOut.
        for (int index = 0; index < 1024; ++index) {
            const bool pwm = c.header[0] == 3 && c.header[1] == 1 && expected.count(index);
            ASSERT_EQ(pwmMapOut[size_t(index)], pwm ? expected[index] : -1) << c.name << " index " << index;
        }
    }
}

TEST_P(Dispatch, AnEditorClosedDuringABlockIsNotCalledAgain) {
    // The first editor's handling closes the second one (its window let events run, say).
    struct Closer : RecordingEditor {
        using RecordingEditor::RecordingEditor;
        std::unique_ptr<RecordingEditor>* victim = nullptr;
        void MapItemValue(int index, int value) override {
            RecordingEditor::MapItemValue(index, value);
            victim->reset();
        }
    };
    Closer closer(0, 2);
    auto closed = std::make_unique<RecordingEditor>(0, 2);
    RecordingEditor last(0, 2);
    closer.victim = &closed;
    receive(msgMapBlock, {0, 2, 0, 0, 0, 1, 0, 2});
    EXPECT_FALSE(failed());
    EXPECT_EQ(closed, nullptr);
    EXPECT_EQ(closer.cells, (std::map<int, int>{{0, 1}, {1, 2}}));
    EXPECT_EQ(last.cells, (std::map<int, int>{{0, 1}, {1, 2}}));
    EXPECT_EQ(closer.updates, 1);
    EXPECT_EQ(last.updates, 1);
}

// ---- msgPidValues -------------------------------------------------------------------------

Bytes pidMessage(std::initializer_list<float> values) {
    Bytes data{2, 0, 0, 0};
    for (float v : values) {
        const auto bits = std::bit_cast<uint32_t>(v);
        for (int shift = 24; shift >= 0; shift -= 8)
            data.push_back(uint8_t(bits >> shift));
    }
    return data;
}

TEST_P(Dispatch, PidValuesFillFourOrSixLabelsOfTheOutputsPage) {
    frmVlk4OutputPar* page = frmVlk4parameters::load().fOutputPar();
    ASSERT_NE(page, nullptr);
    const QStringList design{"P", "I", "D", "v", "uc=", "outval"};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(page->Labelpidval[size_t(i)]->text(), design[i]);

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

    // 22 bytes: labels 0 to 3, then label 4 lacks its bytes.
    Bytes cut = pidMessage({5, 6, 7, 8, 9});
    cut.resize(22);
    receive(msgPidValues, cut);
    EXPECT_TRUE(failed());
    const QStringList partial{"5", "6", "7", "8", local("0.001"), local("12345.67")};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(page->Labelpidval[size_t(i)]->text(), partial[i]) << i;
}

TEST_P(Dispatch, PidValuesWithoutTheParameterWindowGoNowhere) {
    receive(msgPidValues, pidMessage({1, 2, 3, 4}));
    EXPECT_FALSE(failed());
    EXPECT_EQ(frmVlk4parameters::loaded(), nullptr) << "the window is not created for them";
}

// ---- msgFaultEvent ------------------------------------------------------------------------

TEST_P(Dispatch, FaultEventsAreLoggedWithTheirTexts) {
    parameterTable[0].value = 3000;
    parameterTable[11].value = 12.5;
    parameterTable[4].value = 1.25;
    const struct {
        Bytes data;
        const char* text; // "." for the decimal separator
    } cases[] = {
        {{0x49, 1, 2, 0, 5}, "IgnSparkErr  3000 adv 12.5 1 2  5"},
        {{0x69, 0, 7, 1, 0}, "IgnChargeErr  3000 adv 12.5 0 7  256"},
        {{0x46, 3, 4, 0, 0}, "InjCloseErr  3000 Map 1.25 3 4  0"},
        {{0x66, 255, 255, 255, 255}, "InjOpenErr  3000 Map 1.25 255 255  65535"},
        {{0x74, 0, 0, 0, 9}, "TriggErr  3000 Map 1.25 0 0  9"},
        {{0x41, 1, 2, 0, 5, 99}, " Error (rpm 3000 map 1.25) 65 258 1  5"},
    };
    QStringList expected;
    for (const auto& c : cases) {
        receive(msgFaultEvent, c.data);
        EXPECT_FALSE(failed()) << c.text;
        expected << dateTimeText(testNow) + local(c.text);
    }
    EXPECT_EQ(messageLogLines(testNow), expected);

    receive(msgFaultEvent, {0x49, 1, 2, 0});
    EXPECT_TRUE(failed());
    EXPECT_EQ(messageLogLines(testNow), expected) << "a short event logs nothing";
}

// ---- msgScopeSamples ----------------------------------------------------------------------

struct ScopeInput {
    int level;
    int delta;
};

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
    std::vector<double> out;
    const auto& t = viewer.scopeTrendData[size_t(trace)];
    for (size_t p = 2; p < t.size() && !t[p].isEmpty(); ++p)
        out.push_back(t[p].toDouble());
    return out;
}

TEST_P(Dispatch, ScopeSamplesDrawTheNewestFiftyOneRecordsAsASquareWave) {
    // Deltas whose thousands round half to even: 500 -> 0, 1500 -> 2, 2500 -> 2, 3600 -> 4.
    const int deltas[] = {500, 1500, 2500, 3600, 900};
    std::vector<ScopeInput> samples;
    for (int i = 0; i < 60; ++i)
        samples.push_back({i % 2, deltas[i % 5]});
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
        const int repeats = int(roundHalfEven(s.delta / 1000.0)) + 1;
        for (int r = 0; r < repeats; ++r) {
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

TEST_P(Dispatch, FewScopeRecordsAreDrawnFromPositionZero) {
    int stamp = 0;
    receive(msgScopeSamples, scopeMessage({{1, 1200}, {0, 2600}}, stamp));
    EXPECT_FALSE(failed());
    frmTrend_txt* viewer = frmTrend_txt::loaded();
    ASSERT_NE(viewer, nullptr);
    // Position 0 (level 0, no time) once, record 1 twice, record 2 four times; newest first.
    EXPECT_EQ(traceSamples(*viewer, 0), (std::vector<double>{0, 0, 0, 0, 100, 100, 0}));
    EXPECT_EQ(traceSamples(*viewer, 1), std::vector<double>(7, 0));
}

TEST_P(Dispatch, AScopeMessageCutInASampleKeepsTheWholeSamplesAndDrawsNothing) {
    int stamp = 0;
    Bytes data = scopeMessage({{1, 100}, {1, 100}}, stamp);
    data.resize(6);
    receive(msgScopeSamples, data);
    EXPECT_TRUE(failed());
    EXPECT_EQ(scopeLog.count, 1);
    EXPECT_EQ(frmTrend_txt::loaded(), nullptr);
}

// ---- msgText, msgC0 and unknown codes -----------------------------------------------------

TEST_P(Dispatch, TextMessagesAreShownInABox) {
    const struct {
        const char* name;
        Bytes data;
        std::optional<QString> shown;
    } cases[] = {
        {"plain", Bytes{'L', 'o', 'w', ' ', 'f', 'u', 'e', 'l', ' ', 'p',
                        'r', 'e', 's', 's', 'u', 'r', 'e', ' ', ' ', '!'},
         QString("Low fuel pressure  !")},
        {"zero first byte, zero later", Bytes{0,   'a', 'i', 'l', 0,   'x', 'x', 'x', 'x', 'x',
                                              'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x', 0xE4},
         QString("Fail") + QChar(0) + QString("xxxxxxxxxxxxxx") + QChar(0xE4)},
        {"longer than twenty", Bytes(25, 'z'), QString(20, 'z')},
        {"nineteen bytes", Bytes(19, 'z'), std::nullopt},
    };
    for (const auto& c : cases) {
        prompts.seen.clear();
        receive(msgText, c.data);
        EXPECT_EQ(failed(), !c.shown.has_value()) << c.name;
        if (!c.shown) {
            EXPECT_TRUE(prompts.seen.empty()) << c.name;
            continue;
        }
        ASSERT_EQ(prompts.seen.size(), 1u) << c.name;
        EXPECT_EQ(prompts.seen[0].kind, PromptKind::Message);
        EXPECT_EQ(prompts.seen[0].text, *c.shown) << c.name;
        EXPECT_EQ(prompts.seen[0].title, programTitle);
        EXPECT_EQ(prompts.seen[0].buttons, MsgButtons::OK);
    }
}

TEST_P(Dispatch, CodeC0AndUnknownCodesChangeNothing) {
    parameterTable[0].value = 1234;
    writeAckCount = 3;
    for (uint8_t code : {uint8_t(0xC0), uint8_t(0x41), uint8_t(0x00), uint8_t(0xFF)}) {
        receive(code, {0x52, 0x54, 1, 2, 3, 4, 5, 6});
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

INSTANTIATE_FOR_BOTH_SEPARATORS(Dispatch);
INSTANTIATE_FOR_BOTH_SEPARATORS(ParamAnswer);

} // namespace
