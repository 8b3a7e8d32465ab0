// The tuning helper: road speed from the main window's engine speed, timed runs on the monotonic
// clock with their list entries and acceleration log, and the car settings file.
#include "basic/datetext.h"
#include "data/globals.h"
#include "data/regstrings.h"
#include "platform/clock.h"
#include "platform/picturebox.h"
#include "platform/programfolder.h"
#include "platform/prompts.h"
#include "support/fake_host.h"
#include "support/files.h"
#include "support/prompt_texts.h"
#include "support/separators.h"
#include "support/window_test.h"
#include "tools/frmPowerCalc.h"

#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// The main window as the tuning helper sees it: the text of its engine-speed label.
class RpmHost : public FakeHost {
  public:
    // Label 0 alone answers with the engine speed. Any other index gives an empty text, so a
    // window that asked for the wrong label would see no engine speed.
    QString liveValueText(int i) const override { return i == 0 ? rpm : QString(); }
    QString rpm;
};

// Reads the registry afresh on each call, so a test sees what was really saved and not a path the
// window may hold.
QString registryCarFile() {
    return getRegString(regSettingsKey(), "CarFile").toText();
}

// The texts come in the order of carFileBoxes(), which is also the line order of the car file, so
// the result can be compared directly with designTexts or with the lines a test wrote.
QStringList boxTexts(const frmPowerCalc& w) {
    QStringList out;
    for (const QLineEdit* box : w.carFileBoxes())
        out << box->text();
    return out;
}

// In file order: name, final drive, the five gear ratios, the gear in use, weight, tyre diameter,
// then the start and stop engine speeds. The tests below rely on gear 3 (1.542) and on a run from
// 2500 to 6500.
const QStringList designTexts = {"Ritmo Abarth", "3.4", "3.583", "2.235", "1.542", "1.154",
                                 "0.967",        "3",   "1150",  "56.6",  "2500",  "6500"};

// Holds the scripted surroundings of the window: engine speed from the host, answers for the
// dialogs, and a hand-moved clock for the run times.
class TuningHelper : public WindowTest<frmPowerCalc, SeparatorTest> {
  protected:
    // The default car file and its log sit at a fixed path shared by the tests, so both are
    // removed before and after each one. A file left behind would suppress the "File not found"
    // box or add lines to the next log.
    TuningHelper() {
        QFile::remove(defaultCarFilePath());
        QFile::remove(defaultCarFilePath() + ".txt");
        // Pins the wall clock, so the date and time written to the log can be worked out again in
        // the test. Run times do not come from here but from the monotonic clock below.
        setClock([] { return QDateTime(QDate(2024, 3, 7), QTime(14, 5, 9)); });
    }
    ~TuningHelper() override {
        QFile::remove(defaultCarFilePath());
        QFile::remove(defaultCarFilePath() + ".txt");
    }

    // The window, loaded with the default car file in place (so no box at load).
    frmPowerCalc& openWithCarFile() {
        // The file has to exist before load(), which reads it. Clearing the prompts afterwards
        // lets each test count only the boxes it causes itself.
        EXPECT_TRUE(writeCarFile(defaultCarFilePath(), designTexts).ok);
        frmPowerCalc& w = frmPowerCalc::load();
        prompts.seen.clear();
        return w;
    }
    // Calls the timer's handler directly, so a tick happens exactly when the test wants it and not
    // after 50 ms of real time.
    void tick(frmPowerCalc& w, const QString& rpm) {
        host.rpm = rpm;
        w.Timer1_Timer();
    }
    // Compares image identity, not pixels: Qt gives copies that still share their data the same
    // cache key.
    static bool shows(const frmPowerCalc& w, const QImage& led) {
        return w.imgLed[0]->picture().cacheKey() == led.cacheKey();
    }

    RpmHost host;
    ScriptedPrompts prompts;
    // Starts above zero, so an elapsed time is right only if the start reading is subtracted from
    // the current one.
    FakeMonotonicClock clock{5000};
};

