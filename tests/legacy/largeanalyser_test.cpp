// The analyser page of both large map windows: the setpoint keys and arrows, "Save Lambda" and
// "Load Lambda", "simple mode", the "Tuning Agent" switch and its refusal of statistics kept for
// another map width, and the injector rescaling dialog the windows open.
#include "app/messagewiring.h"
#include "basic/numbers.h"
#include "data/globals.h"
#include "legacy/frmMaps_Large.h"
#include "legacy/frmMaps_LargeV4.h"
#include "maps/clsInjAnalyser.h"
#include "maps/frmBaseMap2.h"
#include "maps/frmInjScale.h"
#include "platform/pacer.h"
#include "platform/prompts.h"
#include "platform/textboxgrid.h"
#include "platform/textcodec.h"
#include "support/fake_host.h"
#include "support/files.h"
#include "support/program_state.h"
#include "support/separators.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QTabBar>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace {

// QImage comparison also compares the pixel format, and a picture that has been through a QPixmap
// may come back in another one. Both sides are therefore converted to ARGB32 first, so that a
// mismatch means different pixels or size.
bool shows(const QLabel* led, const QImage& picture) {
    return led->pixmap().toImage().convertToFormat(QImage::Format_ARGB32) ==
           picture.convertToFormat(QImage::Format_ARGB32);
}

// Fixture for tests that share one process-wide analyser: a test loads the window it needs, drives
// its keys and buttons, and reads the result back from injAnalyser(), the global fuel maps and the
// scripted prompts. Windows start empty and are built on demand, because loading one has effects
// of its own, such as clearing the collected means.
class LargeAnalyserTest : public SeparatorTest {
  protected:
    // The analyser outlives a single test, so it is reset before any window can read setpoints
    // from it. The hooks have to be in place before a window is loaded and used.
    LargeAnalyserTest() {
        resetInjAnalyser();
        installLargeMapHooks();
    }
    // The windows go first, while the dialog, the hooks and the fixture's members still exist. The
    // last reset leaves no setpoints or running agent settings behind for the next test.
    ~LargeAnalyserTest() override {
        large.reset();
        v4.reset();
        unloadInjScale();
        uninstallLargeMapHooks();
        resetInjAnalyser();
    }
    // Publishes the window in the global fMapsLarge before Form_Load, which loadV4 does not do. A
    // test that wants the agent to find a window to correct must therefore call this one.
    frmMaps_Large& loadLarge() {
        large = std::make_unique<frmMaps_Large>();
        fMapsLarge = large.get();
        large->Form_Load(15375);
        // Emitting the signal by hand runs the window's own click handler without a real mouse
        // event.
        emit large->TabStrip1->tabBarClicked(3); // the analyser page
        return *large;
    }
    frmMaps_LargeV4& loadV4() {
        v4 = std::make_unique<frmMaps_LargeV4>();
        v4->Form_Load(15375);
        emit v4->TabStrip1->tabBarClicked(3);
        return *v4;
    }
    // Narrowed to float so that results can be compared exactly with float literals: 9.95 as a
    // double differs from 9.95f, but both sides agree once rounded to float.
    static float setpoint(int cell) { return float(injAnalyser().Setpointget(cell).toDouble()); }
    // A tick of a running agent that can no longer run: the agent stops, the box that started it
    // is unticked, the window's picture is grey, the fuel map (with a step the smoothing would
    // level) is left alone and one message says why.
    void expectTickStopsTheAgent(QCheckBox* box, QLabel* led, const char* message) {
        fuelMapOut.fill(0);
        fuelMapOut[2] = 100;
        const auto before = fuelMapOut;
        // The tick is delivered directly under the agent's timer id, so no event loop or waiting
        // is involved. The agent must still be running here, since the id is read from its timer.
        modTimerCallBack::apiTimerTick(injAnalyser().timerAgent().timerId(), 2);
        EXPECT_FALSE(box->isChecked());
        EXPECT_FALSE(injAnalyser().AgentEnable());
        EXPECT_FALSE(injAnalyser().timerAgent().isRunning());
        EXPECT_TRUE(shows(led, ledGrey));
        EXPECT_EQ(fuelMapOut, before);
        // Expects exactly one entry, so the calling test must not have caused a prompt or message
        // before this point.
        ASSERT_EQ(prompts.seen.size(), 1u);
        EXPECT_EQ(prompts.seen[0].text, message);
    }
    QString path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }

    // Members are destroyed in reverse order, so the guard, declared first, is the last to go,
    // after the prompts, the pacer and the directory.
    ProgramStateGuard programState;
    ScriptedPrompts prompts;
    RecordingPacer pacer;
    QTemporaryDir dir;
    std::unique_ptr<frmMaps_Large> large;
    std::unique_ptr<frmMaps_LargeV4> v4;
};

