// The main window offscreen: start-up from the registry, LED columns and trend set-up, the
// status tick, Connect/Disconnect on an in-memory port, and the unload handler.
#include "app/frmBigText.h"
#include "app/frmZorv2.h"
#include "app/mainlayout.h"
#include "basic/datetext.h"
#include "data/globals.h"
#include "data/regstrings.h"
#include "legacy/frmMaps_Large.h"
#include "legacy/frmMisc.h"
#include "link/params.h"
#include "maps/frm3Dmap.h"
#include "maps/frmMaps_V4.h"
#include "params/frmVlk4parameters.h"
#include "platform/clock.h"
#include "platform/comports.h"
#include "platform/pacer.h"
#include "platform/picturebox.h"
#include "platform/prompts.h"
#include "platform/registry.h"
#include "platform/serialport.h"
#include "support/events.h"
#include "support/files.h"
#include "support/program_state.h"
#include "support/separators.h"
#include "support/windows.h"
#include "tools/frmIGNDebug.h"
#include "tools/frmPowerCalc.h"
#include "tools/frmTrend_txt.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>
#include <map>
#include <memory>

namespace {

QString stored(const char* name) {
    return getRegString(regSettingsKey(), name).toText();
}

// A fresh program state and registry for every test; the window is made by the test.
class MainWindow : public ::testing::Test {
  protected:
    // A fatal failure here keeps the test body from running, so no test writes its registry file
    // into a folder that was never made.
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    void TearDown() override {
        // The main window goes first, then whatever other windows the test left loaded, so none of
        // them lives on into the next test.
        window.reset();
        unloadEveryWindow();
    }
    frmZorv2& load() {
        // The new window is built before the assignment destroys an old one. A test that loads
        // twice therefore calls window.reset() first, or two main windows would exist for a
        // moment.
        window = std::make_unique<frmZorv2>();
        return *window;
    }
    // Puts an in-memory port in place of the real one.
    MemorySerialPort& memoryPort() {
        // Needs load() to have run, because window is dereferenced. The port is handed over as a
        // raw pointer and the tests never delete it; they just use the reference to inspect it.
        auto* port = new MemorySerialPort;
        window->setMSComm1(port);
        return *port;
    }

