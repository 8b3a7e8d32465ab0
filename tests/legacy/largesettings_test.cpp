// The settings-file buttons of both large map windows: what Save writes, what Load reads back
// into the ECU and working copies, grids and Misc frame, the messages of each load status, and
// which maps a load makes known to the framed window.
#include "data/filedialogs.h"
#include "data/globals.h"
#include "data/settingsfile.h"
#include "legacy/frmMaps_Large.h"
#include "legacy/frmMaps_LargeV4.h"
#include "legacy/largesettings.h"
#include "legacy/mapmarks.h"
#include "platform/pacer.h"
#include "platform/prompts.h"
#include "platform/textboxgrid.h"
#include "support/files.h"
#include "support/program_state.h"
#include "support/separators.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>

namespace {

// A map section of `cells` values, row by row, each value `value(i)`.
template <class F> QByteArray section(const char* header, int cells, int perRow, F value) {
    // Builds the layout the loader reads: a heading line, then each value with a space on both
    // sides. A row is closed only when it is full, so `cells` should be a multiple of `perRow`;
    // otherwise the last row has no line end and the next heading would run on behind it.
    QByteArray out = QByteArray(header) + "\r\n";
    for (int i = 0; i < cells; ++i) {
        out += " " + QByteArray::number(value(i)) + " ";
        if ((i + 1) % perRow == 0) out += "\r\n";
    }
    return out;
}
// The same block that Save writes in the round-trip test below. The first two pairs are numbers
// with the low byte first: 112 + 23 × 256 = 6000 and 160 + 15 × 256 = 4000.
const QByteArray miscSection = "Misc\r\n 112  23  160  15  40  72  5  143  6 \r\n";

// Dialog titles and message texts in the order they appeared, so a single entry after a load means
// the file dialog was shown and no message followed.
QStringList texts(const ScriptedPrompts& prompts) {
    QStringList out;
    for (const PromptRequest& p : prompts.seen)
        out << p.text;
    return out;
}

// Fixture for both windows. A test builds the one it needs through `large()` or `v4()`; calling
// either again replaces the earlier window. The marks of known cells are program-wide, so they are
// reset on both sides of every test.
class LargeSettingsTest : public SeparatorTest {
  protected:
    LargeSettingsTest() {
        EXPECT_TRUE(dir.isValid());
        path = dir.filePath("setup.txt");
        resetMapMarks();
    }
    ~LargeSettingsTest() override {
        // The windows go first, so that nothing they do while closing can touch the marks after
        // the reset.
        largeWindow.reset();
        v4Window.reset();
        resetMapMarks();
    }
    frmMaps_Large& large() {
        largeWindow = std::make_unique<frmMaps_Large>();
        // The program's global pointer has to name this window before `Form_Load` runs, as code
        // reached from there may use it.
        fMapsLarge = largeWindow.get();
        largeWindow->Form_Load(15375);
        // Stops every timer the load started, so that no delayed read runs between a test's steps
        // and changes the maps or the caption.
        for (QTimer* t : largeWindow->findChildren<QTimer*>())
            t->stop();
        return *largeWindow;
    }
    frmMaps_LargeV4& v4() {
        v4Window = std::make_unique<frmMaps_LargeV4>();
        v4Window->Form_Load(15500);
        for (QTimer* t : v4Window->findChildren<QTimer*>())
            t->stop();
        return *v4Window;
    }
    // Writes the file, queues its path as the dialog's answer and clicks. Clearing `seen` first
    // lets the caller compare the prompts of this load alone.
    void loadFile(QPushButton* button, const QByteArray& bytes) {
        writeBytes(path, bytes);
        prompts.seen.clear();
        prompts.pushText(path);
        button->click();
    }

