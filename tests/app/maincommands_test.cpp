// The main window's commands offscreen on an in-memory port: the bytes of the restart, scope and
// raw-byte buttons, the question and order of "Save All", the data-log name and the windows the
// buttons open.
#include "app/frmZorv2.h"
#include "basic/datetext.h"
#include "data/datalog.h"
#include "data/eepromfile.h"
#include "data/globals.h"
#include "legacy/frmMisc.h"
#include "link/params.h"
#include "link/protocol.h"
#include "link/sequence.h"
#include "maps/frmBaseMap2.h"
#include "maps/frmMaps_V4.h"
#include "maps/mapcoll.h"
#include "maps/mapeditor.h"
#include "maps/mapeditorparts.h"
#include "params/frmVlk4GenPar.h"
#include "params/frmVlk4Inputs.h"
#include "params/frmVlk4parameters.h"
#include "platform/clock.h"
#include "platform/flexgrid.h"
#include "platform/locale.h"
#include "platform/pacer.h"
#include "platform/programfolder.h"
#include "platform/prompts.h"
#include "platform/screenfit.h"
#include "platform/serialport.h"
#include "platform/twips.h"
#include "support/events.h"
#include "support/memory_line.h"
#include "support/message_log.h"
#include "support/program_state.h"
#include "support/shown_boxes.h"
#include "support/user_input.h"
#include "support/windows.h"
#include "tools/frmIGNDebug.h"
#include "tools/frmPowerCalc.h"
#include "tools/frmTrend_txt.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <set>
#include <thread>
#include <utility>

namespace {

class MainCommands : public ::testing::Test {
  protected:
    void SetUp() override {
        window = std::make_unique<frmZorv2>();
        port = new MemorySerialPort;
        window->setMSComm1(port);
        pacer.watch(port);
        window->TimerRequestData->stop(); // only the commands' own frames on the line
        setClock([] { return QDateTime(QDate(2024, 1, 31), QTime(14, 5, 9)); });
    }
    void TearDown() override {
        window.reset();
        unloadEveryWindow();
    }
    std::string sent() { return hexText(port->takeWritten()); }