    // Members are destroyed in reverse order, so the window would go before the prompts, pacer and
    // folder declared above it, and programState goes last.
    ProgramStateGuard programState;
    QTemporaryDir dir;
    ScriptedPrompts prompts;
    FastPacer pacer;
    std::unique_ptr<frmZorv2> window;
};

// One start-up: what the registry holds beforehand and what the window must show afterwards. The
// list settings are stored as indexes, so Port 3 stands for COM4, while the expected fields hold
// the visible texts.
struct StartCase {
    const char* name;
    // Keyed by pointer, so the order is that of addresses and a lookup by text would not work. The
    // test just walks through the pairs.
    std::map<const char*, const char*> registry;
    const char* port;
    const char* mapSize;
    const char* baud;
    const char* refresh;
    int pollMs;
    bool sound;
    const char* screenSizeStored;
};

// The cases cover missing, valid, -1 and too large indexes. Port 40 lies beyond the 25 entries and
// falls back to COM1. Speed 0 also gives the default 57600 rather than the first entry, and a
// ScreenSize of 5 or -1 becomes MEDIUM, while a missing one becomes SMALL.
TEST_F(MainWindow, StartUpRestoresTheListsFromTheRegistry) {
    const StartCase cases[] = {
        {"nothing stored", {}, "COM1", "SMALL", "57600", "10", 10, false, "0"},
        {"Speed 0", {{"Speed", "0"}}, "COM1", "SMALL", "57600", "10", 10, false, "0"},
        {"ScreenSize 5", {{"ScreenSize", "5"}}, "COM1", "MEDIUM", "57600", "10", 10, false, "1"},
        {"ScreenSize -1", {{"ScreenSize", "-1"}}, "COM1", "MEDIUM", "57600", "10", 10, false, "1"},
        {"all stored",
         {{"Port", "3"}, {"ScreenSize", "2"}, {"Speed", "5"}, {"Refresh", "4"}, {"UseSound", "1"}},
         "COM4",
         "LARGE",
         "115200",
         "100",
         100,
         true,
         "2"},
        {"typed-in lists stored -1",
         {{"Port", "-1"}, {"Speed", "-1"}, {"Refresh", "-1"}, {"UseSound", "0"}},
         "COM1",
         "SMALL",
         "57600",
         "10",
         10,
         false,
         "0"},
        {"out of range",
         {{"Port", "40"}, {"Speed", "9"}, {"Refresh", "12"}},
         "COM1",
         "SMALL",
         "57600",
         "10",
         10,
         false,
         "0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The case's index in the array names its file, registry-0.ini to registry-6.ini, so
        // values saved by one case can't reach the next. The file must be chosen before the values
        // are saved and the window is loaded.
        RegistryStore::setRegistryFile(dir.filePath(QString("registry-%1.ini").arg(&c - cases)));
        for (const auto& [name, text] : c.registry)
            saveRegString(regSettingsKey(), name, text);
        frmZorv2& w = load();
        EXPECT_EQ(w.ComboPort->currentText(), c.port);
        EXPECT_EQ(w.ComboMapScreenSize->currentText(), c.mapSize);
        EXPECT_EQ(w.ComboBaud->currentText(), c.baud);
        EXPECT_EQ(w.ComboRefresh->currentText(), c.refresh);
        EXPECT_TRUE(w.TimerRequestData->isActive()) << "the poll runs from load on";
        EXPECT_EQ(w.TimerRequestData->interval(), c.pollMs);
        EXPECT_EQ(w.chkUseSound->isChecked(), c.sound);
        EXPECT_EQ(soundAlarmFlag, c.sound);
        // Start-up writes the corrected screen size back: a stored 5 must read 1 afterwards, and a
        // missing entry must read 0.
        EXPECT_EQ(stored("ScreenSize"), c.screenSizeStored);
        EXPECT_FALSE(w.MSComm1->portOpen());
        EXPECT_FALSE(w.Connected);
        EXPECT_EQ(w.lblState->text(), "");
        // Ends this window before the next pass builds its own.
        window.reset();
    }
}

// A user's registry.ini as the program keeps it, written out literally rather than through the
// key the program builds: the settings live under "Software\Velkora Tuner\Settings", which
// the store keeps in its section [Software] as "Velkora%20Tuner\Settings\<value>".
TEST_F(MainWindow, TheSettingsAreReadFromAndStoredUnderTheirRegistryKey) {
    const QString file = dir.filePath("registry.ini");
    RegistryStore::setRegistryFile(file);
    // The text has to be in place before load(), since the lists are filled from the registry
    // while the window starts.
    writeBytes(file,
               "[Software]\r\nVelkora%20Tuner\\Settings\\Port=3\r\nVelkora%20Tuner\\Settings\\Speed=5\r\n"
               "Velkora%20Tuner\\Settings\\Refresh=4\r\n");
    frmZorv2& w = load();
    EXPECT_EQ(w.ComboPort->currentText(), "COM4");
    EXPECT_EQ(w.ComboBaud->currentText(), "115200");
    EXPECT_EQ(w.ComboRefresh->currentText(), "100");
    // The new indexes 1, 4 and 2 differ from the loaded 3, 5 and 4, so finding them in the file
    // proves that closing the window stored them.
    w.ComboPort->setCurrentIndex(1);
    w.ComboBaud->setCurrentIndex(4);
    w.ComboRefresh->setCurrentIndex(2);
    EXPECT_TRUE(w.close());
    // Lines are compared whole after the split at the line feed, so one that still ended in a
    // carriage return would not be found.
    const QStringList lines = QString::fromLatin1(fileBytes(file)).split('\n');
    // The section each line stands in.
    auto sectionOf = [&](const QString& line) {
        QString section;
        // Walks down from the top and remembers the latest header, so a match reports the section
        // it stands in. A line that is absent yields a text that can't equal [Software], and the
        // check fails readably.
        for (const QString& l : lines) {
            if (l.startsWith('[')) section = l;
            if (l == line) return section;
        }
        return QStringLiteral("<no such line>");
    };
    for (const char* line : {"Velkora%20Tuner\\Settings\\Port=1", "Velkora%20Tuner\\Settings\\Speed=4",
                             "Velkora%20Tuner\\Settings\\Refresh=2"})
        EXPECT_EQ(sectionOf(line), "[Software]") << line << "\n" << lines.join('\n').toStdString();
}

TEST_F(MainWindow, StartUpSetsCaptionsLedsAndTrends) {
    frmZorv2& w = load();
    EXPECT_EQ(w.windowTitle(), mainWindowCaption);
    EXPECT_EQ(newCommunication, 1);
    // Asserted before entries are read: the list has to reach COM25 at index 24 for the item
    // checks below to mean anything.
    ASSERT_EQ(w.ComboPort->count(), 25);
    EXPECT_EQ(w.ComboPort->itemText(0), "COM1");
    EXPECT_EQ(w.ComboPort->itemText(24), "COM25");
    EXPECT_EQ(w.ComboRefresh->itemText(11), "275");
    EXPECT_EQ(w.ComboBaud->itemText(6), "256000");

    const QStringList ledCaptions = {"0",           "Choke",    "StartHelp",      "Injection",
                                     "Accelpump",   "Ignition", "IgnChargeError", "Trig Err",
                                     "Inj Err",     "Ign Err",  "Motorbrake",     "Launch / ALS",
                                     "MAP2 active", "Running",  "RPM Shift",      "RPM Limiter"};
    const QStringList warningCaptions = {
        "Warn Active",   "Warn LED",    "RPM lim", "Ign Cut", "Fuel Cut", "Shut DOWN",     "Xmap1",
        "Xmap2",         "8",           "9",       "10",      "11",       "Inj Start Err", "Inj Stop Err",
        "Ign Start Err", "Ign Stop Err"};
    // The loop below indexes these vectors up to 15, so a wrong size must end the test here.
    ASSERT_EQ(w.imgLed.size(), 16u);
    ASSERT_EQ(w.imgStatus2Led.size(), 16u);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(w.lblLED[size_t(i)]->text(), ledCaptions[i]) << i;
        EXPECT_EQ(w.lblStatus2[size_t(i)]->text(), warningCaptions[i]) << i;
        EXPECT_EQ(w.imgLed[size_t(i)]->picture(), ledGrey) << i;
        EXPECT_EQ(w.imgStatus2Led[size_t(i)]->picture(), ledGrey) << i;
        // The sixteen LEDs share one object name and are told apart by their index property.
        EXPECT_EQ(w.imgStatus2Led[size_t(i)]->property("index").toInt(), i);
        EXPECT_EQ(w.imgStatus2Led[size_t(i)]->objectName(), "imgStatus2Led");
        EXPECT_FALSE(w.lblStatus2[size_t(i)]->isHidden()) << i;
    }
    EXPECT_TRUE(w.lblLED[0]->isHidden()) << "LED 0 has no caption shown";

    const char* names1[] = {"Map", "Throttle", "Lambda", "Inj Duty", "RPM/10"};
    const char* units1[] = {" s", " %", " s", " %", " "};
    const char* names2[] = {"voltage", "Temp1", "Temp2", "IdlePid", "BoostPid"};
    const char* units2[] = {" s", " ", " ", " %", " %"};
    // Position 0 of a trace is its name and position 1 its unit. Five traces are named in each
    // buffer, and the sixth exists but stays without a name, which keeps it hidden.
    for (size_t k = 0; k < 5; ++k) {
        EXPECT_EQ(w.trendBuffer1[k][0].toText(), names1[k]);
        EXPECT_EQ(w.trendBuffer1[k][1].toText(), units1[k]);
        EXPECT_EQ(w.trendBuffer2[k][0].toText(), names2[k]);
        EXPECT_EQ(w.trendBuffer2[k][1].toText(), units2[k]);
    }
    EXPECT_TRUE(w.trendBuffer1[5][0].isEmpty());
    EXPECT_EQ(w.scopeBuffer[0][0].toText(), "Crank");
    EXPECT_EQ(w.scopeBuffer[1][0].toText(), "Cam");
    EXPECT_TRUE(w.scopeBuffer[2][0].isEmpty());
    // 401 positions are the name, the unit and 399 samples, more than the 350 points the plot
    // draws.
    EXPECT_EQ(w.trendBuffer1[0].size(), 401u);
    EXPECT_EQ(w.trendPlot1->DrawPoints, 350);
    EXPECT_TRUE(w.trendPlot1->AutoScale);
    EXPECT_EQ(w.trendPlot2->PicBox, w.picTrend2);
    EXPECT_EQ(w.picTrend->image().pixelColor(2, 2), QColor(Qt::black)) << "both plots drawn once";

    EXPECT_TRUE(w.chkSlowTrend->isChecked());
    EXPECT_EQ(w.txtName[0]->text(), "Car Name");
    EXPECT_EQ(w.txtInfo[0]->text(), "Car info");
    EXPECT_TRUE(w.lblHwver->isHidden());
    EXPECT_TRUE(w.btnBackup->isHidden());
    for (QTimer* t : {w.Timer1, w.TimerEEReadUpdater, w.TimerTrendRefresh, w.Timersound})
        EXPECT_TRUE(t->isActive());
    EXPECT_EQ(w.Timer1->interval(), 500);

    // The checks below dereference loaded(), so a null pointer has to stop the test here.
    ASSERT_NE(frm3Dmap::loaded(), nullptr) << "the 3-D map window is loaded hidden";
    EXPECT_FALSE(frm3Dmap::loaded()->isVisible());
    EXPECT_EQ(frm3Dmap::loaded()->rpmSize(), 16);
    EXPECT_EQ(frm3Dmap::loaded()->loadSize(), 10);
}

TEST_F(MainWindow, LedColumnsAndPlotsFollowTheScreenHeight) {
    frmZorv2& w = load();
    // The expected sizes are computed from the screen the test really runs on, in twips, so they
    // hold for whatever height the offscreen platform reports.
    const double screen = w.screen()->geometry().height() * double(twipsPerPixel);
    const double led = ledSizeFor(screen);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(w.imgLed[size_t(i)]->height(), twipsToPixels(led));
        // The whole twip position is converted at once, so pixel rounding doesn't add up down the
        // column. With an LED size of 300, LED 2 lies at 240 + 2 * 320 = 880 twips.
        EXPECT_EQ(w.imgLed[size_t(i)]->y(), twipsToPixels(240 + i * (led + 20)));
        EXPECT_EQ(w.imgStatus2Led[size_t(i)]->y(), w.imgLed[size_t(i)]->y());
        EXPECT_EQ(w.lblStatus2[size_t(i)]->x(), w.imgStatus2Led[size_t(i)]->x() + twipsToPixels(300));
    }
    EXPECT_EQ(w.picTrend->height(), twipsToPixels(screen / 5));
    EXPECT_EQ(w.picTrend2->y(), w.picTrend->y() + w.picTrend->height() + twipsToPixels(40));
    EXPECT_EQ(w.FrameData->height(), w.FrameLeds->height());
    EXPECT_GT(w.btnKartat->y(), w.FrameLeds->y() + w.FrameLeds->height());
}

