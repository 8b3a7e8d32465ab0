// The windows ECU messages write into, as far as the messages use them: the ignition debug
// window's labels, the data-log viewer's scope table, the parameter window's pages, the hidden
// older settings window, and the main window's wiring of them (with what it writes at exit).
#include "app/frmZorv2.h"
#include "data/datalog.h"
#include "data/globals.h"
#include "data/legacyhook.h"
#include "legacy/frmMisc.h"
#include "link/binding.h"
#include "link/messagewindows.h"
#include "link/params.h"
#include "link/protocol.h"
#include "link/receiver.h"
#include "link/scope.h"
#include "params/frmVlk4OutputPar.h"
#include "params/frmVlk4parameters.h"
#include "platform/clock.h"
#include "platform/errors.h"
#include "platform/pacer.h"
#include "platform/programfolder.h"
#include "platform/registry.h"
#include "platform/serialport.h"
#include "platform/textcodec.h"
#include "sim/sim_frame.h"
#include "support/separators.h"
#include "support/windows.h"
#include "tools/frmIGNDebug.h"
#include "tools/frmTrend_txt.h"

#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

namespace {

// Start-up state, no message window loaded, no main window.
class MessageWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        resetGlobals();
        resetParams();
        resetBinding();
        unloadMessageWindows();
    }
    void TearDown() override {
        unloadMessageWindows();
        setLegacyEEUpdateHook(nullptr);
        resetParams();
        resetBinding();
    }
};

int errorNumberOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const ProgramError& e) {
        return e.number();
    }
    return 0;
}

// ---- frmIGNDebug --------------------------------------------------------------------------

TEST_F(MessageWindowTest, IgnitionDebugWindowHasSixteenDebugLabels) {
    frmIGNDebug& w = frmIGNDebug::load();
    EXPECT_EQ(&frmIGNDebug::load(), &w);
    EXPECT_EQ(w.windowTitle(), "Ignition Debug");
    EXPECT_EQ(w.Frame3->title(), "debug data");
    ASSERT_EQ(w.Label4.size(), 16u);
    for (int i = 0; i < 16; ++i) {
        QLabel* l = w.Label4[size_t(i)];
        EXPECT_EQ(l->text(), "-");
        EXPECT_EQ(l->objectName(), "Label4");
        EXPECT_EQ(l->property("index").toInt(), i);
        EXPECT_EQ(l->parentWidget(), w.Frame3);
    }
    w.setDebugLabel(15, "99");
    EXPECT_EQ(w.Label4[15]->text(), "99");
    EXPECT_EQ(errorNumberOf([&] { w.setDebugLabel(16, "1"); }), 9);
    EXPECT_EQ(errorNumberOf([&] { w.setDebugLabel(-1, "1"); }), 9);
    frmIGNDebug::unload();
    EXPECT_EQ(frmIGNDebug::loaded(), nullptr);
}

// ---- frmTrend_txt -------------------------------------------------------------------------