    ProgramStateGuard programState;
    ScriptedPrompts prompts;
    RecordingPacer pacer;
    std::unique_ptr<frmZorv2> window;
    MemorySerialPort* port = nullptr;
};

TEST_F(MainCommands, RestartScopeAndRawBytesSendTheirBytesOnlyOnAnOpenPort) {
    struct Case {
        const char* name;
        std::function<void(frmZorv2&)> press;
        std::string open; // bytes with the port open; nothing with it closed
    };
    const std::vector<Case> cases = {
        {"Restart device", [](frmZorv2& w) { w.Command2->click(); }, "BB 75 00 02 FF 00 76"},
        {"Scope checked", [](frmZorv2& w) { w.chkScope->click(); }, "BB 73 00 02 01 01 77"},
        {"Scope unchecked", [](frmZorv2& w) { w.chkScope->click(); }, ""},
        {"+", [](frmZorv2& w) { w.Command3->click(); }, "70"},
        {"-", [](frmZorv2& w) { w.Command4->click(); }, "6F"},
        {"Command1", [](frmZorv2& w) { w.Commandtes->click(); }, ""},
    };
    for (bool open : {true, false}) {
        port->setPortOpen(open);
        window->chkScope->setChecked(false);
        for (const Case& c : cases) {
            c.press(*window);
            EXPECT_EQ(sent(), open ? c.open : "") << c.name << (open ? " open" : " closed");
        }
    }
    EXPECT_TRUE(prompts.seen.empty());
}

TEST_F(MainCommands, RestartUsesTheOlderProtocolsRawBytesOutsideTheNewCommunication) {
    port->setPortOpen(true);
    newCommunication = 0;
    window->Command2->click();
    EXPECT_EQ(sent(), "58 A7");
}

TEST_F(MainCommands, SaveAllAsksFirstAndWritesNothingUnlessTheParametersAreThere) {
    port->setPortOpen(true);
    // No: nothing written, and said so.
    prompts.pushButton(MsgAnswer::No);
    window->btnSaveAll->click();
    ASSERT_EQ(prompts.seen.size(), 2u);
    EXPECT_EQ(prompts.seen[0].text, "Oletko varma että haluat kirjoittaa kaikki parametrit ECUUN?");
    EXPECT_EQ(prompts.seen[0].buttons, MsgButtons::YesNo);
    EXPECT_EQ(prompts.seen[0].title, programTitle);
    EXPECT_EQ(prompts.seen[1].text, "Ei tallennettu mitään");
    EXPECT_EQ(sent(), "");

    // Yes, with the parameter window never loaded and no maps window: nothing either.
    prompts.seen.clear();
    window->btnSaveAll->click();
    ASSERT_EQ(prompts.seen.size(), 2u);
    EXPECT_EQ(prompts.seen[1].text, "Asetuksia ei avattu, lataa asetukset ensin");
    EXPECT_EQ(sent(), "");
    EXPECT_EQ(frmVlk4parameters::loaded(), nullptr) << "Save All loads nothing";
}

// "Read ALL" against an ECU that leaves some parameter values unanswered: where its "DONE" would
// stand, the caption counts them, one as well as many; a maps read that stopped at a map names the
// map, and the values are said after it.
TEST_F(MainCommands, ReadAllSaysHowManyParameterValuesDidNotArrive) {
    struct Case {
        const char* what;
        std::set<int> unanswered; // parameter offsets the ECU does not answer
        int mapBlocks;            // map blocks answered before the ECU falls silent (-1: all)
        QString caption;          // followed by the time where the read ran to its end
        bool ranToTheEnd;
    };
    const QString stoppedAtIgnition1 = "MAP 2/7 Ignition1 map not read whole: 20 of 34 blocks received";
    const Case cases[] = {
        {"every value", {}, -1, "ALL Parameters and MAPS READ DONE!     ", true},
        {"one value missing", {1000}, -1, "MAPS READ, but 1 parameter value(s) did not arrive     ", true},
        {"three values missing",
         {204, 1000, 4300},
         -1,
         "MAPS READ, but 3 parameter value(s) did not arrive     ",
         true},
        {"every value, a map stopped", {}, 34 + 20, stoppedAtIgnition1, false},
        {"one value missing, a map stopped",
         {1000},
         34 + 20,
         stoppedAtIgnition1 + "; 1 parameter value(s) did not arrive either",
         false},
    };
    port->setPortOpen(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MemoryEcu ecu(*port);
        ecu.alterAnswers = [&c](const ecusim::Frame& request, std::vector<ecusim::Frame>& answers) {
            if (request.command == reqParamRead &&
                c.unanswered.count(request.data.at(0) | request.data.at(1) << 8))
                answers.clear();
        };
        if (c.mapBlocks >= 0) ecu.silenceAfter(reqMapRead, c.mapBlocks);
        FastPacer fast;
        window->btnReadAll->click();

        ASSERT_TRUE(frmVlk4parameters::loaded());
        EXPECT_EQ(frmVlk4parameters::loaded()->valuesNotArrived(), int(c.unanswered.size()));
        ASSERT_TRUE(fMaps);
        EXPECT_EQ(fMaps->ranToTheEnd(), c.ranToTheEnd);
        EXPECT_EQ(window->statusCaption(), c.ranToTheEnd ? c.caption + nowText() : c.caption);
        EXPECT_TRUE(window->btnReadAll->isEnabled());
    }
}

// A maps window whose eight maps hold data, each as a whole map file leaves it (only maps read
// or loaded whole are written).
void fillMaps() {
    fMaps = new frmMaps_V4;
    for (MapEditor* editor : mapColl.editors()) {
        editor->setReadWhole(true);
        for (int i = 0; i < 1024; ++i)
            editor->setData(int16_t(i), i % 200 + 1);
    }
}

TEST_F(MainCommands, SaveAllRightAfterStartUpWritesTheMapsWithoutAnyParameter) {
    port->setPortOpen(true);
    fillMaps();
    AckingPacer acking(port, 500, AckingPacer::everyPause, 1024);
    window->btnSaveAll->click();
    ASSERT_EQ(prompts.seen.size(), 3u);
    EXPECT_EQ(prompts.seen[1].text, "Asetuksia ei avattu, lataa asetukset ensin");
    EXPECT_EQ(frmVlk4parameters::loaded(), nullptr) << "Save All loads nothing";
    int cells = 0;
    std::vector<std::vector<uint8_t>> groups;
    for (const ecusim::Frame& f : takeSentFrames(*port)) {
        EXPECT_TRUE(f.command == reqMapCellWrite || f.command == reqApplyGroup) << int(f.command);
        if (f.command == reqMapCellWrite) ++cells;
        if (f.command == reqApplyGroup) groups.push_back(f.data);
    }
    EXPECT_EQ(cells, 7 * 1024);
    const std::vector<uint8_t> word{1, 2}, byte{1, 1};
    EXPECT_EQ(groups, (std::vector<std::vector<uint8_t>>{word, word, word, word, byte, byte, byte}))
        << "no restart: no parameter asked for one";
    // Not the maps' DONE, which would claim the parameters too.
    const QString outcome =
        "Parameters not written: Asetuksia ei avattu, lataa asetukset ensin - All maps written.     " +
        nowText();
    EXPECT_EQ(window->statusCaption(), outcome);
    EXPECT_EQ(prompts.seen[2].text, outcome);
    EXPECT_EQ(prompts.seen[2].icon, MsgIcon::Exclamation);
}

// "2.5" typed into a map cell and left open (no Return) as the user turns to the main window and
// clicks "Save All": at its Yes the typing is taken first, as Return takes it, so the map written
// holds 2.5 (with "Realtime changes" it goes out first on its own, as Return sends it). Answered
// No, "Save All" takes nothing and the editor keeps the typing.
TEST_F(MainCommands, SaveAllTakesWhatIsTypedIntoAMapCellFirst) {
    port->setPortOpen(true);
    fillMaps();
    fMaps->show();
    frmBaseMap2& fuel = *fMaps->fInjMap;
    const int row = 6, col = 9, index = (row - 1) * 32 + col - 1;
    const QString typed = QStringLiteral("2") + systemDecimalPoint() + QStringLiteral("5");
    for (const bool realtime : {false, true}) {
        SCOPED_TRACE(realtime ? "Realtime changes" : "no Realtime changes");
        fuel.setData(int16_t(index), 1);
        fuel.chkOnlineChanges->setChecked(realtime);
        QLineEdit* editor = typeIntoOpenCell(*fuel.fg, row, col, typed);
        ASSERT_NE(editor, nullptr);
        ASSERT_EQ(editor->text(), typed);

        prompts.seen.clear();
        prompts.pushButton(MsgAnswer::No);
        window->btnSaveAll->click();
        EXPECT_TRUE(fuel.fg->isEditing()) << "the typing taken without a Yes";
        EXPECT_EQ(fuel.Data(int16_t(index)), 1);
        EXPECT_EQ(sent(), "");

        prompts.seen.clear();
        AckingPacer acking(port, 500, AckingPacer::everyPause, 1024);
        window->btnSaveAll->click();
        EXPECT_FALSE(fuel.fg->isEditing());
        EXPECT_EQ(fuel.Data(int16_t(index)), 2500);
        std::vector<int> fuelCell; // the values the fuel map's cell went out with, in order
        std::optional<std::vector<uint8_t>> first;
        for (const ecusim::Frame& f : takeSentFrames(*port)) {
            if (!first && f.command == reqMapCellWrite) first = f.data;
            if (f.command == reqMapCellWrite && f.data.size() == 6 && f.data[0] == 0 &&
                f.data[2] == row - 1 && f.data[3] == col - 1)
                fuelCell.push_back(f.data[4] * 256 + f.data[5]);
        }
        ASSERT_TRUE(first.has_value());
        if (realtime)
            EXPECT_EQ(*first, (std::vector<uint8_t>{0, 2, uint8_t(row - 1), uint8_t(col - 1), 0x09, 0xC4}))
                << "not sent first on its own, as Return sends it";
        else
            EXPECT_EQ(*first, (std::vector<uint8_t>{0, 2, 0, 0, 0, 1})) << "the map's first cell";
        EXPECT_EQ(fuelCell, realtime ? (std::vector<int>{2500, 2500}) : (std::vector<int>{2500}));
        EXPECT_TRUE(window->statusCaption().contains("All maps written"))
            << window->statusCaption().toStdString();
    }
}

// The data log's file taken by a folder (as a full disk fails it): the moment logging stops, the
// caption and the maps window's status bar say so, while the message still waits; the status bar
// says it apart from the refusal line, so that no refusal and no value typed takes it away, until
// logging is started again.
TEST_F(MainCommands, ADataLogThatStopsIsSaidAtOnceInTheCaptionAndOnTheMapsStatusBar) {
    fMaps = new frmMaps_V4;
    fMaps->show();
    ASSERT_TRUE(QDir().mkpath(programFile("DATA_folder.txt")));
    window->txtDatalogFile->setText("DATA_folder");
    window->chkDatalog->click();
    ASSERT_TRUE(window->chkDatalog->isChecked());
    logCount = 3;
    {
        const PromptHold boxesWait; // as while the user types: the message waits
        EXPECT_FALSE(saveLogData());
        EXPECT_TRUE(prompts.seen.empty());
        const QString said = systemTimeText(QTime(14, 5, 9)) +
                             "  logging stopped: the data log DATA_folder.txt cannot be written (";
        EXPECT_TRUE(window->statusCaption().startsWith(said)) << window->statusCaption().toStdString();
        EXPECT_EQ(fMaps->lblNotice->text(), window->statusCaption());
        EXPECT_TRUE(fMaps->lblNotice->isVisible());
        EXPECT_FALSE(window->chkDatalog->isChecked());
    }
    ASSERT_TRUE(runQueuedPrompts());
    ASSERT_EQ(prompts.takeMessages().size(), 1);

    // A refusal of typing and its end leave it.
    const QString notice = fMaps->lblNotice->text();
    sayTypingRefused("Fuel1 map", QRect(1, 1, 1, 1),
                     "Fuel1 map not changed at load 250, 100 rpm: \"+\" is not a number");
    typingRefusalEnds("Fuel1 map");
    EXPECT_EQ(fMaps->lblRefused->text(), "");
    EXPECT_EQ(fMaps->lblNotice->text(), notice);

    // Logging again, to a file that can be written: it no longer holds.
    window->txtDatalogFile->setText("DATA_written");
    window->chkDatalog->click();
    ASSERT_TRUE(window->chkDatalog->isChecked());
    EXPECT_EQ(logCount, 0) << "the kept rows went";
    EXPECT_EQ(fMaps->lblNotice->text(), "");
    EXPECT_FALSE(fMaps->lblNotice->isVisible());
}

// A lost line is said on the maps window's status bar as in the caption, until connected again.
TEST_F(MainCommands, ALostLineIsSaidOnTheMapsStatusBarUntilConnectedAgain) {
    fMaps = new frmMaps_V4;
    fMaps->show();
    window->btnConnect_Click();
    ASSERT_TRUE(port->portOpen());
    port->loseLine("gone");
    QCoreApplication::processEvents();
    const QString lost = systemTimeText(QTime(14, 5, 9)) + "  Error Connection lost: gone";
    EXPECT_EQ(window->statusCaption(), lost);
    EXPECT_EQ(fMaps->lblNotice->text(), lost);
    EXPECT_TRUE(fMaps->lblNotice->isVisible());

    window->btnConnect_Click();
    ASSERT_TRUE(port->portOpen());
    EXPECT_EQ(fMaps->lblNotice->text(), "");
    EXPECT_FALSE(fMaps->lblNotice->isVisible());
}

// The ECU of a map write-all that acknowledges every cell during each 500 ms wait, and answers
// the restart with its started message during the first pause of the wait for it, when answers.
class RestartingPacer : public AckingPacer {
  public:
    RestartingPacer(MemorySerialPort* port, bool answers)
        : AckingPacer(port, 500, everyPause, 1024), port_(port), answers_(answers) {}
    void sleepMs(int ms) override {
        AckingPacer::sleepMs(ms);
        if (ms == 250 && answers_ && !answered_) {
            answered_ = true;
            receiveFrame(*port_, msgDeviceStarted, {1, 0, 0x03, 0xE8, 0, 7});
        }
    }