TEST_F(MainWindow, StatusTickLightsTheWarningWord) {
    frmZorv2& w = load();
    // LED i shows bit i of this word. 0x8001 has bits 0 and 15 set, so the first and the last LED
    // turn green, which checks both ends of the word and the bit order's extent.
    parameterTable[24].raw = 0x8001;
    // The handler is called directly, so the test doesn't wait for the 500 ms timer.
    w.Timer1_Timer();
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(w.imgStatus2Led[size_t(i)]->picture(), (i == 0 || i == 15) ? ledGreen : ledGrey)
            << "LED " << i;
    // Clearing the word must turn a lit LED grey again, so the tick has to write unlit LEDs too.
    parameterTable[24].raw = 0;
    w.Timer1_Timer();
    EXPECT_EQ(w.imgStatus2Led[0]->picture(), ledGrey);

    w.BytesReceived = 1234;
    w.Timer1_Timer();
    EXPECT_EQ(w.lblBytesRec->text(), "1234");
    EXPECT_EQ(w.lblState->text(), "") << "nothing to say before the first connection";
}

TEST_F(MainWindow, TrendTickAndScopeSamples) {
    frmZorv2& w = load();
    // The tick doesn't draw; it raises this flag. Start-up may have left it set, so it is cleared
    // before each check.
    w.trendRedrawDue = false;
    w.TimerTrendRefresh_Timer();
    EXPECT_TRUE(w.trendRedrawDue);
    w.trendRedrawDue = false;
    w.CheckDisableTrend->setChecked(true);
    w.TimerTrendRefresh_Timer();
    EXPECT_FALSE(w.trendRedrawDue);
    // The second argument picks the trace, here 1, the one named Cam.
    w.updateScopeTrendData(Value(7), 1);
    EXPECT_TRUE(w.scopeBuffer[1][2].isEmpty()) << "no samples while the trend is disabled";

    w.CheckDisableTrend->setChecked(false);
    // After 7 and then 8, the newest value 8 stands at position 2 and 7 has moved to position 3.
    // The name at position 0 must not move with them.
    w.updateScopeTrendData(Value(7), 1);
    w.updateScopeTrendData(Value(8), 1);
    EXPECT_EQ(w.scopeBuffer[1][2], Value(8));
    EXPECT_EQ(w.scopeBuffer[1][3], Value(7));
    EXPECT_EQ(w.scopeBuffer[1][0].toText(), "Cam");
}