TEST_F(MessageWindowTest, ScopeSamplesShiftThroughTheViewersTable) {
    frmTrend_txt& w = frmTrend_txt::load();
    ASSERT_EQ(w.scopeTrendData.size(), 5u);
    for (const auto& trace : w.scopeTrendData)
        ASSERT_EQ(trace.size(), 2001u);
    EXPECT_EQ(w.scopeTrendData[0][0], Value("CAM"));
    EXPECT_EQ(w.scopeTrendData[0][1], Value("v"));
    EXPECT_EQ(w.scopeTrendData[1][0], Value("CRANK"));
    EXPECT_EQ(w.scopeTrendData[1][1], Value("v"));
    EXPECT_TRUE(w.scopeTrendData[2][0].isEmpty());
    EXPECT_FALSE(w.TimerScope->isActive()) << "off until the first sample";
    EXPECT_EQ(w.trend.Resolution, 5);
    EXPECT_EQ(w.trend.maxX, 1720);
    EXPECT_EQ(w.trend.maxY, 200);
    w.trend.AutoScale = true;

    // 2005 samples into trace 1: positions 2..2000 hold the newest 1999, newest at 2.
    for (int v = 1; v <= 2005; ++v)
        w.updateScopeTrendData(Value(v), 1, 77);
    const auto& t = w.scopeTrendData[1];
    EXPECT_EQ(t[0], Value("CRANK")) << "name and unit stay";
    EXPECT_EQ(t[1], Value("v"));
    EXPECT_EQ(t[2], Value(2005));
    EXPECT_EQ(t[3], Value(2004));
    EXPECT_EQ(t[2000], Value(2005 - 1998));
    EXPECT_TRUE(w.scopeTrendData[0][2].isEmpty()) << "other traces untouched";
    EXPECT_TRUE(w.TimerScope->isActive());
    EXPECT_EQ(w.TimerScope->interval(), 500);
    EXPECT_EQ(w.trend.DrawPoints, 1890);
    EXPECT_EQ(w.trend.Resolution, 10);
    EXPECT_FALSE(w.trend.AutoScale);

    // Traces 2 to 4 take samples too (they are never drawn); others do not exist.
    w.updateScopeTrendData(Value(5.5), 4, 0);
    EXPECT_EQ(w.scopeTrendData[4][2], Value(5.5));
    EXPECT_EQ(errorNumberOf([&] { w.updateScopeTrendData(Value(1), 5, 0); }), 9);
    EXPECT_EQ(errorNumberOf([&] { w.updateScopeTrendData(Value(1), -1, 0); }), 9);
}

// ---- frmVlk4parameters --------------------------------------------------------------------

TEST_F(MessageWindowTest, ParameterWindowCreatesItsElevenPagesInTabOrder) {
    EXPECT_EQ(frmVlk4parameters::loaded(), nullptr);
    frmVlk4parameters& w = frmVlk4parameters::load();
    EXPECT_EQ(w.windowTitle(), " Velkora4 parameters");
    const QStringList names{"frmVlk4GenPar",        "frmVlk4IgnPar",    "frmVlk4Ign2",   "frmVlk4InjPar",
                            "frmVlk4MeasParNew",    "frmVlk4OutputPar", "frmVlk4Inputs", "frmVlk4ALSpar",
                            "frmVlk4_xMapSettings", "frmVlk4IdlePar",   "frmGUIParams"};
    ASSERT_EQ(w.parColl.size(), 11u);
    for (int i = 0; i < 11; ++i) {
        EXPECT_EQ(w.parColl[size_t(i)]->objectName(), names[i]);
        EXPECT_EQ(w.parColl[size_t(i)]->parentWidget(), &w);
    }
    EXPECT_EQ(bindingWindows(), w.parColl) << "each page is a binding window, in tab order";
    EXPECT_EQ(w.fOutputPar(), w.parColl[5]);
    EXPECT_FALSE(w.parColl[0]->isHidden()) << "the first tab's page is shown";
    for (int i = 1; i < 11; ++i)
        EXPECT_TRUE(w.parColl[size_t(i)]->isHidden()) << i;

    const QStringList captions{"P", "I", "D", "v", "uc=", "outval"};
    ASSERT_EQ(w.fOutputPar()->Labelpidval.size(), 6u);
    for (int i = 0; i < 6; ++i) {
        QLabel* l = w.fOutputPar()->Labelpidval[size_t(i)];
        EXPECT_EQ(l->text(), captions[i]);
        EXPECT_EQ(controlDescriptor(l), "frmVlk4OutputPar;Label;Labelpidval;" + QString::number(i));
    }
    EXPECT_EQ(errorNumberOf([&] { w.fOutputPar()->setPidLabel(6, "x"); }), 9);

    // A control on a page is filed and found under the page's name.
    auto* box = new QLineEdit(w.parColl[1]);
    box->setObjectName("txtValue");
    box->setProperty("index", 2);
    setControlValue(box, Value(15), 7502);
    EXPECT_EQ(eeImage[7502].descriptor, "frmVlk4IgnPar;TextBox;txtValue;2");
    restoreControlValue("frmVlk4IgnPar;TextBox;txtValue;2", Value(20));
    EXPECT_EQ(box->text(), "20");

    // The user's close only hides it; unloading it from code takes the pages along.
    w.show();
    w.close();
    EXPECT_EQ(frmVlk4parameters::loaded(), &w);
    EXPECT_TRUE(w.isHidden());
    frmVlk4parameters::unload();
    EXPECT_EQ(frmVlk4parameters::loaded(), nullptr);
    EXPECT_TRUE(bindingWindows().empty());
}