  private:
    MemorySerialPort* port_;
    bool answers_, answered_ = false;
};

// The ECU of a map write-all that acknowledges each map's cells during the 500 ms wait after them;
// in the pause after the cell numbered `cell` (counted from 1 over the whole run) `then` runs.
class AtCellPacer : public AckingPacer {
  public:
    AtCellPacer(MemorySerialPort& port, int cell, std::function<void()> then)
        : AckingPacer(&port, 500, everyPause, 1024), cell_(cell), then_(std::move(then)) {}
    void sleepMs(int ms) override {
        AckingPacer::sleepMs(ms);
        if (ms == 4 && ++cells_ == cell_) then_();
    }

  private:
    int cell_;
    std::function<void()> then_;
    int cells_ = 0;
};

// The parameter window loaded, with an input setting the user chose (the inputs page asks for the
// restart) and one typed word.
void chooseAnInputSetting() {
    frmVlk4parameters& parameters = frmVlk4parameters::load();
    typeInto(parameters.fGenPar()->txtGen[0], "7000");
    QComboBox* level = parameters.fInputs()->ComboActivelevel[0];
    level->setCurrentIndex(1);
    emit level->activated(1);
}

// What a "Save All" says first when it wrote the two parameters of chooseAnInputSetting() (and
// none of the others, never read): how many of all.
QString twoParametersWritten() {
    const WritesSent writes = frmVlk4parameters::loaded()->writesSent();
    EXPECT_EQ(writes.sent, 2);
    return QStringLiteral("Parameters written: 2 of %1 - ").arg(writes.of);
}

// "Save All" sends the one restart after the last map and waits for the ECU's answer, so that
// the answer's "Device started" caption comes before the run's outcome, not over it. An ECU that
// does not answer within the wait is not known to have restarted: the outcome says so, in a
// message too.
TEST_F(MainCommands, SaveAllRestartsTheEcuOnceAfterTheLastMapAndEndsOnItsOutcome) {
    struct Case {
        const char* name;
        bool answers;
        int waits; // pauses of the wait for the answer
    };
    const Case cases[] = {{"the ECU answers", true, 1}, {"the ECU stays silent", false, 8}};
    port->setPortOpen(true);
    fillMaps();
    chooseAnInputSetting();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prompts.seen.clear();
        const int32_t startsBefore = deviceStartsSeen;
        const qsizetype logBefore = messageLogLines(currentDateTime()).size();
        RestartingPacer restarting(port, c.answers);
        window->btnSaveAll->click();

        std::vector<std::string> tail{frameRow(reqApplyGroup, {1, 1}), "sleep 100",
                                      frameRow(reqApplyGroup, {255, 0})};
        for (int k = 0; k < c.waits; ++k)
            tail.insert(tail.end(), {"sleep 250", "pump"});
        if (c.answers) tail.insert(tail.end() - 1, "pump"); // taking the answer in
        const std::vector<std::string> table = restarting.table();
        ASSERT_GE(table.size(), tail.size());
        EXPECT_EQ(std::vector<std::string>(table.end() - std::ptrdiff_t(tail.size()), table.end()), tail);
        EXPECT_EQ(deviceStartsSeen, startsBefore + (c.answers ? 1 : 0));
        const std::vector<ecusim::Frame> frames = takeSentFrames(*port);
        ASSERT_FALSE(frames.empty());
        EXPECT_EQ(frames.front().command, reqParamWrite);
        size_t lastParameter = 0, firstCell = frames.size(), restarts = 0;
        for (size_t i = 0; i < frames.size(); ++i) {
            if (frames[i].command == reqParamWrite) lastParameter = i;
            if (frames[i].command == reqMapCellWrite) firstCell = std::min(firstCell, i);
            if (frames[i].command == reqApplyGroup && frames[i].data == std::vector<uint8_t>{255, 0})
                ++restarts;
        }
        EXPECT_LT(lastParameter, firstCell) << "parameters first, then the maps";
        EXPECT_EQ(restarts, 1u);
        EXPECT_EQ(frames.back().data, (std::vector<uint8_t>{255, 0}));
        // Not "ALL Parameters and MAPS WRITING DONE!": the parameters never read were not
        // written (their count's message has said so, no other message does).
        QString outcome = twoParametersWritten() + "All maps written.     " + nowText();
        if (!c.answers)
            outcome += " - ECU not restarted: restart it with \"Restart device\" before the input settings "
                       "take effect";
        EXPECT_EQ(window->statusCaption(), outcome);
        QCoreApplication::processEvents();
        std::vector<QString> warnings;
        for (const PromptRequest& seen : prompts.seen)
            if (seen.icon == MsgIcon::Exclamation) warnings.push_back(seen.text);
        EXPECT_EQ(warnings, c.answers ? std::vector<QString>{} : std::vector<QString>{outcome})
            << "a message only for a run that did not end well";
    }
}

