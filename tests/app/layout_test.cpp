// Every window of the program, opened offscreen in the program's font: each visible label,
// button, check box, option button, group title, tab, text box, selector and status bar message
// shows its whole text inside its control, inside the controls that hold it and under no other
// visible control, and no tab strip needs scroll arrows. Text boxes and selectors are measured
// with the widest value they are made to hold (a selector with its widest entry). A failure
// names the window, the control, the text and the problem. The axis editor, the map grids and
// what text boxes and number labels paint are judged in the other layout_*_test.cpp files.
#include "layout_support.h"

#include "app/InfoDialog.h"
#include "app/frmBigText.h"
#include "app/frmMeter.h"
#include "app/frmZorv2.h"
#include "basic/numbers.h"
#include "data/globals.h"
#include "data/regstrings.h"
#include "flasher/frmProg.h"
#include "legacy/frmMaps_Large.h"
#include "legacy/frmMaps_LargeV4.h"
#include "legacy/frmMisc.h"
#include "legacy/frmVlk4MeasPar.h"
#include "link/messagewindows.h"
#include "maps/frmBaseMap.h"
#include "params/frmScalingCalc.h"
#include "params/frmVlk4parameters.h"
#include "platform/clock.h"
#include "platform/programlook.h"
#include "platform/textboxgrid.h"
#include "platform/textcodec.h"
#include "tools/frmIGNDebug.h"
#include "tools/frmPowerCalc.h"
#include "tools/frmTrend_txt.h"

#include <QCheckBox>
#include <QFontInfo>
#include <QScopeGuard>