// The locale is set once the MainWindow part exists and before the test body loads the window. It
// is put back before the base's members are destroyed.
class MainWindowFuel : public MainWindow, public ::testing::WithParamInterface<QLocale> {
    ScopedSystemLocale locale_{GetParam()};
};

TEST_P(MainWindowFuel, StatusTickShowsFuelConsumption) {
    frmZorv2& w = load();
    const QString sep = systemDecimalPoint();
    w.Timer1_Timer();
    EXPECT_EQ(w.lblLh->text(), "0 L/h") << "no engine speed yet";

    // Four cylinders at 3000 rpm and 5 ms, with 440 at address 5052, must give 13.2 L/h, written
    // with the decimal separator of the locale under test.
    eeImage[7500].value = Value(4);
    eeImage[5052].value = Value(440);
    parameterTable[0].value = 3000;
    parameterTable[7].value = 5;
    w.Timer1_Timer();
    EXPECT_EQ(w.lblLh->text(), "13" + sep + "2 L/h");

    // 8 cylinders at 8000 rpm and 20 ms with k = 125 is beyond 16 bits: the text stays.
    eeImage[7500].value = Value(8);
    // This second half relies on the 13.2 left by the first: an unchanged text shows that the
    // overflowing result was not written over it.
    eeImage[5052].value = Value();
    parameterTable[0].value = 8000;
    parameterTable[7].value = 20;
    w.Timer1_Timer();
    EXPECT_EQ(w.lblLh->text(), "13" + sep + "2 L/h");
}

