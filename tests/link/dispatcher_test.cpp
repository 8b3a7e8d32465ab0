// Every ECU message through the receiver and the dispatcher, as far as the link takes it: the
// main window's caption, the live table, the write acknowledgements, the map editors, the message
// log and the message box. What the messages leave in the windows is tested with the windows.
#include "basic/datetext.h"
#include "link/messagewindows.h"
#include "link/notices.h"
#include "link/protocol.h"
#include "link_bench.h"
#include "platform/clock.h"
#include "platform/prompts.h"
#include "support/events.h"
#include "support/message_log.h"
#include "support/separators.h"

#include <QFile>
#include <bit>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <optional>

namespace {

using Bytes = std::vector<uint8_t>;

const QDateTime testNow(QDate(2026, 3, 5), QTime(14, 7, 9));

// The link on an in-memory line with no window to write into; the clock stands still and the
// day's message log starts empty.
class Dispatch : public SeparatorTest {
  protected:
    Dispatch() {
        setClock([] { return testNow; });
        QFile::remove(messageLogPath(testNow));
    }

    void receive(uint8_t command, const Bytes& data) {
        bench.host.caption = mainWindowCaption;
        bench.receive(command, data);
    }
    // The receiver reported a failure of the last message in the caption.
    bool failed() const { return bench.host.caption.contains(" newOnComm ERROR "); }