TEST_P(TuningHelper, FirstLoadWithoutCarFileKeepsTheDesignAndRemembersTheDefaultPath) {
    frmPowerCalc& w = frmPowerCalc::load();
    // The fixture has removed the default file, so the load reports it once and still stores the
    // path, as the next two lines show.
    EXPECT_EQ(promptTexts(prompts), QStringList{"File not found"});
    EXPECT_EQ(registryCarFile(), QDir(programFolder()).filePath("RitmoAbarth.par"));
    EXPECT_EQ(registryCarFile(), defaultCarFilePath());

    EXPECT_EQ(w.windowTitle(), "Tuning helper");
    EXPECT_EQ(boxTexts(w), designTexts);
    EXPECT_EQ(w.txtSpeed->text(), "0");
    EXPECT_EQ(int(w.txtCarName->alignment() & Qt::AlignHorizontal_Mask), int(Qt::AlignHCenter));
    EXPECT_EQ(int(w.txtPera->alignment() & Qt::AlignHorizontal_Mask), int(Qt::AlignRight));
    // The array counts from 0 while gears count from 1: txtVaihde[1] is the second gear.
    ASSERT_EQ(w.txtVaihde.size(), 5u);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(w.txtVaihde[size_t(i)]->property("index").toInt(), i);
    QStringList captions;
    // Direct children only, so a label nested deeper in the frame would not enter the list. The
    // order compared is the order in which the labels were added to the frame.
    for (const QLabel* l : w.Frame1->findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
        captions << l->text();
    EXPECT_EQ(captions, (QStringList{"Name", "Perä", "vaihde1", "vaihde2", "vaihde3", "vaihde4", "vaihde5",
                                     "käytetty vaihde", "paino", "renkaan halkaisija", "nopeus"}));
    EXPECT_EQ(w.Command3->text(), "Load");
    EXPECT_EQ(w.Command2->text(), "Save");
    EXPECT_EQ(w.Command1->text(), "Clear Log");
    EXPECT_EQ(w.lbltimer->text(), "0 ms");
    EXPECT_TRUE(shows(w, ledGrey));
    EXPECT_TRUE(w.Timer1->isActive());
    EXPECT_EQ(w.Timer1->interval(), 50);
    EXPECT_FALSE(w.Timer2->isActive());
    EXPECT_EQ(w.Timer2->interval(), 190);
    EXPECT_EQ(w.List1->count(), 0);
}

// Worked example for 2500 in gear 3: 2500 / (1.542 * 3.4) is about 476.8 wheel turns a minute. A
// 56.6 cm tyre covers about 1.778 m a turn, which makes about 50.87 km/h. The expected text is
// 50.8, so the figure is cut to one decimal and not rounded.
TEST_P(TuningHelper, RoadSpeedComesFromTheEngineSpeedLabelAndTheGearing) {
    frmPowerCalc& w = openWithCarFile();
    struct Case {
        QString rpm, speed;
    };
    // The label's text may carry a unit: "2500 rpm" counts as 2500. A text with no leading number,
    // or an empty one, counts as 0 and raises no fault.
    for (const Case& c : std::vector<Case>{
             {"6000", "122"}, {"2500", "50.8"}, {"0", "0"}, {"2500 rpm", "50.8"}, {"", "0"}, {"n/a", "0"}}) {
        tick(w, c.rpm);
        EXPECT_EQ(w.txtSpeed->text(), local(c.speed)) << c.rpm;
    }
    // Gear 0 takes the second gear's ratio, as gear 2 does.
    w.txtVaihde[1]->setText("1.542");
    w.txtUsedGear->setText("0");
    tick(w, "2500");
    EXPECT_EQ(w.txtSpeed->text(), local("50.8"));
    // This step tells gear 0 apart from gear 3. Both gave 50.8 while the second box held 1.542;
    // with 2.235 back in place the speed drops to 35.
    w.txtVaihde[1]->setText("2.235");
    tick(w, "2500");
    EXPECT_EQ(w.txtSpeed->text(), local("35"));
    EXPECT_TRUE(prompts.seen.empty());
}

TEST_P(TuningHelper, ALastingTickFaultShowsOneBoxUntilABoxChangesOrATickSucceeds) {
    frmPowerCalc& w = openWithCarFile();
    // There are five gear boxes, so gear 6 fails on every tick. With a tick each 50 ms, a box per
    // failure would bury the user, hence one box for five ticks.
    w.txtUsedGear->setText("6");
    for (int i = 0; i < 5; ++i)
        tick(w, "3000");
    EXPECT_EQ(promptTexts(prompts), QStringList{"timer Subscript out of range11"});

    // The weight has no part in the fault, which shows that a change in any input box lets the
    // message appear again. The second tick after it stays silent.
    w.txtPaino->setText("1200"); // any input box
    tick(w, "3000");
    tick(w, "3000");
    EXPECT_EQ(prompts.seen.size(), 2u);

    w.txtUsedGear->setText("3");
    tick(w, "3000");
    // With signals blocked the window is not told of the new text, so only the good tick before it
    // can have re-armed the message.
    w.txtUsedGear->blockSignals(true); // the fault comes back without a box changing
    w.txtUsedGear->setText("6");
    w.txtUsedGear->blockSignals(false);
    tick(w, "3000");
    EXPECT_EQ(prompts.seen.size(), 3u) << "after a good tick the fault is shown again";

    // Stages: a final drive of 0 fails at the gearing, a stop speed that is no number after
    // the road speed is written.
    struct Case {
        QLineEdit* box;
        QString text, message;
    };
    // Gear 6 is still in the box from the step above. It has to go back to 3, or its subscript
    // fault would hide the ones tested here.
    w.txtUsedGear->setText("3");
    for (const Case& c : std::vector<Case>{{w.txtPera, "0", "timer Division by zero11"},
                                           {w.txtStopRPM, "fast", "timer Type mismatch1"},
                                           {w.txtStartRPM, "", "timer Type mismatch1"}}) {
        const QString before = c.box->text();
        prompts.seen.clear();
        // Setting the text also re-arms the message, so each case shows its own box. Putting the
        // old text back afterwards keeps one case's fault out of the next.
        c.box->setText(c.text);
        tick(w, "3000");
        EXPECT_EQ(promptTexts(prompts), QStringList{c.message});
        c.box->setText(before);
    }
}

TEST_P(TuningHelper, ARunFromStartToStopSpeedIsTimedListedAndLoggedOnce) {
    frmPowerCalc& w = openWithCarFile();
    // advanceMs is added to the clock before the tick at that engine speed. entries is the list's
    // total after the tick, not the number added by it.
    struct Step {
        QString rpm;
        qint64 advanceMs;
        const QImage* led;
        int entries;
    };
    // Armed, started, running, stopped 4.25 s after the start, finished, armed again.
    const std::vector<Step> steps = {
        {"1000", 0, &ledGrey, 0},   {"2500", 100, &ledGreen, 1}, {"4000", 2000, &ledGreen, 1},
        {"6500", 2250, &ledRed, 2}, {"6600", 50, &ledRed, 2},    {"2000", 50, &ledGrey, 2},
    };
    for (const Step& s : steps) {
        // The clock moves before the tick, so the stop falls 2000 + 2250 = 4250 ms after the start
        // and is listed as 4.25 s.
        clock.advance(s.advanceMs);
        tick(w, s.rpm);
        EXPECT_TRUE(shows(w, *s.led)) << s.rpm;
        EXPECT_EQ(w.List1->count(), s.entries) << s.rpm;
        // The newest entry is the selected one. On an empty list the expected row is -1, which is
        // Qt's value for no selection.
        EXPECT_EQ(w.List1->currentRow(), s.entries - 1) << s.rpm;
        if (s.rpm == "4000") {
            EXPECT_EQ(w.lbltimer->text(), "2000 ms");
        }
    }
    // The tick that ends the run does not touch the label, so it stays at 2000 ms while the list
    // entry holds the full 4.25 s.
    EXPECT_EQ(w.lbltimer->text(), "2000 ms") << "keeps the last value shown while running";
    const QString finished = local("Speed: 50.8 - 132.2 km/h (3) Rpm: 2500 - 6500 Time: 4.25 s");
    EXPECT_EQ(w.List1->item(0)->text(), local("Timer Started: 2500rpm  50.8 Km/h"));
    EXPECT_EQ(w.List1->item(1)->text(), finished);
    EXPECT_TRUE(prompts.seen.empty());

    // The wall clock is pinned by the fixture, so reading it now gives the same moment the log
    // line was written with.
    const QDateTime when = currentDateTime();
    // The whole file is compared: a single line with date, time, four blanks and the finished
    // entry. The "Timer Started" entry goes to the list only, and the ticks after the stop add
    // nothing.
    EXPECT_EQ(
        fileBytes(defaultCarFilePath() + ".txt"),
        encodeAnsi(dateText(when.date()) + " " + systemTimeText(when.time()) + "    " + finished + "\r\n"));

    w.Command1_Click();
    EXPECT_EQ(w.List1->count(), 0);
    EXPECT_TRUE(QFile::exists(defaultCarFilePath() + ".txt")) << "clearing the list leaves the log";
}

TEST_P(TuningHelper, TheLogFollowsTheCarFileAndFallsBackToTheDefaultPath) {
    QTemporaryDir dir;
    frmPowerCalc& w = openWithCarFile();
    // 1000 arms the timer, 2500 starts it and 6500 stops it. Without the first tick a second run
    // could not start, because the last one ended above the start speed.
    const auto runOnce = [&] {
        for (const char* rpm : {"1000", "2500", "6500"})
            tick(w, rpm);
    };
    // The window is already open when CarFile changes, so the log path must be taken from the
    // registry at the time of the run.
    saveRegString(regSettingsKey(), "CarFile", dir.filePath("Uno.par"));
    runOnce();
    // Each logged run ends in one CR LF, so the count is the number of runs in that file.
    EXPECT_EQ(fileBytes(dir.filePath("Uno.par.txt")).count("\r\n"), 1);

    saveRegString(regSettingsKey(), "CarFile", "");
    runOnce();
    EXPECT_EQ(fileBytes(defaultCarFilePath() + ".txt").count("\r\n"), 1);

    // The folder does not exist, so the log cannot be written. The run itself must still finish.
    saveRegString(regSettingsKey(), "CarFile", dir.filePath("missing/Uno.par"));
    runOnce();
    ASSERT_EQ(prompts.seen.size(), 1u);
    EXPECT_TRUE(prompts.seen[0].text.startsWith("SaveAcc ")) << prompts.seen[0].text;
    // "SaveAcc " is 8 characters long, so a longer text means that a reason follows it.
    EXPECT_GT(prompts.seen[0].text.size(), 8);
    // Three runs with a start and a finish entry each make 6.
    EXPECT_EQ(w.List1->count(), 6) << "the run is listed all the same";
    EXPECT_TRUE(shows(w, ledRed));
}

TEST_P(TuningHelper, CarFilesRoundTripEveryBoxIncludingCommasAndLeadingBlanks) {
    QTemporaryDir dir;
    frmPowerCalc& w = openWithCarFile();
    const QString path = dir.filePath("fiat.par");
    // A reader that split at commas would cut the first name, and one that trimmed its input would
    // lose the blank in front of the second.
    for (const QString& name : {QStringLiteral("Fiat, 131"), QStringLiteral(" Abarth")}) {
        const QStringList typed = {name,    "3.9", "3.667", "2.1",         "1.361", "1",
                                   "0.881", "4",   "980",   local("58.2"), "3000",  "6000"};
        for (qsizetype i = 0; i < typed.size(); ++i)
            w.carFileBoxes()[size_t(i)]->setText(typed[i]);
        // The dialog takes its answer from the queue, so the path must be pushed before the click.
        prompts.pushText(path);
        w.Command2_Click();
        ASSERT_FALSE(prompts.seen.empty());
        EXPECT_EQ(prompts.seen.back().kind, PromptKind::SaveFile);
        EXPECT_EQ(prompts.seen.back().text, "Save Car Settings");
        EXPECT_EQ(fileBytes(path), (typed.join("\r\n") + "\r\n").toLatin1());
        EXPECT_EQ(registryCarFile(), path);

        // Overwrites all the boxes and CarFile, so the values checked after the load can have come
        // only from the file and the load itself.
        for (QLineEdit* box : w.carFileBoxes())
            box->setText("x");
        saveRegString(regSettingsKey(), "CarFile", "elsewhere");
        prompts.pushText(path);
        w.Command3_Click();
        ASSERT_FALSE(prompts.seen.empty());
        EXPECT_EQ(prompts.seen.back().kind, PromptKind::OpenFile);
        EXPECT_EQ(prompts.seen.back().text, "Open Car Settings file");
        EXPECT_EQ(boxTexts(w), typed);
        EXPECT_EQ(registryCarFile(), path);
    }
    // Two names, each with one save and one open dialog.
    EXPECT_EQ(prompts.seen.size(), 4u) << "no message boxes";
}

TEST_P(TuningHelper, CarFileFaultsAreReportedOrLeaveTheRegistryAlone) {
    QTemporaryDir dir;
    // A short file at load: the lines it has, then the box.
    writeBytes(defaultCarFilePath(), "Panda\r\n4.1\nx");
    frmPowerCalc& w = frmPowerCalc::load();
    EXPECT_EQ(promptTexts(prompts), QStringList{"Input past end of file"});
    EXPECT_EQ(boxTexts(w).mid(0, 4), (QStringList{"Panda", "4.1", "x", "2.235"}));
    prompts.seen.clear();

    // Loading a short file fills what it has, silently, and keeps CarFile.
    const QString shortFile = dir.filePath("short.par");
    writeBytes(shortFile, "Uno\r\n");
    prompts.pushText(shortFile);
    w.Command3_Click();
    EXPECT_EQ(w.txtCarName->text(), "Uno");
    // CarFile still names the default file: a load that ends early does not make the short file
    // the current one.
    EXPECT_EQ(registryCarFile(), defaultCarFilePath());
    EXPECT_EQ(prompts.seen.size(), 1u);

    // Cancelled dialogs change nothing.
    w.Command3_Click();
    w.Command2_Click();
    EXPECT_EQ(registryCarFile(), defaultCarFilePath());

    // A save that fails names itself and keeps CarFile.
    prompts.seen.clear();
    prompts.pushText(dir.filePath("missing/car.par"));
    w.Command2_Click();
    // The save dialog comes first and the error box second.
    ASSERT_EQ(prompts.seen.size(), 2u);
    EXPECT_TRUE(isFileErrorText(prompts.seen[1].text, "tablesave")) << prompts.seen[1].text;
    EXPECT_EQ(registryCarFile(), defaultCarFilePath());
}

TEST(CarFileReader, ReadsTwelveWholeLinesWhateverTheLineEnds) {
    QTemporaryDir dir;
    const QString path = dir.filePath("car.par");
    // Lone CR, lone LF and CR LF each end a line. The comma and the leading blank stay in the
    // text, and the thirteenth line is ignored.
    writeBytes(path, "A, b\r 2\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9\r\n10\r\n11\r\n12\r\n13\r\n");
    const CarFileRead r = readCarFile(path);
    EXPECT_TRUE(r.ok());
    EXPECT_EQ(r.lines, (QStringList{"A, b", " 2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12"}));

    const CarFileRead missing = readCarFile(dir.filePath("none.par"));
    // A missing file gives error 53 and no lines; an empty one opens but runs out before the first
    // line, which is error 62.
    EXPECT_EQ(missing.errorNumber, 53);
    EXPECT_TRUE(missing.lines.isEmpty());
    writeBytes(path, "");
    EXPECT_EQ(readCarFile(path).errorNumber, 62);
}

// Runs the tests above under both decimal separators; local() adapts the expected texts.
INSTANTIATE_FOR_BOTH_SEPARATORS(TuningHelper);

} // namespace