TEST_P(LargeAnalyserTest, PlusAndMinusStepTheTooltipSetpointWithTheLimitTestedOnTheOldValue) {
    frmMaps_Large& w = loadLarge();
    const struct {
        double before;
        int key;
        const char* after;
    } cases[] = {
        {16, 187, "16"}, {16.5, 187, "16"}, {15.95, 187, "16.05"}, {14.7, 187, "14.8"},
        {9, 189, "10"},  {10, 189, "10"},   {10.05, 189, "9.95"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.before);
        // The starting value is put in the tooltip because that is where the key handler takes it
        // from; the analyser's own setpoint is overwritten by the result.
        w.txtInjAnalys->setToolTip(7, numberText(c.before));
        w.txtInjAnalys_KeyDown(7, c.key, 0);
        EXPECT_EQ(w.txtInjAnalys->toolTip(7), local(c.after));
        EXPECT_EQ(setpoint(7), float(localeNumber(local(c.after))));
    }
    // Other keys change nothing.
    w.txtInjAnalys_KeyDown(7, 65, 0);
    // 9.95 is what the last row of the table left in cell 7.
    EXPECT_EQ(w.txtInjAnalys->toolTip(7), local("9.95"));
    EXPECT_EQ(setpoint(7), 9.95f);
    // The designed first box's "12.5" steps under either separator.
    w.txtInjAnalys_KeyDown(0, 187, 0);
    EXPECT_EQ(w.txtInjAnalys->toolTip(0), local("12.6"));
    // A box not yet changed starts from its tooltip, whatever the analyser holds.
    w.txtInjAnalys_KeyDown(300, 187, 0);
    // The tooltip's 12.5 gives 12.6. Had the step started from the analyser's default of 13 for
    // this cell, the result would be 13.1.
    EXPECT_EQ(w.txtInjAnalys->toolTip(300), local("12.6"));
    EXPECT_EQ(w.txtInjAnalys->text(300), local("12.6"));
    EXPECT_EQ(setpoint(300), 12.6f);
}

// Keys 37 to 40 are left, up, right and down in a grid of 20 columns and 320 cells. Up from 21 is
// 21 - 20 = 1, while up from 19 would be -1 and stays. Cell 20 starts a row and 19 ends one, so
// left and right stop there. Down from 299 reaches the last cell, 319, and down from 300 would be
// 320 and stays.
TEST_P(LargeAnalyserTest, ArrowsMoveTheFocusWithinTheGridWithoutWrapping) {
    frmMaps_Large& w = loadLarge();
    const struct {
        int from, key, to;
    } cases[] = {
        {21, 37, 20}, {20, 37, 20}, {21, 38, 1},    {19, 38, 19},   {21, 39, 22},
        {19, 39, 19}, {21, 40, 41}, {300, 40, 300}, {299, 40, 319},
    };
    for (const auto& c : cases) {
        // Joins both numbers into one label for a failure: cell 21 with key 37 reads 2137.
        SCOPED_TRACE(c.from * 100 + c.key);
        w.txtInjAnalys->setCellFocus(c.from);
        w.txtInjAnalys_KeyDown(c.from, c.key, 0);
        EXPECT_EQ(w.txtInjAnalys->focusIndex(), c.to);
    }
}