namespace {

using namespace layouttest;

TEST_F(Layout, TheProgramDrawsInItsOwnFont) {
    const QFontInfo used(QApplication::font());
    EXPECT_EQ(used.family(), QString::fromLatin1(programFontFamily))
        << "install the font's package (scripts/deps.sh)";
    EXPECT_EQ(used.pixelSize(), programFontPixels);
    EXPECT_EQ(QFontInfo(QFont(QStringLiteral("MS Sans Serif"))).family(),
              QString::fromLatin1(programFontFamily));
    EXPECT_EQ(QFontInfo(QFont(QStringLiteral("MS Serif"))).family(), QString::fromLatin1(programSerifFamily));
    // "Arial", bold too, has no metric twin installed: the condensed sans, not the wide fallback.
    QFont arial(QStringLiteral("Arial"));
    arial.setBold(true);
    EXPECT_EQ(QFontInfo(arial).family(), QString::fromLatin1(programFontFamily));
}

TEST_F(Layout, ADesignedExceptionExcusesOneProblemOfOneControlInOneWindow) {
    QWidget window;
    auto* rowLabel = new QLabel(&window);
    rowLabel->setObjectName(QStringLiteral("lblMapP"));
    rowLabel->setProperty("index", 26);
    auto* caption = new QLabel(&window);
    caption->setObjectName(QStringLiteral("FrameFuelCaption"));
    const auto excused = [](const char* windowName, const char* page, const QWidget* control,
                            const char* problem) {
        return excepted(Problem{QString::fromLatin1(windowName), QString::fromLatin1(page), control,
                                QString(), QString::fromLatin1(problem), QString()});
    };
    EXPECT_TRUE(excused("large map window V4", "PWM Map", rowLabel, "is covered by HScroll1"));
    // Not the same label under another problem, in another window or on another page.
    EXPECT_FALSE(excused("large map window V4", "PWM Map", rowLabel, "is covered by VScroll1"));
    EXPECT_FALSE(excused("large map window", "PWM Map", rowLabel, "is covered by HScroll1"));
    EXPECT_FALSE(excused("large map window V4", "Injection MAP", rowLabel, "is covered by HScroll1"));
    // The older window's load labels hold their bands whole: none of them is excused.
    for (const int index : {26, 15}) {
        rowLabel->setProperty("index", index);
        EXPECT_FALSE(excused("large map window", "PWM Map", rowLabel, "is cut"));
    }
    // The one-map editor's caption holds its text: nothing of it is excused.
    EXPECT_FALSE(excused("one-map editor", "", caption, "is cut"));
}

TEST_F(Layout, MainWindow) {
    frmZorv2 w;
    w.show();
    expectFits(&w, QStringLiteral("main window"));
}

// The widest of the texts text(0) .. text(last) in font.
template <class Text> int widestOf(const QFont& font, int last, Text text) {
    const QFontMetrics fm(font);
    int widest = 0;
    for (int k = 1; k <= last; ++k)
        if (fm.horizontalAdvance(text(k)) > fm.horizontalAdvance(text(widest))) widest = k;
    return widest;
}

// The main window with the longest texts the ECU and the program put into its version label and
// its log-name box.
TEST_F(Layout, MainWindowWithTheLongestVersionsAndLogName) {
    frmZorv2 w;
    const QFont font = w.lblHwver->font();
    // The ECU's start message: software and hardware versions in thousandths, the hardware letter
    // and number; each part at its widest.
    const int software = widestOf(font, 65535, [](int raw) { return numberText(float(raw / 1000.0)); });
    const int hardware = widestOf(font, 32767, [](int raw) { return numberText(raw / 1000.0); });
    const int letter = widestOf(font, 255, [](int b) {
        const QString c = decodeAnsi(QByteArray(1, char(b)));
        return c.at(0).isPrint() ? c : QString();
    });
    const int number = widestOf(font, 255, [](int n) { return QString::number(n); });
    messageWindows().showVersions = [&](const QString& caption) {
        w.lblHwver->setText(caption);
        w.lblHwver->setVisible(true);
    };
    handleDeviceStarted(10, {0, 0, uint8_t(software >> 8), uint8_t(software), 0, 1, uint8_t(hardware >> 8),
                             uint8_t(hardware), uint8_t(letter), uint8_t(number)});
    messageWindows().showVersions = nullptr;
    ASSERT_TRUE(w.lblHwver->text().startsWith("SW: ")) << w.lblHwver->text().toStdString();
    // The log name the program gives: "DATA_", the date as yymmdd and the time as "_hhmm".
    setClock([] { return QDateTime(QDate(2026, 12, 28), QTime(20, 58)); });
    w.chkDatalog->click();
    setClock(nullptr);
    ASSERT_EQ(w.txtDatalogFile->text(), "DATA_261228_2058");
    w.chkDatalog->click();
    w.show();
    expectFits(&w, QStringLiteral("main window"));
}

TEST_F(Layout, MapsWindowAndEveryMapEditor) {
    fMaps = new frmMaps_V4;
    fMaps->show();
    tickStatusBar(*fMaps);
    expectEveryPageFits(*fMaps, fMaps->TabStrip1, QStringLiteral("maps window"));
}

TEST_F(Layout, ParameterWindowOnEveryPage) {
    // The pages as they show the simulated demo car's values after "Read All ECU params".
    ecusim::EcuModel ecu;
    host.port.setPortOpen(true);
    pacer.beforeEvents = [&] { answerFromModel(ecu, host.port); };
    frmVlk4parameters& w = frmVlk4parameters::load();
    ASSERT_EQ(w.ReadAll(), 100);
    pacer.beforeEvents = nullptr;
    expectEveryPageFits(w, w.TabStrip1, QStringLiteral("parameters"));
}

TEST_F(Layout, ToolWindows) {
    frmTrend_txt::load().show();
    expectFits(frmTrend_txt::loaded(), QStringLiteral("data-log viewer"));
    frmPowerCalc::load().show();
    expectFits(frmPowerCalc::loaded(), QStringLiteral("tuning helper"));
    frmIGNDebug::load().show();
    expectFits(frmIGNDebug::loaded(), QStringLiteral("ignition debug"));
    frmScalingCalc::load().show();
    expectFits(frmScalingCalc::loaded(), QStringLiteral("scaling calculator"));
}

TEST_F(Layout, SmallWindows) {
    auto* big = new frmBigText;
    big->show();
    expectFits(big, QStringLiteral("big value"));
    InfoDialog notice;
    notice.show();
    expectFits(&notice, QStringLiteral("notice"));
    frmMeter meter;
    meter.show();
    expectFits(&meter, QStringLiteral("meter"));
}

TEST_F(Layout, Flasher) {
    frmProg w;
    w.show();
    expectFits(&w, QStringLiteral("flasher"));
}

TEST_F(Layout, OlderGenerationWindows) {
    frmMisc& settings = frmMisc::load();
    expectEveryPageFits(settings, settings.tbsOptions, QStringLiteral("older settings"));
    frmVlk4MeasPar page;
    page.show();
    expectFits(&page, QStringLiteral("older measurement page"));
    // The designed look, between the small screens' and the wide screens' looks.
    const double screenWidthTwips = 15375;
    frmMaps_Large large;
    large.Form_Load(screenWidthTwips);
    expectEveryPageFits(large, large.TabStrip1, QStringLiteral("large map window"));
    frmMaps_LargeV4 largeV4;
    largeV4.Form_Load(screenWidthTwips);
    expectEveryPageFits(largeV4, largeV4.TabStrip1, QStringLiteral("large map window V4"));
}

// The older large map window as screens 1280 and 1366 pixels wide show it: bold cells and axis
// labels, the load bands "100-110" to "150-160" whole.
TEST_F(Layout, OlderLargeMapWindowOnWideScreens) {
    for (const int pixels : {1280, 1366}) {
        SCOPED_TRACE(pixels);
        frmMaps_Large large;
        large.Form_Load(pixels * 15.0);
        ASSERT_TRUE(large.lblMapF[15]->font().bold());
        expectEveryPageFits(large, large.TabStrip1, QStringLiteral("large map window"));
    }
}

TEST_F(Layout, MapDialogs) {
    fMaps = new frmMaps_V4;
    frmBaseMap oneMap;
    oneMap.setMapParameters(QStringLiteral("FuelMap"), 0, 2, 32, 32, 0.001);
    oneMap.show();
    expectFits(&oneMap, QStringLiteral("one-map editor"));
    const std::unique_ptr<frmSectorChange> axes = axisEditorAtItsWidest();
    expectFits(axes.get(), QStringLiteral("axis editor"));
    frmInjScale& rescale = injScaleDialog();
    rescale.show();
    expectFits(&rescale, QStringLiteral("rescaling"));
}

// Every cell of the map windows' text-box grids against the widest six-character values of
// the map formats they show (fuel "12.345", the widest "64.999").
QStringList cutTextBoxCells(const QString& window, const QWidget& root) {
    QStringList cut;
    for (const TextBoxGrid* grid : root.findChildren<TextBoxGrid*>()) {
        const QFontMetrics fm(grid->cellFont());
        for (const QString text : {QStringLiteral("12.345"), QStringLiteral("64.999")})
            for (int i = 0; i < grid->count(); ++i) {
                const QRect room = TextBoxGrid::textRoom(grid->cellPixels(i));
                const int needed = fm.horizontalAdvance(text);
                if (needed <= room.width()) continue;
                cut << QStringLiteral("%1: %2[%3] \"%4\" is cut: it needs %5 pixels, its cell gives %6")
                           .arg(window, grid->objectName())
                           .arg(i)
                           .arg(text)
                           .arg(needed)
                           .arg(room.width());
                break;
            }
    }
    return cut;
}

TEST_F(Layout, TextBoxGridsShowSixCharacterValuesWhole) {
    QStringList cut;
    const QString storedSize = getRegString(regSettingsKey(), QStringLiteral("ScreenSize")).toText();
    const auto restore =
        qScopeGuard([&] { saveRegString(regSettingsKey(), QStringLiteral("ScreenSize"), storedSize); });
    for (const int screenSize : {0, 1, 2}) {
        saveRegString(regSettingsKey(), QStringLiteral("ScreenSize"), QString::number(screenSize));
        frmBaseMap oneMap;
        oneMap.setMapParameters(QStringLiteral("FuelMap"), 0, 2, 32, 32, 0.001);
        cut << cutTextBoxCells(QStringLiteral("one-map editor, screen size %1").arg(screenSize), oneMap);
    }
    for (const int pixels : {800, 1024, 1280, 1366}) {
        frmMaps_Large large;
        large.Form_Load(pixels * 15.0);
        cut << cutTextBoxCells(QStringLiteral("large map window at %1 px").arg(pixels), large);
        frmMaps_LargeV4 largeV4;
        largeV4.Form_Load(pixels * 15.0);
        cut << cutTextBoxCells(QStringLiteral("large map window V4 at %1 px").arg(pixels), largeV4);
    }
    EXPECT_TRUE(cut.isEmpty()) << cut.join(QLatin1Char('\n')).toStdString();
}

} // namespace