// ---- frmMisc ------------------------------------------------------------------------------

class OlderSettingsWindow : public SeparatorTest {
  protected:
    OlderSettingsWindow() {
        resetGlobals();
        resetParams();
        frmMisc::unload();
    }
    ~OlderSettingsWindow() override {
        frmMisc::unload();
        setLegacyEEUpdateHook(nullptr);
    }
};

TEST_P(OlderSettingsWindow, ValuesGoIntoTheByteImageOnlyWhenTheyAreBytes) {
    eeImage[700].is16bit = true;
    const struct {
        const char* name;
        int32_t value, offset;
        bool bit16;
        std::optional<int> stored; // legacyEEImage at the offset afterwards (starts at 33)
    } cases[] = {
        {"byte", 200, 30, false, 200},
        {"zero", 0, 30, false, 0},
        {"too large for a byte", 256, 30, false, 33},
        {"negative", -1, 30, false, 33},
        {"word below 256", 255, 30, true, 255},
        {"word of 300", 300, 504, true, 33},
        {"offset marked 16-bit, small", 12, 700, false, 12},
        {"offset marked 16-bit, large", 4000, 700, false, 33},
        {"last offset of the image", 9, 3000, false, 9},
        {"beyond the image", 9, 3001, false, std::nullopt},
        {"negative offset", 9, -1, false, std::nullopt},
        {"beyond the EEPROM image", 9, 40001, false, std::nullopt},
    };
    frmMisc& w = frmMisc::load();
    for (const auto& c : cases) {
        legacyEEImage.fill(33);
        w.UpdateReadEE(c.value, c.offset, c.bit16);
        if (c.stored) {
            EXPECT_EQ(legacyEEImage[size_t(c.offset)], *c.stored) << c.name;
        } else {
            EXPECT_TRUE(std::all_of(legacyEEImage.begin(), legacyEEImage.end(), [](uint8_t b) {
                return b == 33;
            })) << c.name;
        }
    }
}

TEST_P(OlderSettingsWindow, AccelerationCellsAndLambdaTypeShowTheirValues) {
    frmMisc& w = frmMisc::load();
    ASSERT_EQ(w.txtAccel.size(), 10u);
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(w.txtAccel[size_t(i)]->objectName(), "txtAccel");
        EXPECT_EQ(w.txtAccel[size_t(i)]->property("index").toInt(), i);
    }
    w.UpdateReadEE(72, 352, false); // 72 units of 1/72 ms
    EXPECT_EQ(w.txtAccel[2]->text(), "1");
    w.UpdateReadEE(100, 350, false); // 1.3888... rounded to four decimals
    EXPECT_EQ(w.txtAccel[0]->text(), local("1.3889"));
    w.UpdateReadEE(300, 359, true); // shown though too large for the image
    EXPECT_EQ(w.txtAccel[9]->text(), local("4.1667"));

    ASSERT_EQ(w.optLambdaType.size(), 2u);
    EXPECT_EQ(w.optLambdaType[0]->text(), "WideBand (0-5v)");
    EXPECT_EQ(w.optLambdaType[1]->text(), "NarrowBand (0-1v)");
    w.UpdateReadEE(0, 518, false);
    EXPECT_EQ(legacyLambdaType, 0);
    EXPECT_FALSE(w.optLambdaType[0]->isChecked());
    EXPECT_TRUE(w.optLambdaType[1]->isChecked());
    w.UpdateReadEE(3, 518, false);
    EXPECT_EQ(legacyLambdaType, 3);
    EXPECT_TRUE(w.optLambdaType[0]->isChecked());
    EXPECT_FALSE(w.optLambdaType[1]->isChecked());
    w.UpdateReadEE(0, 518, true);
    EXPECT_TRUE(w.optLambdaType[1]->isChecked());

    // Another offset changes none of these controls.
    w.UpdateReadEE(5, 30, false);
    EXPECT_EQ(w.txtAccel[2]->text(), "1");
    EXPECT_TRUE(w.optLambdaType[1]->isChecked());
}