TEST_P(LargeAnalyserTest, SaveLambdaWritesTheStoredSetpointsAsTableNumbersWithADecimalPoint) {
    frmMaps_Large& w = loadLarge();
    // The setter takes the value first and the cell second. 13.25 and -1.5 are exact in binary, so
    // the saved text shows no rounding digits.
    injAnalyser().Setpoint(13.25f, 1);
    injAnalyser().Setpoint(-1.5f, 2);
    // The answer to the file prompt must be queued before the click, because the click asks for it
    // at once.
    prompts.pushText(path("a.lam"));
    w.btnSaveLambdaSetpoint->click();
    ASSERT_EQ(prompts.seen.size(), 1u);
    EXPECT_EQ(prompts.seen[0].text, "Save Settings");
    const QStringList lines = QString::fromLatin1(fileBytes(path("a.lam"))).split("\r\n");
    // Splitting after the final line end yields one empty piece more than there are lines, hence
    // 321 for 320 cells.
    ASSERT_EQ(lines.size(), 321) << "320 lines, each ended";
    // The sign place (a blank when positive), the number, one blank.
    EXPECT_EQ(lines[0], " 14.7 ");
    EXPECT_EQ(lines[1], " 13.25 ");
    EXPECT_EQ(lines[2], "-1.5 ");
    EXPECT_EQ(lines[319], " 13 ");

    // An empty answer stands for a cancelled prompt. The count rises by one for the prompt itself,
    // so cancelling raises no further message.
    prompts.pushText(QString()); // cancelled
    w.btnSaveLambdaSetpoint->click();
    EXPECT_EQ(prompts.seen.size(), 2u);
}

TEST_P(LargeAnalyserTest, LoadLambdaSetsTheCellsItsLinesNameAndKeepsTheOthers) {
    frmMaps_Large& w = loadLarge();
    // The line number is the cell number. The second line shows that leading blanks are skipped
    // and that text after the number is ignored.
    writeBytes(path("short.lam"), "11.5\r\n  13.2 rich\r\n");
    prompts.pushText(path("short.lam"));
    w.btnloadLambdaSetpoint->click();
    ASSERT_FALSE(prompts.seen.empty());
    EXPECT_EQ(prompts.seen.back().text, "Load Settings");
    EXPECT_EQ(setpoint(0), 11.5f);
    EXPECT_EQ(setpoint(1), 13.2f);
    EXPECT_EQ(setpoint(2), 14.7f) << "a missing line keeps the setpoint";
    EXPECT_EQ(w.txtInjAnalys->toolTip(1), local("13.2"));

    writeBytes(path("words.lam"), "x\r\n\r\n-\r\n.5\r\n");
    prompts.pushText(path("words.lam"));
    w.btnloadLambdaSetpoint->click();
    EXPECT_EQ(setpoint(0), 11.5f) << "a line without a number keeps the setpoint";
    EXPECT_EQ(setpoint(1), 13.2f);
    EXPECT_EQ(setpoint(2), 14.7f);
    EXPECT_EQ(setpoint(3), 0.5f);

    // A file of the 1024-cell window sets this window's 320 cells only.
    QByteArray big;
    for (int i = 0; i < 1024; ++i)
        big += "12\r\n";
    writeBytes(path("big.lam"), big);
    prompts.pushText(path("big.lam"));
    w.btnloadLambdaSetpoint->click();
    EXPECT_EQ(setpoint(319), 12.0f);
    // Cell 320 still has its default of 13 although the file had a 12 for it: the analyser holds
    // more cells than this window shows, and the load stops at the window's own count.
    EXPECT_EQ(setpoint(320), 13.0f);
}

// The file mixes the padded form that saving writes with bare numbers. Both windows must read them
// to the same setpoints.
TEST_P(LargeAnalyserTest, BothWindowsLoadTableNumbersAndBareNumbers) {
    writeBytes(path("forms.lam"), " 14.7 \r\n13.2\r\n-1.5 \r\n 12 \r\n");
    const auto loadForms = [&](QPushButton* load) {
        // The reset comes after the window was loaded, since the argument is evaluated before the
        // call. Without it the second window would pass on the values the first one had already
        // set.
        resetInjAnalyser();
        prompts.pushText(path("forms.lam"));
        load->click();
        EXPECT_EQ(setpoint(0), 14.7f);
        EXPECT_EQ(setpoint(1), 13.2f);
        EXPECT_EQ(setpoint(2), -1.5f);
        EXPECT_EQ(setpoint(3), 12.0f);
    };
    loadForms(loadLarge().btnloadLambdaSetpoint);
    EXPECT_EQ(large->txtInjAnalys->toolTip(0), local("14.7"));
    loadForms(loadV4().btnloadLambdaSetpoint);

    // What a window saves, it loads back.
    prompts.pushText(path("again.lam"));
    v4->btnSaveLambdaSetpoint->click();
    // Resets the setpoints so that the -1.5 expected below can come from nowhere but the file. The
    // 1024-line file of one window is read here by the 320-cell one.
    resetInjAnalyser();
    prompts.pushText(path("again.lam"));
    large->btnloadLambdaSetpoint->click();
    EXPECT_EQ(setpoint(0), 14.7f);
    EXPECT_EQ(setpoint(2), -1.5f);
    EXPECT_EQ(setpoint(300), 13.0f);
}