INSTANTIATE_TEST_SUITE_P(Separators, MainWindowFuel, ::testing::Values(dotLocale(), commaLocale()),
                         [](const auto& info) {
                             // Test names may hold just letters, digits and underscores, so the
                             // separators are spelled out.
                             return std::string(info.param.decimalPoint() == "," ? "comma" : "dot");
                         });

QByteArray hex(const char* text) {
    return QByteArray::fromHex(text);
}

TEST_F(MainWindow, ConnectRaisesTheSpeedAndAsksForTheCarTexts) {
    frmZorv2& w = load();
    MemorySerialPort& port = memoryPort();
    // A zero can't come from the speed list, so the 115200 found later must have been set by the
    // connect.
    port.baud = 0;
    w.ComboPort->setCurrentIndex(2);
    w.ComboBaud->setCurrentIndex(5); // 115200

    w.btnConnect_Click();
    ASSERT_TRUE(port.portOpen()) << w.windowTitle().toStdString();
    EXPECT_TRUE(w.Connected);
    EXPECT_EQ(port.commPort(), 3);
    // The port is opened at 57600 whatever the list says, and the chosen 115200 is applied
    // afterwards. Both values are checked, because they are separate steps.
    EXPECT_EQ(port.settings(), "57600,N,8,1");
    EXPECT_EQ(port.baud, 115200);
    EXPECT_EQ(w.btnConnect->text(), "Disconnect");
    EXPECT_TRUE(w.TimerRequestData->isActive());
    // Car info (50, up to 100) first, then car name (30, up to 19).
    const QByteArray written = port.takeWritten();
    // In both requests the last byte is the sum of the bytes after BB, in hex: 52 + 04 + 32 + 64 =
    // EC here and 52 + 04 + 1E + 13 = 87 for the name.
    const qsizetype info = written.indexOf(hex("BB52000432006400EC"));
    const qsizetype name = written.indexOf(hex("BB5200041E00130087"));
    // indexOf gives -1 for a missing request, so info is checked against 0 first. The name must
    // then come later in the stream.
    EXPECT_GE(info, 0);
    EXPECT_GT(name, info);
    ASSERT_EQ(pendingEEReads.size(), 2u);
    // The pending reads keep the order of the requests, and obj tells which text box each answer
    // belongs to.
    EXPECT_EQ(pendingEEReads[0].obj, w.txtInfo[0]);
    EXPECT_EQ(pendingEEReads[1].obj, w.txtName[0]);

    w.Timer1_Timer();
    EXPECT_EQ(w.lblState->text(), "COM3; 115200 Connected");
    w.TimerRequestData_Timer();
    // The written bytes were taken above, so the buffer should hold the poll request and nothing
    // else. Its last byte is again a sum: 78 + 01 + 01 = 7A.
    EXPECT_EQ(port.takeWritten(), hex("BB780001017A"));

    // A new refresh pick takes effect at once, also while connected.
    w.ComboRefresh->setCurrentIndex(11);
    w.ComboRefresh_Click();
    EXPECT_EQ(w.TimerRequestData->interval(), 275);
    EXPECT_TRUE(w.TimerRequestData->isActive());
}

// The setting is changed while connected and each tick is checked, so the protocol has to be
// picked at every tick rather than once at connect.
TEST_F(MainWindow, ThePollTickAsksInTheSelectedProtocol) {
    frmZorv2& w = load();
    MemorySerialPort& port = memoryPort();
    w.btnConnect_Click();
    ASSERT_TRUE(port.portOpen());
    // Drops the car text requests that the connect has just sent.
    port.takeWritten();
    const struct {
        int16_t newCommunication;
        std::vector<std::string> table;
    } cases[] = {
        {1, {"write BB 78 00 01 01 7A"}}, // the framed live-data request
        {0, {"write 78"}},                // the older ECU's single letter "x"
        {2, {"write 78"}},
    };
    for (const auto& c : cases) {
        newCommunication = c.newCommunication;
        // Hides the fixture's pacer inside this loop. A new one for each case keeps its table to
        // the requests of that case.
        RecordingPacer pacer(&port);
        w.TimerRequestData_Timer();
        EXPECT_EQ(pacer.table(), c.table) << c.newCommunication;
    }
    w.btnConnect_Click();
    ASSERT_FALSE(port.portOpen());
    // The older protocol is used for the closed port as well, so the check covers its branch of
    // the poll; the disconnect test covers the framed one.
    newCommunication = 0;
    RecordingPacer pacer(&port);
    w.TimerRequestData_Timer();
    EXPECT_TRUE(pacer.table().empty()) << "a closed port is not polled";
    // Goes back to the value that start-up sets.
    newCommunication = 1;
}