    LinkBench bench;
    ScriptedPrompts prompts;
};

// ---- msgDeviceStarted ---------------------------------------------------------------------

TEST_P(Dispatch, DeviceStartedCauseTexts) {
    const struct {
        uint8_t cause;
        const char* text;
    } cases[] = {{0x6E, "WDT "},    {0x64, "Power ON"},  {0x78, "Ext "},
                 {130, " -else- "}, {140, " -reInit- "}, {0x41, "65"}};
    QStringList expected;
    for (const auto& c : cases) {
        receive(msgDeviceStarted, {c.cause, 0x00, 0x03, 0xE8, 0x00, 0x01});
        EXPECT_TRUE(bench.host.caption.contains(QString("Device started (") + c.text + ") #1 ")) << c.text;
        expected << dateTimeText(testNow) + " ********   Device Started: " + c.text + " ***********";
    }
    EXPECT_EQ(messageLogLines(testNow), expected);
}

// The hardware version comes in thousandths, as the software version does; its letter and number
// follow it.
TEST_P(Dispatch, DeviceStartedCarriesTheHardwareVersionInThousandths) {
    QString shown;
    messageWindows().showVersions = [&](const QString& caption) { shown = caption; };
    const struct {
        uint8_t high, low;
        double version;
        const char* text;
    } cases[] = {{0x05, 0xDC, 1.5, "1.5"},
                 {0x7F, 0xFF, 32.767, "32.767"},
                 {0x00, 0x01, 0.001, "0.001"},
                 {0x03, 0xE8, 1, "1"},
                 {0x00, 0x00, 0, "0"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        shown.clear();
        receive(msgDeviceStarted, {0x64, 0x00, 0x07, 0xD0, 0x01, 0x00, c.high, c.low, 0x41, 0x03});
        EXPECT_FALSE(failed());
        EXPECT_EQ(shown, "SW: 2 HW: " + local(c.text) + " A3");
        EXPECT_EQ(eeImage[29998].value, Value(c.version));
        EXPECT_EQ(eeImage[29997].value, Value(65));
        EXPECT_EQ(eeImage[29996].value, Value(3));
    }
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

// ---- The entries of the windows messages write into ----------------------------------------

TEST_P(Dispatch, MessagesForTheWindowsReachTheirEntries) {
    QStringList calls;
    MessageWindows& w = messageWindows();
    w.liveRefresh = [&] { calls << "refresh"; };
    w.showVersions = [&](const QString& caption) { calls << "versions " + caption; };
    w.ignDebugLabel = [&](int i, const QString& caption) {
        calls << QString("debug %1 %2").arg(i).arg(caption);
    };
    w.pidLabel = [&](int i, const QString& caption) { calls << QString("pid %1 %2").arg(i).arg(caption); };
    w.scopeSample = [&](double value, int trace) { calls << QString("scope %1 %2").arg(value).arg(trace); };
    const struct {
        const char* name;
        uint8_t command;
        Bytes data;
        QStringList expected;
    } cases[] = {
        {"live record", msgLiveData, Bytes(31, 0), {"refresh"}},
        {"device started",
         msgDeviceStarted,
         {0x6E, 0x00, 0x04, 0xD2, 0x00, 0x07},
         {"versions SW: " + local("1.234") + " HW: "}},
        {"ignition debug, from label 1", msgIgnDebug, {0x01, 0x02, 0x00, 0x07}, {"debug 1 258", "debug 2 7"}},
        {"four PID values: 1.5, 2, 3, 4",
         msgPidValues,
         {2, 0, 0, 0, 0x3F, 0xC0, 0, 0, 0x40, 0, 0, 0, 0x40, 0x40, 0, 0, 0x40, 0x80, 0, 0},
         {"pid 0 " + local("1.5"), "pid 1 2", "pid 2 3", "pid 3 4"}},
        // Position 0 of the log once, then the sample (1.2 ms later) twice, each with a flat trace 1.
        {"one scope sample",
         msgScopeSamples,
         {0, 100, 0x04, 0xB0},
         {"scope 0 0", "scope 0 1", "scope 100 0", "scope 0 1", "scope 100 0", "scope 0 1"}},
    };
    for (const auto& c : cases) {
        calls.clear();
        receive(c.command, c.data);
        EXPECT_FALSE(failed()) << c.name;
        EXPECT_EQ(calls, c.expected) << c.name;
    }
}

// ---- msgPidValues -------------------------------------------------------------------------

TEST_P(Dispatch, PidValuesSetTheFifthAndSixthLabelOnlyFromAllTheirBytes) {
    QStringList calls;
    messageWindows().pidLabel = [&](int i, const QString& caption) {
        calls << QString("%1 %2").arg(i).arg(caption);
    };
    // Four bytes before the values, then 1, 2, ... 6 as big-endian singles.
    Bytes full{2, 0, 0, 0};
    for (float v = 1; v <= 6; ++v)
        for (int shift = 24; shift >= 0; shift -= 8)
            full.push_back(uint8_t(std::bit_cast<uint32_t>(v) >> shift));
    const QStringList four{"0 1", "1 2", "2 3", "3 4"};
    const struct {
        size_t bytes;
        QStringList labels;
    } cases[] = {
        {20, four},
        {22, four},
        {24, four + QStringList{"4 5"}},
        {26, four + QStringList{"4 5"}},
        {28, four + QStringList{"4 5", "5 6"}},
    };
    for (const auto& c : cases) {
        calls.clear();
        receive(msgPidValues, Bytes(full.begin(), full.begin() + std::ptrdiff_t(c.bytes)));
        EXPECT_FALSE(failed()) << c.bytes;
        EXPECT_EQ(calls, c.labels) << c.bytes;
    }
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

// ---- msgText ------------------------------------------------------------------------------

// The notice of an ECU text says it with the time, without the zero bytes it may carry.
TEST_P(Dispatch, AnEcuTextsNoticeSaysItsTextWithoutZeroBytes) {
    EXPECT_EQ(ecuTextNotice(QString("Fail") + QChar(0) + QString("x  ")),
              systemTimeText(testNow.time()) + "  ECU message: Failx");
}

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
        // Said at once in the caption, until the box has been shown and closed.
        EXPECT_EQ(noticeStands(NoticeCause::ecuText), c.shown.has_value()) << c.name;
        if (c.shown) EXPECT_EQ(bench.host.caption, ecuTextNotice(*c.shown)) << c.name;
        EXPECT_TRUE(runQueuedPrompts()); // what the event loop shows once the frame's handling has returned
        EXPECT_FALSE(noticeStands(NoticeCause::ecuText)) << c.name;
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

INSTANTIATE_FOR_BOTH_SEPARATORS(Dispatch);

} // namespace