// A map that is not written stops the maps, but the parameters written need their restart all
// the same; the caption that names the map is what the window ends on, and a message says it too.
TEST_F(MainCommands, SaveAllStoppedAtARefusedMapStillRestartsAndEndsOnTheMapNotWritten) {
    port->setPortOpen(true);
    fillMaps();
    fMaps->f8bitMap1->setData(37, 256);
    chooseAnInputSetting();
    RestartingPacer restarting(port, true);
    window->btnSaveAll->click();

    const std::vector<ecusim::Frame> frames = takeSentFrames(*port);
    std::vector<std::vector<uint8_t>> groups;
    for (const ecusim::Frame& f : frames)
        if (f.command == reqApplyGroup) groups.push_back(f.data);
    const std::vector<uint8_t> word{1, 2}, restart{255, 0};
    EXPECT_EQ(groups, (std::vector<std::vector<uint8_t>>{word, word, word, word, restart}))
        << "four maps stored, then the one restart";
    ASSERT_FALSE(frames.empty());
    EXPECT_EQ(frames.back().data, restart);
    const QString notWritten =
        "MAP 5/7 xMap0 not sent, no cell of it: the cell at load 500, 600 rpm (256 is above 255, the most "
        "the cell holds)"
        " - Maps written: Fuel1 map, Ignition1 map, Fuel2 map, Ignition2 map. Not written: xMap0, xMap1, pwm "
        "map3.";
    EXPECT_EQ(window->statusCaption(), twoParametersWritten() + notWritten) << "not the ECU's started answer";
    ASSERT_FALSE(prompts.seen.empty());
    EXPECT_EQ(prompts.seen.back().text, twoParametersWritten() + notWritten);
    EXPECT_EQ(prompts.seen.back().icon, MsgIcon::Exclamation);
}

// The line going during the maps leaves the ECU with the parameters but without the restart
// they need: the caption and a message say so.
TEST_F(MainCommands, SaveAllStoppedInItsMapsSaysTheEcuWasNotRestarted) {
    fillMaps();
    chooseAnInputSetting();
    for (const LineEnding& ending : lineEndings()) {
        SCOPED_TRACE(ending.name);
        port->setPortOpen(true);
        prompts.seen.clear();
        // The line ends at the pause after the 300th cell of the second map.
        AtCellPacer stopping(*port, 1024 + 300, [&] { ending.end(*port); });
        window->btnSaveAll->click();

        std::vector<std::vector<uint8_t>> groups;
        for (const ecusim::Frame& f : takeSentFrames(*port))
            if (f.command == reqApplyGroup) groups.push_back(f.data);
        EXPECT_EQ(groups, (std::vector<std::vector<uint8_t>>{{1, 2}})) << "the first map only, no restart";
        const QString caption = window->statusCaption();
        // The stop's own caption first: the main window's for a lost line.
        const QString stop = ending.why == connectionLostText
                                 ? systemTimeText(QTime(14, 5, 9)) + "  Error Connection lost: gone"
                                 : ending.why;
        // This ECU acknowledges a map's cells in the wait after them: none of the map the line
        // cut, though 300 went out; the first map's acknowledgements show the parameters arrived.
        EXPECT_EQ(caption,
                  twoParametersWritten() + stop +
                      " - Maps written: Fuel1 map. Ignition1 map not stored (ECU confirmed 0 of 1024 "
                      "cells; 300 more sent, not confirmed). Not written: Fuel2 map, Ignition2 map, xMap0, "
                      "xMap1, pwm map3. - "
                      "ECU not restarted: restart it with \"Restart device\" before the input "
                      "settings take effect");
        ASSERT_FALSE(prompts.seen.empty());
        EXPECT_EQ(prompts.seen.back().text, caption);
        EXPECT_EQ(prompts.seen.back().icon, MsgIcon::Exclamation);
    }
}

// A close of the main window among the first map's cells of "Save All" asks first, in a pass of
// the write's events and not in a loop of its own: No lets the write run to its restart with the
// window open; Yes stops it where it is, nothing more goes to the ECU, and the window unloads
// saying what the maps got and that the program's end stopped them.
TEST_F(MainCommands, ACloseDuringSaveAllAsksFirstAndDoesWhatTheAnswerSays) {
    // Answers the close question with `answer`, noting how many bytes had gone out by then.
    class CloseAnswer : public PromptResponder {
      public:
        CloseAnswer(MsgAnswer answer, MemorySerialPort& port, ScriptedPrompts& others)
            : answer_(answer), others_(others) {
            QObject::connect(&port, &MemorySerialPort::written, &context_,
                             [this](const QByteArray& bytes) { written += bytes.size(); });
            Prompts::setResponder(this);
        }
        ~CloseAnswer() override { Prompts::setResponder(&others_); }
        PromptAnswer answer(const PromptRequest& request) override {
            if (request.text != closeDuringWriteText) return others_.answer(request);
            ++asked;
            heldWhenAsked = heldWhenAsked || request.whileHeld;
            writtenAtAnswer = written;
            return {answer_, {}};
        }
        int asked = 0;
        bool heldWhenAsked = false;
        qsizetype written = 0, writtenAtAnswer = -1;

      private:
        MsgAnswer answer_;
        ScriptedPrompts& others_;
        QObject context_;
    };

    for (const MsgAnswer answer : {MsgAnswer::No, MsgAnswer::Yes}) {
        SCOPED_TRACE(answer == MsgAnswer::No ? "No" : "Yes");
        if (!window) {
            SetUp(); // a fresh main window, as at the start
            prompts.seen.clear();
        }
        port->setPortOpen(true);
        fillMaps();
        chooseAnInputSetting();
        QString captionAtUnload;
        bool unloaded = false;
        QObject::connect(window.get(), &frmZorv2::unloaded, [&] {
            unloaded = true;
            captionAtUnload = window->statusCaption();
        });
        CloseAnswer answers(answer, *port, prompts);
        {
            // The user closes the window after the 300th cell of the first map.
            AtCellPacer closing(*port, 300, [&] { window->close(); });
            window->btnSaveAll->click();
        }
        std::vector<std::vector<uint8_t>> groups;
        int cells = 0;
        for (const ecusim::Frame& f : takeSentFrames(*port)) {
            if (f.command == reqApplyGroup) groups.push_back(f.data);
            if (f.command == reqMapCellWrite) ++cells;
        }
        EXPECT_EQ(answers.asked, 1);
        EXPECT_FALSE(answers.heldWhenAsked) << "the question waited in a modal loop inside the write";
        if (answer == MsgAnswer::No) {
            EXPECT_EQ(cells, 7 * 1024);
            ASSERT_FALSE(groups.empty());
            EXPECT_EQ(groups.back(), (std::vector<uint8_t>{255, 0})) << "the write ran to its restart";
            EXPECT_FALSE(unloaded);
            EXPECT_TRUE(port->portOpen());
            // Closed again with no write running: no question, the window unloads.
            EXPECT_TRUE(window->close());
            EXPECT_TRUE(unloaded);
            EXPECT_EQ(answers.asked, 1);
            window.reset();
        } else {
            EXPECT_EQ(answers.written, answers.writtenAtAnswer) << "nothing went to the ECU after the answer";
            EXPECT_LT(cells, 1024);
            EXPECT_TRUE(groups.empty()) << "no map stored, no restart";
            ASSERT_TRUE(waitForEvents([&] { return unloaded; }, 5000)) << "the window did not unload";
            EXPECT_TRUE(captionAtUnload.contains(transferStoppedByProgramEndText))
                << captionAtUnload.toStdString();
            EXPECT_TRUE(captionAtUnload.contains("Fuel1 map not stored (ECU confirmed 0 of 1024 cells"))
                << captionAtUnload.toStdString();
            EXPECT_TRUE(captionAtUnload.contains("Not written: Ignition1 map, "))
                << captionAtUnload.toStdString();
            EXPECT_FALSE(port->portOpen());
            EXPECT_TRUE(fMaps.isNull());
        }
    }
}