TEST_P(OlderSettingsWindow, TheAccelerationCellMarkFollowsTheIndex) {
    frmMisc& w = frmMisc::load();
    const QColor white(255, 255, 255), red(255, 0, 0);
    auto colours = [&] {
        QString s;
        for (QLineEdit* cell : w.txtAccel) {
            const QColor c = controlBackColor(cell);
            s += !c.isValid() ? '.' : c == white ? 'w' : c == red ? 'r' : '?';
        }
        return s;
    };
    accelIndex = 3;
    w.showAccelCell(); // the first call whitens cell 0
    EXPECT_EQ(colours(), "w..r......");
    EXPECT_EQ(prevAccelIndex, 3);
    accelIndex = 5;
    w.showAccelCell();
    EXPECT_EQ(colours(), "w..w.r....");
    EXPECT_EQ(prevAccelIndex, 5);
    for (int16_t outside : {int16_t(10), int16_t(-1)}) {
        accelIndex = outside;
        w.showAccelCell();
        EXPECT_EQ(colours(), "w..w.r....") << outside;
        EXPECT_EQ(prevAccelIndex, 5);
    }
    // A previous index that names no cell ends the call before anything is painted.
    prevAccelIndex = 12;
    accelIndex = 7;
    w.showAccelCell();
    EXPECT_EQ(colours(), "w..w.r....");
    EXPECT_EQ(prevAccelIndex, 12);
}

TEST_P(OlderSettingsWindow, TheAccelerationCellsFollowTheFeatureBit) {
    ecuFeatures = ~(1 << 4);
    frmMisc& w = frmMisc::load();
    for (QLineEdit* cell : w.txtAccel)
        EXPECT_FALSE(cell->isEnabled());
    frmMisc::unload();
    ecuFeatures = -1;
    for (QLineEdit* cell : frmMisc::load().txtAccel)
        EXPECT_TRUE(cell->isEnabled());
}

INSTANTIATE_FOR_BOTH_SEPARATORS(OlderSettingsWindow);

// ---- The main window's wiring -------------------------------------------------------------

// The main window on an in-memory line, with its timers held still and a registry of its own.
class Wiring : public MessageWindowTest {
  protected:
    void SetUp() override {
        MessageWindowTest::SetUp();
        ASSERT_TRUE(dir.isValid());
        RegistryStore::setRegistryFile(dir.filePath("registry.ini"));
        resetReceiver();
        resetScopeLog();
        window = std::make_unique<frmZorv2>();
        for (QTimer* t : window->findChildren<QTimer*>())
            t->stop();
        port = new MemorySerialPort;
        window->setMSComm1(port);
        port->setPortOpen(true);
    }
    void TearDown() override {
        window.reset();
        resetScopeLog();
        setDataLogNameSource(nullptr);
        setClock(nullptr);
        RegistryStore::setRegistryFile({});
        MessageWindowTest::TearDown();
    }
    std::vector<ecusim::Frame> sent() {
        const QByteArray bytes = port->takeWritten();
        ecusim::FrameDecoder decoder;
        return decoder.feed(std::vector<uint8_t>(bytes.begin(), bytes.end()));
    }

    FastPacer pacer;
    QTemporaryDir dir;
    std::unique_ptr<frmZorv2> window;
    MemorySerialPort* port = nullptr;
};

TEST_F(Wiring, EntriesLoadTheirWindowsHiddenOnFirstUse) {
    MessageWindows& w = messageWindows();
    ASSERT_TRUE(w.ignDebugLabel && w.pidLabel && w.scopeSample && w.liveRefresh && w.showVersions);

    w.ignDebugLabel(4, "123");
    ASSERT_NE(frmIGNDebug::loaded(), nullptr);
    EXPECT_TRUE(frmIGNDebug::loaded()->isHidden());
    EXPECT_EQ(frmIGNDebug::loaded()->Label4[4]->text(), "123");
    EXPECT_EQ(errorNumberOf([&] { w.ignDebugLabel(16, "1"); }), 9);

    w.scopeSample(100, 0);
    ASSERT_NE(frmTrend_txt::loaded(), nullptr);
    EXPECT_TRUE(frmTrend_txt::loaded()->isHidden());
    EXPECT_EQ(frmTrend_txt::loaded()->scopeTrendData[0][2], Value(100));

    // The outputs page exists only with the parameter window; the entry does not create it.
    w.pidLabel(0, "1.5");
    EXPECT_EQ(frmVlk4parameters::loaded(), nullptr);
    frmVlk4parameters::load();
    w.pidLabel(5, "7");
    EXPECT_EQ(frmVlk4parameters::loaded()->fOutputPar()->Labelpidval[5]->text(), "7");
    EXPECT_EQ(errorNumberOf([&] { w.pidLabel(6, "1"); }), 9);

    w.showVersions("SW: 1 HW: ");
    EXPECT_EQ(window->lblHwver->text(), "SW: 1 HW: ");
    EXPECT_FALSE(window->lblHwver->isHidden());
}