TEST_P(LargeAnalyserTest, ShowInjectionAnalyserClearsTheMeansAndSwitchesCollection) {
    clsInjAnalyser& a = injAnalyser();
    // Collects a sample in cell 5 before any window exists, so that the zero count after loading
    // proves the load cleared it. The second argument is the cell, the last the number of columns
    // of the map.
    a.setLogData(true);
    a.addValuesNew(14, 5, 3000, 1, 20);
    frmMaps_Large& w = loadLarge();
    EXPECT_EQ(a.cellStats(5).sampleCount, 0) << "the load cleared the means and counts";
    a.addValuesNew(14, 5, 3000, 1, 20);
    EXPECT_EQ(a.cellStats(5).sampleCount, 1) << "and collects";
    // The box is ticked after loading, so this click unticks it. The count stays at 1, which shows
    // that unticking stops collection without clearing; ticking again further down is what clears.
    w.chkInjAnal->click();
    a.addValuesNew(14, 5, 3000, 1, 20);
    EXPECT_EQ(a.cellStats(5).sampleCount, 1) << "unticked: no collection";
    w.chkInjAnal->click();
    EXPECT_EQ(a.cellStats(5).sampleCount, 0);
}

TEST_P(LargeAnalyserTest, SimpleModeFollowsItsBox) {
    frmMaps_Large& w = loadLarge();
    w.chkSimplemode->click();
    EXPECT_TRUE(injAnalyser().simpleMode());
    w.chkSimplemode->click();
    EXPECT_FALSE(injAnalyser().simpleMode());
}

TEST_P(LargeAnalyserTest, TheAgentRefusesStatisticsOfA32ColumnMapAndTouchesNothing) {
    FakeHost host;
    host.port.setPortOpen(true);
    newCommunication = 0;
    frmMaps_Large& w = loadLarge();
    // Recorded after the window was loaded, because loading clears the statistics. The 32 at the
    // end is the width that conflicts with this window's 20 columns.
    injAnalyser().addValuesNew(16, 40, 3000, 1, 32);
    fuelMapOut.fill(0);
    fuelMapOut[2] = 100;
    const auto before = fuelMapOut;
    // Discards whatever was written before the click, so the emptiness check at the end covers the
    // refusal alone.
    host.port.takeWritten();

    w.chkUseTuningAgent->click();
    EXPECT_FALSE(w.chkUseTuningAgent->isChecked());
    EXPECT_FALSE(injAnalyser().AgentEnable());
    EXPECT_FALSE(injAnalyser().timerAgent().isRunning());
    ASSERT_EQ(prompts.seen.size(), 1u);
    EXPECT_EQ(prompts.seen[0].text,
              "Tuning agent not started: the lambda statistics are kept for a 32-column map, "
              "this window has 20 columns.");
    EXPECT_EQ(fuelMapOut, before);
    EXPECT_TRUE(host.port.takeWritten().isEmpty());
    EXPECT_TRUE(shows(w.imgAgentLed, ledGrey));
}