    ProgramStateGuard programState;
    FastPacer pacer;
    ScriptedPrompts prompts;
    QTemporaryDir dir;
    QString path;
    std::unique_ptr<frmMaps_Large> largeWindow;
    std::unique_ptr<frmMaps_LargeV4> v4Window;
};

TEST(LargeSettingsOutcome, EachStatusHasItsMessageAndItsLoadedParts) {
    // Statuses without a text of their own show their number. Only 0 gives all four parts; 7 and 8
    // carry a message and still give both maps and the Misc block, so a message does not by itself
    // mean that nothing was loaded.
    const struct {
        int16_t status;
        QString message;
        bool fuel, ignition, pwm, misc;
    } cases[] = {
        {0, "", true, true, true, true},
        {-1, "The file could not be opened", false, false, false, false},
        {1, "Empty file", false, false, false, false},
        {2, "Not valid settings file", false, false, false, false},
        {3, "3", false, false, false, false},
        {4, "4", false, false, false, false},
        {5, "5", false, false, false, false},
        {6, "6", false, false, false, false},
        {7, " Opened old type setting file, Inj & Ign tables loaded", true, true, false, true},
        {8, " No PWM table, Inj & Ign tables loaded", true, true, false, true},
        {11, "Not valid settings file", false, false, false, false},
        {12, "12", false, false, false, false},
        {13, "13", false, false, false, false},
        {14, "14", false, false, false, false},
        {10, "10", false, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        const SettingsLoadOutcome o = settingsLoadOutcome(c.status);
        EXPECT_EQ(o.message, c.message);
        EXPECT_EQ(o.fuel, c.fuel);
        EXPECT_EQ(o.ignition, c.ignition);
        EXPECT_EQ(o.pwm, c.pwm);
        EXPECT_EQ(o.misc, c.misc);
    }
}

TEST_P(LargeSettingsTest, AFileSavedByTheOlderWindowLoadsBackWhole) {
    frmMaps_Large& w = large();
    // Fuel repeats after 200 cells, so cells 0 and 200 hold the same value; the repaint check at
    // the end relies on that.
    for (int i = 0; i < 320; ++i) {
        fuelMapOut[size_t(i)] = i % 200;
        ignMapOut[size_t(i)] = (i * 7) % 250;
    }
    pwmMapOut[0] = 100;
    pwmMapOut[159] = 255;
    miscBytes = {};
    w.txtMisc[0]->setText("6000");
    w.txtMisc[1]->setText("4000");
    w.txtMisc[2]->setText("5");
    // For this box Save takes the tool tip, not the text: 143 goes into the file, and after the
    // load the box shows 1.5.
    w.txtMisc[3]->setToolTip("143");
    for (int i : {3, 5, 11, 15})
        w.CheckMisc[size_t(i)]->setChecked(true);
    w.optINJMaxOpen[0]->setChecked(true);

    prompts.pushText(path);
    w.btnSave->click();
    // Stops the test here if no dialog appeared, since the next lines index the first prompt.
    ASSERT_EQ(prompts.seen.size(), 1u);
    EXPECT_EQ(prompts.seen[0].kind, PromptKind::SaveFile);
    EXPECT_EQ(prompts.seen[0].text, "Save Settings");
    EXPECT_EQ(prompts.seen[0].filter, qtNameFilter("All Files (*.txt)|*.txt"));
    EXPECT_EQ(saveFileName, path);
    // 6000 is 0x1770, and its low byte 0x70 lands in byte 1.
    EXPECT_EQ(miscBytes[1], 0x70) << "Save packs the frame into the misc block first";
    const QByteArray saved = fileBytes(path);
    EXPECT_TRUE(saved.startsWith("Injection_320\r\n"));
    EXPECT_TRUE(saved.contains("Misc\r\n 112  23  160  15  40  72  5  143  6 \r\n"));

    // Everything else back to nothing, then the file again.
    fuelMapOut.fill(0);
    ignMapOut.fill(0);
    pwmMapOut.fill(0);
    miscBytes = {};
    // Repaints the frame from the emptied block. Without this the boxes would still show the saved
    // values, and the checks below would pass even if the load left them alone.
    w.LoadMisc(true);
    prompts.seen.clear();
    prompts.pushText(path);
    w.btnLoad->click();
    // One prompt means a load without a message; on failure the prompts seen are printed.
    ASSERT_EQ(prompts.seen.size(), 1u) << texts(prompts).join(" | ").toStdString();
    EXPECT_EQ(prompts.seen[0].text, "Open Settings file");
    EXPECT_EQ(openFileName, path);
    // The first and last cells, and the pair around the fuel wrap: cell 199 holds 199 and cell 200
    // holds 0. Both the ECU copy and the working copy of the fuel map must have been filled.
    for (int i : {0, 1, 199, 200, 319}) {
        SCOPED_TRACE(i);
        EXPECT_EQ(fuelMapIn[size_t(i)], i % 200);
        EXPECT_EQ(fuelMapOut[size_t(i)], i % 200);
        EXPECT_EQ(ignMapOut[size_t(i)], (i * 7) % 250);
    }
    EXPECT_EQ(w.txtMisc[0]->text(), "6000");
    EXPECT_EQ(w.txtMisc[3]->text(), "1.5");
    EXPECT_TRUE(w.CheckMisc[11]->isChecked());
    EXPECT_TRUE(w.optINJMaxOpen[0]->isChecked());
    EXPECT_TRUE(w.windowTitle().startsWith("Misc data received.. "));
    EXPECT_EQ(pwmMapOut[0], 100);
    // PWM cells show the value divided by 72: 100 / 72 = 1.3889 and 255 / 72 = 3.5417. The section
    // ends at cell 159, so the next cell shows 0.
    EXPECT_EQ(w.txtPWM->text(0), local("1.3889"));
    EXPECT_EQ(w.txtPWM->text(159), local("3.5417"));
    EXPECT_EQ(w.txtPWM->text(160), "0");
    EXPECT_EQ(w.txtFuel->text(0), w.txtFuel->text(200)) << "the grids are repainted";
}

TEST_P(LargeSettingsTest, AnOldTypeFileLoadsTheMapsAndTheMiscBlockButNoPwm) {
    frmMaps_Large& w = large();
    // Values the file does not contain, so that a replaced map can be told from one left alone:
    // ignition cell 5 must turn into 30, PWM cell 3 must keep 77.
    pwmMapOut[3] = 77;
    ignMapOut[5] = 99;
    loadFile(w.btnLoad, section("Injection_320", 320, 20, [](int i) { return i % 100; }) +
                            section("Ignition_320", 320, 20, [](int) { return 30; }) + miscSection);
    // The text is introduced as an error although both maps and the Misc block are taken over.
    EXPECT_EQ(texts(prompts),
              (QStringList{"Open Settings file", "Error loading data:\r\n Opened old type setting "
                                                 "file, Inj & Ign tables loaded"}));
    EXPECT_EQ(fuelMapOut[150], 50);
    EXPECT_EQ(ignMapOut[5], 30);
    EXPECT_EQ(pwmMapOut[3], 77) << "the PWM copies stay";
    EXPECT_EQ(w.txtMisc[1]->text(), "4000");
}

TEST_P(LargeSettingsTest, AFileThatDoesNotLoadSaysSoAndLeavesTheWorkingCopies) {
    const struct {
        const char* name;
        QByteArray bytes;
        QString message;
    } cases[] = {
        {"empty", "", "Empty file"},
        {"other ignition heading", section("Injection_320", 320, 20, [](int) { return 9; }) + "Zuendung\r\n",
         "4"},
    };
    frmMaps_Large& w = large();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fuelMapOut[0] = 1;
        loadFile(w.btnLoad, c.bytes);
        // A failed load shows four prompts: the dialog, the status message and one more for each
        // of the two maps.
        EXPECT_EQ(texts(prompts), (QStringList{"Open Settings file", "Error loading data:\r\n" + c.message,
                                               "Virhe fuel kartassa", "Virhe sytytys kartassa"}));
        EXPECT_EQ(fuelMapOut[0], 1);
    }
    // In the second case the fuel section was read before the ignition heading failed with status
    // 4. Only the step from the ECU copy to the working copy was held back.
    EXPECT_EQ(fuelMapIn[0], 9) << "the ECU copy keeps what was read before the failure";

    prompts.seen.clear();
    prompts.pushText(dir.filePath("missing.txt"));
    w.btnLoad->click();
    // `value(1)` gives an empty text if the message is missing, so the check fails instead of
    // reading past the list.
    EXPECT_EQ(texts(prompts).value(1), "Error loading data:\r\nThe file could not be opened");
}

TEST_P(LargeSettingsTest, ACancelledDialogDoesNothing) {
    frmMaps_Large& w = large();
    saveFileName = "earlier";
    // No answer is queued for either click, which the scripted prompts treat as a cancelled
    // dialog. Neither file name may change, and no message may follow.
    w.btnSave->click();
    w.btnLoad->click();
    EXPECT_EQ(prompts.seen.size(), 2u);
    EXPECT_EQ(saveFileName, "earlier");
    EXPECT_TRUE(openFileName.isEmpty());
}

TEST_P(LargeSettingsTest, AMiscValueThatDoesNotFitEndsSaveBeforeAnythingIsWritten) {
    frmMaps_Large& w = large();
    // A negative number does not fit the byte the Misc block keeps for it. Packing comes before
    // the file is written, so the error leaves no file at the chosen path.
    w.txtMisc[2]->setText("-1");
    prompts.pushText(path);
    w.btnSave->click();
    EXPECT_EQ(texts(prompts).value(1), "Error savefile: Overflow6");
    EXPECT_FALSE(QFile::exists(path));
}

// The framed window's file names the maps it held whole, and a load makes known those and no
// other: a map never loaded whole, or with a cell from before, comes back as values only.
TEST_P(LargeSettingsTest, TheFramedWindowsFileNamesTheMapsItHeldWholeAndTheLoadKnowsOnlyThose) {
    frmMaps_LargeV4& w = v4();
    // One unknown cell among 1024 is enough to keep a map from being named. With no map named, the
    // file ends directly after the PARAMS heading.
    const struct {
        const char* what;
        bool fuel, ignition; // held whole when saved
        int fuelUnknownCell; // -1: none
        QByteArray tail;     // what the file ends in after its parameter list
    } cases[] = {
        {"both whole", true, true, -1, "WHOLE#Injection_1024#\r\nWHOLE#Ignition_1024#\r\n"},
        {"fuel whole", true, false, -1, "WHOLE#Injection_1024#\r\n"},
        {"ignition whole, fuel but one cell", false, true, 700, "WHOLE#Ignition_1024#\r\n"},
        {"neither", false, false, -1, "PARAMS\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (int i = 0; i < 1024; ++i)
            fuelMapOut[size_t(i)] = 1000 + i;
        mapKnownCells[0].set();
        mapKnownCells[1].set();
        // Clears a single mark, cell 0 unless the case names another; ignition loses all of its
        // marks instead.
        if (!c.fuel) mapKnownCells[0].reset(c.fuelUnknownCell < 0 ? 0 : size_t(c.fuelUnknownCell));
        if (!c.ignition) mapKnownCells[1].reset();
        prompts.pushText(path);
        w.btnSave->click();
        const QByteArray saved = fileBytes(path);
        EXPECT_TRUE(saved.startsWith("Injection_1024\r\n"));
        // Compares the ending only, so an extra name ahead of the expected one would pass here.
        // The checks on `mapFullyKnown` after the load catch that.
        EXPECT_TRUE(saved.endsWith(c.tail)) << saved.right(60).toStdString();

        fuelMapOut.fill(0);
        // All marks are set before the load, so a map the file does not name can come out unknown
        // only if the load itself cleared them.
        mapKnownCells[0].set();
        mapKnownCells[1].set();
        prompts.seen.clear();
        prompts.pushText(path);
        w.btnLoad->click();
        EXPECT_EQ(texts(prompts), QStringList{"Open Settings file"});
        // Cell 1023 was saved as 1000 + 1023. The values come back in every case, whether or not
        // the map counts as known.
        EXPECT_EQ(fuelMapIn[1023], 2023);
        EXPECT_EQ(fuelMapOut[1023], 2023);
        EXPECT_EQ(mapFullyKnown(0), c.fuel);
        EXPECT_EQ(mapFullyKnown(1), c.ignition);
        // With the fuel map not named, even the cells that were known when it was saved come back
        // unmarked.
        EXPECT_EQ(mapKnownCells[0].none(), !c.fuel) << "a map is known whole or not at all after a load";
        EXPECT_FALSE(mapFullyKnown(3)) << "the PWM section holds fewer cells than the map";
        EXPECT_EQ(w.txtPWM->text(1023), "0");
    }
}

// Only a section of the window's size that the file names as saved whole makes a map known; a
// file written before files named any (every 1024-cell file then) loads its values and makes
// no map known.
TEST_P(LargeSettingsTest, OnlyASectionOfTheWindowsSizeSavedWholeMakesAMapKnown) {
    frmMaps_LargeV4& w = v4();
    // Sections of different sizes in one file: the 320-cell fuel map still loads its values, but
    // cannot make the window's 1024-cell map known.
    const QByteArray maps320and1024 = section("Injection_320", 320, 20, [](int) { return 4; }) +
                                      section("Ignition_1024", 1024, 32, [](int) { return 5; }) +
                                      miscSection + section("PWM", 160, 16, [](int) { return 100; });
    const QByteArray maps1024 = section("Injection_1024", 1024, 32, [](int) { return 4; }) +
                                section("Ignition_1024", 1024, 32, [](int) { return 5; }) + miscSection +
                                section("PWM", 160, 16, [](int) { return 100; });
    const QByteArray params = "PARAMS\r\n3#3#30#\r\n";
    // A mark counts only below the PARAMS heading, where it may stand before or after the
    // parameters. It must name the section exactly as the file heads it, and nothing may follow
    // its closing `#`.
    const struct {
        const char* what;
        QByteArray file;
        bool fuel, ignition;
    } cases[] = {
        {"a 320-cell fuel section named whole",
         maps320and1024 + params + "WHOLE#Injection_320#\r\nWHOLE#Ignition_1024#\r\n", false, true},
        {"a file written before, 1024 cells", maps1024 + params, false, false},
        {"named whole in another size", maps1024 + params + "WHOLE#Injection_320#\r\n", false, false},
        {"named whole among the parameters", maps1024 + "PARAMS\r\nWHOLE#Ignition_1024#\r\n3#3#30#\r\n",
         false, true},
        {"a mark with a value is no mark", maps1024 + params + "WHOLE#Injection_1024#1#\r\n", false, false},
        {"the mark stands before the list", maps1024 + "WHOLE#Injection_1024#\r\n" + params, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts from fully known maps, so each `false` above has to come from the load.
        mapKnownCells[0].set();
        mapKnownCells[1].set();
        loadFile(w.btnLoad, c.file);
        EXPECT_EQ(texts(prompts), QStringList{"Open Settings file"});
        EXPECT_EQ(mapFullyKnown(0), c.fuel);
        EXPECT_EQ(mapFullyKnown(1), c.ignition);
        // The values are taken over in every case; the marks decide only what counts as known.
        // Cell 319 is the last one that the shorter fuel section reaches.
        EXPECT_EQ(fuelMapOut[319], 4);
        EXPECT_EQ(ignMapOut[1023], 5);
        EXPECT_EQ(w.txtPWM->text(159), local("1.3889"));
    }

    // A failed load leaves the marks as they were.
    mapKnownCells[1].set();
    loadFile(w.btnLoad, "");
    EXPECT_TRUE(mapFullyKnown(1));
}

TEST_P(LargeSettingsTest, ALoadInTheOlderWindowForgetsTheMarksOfTheCellsItRewrote) {
    frmMaps_Large& w = large();
    const QByteArray file = section("Injection_320", 320, 20, [](int) { return 4; }) +
                            section("Ignition_320", 320, 20, [](int) { return 5; }) + miscSection +
                            section("PWM", 160, 16, [](int) { return 100; });
    // Marks cover 1024 cells and are shared by both windows, while this window's file rewrites
    // only the first 320.
    for (int map : {0, 1})
        mapKnownCells[size_t(map)].set();
    loadFile(w.btnLoad, file);
    EXPECT_EQ(texts(prompts), QStringList{"Open Settings file"});
    for (int map : {0, 1}) {
        SCOPED_TRACE(map);
        const auto& marks = mapKnownCells[size_t(map)];
        EXPECT_FALSE(marks[0]);
        EXPECT_FALSE(marks[319]);
        EXPECT_TRUE(marks[320]);
        EXPECT_TRUE(marks[1023]);
        // 704 marks remain, so exactly the rewritten cells were forgotten: 0 to 319 are cleared,
        // and 320 to 1023 still stand for values the load did not touch.
        EXPECT_EQ(marks.count(), 1024u - 320u);
        EXPECT_FALSE(mapFullyKnown(map));
    }

    // A load that fails before the maps leaves the marks as they were.
    mapKnownCells[0].set();
    // An empty file ends the load before any cell is rewritten, so there is nothing to forget.
    loadFile(w.btnLoad, "");
    EXPECT_TRUE(mapFullyKnown(0));
}

INSTANTIATE_FOR_BOTH_SEPARATORS(LargeSettingsTest);

} // namespace