// "Save All" is one write from its Yes to the restart's answer: a close during it that nobody
// answers (among the parameters, with the skipped writes' message between them and the maps, or
// among the first map's cells), and one during the wait for the restart's answer, where nothing
// is left to stop, let it run whole; the window closes once "Save All" has returned, and nothing
// the program says then claims a stop or an ECU not restarted.
TEST_F(MainCommands, ACloseThatNobodyAgreedToLetsSaveAllRunWholeAndSaysNoStop) {
    enum class Moment { amongParameters, amongMapCells, restartWait };
    struct Case {
        const char* name;
        Moment moment;
        bool bySignal = false; // the close of a signal that ends the program, which asks nothing
    };
    // Acknowledges every map's cells, closes the window at the case's moment, and answers the
    // restart in the third pause of the wait for it. The passes of events of that wait start
    // late, as on a busy machine: the close's poll is due in each of them.
    class ClosingPacer : public AckingPacer {
      public:
        ClosingPacer(MemorySerialPort& port, Moment moment, std::function<void()> close)
            : AckingPacer(&port, 500, everyPause, 1024), port_(port), moment_(moment),
              close_(std::move(close)) {}
        void sleepMs(int ms) override {
            AckingPacer::sleepMs(ms);
            if (ms == 4 && ++cells_ == 300 && moment_ == Moment::amongMapCells) close_();
            if (ms != 250) return;
            restartSent_ = true;
            if (++waits_ == 1 && moment_ == Moment::restartWait) close_();
            if (waits_ == 3) receiveFrame(port_, msgDeviceStarted, {1, 0, 0x03, 0xE8, 0, 7});
        }
        void doEvents() override {
            // The first pass after a parameter went out.
            for (; moment_ == Moment::amongParameters && !closed_ && scanned_ < entries().size();
                 ++scanned_) {
                const PaceEntry& e = entries()[scanned_];
                if (e.kind == PaceEntry::Kind::Write && e.bytes.size() > 1 &&
                    uint8_t(e.bytes[1]) == reqParamWrite) {
                    closed_ = true;
                    close_();
                }
            }
            if (restartSent_) std::this_thread::sleep_for(std::chrono::milliseconds(15));
            AckingPacer::doEvents();
        }

      private:
        MemorySerialPort& port_;
        Moment moment_;
        std::function<void()> close_;
        int cells_ = 0, waits_ = 0;
        size_t scanned_ = 0;
        bool restartSent_ = false, closed_ = false;
    };

    const Case cases[] = {{"closed among the parameters", Moment::amongParameters},
                          {"closed among the first map's cells", Moment::amongMapCells},
                          {"closed during the wait for the restart's answer", Moment::restartWait},
                          {"a signal during the wait for the restart's answer", Moment::restartWait, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!window) SetUp();
        port->setPortOpen(true);
        fillMaps();
        chooseAnInputSetting();
        prompts.seen.clear();
        const int32_t startsBefore = deviceStartsSeen;
        const qsizetype logBefore = messageLogLines(currentDateTime()).size();
        QString captionAtUnload;
        bool unloaded = false;
        QObject::connect(window.get(), &frmZorv2::unloaded, [&] {
            unloaded = true;
            captionAtUnload = window->statusCaption();
        });
        bool acceptedAtOnce = false, asked = false;
        QPointer<QMessageBox> question;
        ClosingPacer closing(*port, c.moment, [&] {
            // The question, if any, is the real box, and stays open: nobody answers it.
            Prompts::setResponder(nullptr);
            if (c.bySignal)
                window->closeOnSignal();
            else
                acceptedAtOnce = window->close();
            Prompts::setResponder(&prompts);
            question = shownMessageBox(closeDuringWriteText);
            asked = question;
        });
        window->btnSaveAll->click();

        EXPECT_FALSE(acceptedAtOnce);
        // The question of a close during the write; none once the restart has gone out.
        EXPECT_EQ(asked, c.moment != Moment::restartWait);
        if (asked)
            EXPECT_TRUE(question && question->isVisible()) << "the question was taken back inside Save All";
        EXPECT_FALSE(unloaded) << "the window closed inside Save All";
        // The whole write: the parameters, every cell, each map stored, then the restart, and
        // the wait for its answer to the end.
        const std::vector<std::string> tail{frameRow(reqApplyGroup, {1, 1}),
                                            "sleep 100",
                                            frameRow(reqApplyGroup, {255, 0}),
                                            "sleep 250",
                                            "pump",
                                            "sleep 250",
                                            "pump",
                                            "sleep 250",
                                            "pump", // taking the answer in
                                            "pump"};
        const std::vector<std::string> table = closing.table();
        ASSERT_GE(table.size(), tail.size());
        EXPECT_EQ(std::vector<std::string>(table.end() - std::ptrdiff_t(tail.size()), table.end()), tail);
        int parameters = 0, cells = 0;
        std::vector<std::vector<uint8_t>> groups;
        for (const ecusim::Frame& f : takeSentFrames(*port)) {
            if (f.command == reqParamWrite) ++parameters;
            if (f.command == reqMapCellWrite) ++cells;
            if (f.command == reqApplyGroup) groups.push_back(f.data);
        }
        EXPECT_EQ(parameters, 2);
        EXPECT_EQ(cells, 7 * 1024);
        const std::vector<uint8_t> word{1, 2}, byte{1, 1}, restart{255, 0};
        EXPECT_EQ(groups,
                  (std::vector<std::vector<uint8_t>>{word, word, word, word, byte, byte, byte, restart}));
        EXPECT_EQ(deviceStartsSeen, startsBefore + 1);

        // The close goes on once Save All has returned, its question taken back.
        ASSERT_TRUE(waitForEvents([&] { return unloaded && !question; }, 5000)) << "the window did not close";
        // What the program says: its caption, its boxes, and what its end says (shown, or written
        // to standard error and the day's message log).
        frmZorv2::sayWhatIsLeft();
        QStringList said = prompts.takeMessages();
        EXPECT_TRUE(captionAtUnload.startsWith("Parameters written: 2 of ") &&
                    captionAtUnload.endsWith(" - All maps written.     " + nowText()))
            << captionAtUnload.toStdString();
        // The skipped writes' message between the parameters and the maps is said once: at the
        // end when the question was open then.
        EXPECT_EQ(said.filter("parameter(s) not written: never read from the ECU").size(), 1)
            << said.join('\n').toStdString();
        said << captionAtUnload << messageLogLines(currentDateTime()).mid(logBefore);
        for (const QString& text : said) {
            EXPECT_FALSE(text.contains("stopped", Qt::CaseInsensitive)) << text.toStdString();
            EXPECT_FALSE(text.contains("not restarted")) << text.toStdString();
        }
        window.reset();
        unloadEveryWindow();
    }
}