// The samples average 16 against a setpoint of 15, so one tick raises the cell by a single step,
// from 50 to 51.
TEST_P(LargeAnalyserTest, TheAgentPressesTheLargeWindowsFuelKeys) {
    frmMaps_Large& w = loadLarge();
    // Statistics of a 20-column map: the agent works on them.
    injAnalyser().Setpoint(15, 37);
    for (int i = 0; i < 30; ++i)
        injAnalyser().addValuesNew(16, 37, 3000, 1, 20);
    fuelMapOut.fill(50);
    // Both maps start equal, so a cell counts as changed as soon as the outgoing value differs.
    // That is why cell 37 turns blue while its neighbour 36 stays black.
    fuelMapIn.fill(50);
    w.chkUseTuningAgent->click();
    ASSERT_TRUE(injAnalyser().AgentEnable());
    modTimerCallBack::apiTimerTick(injAnalyser().timerAgent().timerId(), 1);
    EXPECT_EQ(fuelMapOut[37], 51);
    EXPECT_EQ(w.txtFuel->foreColor(37), QColor(0, 0, 255)) << "repainted as changed";
    EXPECT_EQ(w.txtFuel->foreColor(36), QColor(0, 0, 0));
    EXPECT_FALSE(w.chkOnlineChanges->isChecked());
    EXPECT_TRUE(shows(w.imgAgentLed, ledRed));

    // Unticking "Show Injection analyser" stops the agent and greys its picture.
    w.chkInjAnal->click();
    EXPECT_FALSE(w.chkUseTuningAgent->isChecked());
    EXPECT_FALSE(injAnalyser().timerAgent().isRunning());
    EXPECT_TRUE(shows(w.imgAgentLed, ledGrey));
}

// Unlike the older window, whose untouched boxes start from the designed 12.5, this one fills its
// tooltips from the analyser. Plus on cell 0 therefore gives 14.8, and up from cell 33 gives 1
// because a row has 32 columns.
TEST_P(LargeAnalyserTest, TheV4PageStartsFromTheStoredSetpointsAndShowsLoadedOnes) {
    frmMaps_LargeV4& w = loadV4();
    EXPECT_EQ(w.txtInjAnalys->toolTip(0), local("14.7"));
    EXPECT_EQ(w.txtInjAnalys->toolTip(300), "13");
    EXPECT_EQ(w.txtInjAnalys->toolTip(1023), local("11.5"));
    w.txtInjAnalys_KeyDown(0, 187, 0);
    EXPECT_EQ(w.txtInjAnalys->toolTip(0), local("14.8"));
    EXPECT_EQ(setpoint(0), 14.8f);
    w.txtInjAnalys->setCellFocus(33);
    w.txtInjAnalys_KeyDown(33, 38, 0);
    EXPECT_EQ(w.txtInjAnalys->focusIndex(), 1);

    writeBytes(path("v4.lam"), "12\r\n12.5\r\n");
    prompts.pushText(path("v4.lam"));
    w.btnloadLambdaSetpoint->click();
    EXPECT_EQ(w.txtInjAnalys->toolTip(1), local("12.5"));
    EXPECT_EQ(setpoint(1), 12.5f);

    prompts.pushText(path("v4out.lam"));
    w.btnSaveLambdaSetpoint->click();
    // 1024 lines, each ended, split into 1025 pieces.
    EXPECT_EQ(QString::fromLatin1(fileBytes(path("v4out.lam"))).split("\r\n").size(), 1025);

    // With no older large window open the agent has nothing to correct: the box does not stay
    // ticked over an agent that does nothing.
    w.chkUseTuningAgent->click();
    EXPECT_FALSE(w.chkUseTuningAgent->isChecked());
    EXPECT_FALSE(injAnalyser().AgentEnable());
    EXPECT_FALSE(injAnalyser().timerAgent().isRunning());
    EXPECT_TRUE(shows(w.imgAgentLed, ledGrey));
    // The load and save prompts above are the first two entries, so the agent's message is the
    // third.
    ASSERT_EQ(prompts.seen.size(), 3u);
    EXPECT_EQ(prompts.seen[2].text,
              "Tuning agent not started: it corrects the older large map window, and none is open.");
}