TEST_F(MainWindow, SpeedsUpTo57600LeaveThePortAsOpened) {
    frmZorv2& w = load();
    MemorySerialPort& port = memoryPort();
    // Indexes 0 to 3 are the speeds up to 57600. The zero put into port.baud has to survive each
    // connect, which shows that the port was left at its opening speed.
    for (int index : {0, 1, 2, 3}) {
        port.baud = 0;
        w.ComboBaud->setCurrentIndex(index);
        w.btnConnect_Click();
        EXPECT_TRUE(port.portOpen());
        EXPECT_EQ(port.baud, 0) << w.ComboBaud->currentText().toStdString() << " asks for no other speed";
        // The same button disconnects, so the next pass starts from a closed port.
        w.btnConnect_Click();
    }
}

TEST_F(MainWindow, DisconnectStopsThePollAndSaysNotConnected) {
    frmZorv2& w = load();
    MemorySerialPort& port = memoryPort();
    w.btnConnect_Click();
    w.Timer1_Timer();
    EXPECT_EQ(w.lblState->text(), "COM1; 57600 Connected");
    // Set before the disconnect, to show that the byte count is kept and still displayed
    // afterwards.
    w.BytesReceived = 77;

    w.btnConnect_Click();
    EXPECT_FALSE(port.portOpen());
    EXPECT_FALSE(w.Connected);
    EXPECT_EQ(w.btnConnect->text(), "Connect");
    EXPECT_FALSE(w.TimerRequestData->isActive());
    // The click itself changes the text, without waiting for a status tick. The tick further down
    // must then leave it as it is.
    EXPECT_EQ(w.lblState->text(), notConnectedText);
    // Empties the buffer, so bytes sent while connected can't be taken for a poll on the closed
    // port.
    port.takeWritten();
    w.TimerRequestData_Timer();
    EXPECT_TRUE(port.takeWritten().isEmpty()) << "a closed port is not polled";
    w.Timer1_Timer();
    EXPECT_EQ(w.lblState->text(), notConnectedText);
    EXPECT_EQ(w.lblBytesRec->text(), "77");
}

// One way for a connect to fail: the picks in the two lists, the refusals the in-memory port
// plays, and the text that must follow "Error" in the caption.
struct ConnectError {
    const char* name;
    int portIndex; // -1: text typed into the list
    int baudIndex;
    bool refuseBaud;
    bool refuseState;
    const char* description;
};

// Six failures run on one window, three per locale. The checks at the end of a pass are also the
// next pass's starting state: if the window still counted as connected, the next click would
// disconnect instead of trying again.
TEST_F(MainWindow, AFailedConnectIsReportedInTheCaptionAndLeavesTheWindowDisconnected) {
    const ConnectError cases[] = {
        {"refused speed", 0, 6, true, false, "Could not set port to specified baud rate"},
        {"unreadable port state", 0, 5, false, true, "Could not read current state of the port"},
        {"typed port", -1, 3, false, false, "Invalid port number"},
    };
    frmZorv2& w = load();
    // The clock is frozen at 14:05:09, because the caption begins with the time and is compared as
    // a whole.
    setClock([] { return QDateTime(QDate(2024, 3, 7), QTime(14, 5, 9)); });
    const struct {
        QLocale locale;
        const char* time;
    } systems[] = {{dotLocale(), "2:05:09 PM"}, {commaLocale(), "14.05.09"}};
    for (const auto& system : systems)
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            ScopedSystemLocale locale(system.locale);
            // A new port for each pass, so a refusal switched on for one case doesn't carry into
            // the next.
            MemorySerialPort& port = memoryPort();
            port.refuseBaud = c.refuseBaud;
            port.refuseState = c.refuseState;
            // Index -1 marks the typed case. It is raised to 0 for a valid pick first, and the
            // typed COM99, which is no entry of the list, then replaces the text.
            w.ComboPort->setCurrentIndex(std::max(c.portIndex, 0));
            if (c.portIndex < 0) w.ComboPort->setEditText("COM99");
            // Indexes 5 and 6 are speeds above 57600, so the connect goes on to raise the speed
            // and meets the refusal. The typed port fails with the ordinary 57600.
            w.ComboBaud->setCurrentIndex(c.baudIndex);
            w.btnConnect_Click();
            EXPECT_EQ(w.windowTitle(), QString(system.time) + "  Error " + c.description)
                << "the time as the system writes it";
            EXPECT_FALSE(port.portOpen());
            EXPECT_FALSE(w.Connected);
            EXPECT_EQ(w.btnConnect->text(), "Connect");
            EXPECT_FALSE(w.TimerRequestData->isActive());
        }
}