// A close question nobody answers is taken back, and the close goes on, only once "Save All" has
// returned: also when the line goes among the maps, where "Save All" lets events run once more to
// take the loss in before its account. That account, which names the maps and the restart not
// sent, is then said at the close as a box, not cut short by it.
TEST_F(MainCommands, TheCloseQuestionOfSaveAllIsTakenBackOnlyOnceSaveAllHasReturned) {
    // Acknowledges every map's cells, closes the window at the 300th cell and loses the line at
    // the 300th of the second map; the passes of events after the loss start late, as on a busy
    // machine: the close's poll is due in each of them.
    class LosingPacer : public AckingPacer {
      public:
        LosingPacer(MemorySerialPort& port, std::function<void()> close)
            : AckingPacer(&port, 500, everyPause, 1024), port_(port), close_(std::move(close)) {}
        void sleepMs(int ms) override {
            AckingPacer::sleepMs(ms);
            if (ms != 4) return;
            if (++cells_ == 300) close_();
            if (cells_ == 1024 + 300) {
                lost_ = true;
                port_.loseLine("gone");
            }
        }
        void doEvents() override {
            if (lost_) std::this_thread::sleep_for(std::chrono::milliseconds(15));
            AckingPacer::doEvents();
        }

      private:
        MemorySerialPort& port_;
        std::function<void()> close_;
        int cells_ = 0;
        bool lost_ = false;
    };

    port->setPortOpen(true);
    fillMaps();
    chooseAnInputSetting();
    bool unloaded = false;
    QObject::connect(window.get(), &frmZorv2::unloaded, [&] { unloaded = true; });
    QPointer<QMessageBox> question;
    LosingPacer losing(*port, [&] {
        Prompts::setResponder(nullptr); // the real box, which nobody answers
        window->close();
        Prompts::setResponder(&prompts);
        question = shownMessageBox(closeDuringWriteText);
    });
    window->btnSaveAll->click();
    const QString account = window->statusCaption();

    ASSERT_TRUE(question) << "the close did not ask";
    EXPECT_FALSE(unloaded) << "the window closed inside Save All";
    EXPECT_TRUE(question->isVisible());
    // The box goes once its events have run.
    ASSERT_TRUE(waitForEvents([&] { return unloaded && !question; }, 5000)) << "the window did not close";
    EXPECT_TRUE(account.contains(" - Maps written: Fuel1 map. Ignition1 map not stored ("))
        << account.toStdString();
    EXPECT_TRUE(account.endsWith(" - ECU not restarted: restart it with \"Restart device\" before the input "
                                 "settings take effect"))
        << account.toStdString();
    EXPECT_FALSE(account.contains(transferStoppedByProgramEndText)) << account.toStdString();
    frmZorv2::sayWhatIsLeft();
    EXPECT_EQ(prompts.takeMessages().filter(account).size(), 1) << "the account was not shown at the close";
}

// A signal while the box between "Save All"'s parts is open (the count of the parameters it left
// out, or "Asetuksia ei avattu" with the parameter window never loaded): the line goes at once,
// nothing follows on it (no cell, store or restart), the window closes within a second, and
// what went is said once on standard error and once in the message log, with the program's end
// as the cause.
TEST_F(MainCommands, ASignalInTheBoxBetweenSaveAllsPartsStartsNoFurtherPart) {
    // Answers "Save All"'s question Yes; every box after it is the real one.
    class YesThenRealBoxes : public PromptResponder {
      public:
        PromptAnswer answer(const PromptRequest&) override {
            Prompts::setResponder(nullptr);
            return {MsgAnswer::Yes, {}};
        }
    };
    struct Case {
        const char* name;
        bool parametersLoaded;
        const char* box; // what the box between the parts says
    };
    const Case cases[] = {{"the parameters left out", true, " parameter(s) not written: never read"},
                          {"the parameter window never loaded", false, "Asetuksia ei avattu"}};
    const QString maps = " - Maps written: none. Not written: Fuel1 map, Ignition1 map, Fuel2 map, Ignition2 "
                         "map, xMap0, xMap1, pwm map3.";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!window) SetUp();
        port->setPortOpen(true);
        fillMaps();
        if (c.parametersLoaded) chooseAnInputSetting();
        const qsizetype logBefore = messageLogLines(currentDateTime()).size();
        bool unloaded = false;
        QObject::connect(window.get(), &frmZorv2::unloaded, [&] { unloaded = true; });
        AckingPacer acking(port, 500, AckingPacer::everyPause, 1024);
        std::vector<std::string> rowsAtSignal;
        bool signalled = false, lineOpenAfterSignal = true;
        QTimer user;
        QObject::connect(&user, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (signalled || !box || !box->text().contains(c.box)) return;
            signalled = true;
            rowsAtSignal = acking.table();
            window->closeOnSignal();
            lineOpenAfterSignal = port->portOpen();
        });
        user.start(2);
        YesThenRealBoxes yes;
        Prompts::setResponder(&yes);
        window->btnSaveAll->click();
        Prompts::setResponder(&prompts);

        ASSERT_TRUE(signalled) << "the box between the parts did not open";
        // Taken now: the parameter window goes with the main window.
        QString account =
            transferStoppedByProgramEndText + " - " +
            (c.parametersLoaded ? twoParametersWritten().chopped(3)
                                : "Parameters not written: Asetuksia ei avattu, lataa asetukset ensin") +
            maps;
        if (c.parametersLoaded)
            account +=
                " - ECU not restarted: restart it with \"Restart device\" before the input settings take "
                "effect";
        EXPECT_FALSE(lineOpenAfterSignal) << "the line was kept after the signal";
        EXPECT_EQ(acking.table(), rowsAtSignal) << "something went on the line after the signal";
        int parameters = 0, cells = 0, groups = 0;
        for (const ecusim::Frame& f : takeSentFrames(*port)) {
            parameters += f.command == reqParamWrite;
            cells += f.command == reqMapCellWrite;
            groups += f.command == reqApplyGroup;
        }
        EXPECT_EQ(parameters, c.parametersLoaded ? 2 : 0);
        EXPECT_EQ(cells, 0);
        EXPECT_EQ(groups, 0) << "a map stored or the ECU restarted";
        ASSERT_TRUE(waitForEvents([&] { return unloaded; }, 1000))
            << "the program did not end within a second";
        EXPECT_EQ(window->statusCaption(), account);
        testing::internal::CaptureStderr();
        frmZorv2::sayWhatIsLeft();
        const QStringList stderrLines =
            QString::fromStdString(testing::internal::GetCapturedStderr()).split('\n');
        EXPECT_EQ(stderrLines.count(programTitle + ": " + account), 1)
            << stderrLines.join('\n').toStdString();
        const QStringList logged = messageLogLines(currentDateTime()).mid(logBefore);
        EXPECT_EQ(logged.filter(account).size(), 1) << logged.join('\n').toStdString();
        EXPECT_TRUE(prompts.takeMessages().filter(account).isEmpty()) << "a box opened after the signal";
        window.reset();
        unloadEveryWindow();
    }
}