TEST_F(Wiring, TheOlderSettingsWindowIsLoadedByTheFirstValueHandedToIt) {
    ASSERT_TRUE(hasLegacyEEUpdateHook()) << "routed from start-up on";
    sent();
    legacyUpdateReadEE(72, 352, false);
    frmMisc* misc = frmMisc::loaded();
    ASSERT_NE(misc, nullptr);
    EXPECT_TRUE(misc->isHidden());
    EXPECT_EQ(misc->txtAccel[2]->text(), "1");
    EXPECT_EQ(legacyEEImage[352], 72);
    // Its load asked for the lambda type: one byte at 518, with nothing queued for the answer.
    const std::vector<ecusim::Frame> expected{ecusim::Frame{reqParamRead, {0x06, 0x02, 1, 0}}};
    EXPECT_EQ(sent(), expected);
    EXPECT_TRUE(pendingEEReads.empty());

    legacyUpdateReadEE(1, 518, false);
    EXPECT_EQ(frmMisc::loaded(), misc);
    EXPECT_TRUE(misc->optLambdaType[0]->isChecked());
    EXPECT_TRUE(sent().empty()) << "loaded once";

    // Unloaded, it is loaded again by the next value.
    frmMisc::unload();
    legacyUpdateReadEE(2, 518, false);
    ASSERT_NE(frmMisc::loaded(), nullptr);
    EXPECT_EQ(sent(), expected);
}

TEST_F(Wiring, ClosingTheMainWindowWritesTheHeldScopeSamplesAndLogRows) {
    const QDateTime now(QDate(2026, 3, 5), QTime(14, 7, 9));
    setClock([now] { return now; });
    const QString scopeFile = programFile("scope_14_07.csv");
    const QString logFile = programFile("DATA_exit_rows.txt");
    QFile::remove(scopeFile);
    QFile::remove(logFile);
    // A file of the same minute already holds samples: they are kept.
    ASSERT_TRUE(appendAnsiText(scopeFile, " 7  1  1  9 \r\n").ok);
    setDataLogNameSource([] { return QStringLiteral("DATA_exit_rows"); });

    decodeScopeSamples({0, 101, 0x01, 0xF4, 0, 100, 0x00, 0x64}, 8);
    ASSERT_EQ(scopeLog.count, 2);
    for (int r = 0; r < 3; ++r) {
        logBuffer[size_t(r)][0] = QStringLiteral("14:07:0%1").arg(r);
        for (int c = 1; c <= 27; ++c)
            logBuffer[size_t(r)][size_t(c)] = QString::number(r * 100 + c);
    }
    logCount = 3;

    window->close();

    const TextReadResult scope = readAnsiLines(scopeFile);
    ASSERT_TRUE(scope.ok);
    EXPECT_EQ(scope.lines, (QStringList{" 7  1  1  9 ", " 0  1  0  500 ", " 1  100  1  65136 "}));
    EXPECT_EQ(scopeLog.count, 0);

    const TextReadResult rows = readAnsiLines(logFile);
    ASSERT_TRUE(rows.ok);
    ASSERT_EQ(rows.lines.size(), 3);
    for (const QString& line : rows.lines)
        EXPECT_EQ(line.size(), 280);
    EXPECT_TRUE(rows.lines[2].startsWith("14:07:02  201       202       "));
    EXPECT_EQ(logCount, 0);
}

} // namespace