TEST_F(MainWindow, ALostLineClosesTheConnectionDropsThePendingReadsAndSaysWhy) {
    frmZorv2& w = load();
    MemorySerialPort& port = memoryPort();
    setClock([] { return QDateTime(QDate(2024, 3, 7), QTime(14, 5, 9)); });
    w.btnConnect_Click();
    ASSERT_TRUE(w.Connected);
    ASSERT_EQ(pendingEEReads.size(), 2u) << "the car texts wait for their answers";
    // Empties the buffer, so that anything found in it later was written after the loss.
    port.takeWritten();

    port.loseLine("Input/output error");
    // These ticks run before the event loop gets a turn, as timers could between the loss and its
    // handling. Neither the poll nor the retry of the two pending reads may write in that gap.
    w.TimerRequestData_Timer();
    w.TimerEEReadUpdater_Timer();
    w.TimerEEReadUpdater_Timer();
    EXPECT_TRUE(port.takeWritten().isEmpty()) << "nothing goes to a lost line";
    // Gives the event loop its turn; the caption, the closed port and the emptied read queue are
    // checked after it.
    QCoreApplication::processEvents();

    EXPECT_EQ(w.windowTitle(),
              systemTimeText(QTime(14, 5, 9)) + "  Error Connection lost: Input/output error");
    EXPECT_FALSE(w.Connected);
    EXPECT_FALSE(port.portOpen());
    EXPECT_EQ(w.btnConnect->text(), "Connect");
    EXPECT_FALSE(w.TimerRequestData->isActive()) << "the poll stops";
    EXPECT_TRUE(pendingEEReads.empty()) << "no retry is left";
    EXPECT_TRUE(w.TimerEEReadUpdater->isActive()) << "the reads' clock runs on";
    EXPECT_EQ(w.lblState->text(), notConnectedText);
    w.Timer1_Timer();
    EXPECT_EQ(w.lblState->text(), notConnectedText);

    // Connect works again once the line is back.
    w.btnConnect_Click();
    // The same port object is opened again, and the two car texts are asked for anew, so the loss
    // must leave nothing behind that blocks a second connect.
    EXPECT_TRUE(w.Connected);
    EXPECT_TRUE(port.portOpen());
    EXPECT_TRUE(w.TimerRequestData->isActive());
    EXPECT_EQ(pendingEEReads.size(), 2u);
}

TEST_F(MainWindow, UnloadStoresTheSettingsDisconnectsAndClosesEveryWindow) {
    frmZorv2& w = load();
    MemorySerialPort& port = memoryPort();
    w.ComboPort->setCurrentIndex(1);
    w.ComboBaud->setCurrentIndex(4);
    w.ComboRefresh->setCurrentIndex(3);
    // The index was 3 just before, but typed text has to be stored as -1, so the pick made earlier
    // must not be saved in its place.
    w.ComboRefresh->setEditText("33"); // typed, no entry chosen
    // click() emits clicked() as a user's press would, whereas setChecked() does not. The alarm
    // flag is checked right after it.
    w.chkUseSound->click();
    EXPECT_TRUE(soundAlarmFlag);
    w.btnConnect_Click();
    ASSERT_TRUE(w.Connected);

    frmIGNDebug::load();
    frmPowerCalc::load();
    frmTrend_txt::load();
    frmMisc::load();
    frmVlk4parameters::load();
    // No owner is given and the test never deletes these. The two pointers must read null after
    // the close, so the unload has to destroy both windows.
    fMaps = new frmMaps_V4;
    fMapsLarge = new frmMaps_Large;
    // The test keeps no pointers to these three; they enter bigTextForms by themselves, and the
    // unload must empty that list.
    for (int i = 0; i < 3; ++i)
        (new frmBigText)->show();
    ASSERT_EQ(bigTextForms.size(), 3);

    int unloaded = 0;
    // Counts the signal, because closing the other windows on the way must not make the main
    // window unload twice.
    QObject::connect(&w, &frmZorv2::unloaded, [&] { ++unloaded; });
    EXPECT_TRUE(w.close());
    EXPECT_EQ(unloaded, 1);
    EXPECT_EQ(stored("Speed"), "4");
    EXPECT_EQ(stored("Port"), "1");
    EXPECT_EQ(stored("Refresh"), "-1");
    EXPECT_EQ(stored("UseSound"), "1");
    EXPECT_FALSE(w.Connected);
    EXPECT_FALSE(port.portOpen());
    EXPECT_FALSE(w.TimerRequestData->isActive());
    EXPECT_EQ(frm3Dmap::loaded(), nullptr);
    EXPECT_EQ(frmIGNDebug::loaded(), nullptr);
    EXPECT_EQ(frmPowerCalc::loaded(), nullptr);
    EXPECT_EQ(frmTrend_txt::loaded(), nullptr);
    EXPECT_EQ(frmMisc::loaded(), nullptr);
    EXPECT_EQ(frmVlk4parameters::loaded(), nullptr);
    EXPECT_TRUE(fMaps.isNull());
    EXPECT_TRUE(fMapsLarge.isNull());
    EXPECT_TRUE(bigTextForms.isEmpty());

    // The stored -1 brings back the default list entry on the next start.
    window.reset();
    // Index 4 comes back as 76800 and index 1 as COM2, so what the close stored is read the same
    // way by the next start.
    frmZorv2& again = load();
    EXPECT_EQ(again.ComboRefresh->currentText(), "10");
    EXPECT_EQ(again.TimerRequestData->interval(), 10);
    EXPECT_EQ(again.ComboBaud->currentText(), "76800");
    EXPECT_EQ(again.ComboPort->currentText(), "COM2");
    EXPECT_TRUE(again.chkUseSound->isChecked());
}