// After a "Read ALL" that stopped before its third map, the maps write-all stops at the first map
// never read (its defaults are not the ECU's map) and the run ends saying which maps it wrote, not
// DONE.
TEST_F(MainCommands, SaveAllStopsAtTheFirstMapNeverReadSayingWhichMapsItWrote) {
    port->setPortOpen(true);
    fMaps = new frmMaps_V4;
    for (MapEditor* editor :
         {static_cast<MapEditor*>(fMaps->fInjMap), static_cast<MapEditor*>(fMaps->fIgnMap)}) {
        for (int i = 0; i < 1024; ++i)
            editor->setData(int16_t(i), i % 200 + 1);
        editor->setReadWhole(true); // as the read of the first two maps left them
    }
    chooseAnInputSetting();
    RestartingPacer restarting(port, true);
    window->btnSaveAll->click();

    std::vector<std::vector<uint8_t>> groups;
    for (const ecusim::Frame& f : takeSentFrames(*port))
        if (f.command == reqApplyGroup && (f.data.at(0) == 1 || f.data.at(0) == 255))
            groups.push_back(f.data);
    const std::vector<uint8_t> word{1, 2}, restart{255, 0};
    EXPECT_EQ(groups, (std::vector<std::vector<uint8_t>>{word, word, restart}));
    const QString outcome =
        "MAP 3/7 Fuel2 map not written: " + mapNotReadWholeText +
        " - Maps written: Fuel1 map, Ignition1 map. Not written: Fuel2 map, Ignition2 map, "
        "xMap0, xMap1, pwm map3.";
    EXPECT_EQ(window->statusCaption(), twoParametersWritten() + outcome);
    ASSERT_FALSE(prompts.seen.empty());
    EXPECT_EQ(prompts.seen.back().text, twoParametersWritten() + outcome);
    EXPECT_EQ(prompts.seen.back().icon, MsgIcon::Exclamation);
}

TEST_F(MainCommands, SaveAllWithoutAMapsWindowWritesTheParametersOnly) {
    port->setPortOpen(true);
    frmVlk4parameters& parameters = frmVlk4parameters::load();
    typeInto(parameters.fGenPar()->txtGen[0], "7000");
    window->btnSaveAll->click();
    EXPECT_EQ(takeSentFrameTexts(*port), (std::vector<std::string>{"W C8 00 02 00 1B 58"}));
    // One of all the parameters went: the captions say how many, not "DONE".
    const QString written =
        QStringLiteral("Parameters written: 1 of %1. ").arg(parameters.writesSent().of) + timeOfDayText();
    EXPECT_EQ(parameters.windowTitle(), written);
    EXPECT_EQ(window->statusCaption(), written);
    EXPECT_TRUE(fMaps.isNull()) << "Save All creates no maps window";
}

// Not connected from the start: nothing goes, the caption says so, and no message counts what
// was written.
TEST_F(MainCommands, SaveAllNotConnectedSaysSoAndNothingMore) {
    fillMaps();
    chooseAnInputSetting();
    ASSERT_FALSE(port->portOpen());
    window->btnSaveAll->click();
    EXPECT_EQ(window->statusCaption(), notConnectedText);
    EXPECT_EQ(prompts.seen.size(), 1u) << "the question alone";
}

TEST_F(MainCommands, AFailingParameterWriteSendsNoMapFrameAndSaysSo) {
    port->setPortOpen(true);
    fillMaps();
    frmVlk4parameters& parameters = frmVlk4parameters::load();
    typeInto(parameters.fGenPar()->txtGen[0], "70000"); // no word
    window->btnSaveAll->click();
    EXPECT_TRUE(takeSentFrameTexts(*port).empty());
    EXPECT_EQ(window->statusCaption(), "Parameters not written, so the maps were not written either");
    EXPECT_TRUE(runQueuedPrompts()); // what the event loop shows once the transfer has returned
    ASSERT_EQ(prompts.seen.size(), 2u) << "the question, then the page's refusal";
    EXPECT_TRUE(prompts.seen[1].text.contains("General: Rpm limit (ign) \"70000\""))
        << prompts.seen[1].text.toStdString();
}

TEST_F(MainCommands, LogNamesAreDatedWhenEmptyKeptWhenGivenAndRefusedWhenTheyLeaveTheFolder) {
    window->chkDatalog->click();
    EXPECT_EQ(window->txtDatalogFile->text(), "DATA_240131_1405");
    EXPECT_TRUE(window->txtDatalogFile->isReadOnly());

    window->chkDatalog->click();
    window->txtDatalogFile->setText("run7");
    window->chkDatalog->click();
    window->chkDatalog->click();
    window->chkDatalog->click();
    EXPECT_TRUE(window->chkDatalog->isChecked());
    EXPECT_EQ(window->txtDatalogFile->text(), "run7") << "a given name survives uncheck and check";
    window->chkDatalog->click();
    EXPECT_TRUE(prompts.seen.empty());

    for (const char* name : {"../x", "a/b", "a\\b", ".."}) {
        prompts.seen.clear();
        window->txtDatalogFile->setText(name);
        window->chkDatalog->click();
        EXPECT_FALSE(window->chkDatalog->isChecked()) << name;
        EXPECT_FALSE(window->txtDatalogFile->isReadOnly()) << name;
        EXPECT_EQ(window->txtDatalogFile->text(), name) << "the name is left for the user to mend";
        ASSERT_EQ(prompts.seen.size(), 1u) << name;
        EXPECT_TRUE(prompts.seen[0].text.contains(name)) << prompts.seen[0].text.toStdString();
    }
}

TEST_F(MainCommands, CarTextsAreReadAndWrittenInfoFirst) {
    port->setPortOpen(true);
    window->btnReadInfo->click();
    EXPECT_EQ(takeSentFrameTexts(*port), (std::vector<std::string>{"R 32 00 64 00", "R 1E 00 13 00"}));
    window->txtInfo[0]->setText("Red one");
    window->txtName[0]->setText("Kit");
    window->btnSaveInfo->click();
    EXPECT_EQ(takeSentFrameTexts(*port), (std::vector<std::string>{"W 32 00 08 00 52 65 64 20 6F 6E 65 00",
                                                                   "W 1E 00 04 00 4B 69 74 00"}));
}