// The box ticked here belongs to the V4 window, but the correction lands in the older one. Both
// must be open, with the older one loaded through loadLarge so that the agent can find it.
TEST_P(LargeAnalyserTest, TheV4BoxRunsTheAgentOnTheOlderWindowAndIsUntickedWhenThatGoes) {
    frmMaps_Large& older = loadLarge();
    frmMaps_LargeV4& w = loadV4();
    injAnalyser().Setpoint(15, 37);
    // Added after the windows are loaded, since loading the older one clears the collected
    // samples.
    for (int i = 0; i < 30; ++i)
        injAnalyser().addValuesNew(16, 37, 3000, 1, 20);
    fuelMapOut.fill(50);
    w.chkUseTuningAgent->click();
    ASSERT_TRUE(w.chkUseTuningAgent->isChecked());
    ASSERT_TRUE(injAnalyser().AgentEnable());
    modTimerCallBack::apiTimerTick(injAnalyser().timerAgent().timerId(), 1);
    EXPECT_EQ(fuelMapOut[37], 51) << "the older window's cell is corrected";
    EXPECT_TRUE(shows(older.imgAgentLed, ledRed));

    // Unticking "Show Injection analyser" stops the agent and greys both pictures.
    w.chkInjAnal->click();
    EXPECT_FALSE(w.chkUseTuningAgent->isChecked());
    EXPECT_FALSE(injAnalyser().AgentEnable());
    EXPECT_TRUE(shows(w.imgAgentLed, ledGrey));
    EXPECT_TRUE(shows(older.imgAgentLed, ledGrey));
    w.chkInjAnal->click();
    w.chkUseTuningAgent->click();
    ASSERT_TRUE(injAnalyser().AgentEnable());
    // Also needed by the helper below, which expects its message to be the first entry.
    EXPECT_TRUE(prompts.seen.empty());

    // The older window goes: the next tick stops the agent and unticks the box that started it.
    large.reset();
    expectTickStopsTheAgent(w.chkUseTuningAgent, w.imgAgentLed,
                            "Tuning agent stopped: the large map window it corrects is gone.");
}

// The width is checked while the agent runs as well as at its start: the first tick sees 20-column
// statistics and carries on, the next one sees 32 columns and stops.
TEST_P(LargeAnalyserTest, StatisticsOfAnotherWidthArrivingWhileTheAgentRunsUntickItsBox) {
    frmMaps_Large& w = loadLarge();
    injAnalyser().addValuesNew(16, 37, 3000, 1, 20);
    w.chkUseTuningAgent->click();
    ASSERT_TRUE(injAnalyser().AgentEnable());
    modTimerCallBack::apiTimerTick(injAnalyser().timerAgent().timerId(), 1);
    EXPECT_TRUE(shows(w.imgAgentLed, ledGreen));

    // A live sample of the framed generation's 32-column map.
    injAnalyser().addValuesNew(16, 40, 3000, 1, 32);
    expectTickStopsTheAgent(w.chkUseTuningAgent, w.imgAgentLed,
                            "Tuning agent stopped: lambda statistics of a 32-column map arrived, "
                            "the large map window has 20 columns.");
}

TEST_P(LargeAnalyserTest, InjScaleRescalesTheSharedFuelMapAndRepaintsTheWindow) {
    frmMaps_Large& w = loadLarge();
    fuelMapOut.fill(100);
    fuelMapIn.fill(100);
    // Paints the window while both maps are equal, so that the blue cell found later must come
    // from the dialog's change.
    w.populateFuelOUT();
    emit w.TabStrip1->tabBarClicked(0); // the fuel page
    w.btnInjScale->click();
    frmInjScale& dialog = injScaleDialog();
    EXPECT_TRUE(dialog.isVisible());
    // With no map object set, the dialog's change goes to the shared fuelMapOut, as the values
    // below show.
    EXPECT_EQ(dialog.map(), nullptr);
    dialog.txtInjectorOld->setText("500");
    dialog.txtInjectorNew->setText("250");
    dialog.btnInjectorChange->click();
    // The factor is old size over new size: 100 * 500 / 250 = 200. Cells 0 and 319 are the two
    // ends of the window's range.
    EXPECT_EQ(fuelMapOut[0], 200);
    EXPECT_EQ(fuelMapOut[319], 200);
    EXPECT_EQ(w.txtFuel->foreColor(319), QColor(0, 0, 255)) << "repainted as changed";
    // Rounded down, from a fraction of one half and more too.
    fuelMapOut[7] = 1003;
    dialog.txtInjectorOld->setText("500");
    dialog.txtInjectorNew->setText("600");
    dialog.btnInjectorChange->click();
    // 1003 * 500 / 600 = 835.83, which rounding to nearest would make 836.
    EXPECT_EQ(fuelMapOut[7], 835) << "835.83";
    // Closing the window must take the dialog it opened with it.
    w.close();
    EXPECT_FALSE(dialog.isVisible());
}

// Runs the TEST_P cases above once for each decimal separator, which is why expected texts pass
// through local() wherever the program shows a number in the user's format.
INSTANTIATE_FOR_BOTH_SEPARATORS(LargeAnalyserTest);

} // namespace