// A close that reaches the main window while a real box of the maps window is open (the box's
// modal loop runs the close) must not unload under it: the unload would delete the maps window
// and the box it parents in the middle of the box's exec(). The box closes as its No, and the
// window unloads once the box's loop has returned.
TEST_F(MainWindow, ACloseWhileABoxIsOpenClosesTheBoxFirstAndUnloadsOnceItsLoopHasReturned) {
    frmZorv2& w = load();
    w.show();
    fMaps = new frmMaps_V4;
    fMaps->show();
    // The box is expected to take the active window as its parent, so the maps window must really
    // be active before the box opens.
    QApplication::setActiveWindow(fMaps);
    ASSERT_TRUE(waitForEvents([] { return QApplication::activeWindow() == fMaps; }, 5000));
    // Without a responder the prompt opens a real dialog with its own event loop, which this test
    // needs; the scripted prompts would answer at once.
    Prompts::setResponder(nullptr); // the real box
    int unloaded = 0;
    QObject::connect(&w, &frmZorv2::unloaded, [&] { ++unloaded; });
    // Both start at the value that fails its check, so the test can't pass if the timer below
    // never finds the box.
    bool parented = false, closedUnderTheBox = true;
    QTimer look;
    // Prompts::message() blocks the test body until the box closes, so the close has to come from
    // a timer that runs inside the box's own loop.
    QObject::connect(&look, &QTimer::timeout, [&] {
        QWidget* box = QApplication::activeModalWidget();
        if (!box) return;
        // Stopped before close() is called, so that a later tick can't ask for a second close.
        look.stop();
        parented = box->parentWidget() == fMaps;
        closedUnderTheBox = w.close();
    });
    look.start(5);
    // If the close doesn't end the box, the wait would last for good. After 20 seconds this
    // records a failure and rejects the dialog, so the run can go on.
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [] {
        ADD_FAILURE() << "the box was still open after 20 s";
        if (auto* open = qobject_cast<QDialog*>(QApplication::activeModalWidget())) open->reject();
    });
    watchdog.start(20000);

    // Blocks here while the two timers work. The answer must be No although no button was pressed.
    EXPECT_EQ(Prompts::message("Fuel1 map not sent: send it anyway?", MsgButtons::YesNo), MsgAnswer::No);
    EXPECT_TRUE(parented) << "the box is not the maps window's";
    // close() must report false, since the window puts off its unload while the box is open.
    EXPECT_FALSE(closedUnderTheBox) << "the window closed while the box's loop ran";
    EXPECT_EQ(unloaded, 0);
    // The put-off unload needs the event loop, so the count is still 0 right after the box returns
    // and reaches 1 while events are processed.
    ASSERT_TRUE(waitForEvents([&] { return unloaded == 1; }, 5000));
    EXPECT_TRUE(fMaps.isNull());
    EXPECT_EQ(stored("Refresh"), "0");
}

TEST_F(MainWindow, UnloadWithNothingOpenSkipsTheWindowsThatAreNotLoaded) {
    frmZorv2& w = load();
    // Start-up loads this window hidden, so it is unloaded by hand to make the close find it
    // missing as well.
    frm3Dmap::unload();
    EXPECT_TRUE(w.close());
    // With nothing picked, the close stores the indexes of the defaults: 3 for 57600, 0 for COM1
    // and 0 for a refresh of 10.
    EXPECT_EQ(stored("Speed"), "3");
    EXPECT_EQ(stored("Port"), "0");
    EXPECT_EQ(stored("Refresh"), "0");
    EXPECT_EQ(stored("UseSound"), "0");
}

TEST_F(MainWindow, ThePortListShowsTheDeviceEachEntryStandsFor) {
    frmZorv2& w = load();
    // Written after the window has loaded, so the tool tip and the popup must look the device up
    // when they are needed rather than keep what start-up found.
    RegistryStore::write(portMappingKey, "COM7", "/dev/ttyUSB3");
    w.ComboPort->setCurrentIndex(6);
    EXPECT_EQ(w.ComboPort->toolTip(), "COM7: /dev/ttyUSB3");
    w.ComboPort->showPopup();
    // Column 0 of the list's model is the COM name and column 1 the device. Index 6 is COM7, since
    // the list starts at COM1.
    EXPECT_EQ(w.ComboPort->model()->index(6, 1).data().toString(), "/dev/ttyUSB3");
    EXPECT_EQ(w.ComboPort->model()->index(6, 0).data().toString(), "COM7");
    w.ComboPort->hidePopup();
    // The device is shown beside the name but must not become part of the text, which stays COM7.
    EXPECT_EQ(w.ComboPort->currentText(), "COM7");
}

} // namespace