// A car text holding a character the ECU's Windows-1252 lacks is refused before anything is sent,
// in words that name the texts and the characters; neither text goes. What Windows-1252 holds
// goes as its bytes.
TEST_F(MainCommands, CarTextsTheEcuCannotHoldAreRefusedBeforeAnythingIsSent) {
    port->setPortOpen(true);
    const QString lambda = QString::fromUtf8("λ");
    struct Case {
        const char* name;
        QString info, carName;
        QString said; // "" sent
        std::vector<std::string> frames{};
    };
    const Case cases[] = {
        {"a car name with a lambda", "Red one", QString::fromUtf8("λ-auto"),
         "Not saved: the ECU keeps the car name as Windows-1252 text, which has no \"" + lambda +
             "\" (U+03BB). Nothing was sent: the ECU keeps its car info and car name."},
        {"both texts with three such characters", QString::fromUtf8("Δ ja Ω"), QString::fromUtf8("λΔ"),
         QString::fromUtf8(
             "Not saved: the ECU keeps the car info and the car name as Windows-1252 text, which "
             "has no \"Δ\" (U+0394), \"Ω\" (U+03A9), \"λ\" (U+03BB). Nothing was sent: the ECU "
             "keeps its car info and car name.")},
        {"texts Windows-1252 holds",
         "Kit",
         QString::fromUtf8("Äpp °C €"),
         "",
         {"W 32 00 04 00 4B 69 74 00", "W 1E 00 09 00 C4 70 70 20 B0 43 20 80 00"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prompts.seen.clear();
        window->txtInfo[0]->setText(c.info);
        window->txtName[0]->setText(c.carName);
        window->btnSaveInfo->click();
        EXPECT_EQ(takeSentFrameTexts(*port), c.frames);
        if (c.said.isEmpty()) {
            EXPECT_TRUE(prompts.seen.empty());
            continue;
        }
        EXPECT_EQ(prompts.takeMessages(), QStringList{c.said});
        EXPECT_EQ(window->txtName[0]->text(), c.carName) << "the typing stays for the user to mend";
    }
}

TEST_F(MainCommands, TheButtonsOpenTheirWindowsOnceAndShowThem) {
    window->btnKartat->click();
    ASSERT_FALSE(fMaps.isNull());
    frmMaps_V4* maps = fMaps;
    EXPECT_TRUE(maps->isVisible());
    maps->close();
    window->btnKartat->click();
    EXPECT_EQ(fMaps.data(), maps) << "the same window with its contents";
    EXPECT_TRUE(maps->isVisible());

    window->btnAsetukset->click();
    ASSERT_NE(frmVlk4parameters::loaded(), nullptr);
    EXPECT_TRUE(frmVlk4parameters::loaded()->isVisible());

    window->btnDatalogTrend->click();
    window->btnTuningHelp->click();
    window->Command5->click();
    ASSERT_NE(frmTrend_txt::loaded(), nullptr);
    ASSERT_NE(frmPowerCalc::loaded(), nullptr);
    ASSERT_NE(frmIGNDebug::loaded(), nullptr);
    EXPECT_TRUE(frmTrend_txt::loaded()->isVisible());
    EXPECT_TRUE(frmPowerCalc::loaded()->isVisible());
    EXPECT_TRUE(frmIGNDebug::loaded()->isVisible());
}

// "View datalog" opens the viewer whole on the user's screen (a 40-pixel panel taken from each):
// at its designed size where that fits with its frame and title bar, else as high as the screen
// leaves, its picture within the window.
TEST_F(MainCommands, TheDatalogViewerOpensWholeOnTheScreen) {
    window->show();
    const QSize designed(twipsToPixels(10500), twipsToPixels(7410));
    for (const QSize screen : {QSize(1366, 728), QSize(1024, 728), QSize(1024, 560), QSize(800, 440)}) {
        SCOPED_TRACE(testing::Message() << screen.width() << "x" << screen.height());
        const std::optional<QSize> before = setAvailableScreenSize(screen);
        const auto restore = qScopeGuard([&] { setAvailableScreenSize(before); });
        frmTrend_txt::unload();
        ASSERT_TRUE(clickThroughEventLoop(window->btnDatalogTrend, 5000));
        frmTrend_txt* viewer = frmTrend_txt::loaded();
        ASSERT_NE(viewer, nullptr);
        ASSERT_TRUE(waitForEvents([&] { return viewer->isVisible(); }, 5000));
        QCoreApplication::processEvents();
        const QRect onScreen(viewer->pos(), viewer->size() + QSize(windowFramePixels, windowTitlePixels));
        EXPECT_TRUE(QRect(QPoint(0, 0), screen).contains(onScreen))
            << onScreen.x() << "," << onScreen.y() << " " << onScreen.width() << "x" << onScreen.height();
        EXPECT_EQ(viewer->width(), designed.width());
        EXPECT_EQ(viewer->height(), std::min(designed.height(), screen.height() - windowTitlePixels));
        EXPECT_TRUE(viewer->rect().contains(viewer->Picture1->geometry()));
    }
}

TEST_F(MainCommands, SettingsOpenTheOlderWindowAfreshWithoutTheNewCommunication) {
    window->CheckNewCommunication->setChecked(false);
    frmMisc& first = frmMisc::load();
    const QPointer<frmMisc> old(&first);
    window->btnAsetukset->click();
    EXPECT_TRUE(old.isNull()) << "the older window is unloaded first";
    ASSERT_NE(frmMisc::loaded(), nullptr);
    EXPECT_TRUE(frmMisc::loaded()->isVisible());
    EXPECT_EQ(frmVlk4parameters::loaded(), nullptr);
}

TEST_F(MainCommands, BackupStopsWhereItsLineWentAndFilesNothing) {
    struct Case {
        const char* name;
        std::function<void()> end;
        QString why;
    };
    const Case cases[] = {
        {"the line is lost", [this] { port->loseLine("gone"); }, "Connection lost"},
        {"Disconnect is pressed", [this] { window->btnConnect->click(); }, "Transfer stopped by Disconnect"},
    };
    const QString backupFile = programFile(ecuEEFileName(currentDateTime()));
    QFile::remove(backupFile);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!port->portOpen()) port->setPortOpen(true);
        port->takeWritten();
        prompts.seen.clear();
        pacer.clear();
        // The line goes as the third read is written.
        int reads = 0;
        const QMetaObject::Connection watch = QObject::connect(port, &MemorySerialPort::written, port, [&] {
            if (++reads == 3) c.end();
        });
        window->btnBackup->click();
        QObject::disconnect(watch);

        std::vector<std::string> expected;
        for (uint8_t offset : {0, 2, 4})
            expected.insert(expected.end(),
                            {frameRow(reqParamRead, {offset, 0, 2, 0}), "sleep 5", "sleep 2", "pump"});
        EXPECT_EQ(pacer.table(), expected);
        const QString text = "Backup EEPROM not saved: " + c.why;
        EXPECT_EQ(window->statusCaption(), text);
        EXPECT_TRUE(runQueuedPrompts()); // what the event loop shows once the transfer has returned
        ASSERT_EQ(prompts.seen.size(), 1u);
        EXPECT_EQ(prompts.seen[0].text, text);
        EXPECT_FALSE(QFileInfo::exists(programFile(ecuEEFileName(currentDateTime()))))
            << "no backup of a part";
        EXPECT_FALSE(eeBackupMode);
        EXPECT_TRUE(pendingEEReads.empty());
        EXPECT_FALSE(SequenceRun::running());
    }
}

TEST_F(MainCommands, BackupWithThePortClosedSaysSoAndTouchesNothing) {
    eeBackupImage[3].value = Value(7);
    window->btnBackup->click();
    EXPECT_EQ(window->statusCaption(), notConnectedText);
    EXPECT_FALSE(eeBackupMode);
    EXPECT_EQ(eeBackupImage[3].value, Value(7));
    EXPECT_TRUE(pendingEEReads.empty());
    EXPECT_TRUE(prompts.seen.empty());
}

} // namespace
