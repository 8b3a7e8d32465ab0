// Closing the program at any moment of a tuner's work: the main window as the program makes it
// (deleted once closed), connected at the 10 ms poll with the maps window open, is closed by the
// user during a transfer started by a click that came while live records flowed, or with no
// transfer at all, or right after answering a message box under which live records went on. The
// shut-down runs (settings stored, the port closed, every window unloaded, a transfer stopped as
// on "Disconnect" without its "DONE"), and nothing freed by it is touched afterwards (the
// sanitizer build checks that). A close during a write to the ECU asks first, without a modal
// loop inside the write; one during a read does not. SIGTERM and SIGINT run the same shut-down.
#include "app/startup.h"
#include "data/globals.h"
#include "data/regstrings.h"
#include "e2e/param_seeds.h"
#include "e2e/pty_bench.h"
#include "e2e/receive_clicks.h"
#include "flasher/frmProg.h"
#include "maps/frmBaseMap2.h"
#include "maps/frmMaps_V4.h"
#include "maps/mapcoll.h"
#include "params/frmVlk4IgnPar.h"
#include "params/frmVlk4Inputs.h"
#include "params/frmVlk4parameters.h"
#include "platform/clock.h"
#include "platform/flexgrid.h"
#include "platform/programfolder.h"
#include "platform/quitsignals.h"
#include "support/files.h"
#include "support/message_log.h"
#include "support/shown_boxes.h"
#include "tools/carfile.h"
#include "tools/frmPowerCalc.h"
#include "tools/frmTrend_txt.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>
#include <sys/ioctl.h>
#include <thread>
#include <unistd.h>

namespace {

// What the user is doing when closing.
enum class Work {
    mapRead,    // the fuel map's read button
    readAll,    // "Read ALL", closed among its maps
    mapSend,    // the fuel map's send button, closed among its cells
    saveAll,    // "Save All" of the fuel map, closed among its cells
    pageRead,   // the Ignition page's "read", closed after eight of its values
    liveOnly,   // nothing: live records flow
    messageBox, // the ECU's text shown in a message box, answered
};

struct ShutDownCase {
    std::string name;
    Work work;
};

// The message box of the ECU's text, held open as a modal box is (events run under it) until
// the user answers it.
class OpenMessageBox : public PromptResponder {
  public:
    OpenMessageBox(std::function<void()> whileOpen, PromptResponder* after)
        : whileOpen_(std::move(whileOpen)), after_(after) {
        Prompts::setResponder(this);
    }
    ~OpenMessageBox() override { Prompts::setResponder(after_); }
    PromptAnswer answer(const PromptRequest& request) override {
        seen << request.text;
        if (whileOpen_) std::exchange(whileOpen_, {})();
        ++answered;
        return {MsgAnswer::OK, {}};
    }
    QStringList seen;
    int answered = 0;

  private:
    std::function<void()> whileOpen_;
    PromptResponder* after_;
};

// The program as a tuner runs it: the main window as the program makes it, connected to the
// simulated ECU at the 10 ms poll, the maps window open.
class ProgramOnPty : public ::testing::Test {
  protected:
    ProgramOnPty() {
        unloadEveryWindow();
        ecusim::EcuModel& m = sim.model();
        m.setEeprom(200, {0x1B, 0x58});
        seedMeasurementScales(m);
        setRunPortMapping(1, QString::fromStdString(sim.slavePath()));
        window = newMainWindow();
        window->show();
        window->ComboPort->setCurrentIndex(0);
        window->ComboBaud->setCurrentIndex(3); // 57600
        window->ComboRefresh->setCurrentIndex(0);
        window->ComboRefresh_Click(); // the 10 ms poll
        window->btnConnect_Click();
        connected = window->MSComm1->portOpen() && sim.waitForConnection(true, lineTimeoutMs);
        window->btnKartat_Click();
        fMaps->fInjMap->chkTrace->setChecked(true);
        clicks.emplace(*window);
    }
    ~ProgramOnPty() override {
        clicks.reset();
        delete window.data();
        unloadEveryWindow();
    }

    // Closes the main window as the user's click on its close box does, from the event pass in
    // which the call queued now is delivered.
    void closeAtNextPass() {
        QMetaObject::invokeMethod(
            qApp,
            [this] {
                titles.emplace();
                // As the window manager's close button closes it: the user's own close.
                if (window) QCoreApplication::postEvent(window->windowHandle(), new QCloseEvent);
            },
            Qt::QueuedConnection);
    }

    ProgramStateGuard programState; // the program's own pacing: real pauses and event passes
    ScriptedPrompts prompts;        // every question answered with its first button
    ecusim::EcuSimulator sim;
    QPointer<frmZorv2> window;
    bool connected = false;
    std::optional<ReceiveClicks> clicks;
    std::optional<TitleLog> titles; // from the close on
};

// How many times the close of a write was asked about, and whether any of them waited in a
// modal loop of its own.
struct CloseQuestions {
    int asked = 0;
    bool anyWhileHeld = false;
};
template <class Seen> CloseQuestions closeQuestions(const Seen& seen) {
    CloseQuestions q;
    for (const PromptRequest& r : seen)
        if (r.text == closeDuringWriteText) {
            ++q.asked;
            q.anyWhileHeld = q.anyWhileHeld || r.whileHeld;
        }
    return q;
}

class ShutDown : public ProgramOnPty, public ::testing::WithParamInterface<ShutDownCase> {};

TEST_P(ShutDown, ClosingRunsTheShutDownAndTouchesNothingFreed) {
    ASSERT_TRUE(connected);
    frmBaseMap2& fuel = *fMaps->fInjMap;
    int blocks = 0, acks = 0, values = 0, answers = 0;
    const Work work = GetParam().work;
    clicks->onFrame = [&](uint8_t command, int32_t, const std::vector<uint8_t>& data) {
        if (command != msgLiveData) ++answers;
        if (command == msgMapBlock && data.size() > 1 && data[1] <= 2 && ++blocks == 10) closeAtNextPass();
        if (command == msgWriteAck && ++acks == 50) closeAtNextPass();
        if (command == msgParamValue && work == Work::pageRead && ++values == 8) closeAtNextPass();
        if (command == msgLiveData && work == Work::liveOnly && clicks->liveRecords == 20) closeAtNextPass();
    };
    std::optional<OpenMessageBox> box;
    switch (work) {
    case Work::mapRead:
        clicks->clickAtNextRecord(fuel.imgHae);
        break;
    case Work::readAll:
        clicks->clickAtNextRecord(window->btnReadAll);
        break;
    case Work::mapSend:
    case Work::saveAll:
        for (int i = 0; i < 1024; ++i)
            fuel.setData(int16_t(i), (i * 37 + 11) % 65001);
        fuel.setReadWhole(true); // as a whole map file leaves it: sendable
        clicks->clickAtNextRecord(work == Work::mapSend ? fuel.imgVie : window->btnSaveAll);
        break;
    case Work::pageRead:
        window->btnAsetukset_Click();
        clicks->clickAtNextRecord(frmVlk4parameters::loaded()->fIgnPar()->btnReadIgn);
        break;
    case Work::liveOnly:
        break;
    case Work::messageBox:
        // Live records go on under the box; the user answers it, then closes the program (the
        // main window takes no close request while the box is up).
        box.emplace(
            [&] {
                const int records = clicks->liveRecords;
                waitForEvents([&] { return clicks->liveRecords >= records + 5; }, lineTimeoutMs);
            },
            &prompts);
        ASSERT_TRUE(waitForEvents([&] { return clicks->liveRecords >= 5; }, lineTimeoutMs));
        sim.sendText("Check engine lamp!!");
        // The wait returns at this level: the handler that showed the box has returned.
        ASSERT_TRUE(waitForEvents([&] { return box->answered == 1; }, lineTimeoutMs));
        closeAtNextPass();
        break;
    }
    // A "Read ALL" reaches its maps only after every parameter page, at the program's own pace:
    // the wait lasts while answers come.
    ASSERT_TRUE(waitWhileMoving([&] { return !window; }, [&] { return answers; }, lineTimeoutMs))
        << "the main window did not close";
    // The stack the close happened in has unwound: no transfer is left running.
    ASSERT_TRUE(waitForEvents([] { return !SequenceRun::running(); }, lineTimeoutMs));
    if (box) EXPECT_EQ(box->seen.size(), 1);

    // The shut-down ran: the settings stored, the port closed, every window unloaded.
    EXPECT_EQ(getRegString(regSettingsKey(), "Speed").toText(), "3");
    EXPECT_EQ(getRegString(regSettingsKey(), "Port").toText(), "0");
    EXPECT_EQ(getRegString(regSettingsKey(), "Refresh").toText(), "0");
    EXPECT_EQ(getRegString(regSettingsKey(), "UseSound").toText(), "0");
    EXPECT_TRUE(sim.waitForConnection(false, lineTimeoutMs));
    EXPECT_TRUE(fMaps.isNull());
    EXPECT_EQ(frmVlk4parameters::loaded(), nullptr);
    ASSERT_TRUE(titles.has_value());
    EXPECT_EQ(titles->done(), QStringList()) << "a cut transfer said DONE";
    // A cut map write is not stored.
    for (const ReceivedFrame& f : sim.received())
        EXPECT_FALSE(f.command == reqApplyGroup && !f.data.empty() && f.data[0] == 1) << "store code sent";
    if (work == Work::mapSend || work == Work::saveAll) EXPECT_LT(acks, 1024);
    // The close of a write asked first (and was answered Yes); that of a read did not.
    const CloseQuestions asked = closeQuestions(prompts.seen);
    EXPECT_EQ(asked.asked, work == Work::mapSend || work == Work::saveAll ? 1 : 0);
    EXPECT_FALSE(asked.anyWhileHeld);
}

// Answers the question of a close during a write with `answer`, after putting a marker on the
// line, so that what reached the ECU before the answer is told from anything after it; every
// other question gets Yes, every message OK.
class CloseAnswer : public PromptResponder {
  public:
    CloseAnswer(MsgAnswer answer, const ecusim::EcuSimulator& sim, PromptResponder* after)
        : answer_(answer), sim_(sim), after_(after) {
        Prompts::setResponder(this);
    }
    ~CloseAnswer() override { Prompts::setResponder(after_); }
    PromptAnswer answer(const PromptRequest& request) override {
        seen.push_back(request);
        if (request.text == closeDuringWriteText) {
            EXPECT_TRUE(markLine(sim_, 0));
            rawAtAnswer = sim_.rawReceived().size();
            ++answered;
            return {answer_, {}};
        }
        return {request.buttons == MsgButtons::YesNo ? MsgAnswer::Yes : MsgAnswer::OK, {}};
    }
    std::vector<PromptRequest> seen;
    size_t rawAtAnswer = 0;
    int answered = 0;

  private:
    MsgAnswer answer_;
    const ecusim::EcuSimulator& sim_;
    PromptResponder* after_;
};

// The frames of command with data reaching the ECU.
int framesWith(const ecusim::EcuSimulator& sim, uint8_t command, const Bytes& data) {
    const std::vector<ReceivedFrame> frames = sim.received();
    return int(std::count_if(frames.begin(), frames.end(),
                             [&](const ReceivedFrame& f) { return f.command == command && f.data == data; }));
}
// The cells of map (number, kind) reaching the ECU.
int cellsOf(const ecusim::EcuSimulator& sim, int number, int kind) {
    const std::vector<ReceivedFrame> frames = sim.received();
    return int(std::count_if(frames.begin(), frames.end(), [&](const ReceivedFrame& f) {
        return f.command == reqMapCellWrite && f.data.at(0) == number && f.data.at(1) == kind;
    }));
}

// The main window's caption and its end, as the window says them while it lives.
struct MainWindowWatch {
    explicit MainWindowWatch(frmZorv2* window) {
        QObject::connect(window, &QWidget::windowTitleChanged, window,
                         [this](const QString& t) { caption = t; });
        QObject::connect(window, &frmZorv2::unloaded, window, [this] { unloaded = true; });
    }
    QString caption;
    bool unloaded = false;
};

// Inputs page read from the ECU (its write ends with the ECU's restart, which "Save All" sends
// after the maps), and the fuel map whole as a map file leaves it: "Save All" writes both.
void prepareSaveAll(frmZorv2& window) {
    window.btnAsetukset_Click();
    frmVlk4Inputs& inputs = *frmVlk4parameters::loaded()->fInputs();
    inputs.btnRead->click();
    ASSERT_TRUE(
        waitForEvents([] { return !SequenceRun::running() && pendingEEReads.empty(); }, lineTimeoutMs));
    frmBaseMap2& fuel = *fMaps->fInjMap;
    for (int i = 0; i < 1024; ++i)
        fuel.setData(int16_t(i), (i * 37 + 11) % 65001);
    fuel.setReadWhole(true);
}

// What the whole "Save All" sends: the Inputs page's twelve values, the fuel map's cells and its
// store code, then the restart.
constexpr int inputsWritten = 12;
const Bytes storeCode{1, 2};
const Bytes restartCode{255, 0};

// The account of a "Save All" that the program's end stopped among the fuel map's cells: what
// the fuel map got, the maps not written, and that the program's end stopped it.
void expectTheAccountOfTheMaps(const QString& account) {
    EXPECT_TRUE(account.contains(transferStoppedByProgramEndText)) << account.toStdString();
    EXPECT_TRUE(account.contains("Fuel1 map not stored (ECU confirmed ")) << account.toStdString();
    EXPECT_TRUE(account.contains("Not written: Ignition1 map, ")) << account.toStdString();
    EXPECT_FALSE(account.contains("Disconnect")) << account.toStdString();
}

class CloseDuringSaveAll : public ProgramOnPty, public ::testing::WithParamInterface<MsgAnswer> {};

TEST_P(CloseDuringSaveAll, AsksWithoutAModalLoopAndDoesWhatTheAnswerSays) {
    ASSERT_TRUE(connected);
    prepareSaveAll(*window);
    CloseAnswer answers(GetParam(), sim, &prompts);
    MainWindowWatch watch(window);
    int acks = 0;
    clicks->onFrame = [&](uint8_t command, int32_t, const std::vector<uint8_t>&) {
        // Among the fuel map's cells; twice, as a user clicking again while the question is up.
        if (command == msgWriteAck && ++acks == inputsWritten + 100) {
            closeAtNextPass();
            closeAtNextPass();
        }
    };
    clicks->clickAtNextRecord(window->btnSaveAll);

    if (GetParam() == MsgAnswer::No) {
        // The write goes on to its end, the restart last.
        ASSERT_TRUE(
            waitForEvents([&] { return framesWith(sim, reqApplyGroup, restartCode) > 0; }, 4 * lineTimeoutMs))
            << "the write did not end";
        ASSERT_TRUE(waitForEvents([] { return !SequenceRun::running(); }, lineTimeoutMs));
        EXPECT_EQ(framesOf(sim, reqParamWrite), inputsWritten);
        EXPECT_EQ(cellsOf(sim, 0, 2), 1024);
        EXPECT_EQ(mapsWritten(sim).size(), 1u);
        EXPECT_EQ(framesWith(sim, reqApplyGroup, storeCode), 1);
        EXPECT_EQ(framesWith(sim, reqApplyGroup, restartCode), 1);
        ASSERT_TRUE(window);
        EXPECT_FALSE(watch.unloaded);
        EXPECT_TRUE(window->MSComm1->portOpen());
        // Closed with no write running, the window closes without a question.
        closeAtNextPass();
        ASSERT_TRUE(waitForEvents([&] { return !window; }, lineTimeoutMs));
    } else {
        ASSERT_TRUE(waitForEvents([&] { return !window; }, 4 * lineTimeoutMs))
            << "the main window did not close";
        ASSERT_TRUE(waitForEvents([] { return !SequenceRun::running(); }, lineTimeoutMs));
        EXPECT_TRUE(sim.waitForConnection(false, lineTimeoutMs));
        EXPECT_EQ(sim.rawReceived().size(), answers.rawAtAnswer)
            << "nothing reached the ECU after the answer";
        expectTheAccountOfTheMaps(watch.caption);
        EXPECT_LT(cellsOf(sim, 0, 2), 1024);
        EXPECT_EQ(framesWith(sim, reqApplyGroup, storeCode), 0);
        EXPECT_EQ(framesWith(sim, reqApplyGroup, restartCode), 0);
        EXPECT_EQ(titles->done(), QStringList()) << "a cut transfer said DONE";
        EXPECT_EQ(frmVlk4parameters::loaded(), nullptr);
        EXPECT_TRUE(fMaps.isNull());
    }
    EXPECT_TRUE(watch.unloaded);
    EXPECT_EQ(answers.answered, 1);
    const CloseQuestions asked = closeQuestions(answers.seen);
    EXPECT_EQ(asked.asked, 1);
    EXPECT_FALSE(asked.anyWhileHeld) << "the question waited in a modal loop inside the write";
}

INSTANTIATE_TEST_SUITE_P(Answers, CloseDuringSaveAll, ::testing::Values(MsgAnswer::No, MsgAnswer::Yes),
                         [](const auto& info) { return info.param == MsgAnswer::No ? "No" : "Yes"; });

// The close question as the real box asks it during "Save All": among the fuel map's cells a
// Return typed ahead or held down, or an Escape, where the window system sends keys (the box's
// focus), answers No, and the write runs to its end, the window staying open. A question left
// unanswered, there or among the parameters (the skipped writes' message then comes between the
// parameters and the maps, while it is open), is taken back once "Save All" has returned, the
// ECU's answer to its restart taken in, and the close it was asked for goes on. Nothing the
// program says, while it lives or at its end, tells of a stop or of an ECU not restarted.
enum class CloseKey { returnKey, escapeKey, none };
struct CloseQuestionCase {
    const char* name;
    CloseKey key;
    bool amongParameters = false; // closed among the parameters, else among the fuel map's cells
};

class CloseQuestionBox : public ProgramOnPty, public ::testing::WithParamInterface<CloseQuestionCase> {};

// The message of the parameters "Save All" left out, never read (see skippedWritesText).
bool isSkippedWritesText(const QString& text) {
    return text.contains(" parameter(s) not written: never read from the ECU");
}

TEST_P(CloseQuestionBox, OnlyAnExplicitYesStopsTheWriteAndTheQuestionEndsWithIt) {
    const CloseQuestionCase c = GetParam();
    ASSERT_TRUE(connected);
    prepareSaveAll(*window);
    MainWindowWatch watch(window);
    const qsizetype logBefore = messageLogLines(currentDateTime()).size();
    bool closing = false;
    auto closeNow = [&] {
        if (std::exchange(closing, true)) return;
        Prompts::setResponder(nullptr); // the real box from here on
        closeAtNextPass();
    };
    int acks = 0;
    clicks->onFrame = [&](uint8_t command, int32_t, const std::vector<uint8_t>&) {
        if (!c.amongParameters && command == msgWriteAck && ++acks == inputsWritten + 100) closeNow();
    };
    // The ECU acknowledges no parameter write: there the close comes once a few have arrived.
    QTimer amongParameters;
    QObject::connect(&amongParameters, &QTimer::timeout, [&] {
        if (framesOf(sim, reqParamWrite) >= 3) closeNow();
    });
    if (c.amongParameters) amongParameters.start(2);
    // The user, looking at the screen: the box as it opens, and the key sent where the window
    // system sends it, through the event loop.
    QPointer<QMessageBox> question;
    bool keyed = false, openWhenTheWriteEnded = false, writeEnded = false;
    QStringList otherBoxes; // read, and closed with OK
    QTimer user;
    QObject::connect(&user, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // A message the program says by itself stands beside the windows.
        if (!box) box = qobject_cast<QMessageBox*>(Prompts::besideBox());
        if (box && box->text() != closeDuringWriteText && box->button(QMessageBox::Ok)) {
            otherBoxes << box->text();
            box->button(QMessageBox::Ok)->click();
        }
        if (!question) question = shownMessageBox(closeDuringWriteText);
        // The key once the box takes keys: one typed before the user could have seen it counts
        // for nothing.
        if (question && !keyed && c.key != CloseKey::none && Prompts::takesKeys(question)) {
            keyed = true;
            QWidget* focus = question->focusWidget();
            ASSERT_NE(focus, nullptr);
            postKey(focus, c.key == CloseKey::returnKey ? Qt::Key_Return : Qt::Key_Escape);
        }
        if (!writeEnded && framesWith(sim, reqApplyGroup, restartCode) > 0) {
            writeEnded = true;
            openWhenTheWriteEnded = question && question->isVisible();
        }
    });
    user.start(2);
    clicks->clickAtNextRecord(window->btnSaveAll);

    ASSERT_TRUE(waitForEvents([&] { return writeEnded; }, 4 * lineTimeoutMs)) << "the write did not end";
    ASSERT_TRUE(waitForEvents([] { return !SequenceRun::running(); }, lineTimeoutMs));
    EXPECT_EQ(framesOf(sim, reqParamWrite), inputsWritten);
    EXPECT_EQ(cellsOf(sim, 0, 2), 1024);
    EXPECT_EQ(framesWith(sim, reqApplyGroup, storeCode), 1);
    EXPECT_EQ(framesWith(sim, reqApplyGroup, restartCode), 1);
    if (c.key == CloseKey::none) {
        EXPECT_TRUE(openWhenTheWriteEnded) << "the question was not asked, or answered by nobody";
        // Taken back once Save All has returned; the close goes on without a question.
        EXPECT_TRUE(waitForEvents([&] { return !question && !window; }, lineTimeoutMs));
        EXPECT_TRUE(watch.unloaded);
        // What the program's end has to say: its boxes are read as any other.
        frmZorv2::sayWhatIsLeft();
    } else {
        EXPECT_TRUE(keyed) << "the question was not asked";
        EXPECT_FALSE(openWhenTheWriteEnded);
        EXPECT_TRUE(waitForEvents([&] { return !question; }, lineTimeoutMs));
        EXPECT_TRUE(window) << "the key closed the program";
        EXPECT_FALSE(watch.unloaded);
        // The account comes once "Save All" has returned, after what was said before it.
        EXPECT_TRUE(waitForEvents(
            [&] { return !otherBoxes.filter(QRegularExpression("^Parameters written: ")).isEmpty(); },
            lineTimeoutMs));
    }
    // The ECU answered the restart, and "Save All" took the answer in.
    const QStringList logged = messageLogLines(currentDateTime()).mid(logBefore);
    EXPECT_EQ(logged.filter("Device Started").size(), 1) << logged.join('\n').toStdString();
    // "Save All"'s account is that of a write that ran to its end: one page of parameters, and
    // the fuel map, the only map read whole; the skipped parameters' message, a box of the user's
    // own click between the parameters and the maps, is said once.
    EXPECT_EQ(otherBoxes.filter(QRegularExpression("^Parameters written: 12 of .*Maps written: Fuel1 map\\."))
                  .size(),
              1)
        << otherBoxes.join('\n').toStdString();
    QStringList boxes = otherBoxes;
    for (const PromptRequest& r : prompts.seen)
        boxes << r.text;
    EXPECT_EQ(int(std::count_if(boxes.begin(), boxes.end(), isSkippedWritesText)), 1)
        << boxes.join('\n').toStdString();
    QStringList said = otherBoxes + logged + titles->titles;
    said << watch.caption;
    for (const QString& text : said) {
        EXPECT_FALSE(text.contains("stopped", Qt::CaseInsensitive)) << text.toStdString();
        EXPECT_FALSE(text.contains("not restarted")) << text.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Keys, CloseQuestionBox,
                         ::testing::Values(CloseQuestionCase{"Return", CloseKey::returnKey},
                                           CloseQuestionCase{"Escape", CloseKey::escapeKey},
                                           CloseQuestionCase{"Unanswered", CloseKey::none},
                                           CloseQuestionCase{"UnansweredAmongTheParameters", CloseKey::none,
                                                             true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A close during "Save All"'s wait for the ECU's answer to its restart, where nothing is left to
// stop: no question is asked, the close waits for the answer (the wait is bounded) and goes on
// once "Save All" has said how it went. An ECU that answers once the user has closed: nothing the
// program says tells of a stop or of an ECU not restarted. One that leaves the restart unanswered:
// the close goes on at the end of the bounded wait, and "Save All"'s account, said once, adds that
// the ECU was not restarted; nothing tells of a stop.
class CloseDuringTheRestartWait : public ProgramOnPty, public ::testing::WithParamInterface<bool> {};

TEST_P(CloseDuringTheRestartWait, WaitsForTheAnswerAndSaysWhatHappened) {
    const bool answers = GetParam();
    ASSERT_TRUE(connected);
    prepareSaveAll(*window);
    MainWindowWatch watch(window);
    const qsizetype logBefore = messageLogLines(currentDateTime()).size();
    // The ECU takes the restart, and answers it once the user has closed the window, if at all.
    std::atomic<bool> restartArrived{false};
    sim.setResponder(reqApplyGroup, [&](const Frame& request) -> std::vector<Frame> {
        if (request.data == restartCode) {
            restartArrived = true;
            return {};
        }
        return sim.model().answer(request);
    });
    bool closed = false, closeTaken = true;
    QTimer user;
    QObject::connect(&user, &QTimer::timeout, [&] {
        if (closed || !restartArrived) return;
        closed = true;
        titles.emplace();
        closeTaken = window->close();
        if (answers) sim.sendDeviceStarted(ecusim::resetCause::external);
    });
    user.start(2);
    clicks->clickAtNextRecord(window->btnSaveAll);

    ASSERT_TRUE(waitForEvents([&] { return closed; }, 4 * lineTimeoutMs)) << "the write did not end";
    EXPECT_FALSE(closeTaken) << "the close did not wait for the restart's answer";
    ASSERT_TRUE(waitForEvents([&] { return !window; }, lineTimeoutMs)) << "the main window did not close";
    EXPECT_TRUE(watch.unloaded);
    EXPECT_EQ(closeQuestions(prompts.seen).asked, 0);
    EXPECT_EQ(framesOf(sim, reqParamWrite), inputsWritten);
    EXPECT_EQ(cellsOf(sim, 0, 2), 1024);
    EXPECT_EQ(framesWith(sim, reqApplyGroup, storeCode), 1);
    EXPECT_EQ(framesWith(sim, reqApplyGroup, restartCode), 1);
    frmZorv2::sayWhatIsLeft();
    const QStringList logged = messageLogLines(currentDateTime()).mid(logBefore);
    EXPECT_EQ(logged.filter("Device Started").size(), answers ? 1 : 0) << logged.join('\n').toStdString();
    // "Save All"'s account, shown before the close went on: one page of parameters, the fuel map,
    // and the restart left unanswered.
    QStringList said = prompts.takeMessages();
    const QString notRestarted =
        " - ECU not restarted: restart it with \"Restart device\" before the input settings take effect";
    EXPECT_EQ(said.filter(QRegularExpression("^Parameters written: 12 of .*Maps written: Fuel1 map\\..*" +
                                             QRegularExpression::escape(notRestarted) + "$"))
                  .size(),
              answers ? 0 : 1)
        << said.join('\n').toStdString();
    EXPECT_EQ(
        said.filter(QRegularExpression("^Parameters written: 12 of .*Maps written: Fuel1 map\\.")).size(), 1)
        << said.join('\n').toStdString();
    said << logged << titles->titles << watch.caption;
    for (const QString& text : said) {
        EXPECT_FALSE(text.contains("stopped", Qt::CaseInsensitive)) << text.toStdString();
        if (answers) EXPECT_FALSE(text.contains("not restarted")) << text.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Ecu, CloseDuringTheRestartWait, ::testing::Bool(), [](const auto& info) {
    return info.param ? "Answers" : "LeavesTheRestartUnanswered";
});

// A signal that ends the program (a logout, kill, Ctrl+C in the terminal) runs the shut-down the
// user's close runs, while live records are logged: the data-log rows still buffered reach
// their file and the port lets go of the device, whose other end the simulator keeps open. A
// write running then is stopped as "Disconnect" stops it, with no question: nobody may be
// there to answer.
struct QuitSignalCase {
    std::string name;
    int signal;
    bool duringSaveAll;
};

class QuitSignal : public ProgramOnPty, public ::testing::WithParamInterface<QuitSignalCase> {};

TEST_P(QuitSignal, RunsTheShutDownThatWritesTheLogAndReleasesThePort) {
    ASSERT_TRUE(connected);
    const QuitSignalCase c = GetParam();
    if (c.duringSaveAll) prepareSaveAll(*window);
    const std::unique_ptr<QuitSignals> quitSignals(takeQuitSignals(window));
    MainWindowWatch watch(window);
    QFile::remove(programFile("SIGNALLED.txt"));
    window->txtDatalogFile->setText("SIGNALLED");
    window->chkDatalog->click();
    const int logFrom = clicks->liveRecords;
    int logged = -1;
    QObject::connect(window, &frmZorv2::unloaded, window, [&] { logged = clicks->liveRecords - logFrom; });

    int acks = 0;
    if (c.duringSaveAll) {
        clicks->onFrame = [&](uint8_t command, int32_t, const std::vector<uint8_t>&) {
            if (command == msgWriteAck && ++acks == inputsWritten + 100) {
                titles.emplace();
                ::raise(c.signal);
            }
        };
        clicks->clickAtNextRecord(window->btnSaveAll);
    } else {
        ASSERT_TRUE(waitForEvents([] { return logCount >= 5; }, lineTimeoutMs));
        titles.emplace();
        ::raise(c.signal);
    }
    ASSERT_TRUE(waitForEvents([&] { return !window; }, 4 * lineTimeoutMs)) << "the main window did not close";
    ASSERT_TRUE(waitForEvents([] { return !SequenceRun::running(); }, lineTimeoutMs));
    EXPECT_TRUE(watch.unloaded);

    // Every row logged is in the file: none was left in the buffer.
    ASSERT_GT(logged, 0);
    EXPECT_EQ(logCount, 0);
    EXPECT_EQ(fileBytes(programFile("SIGNALLED.txt")).count("\r\n"), logged);

    // The device is free again: another program opens it, and finds no exclusive hold on it
    // (root may open a held terminal, but sees the hold).
    EXPECT_TRUE(sim.waitForConnection(false, lineTimeoutMs));
    const int fd = ::open(sim.slavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(fd, 0) << "the device is still held: " << std::strerror(errno);
    int exclusive = 1;
    EXPECT_EQ(::ioctl(fd, TIOCGEXCL, &exclusive), 0);
    EXPECT_EQ(exclusive, 0);
    ::close(fd);

    // The settings were stored, as the close stores them.
    EXPECT_EQ(getRegString(regSettingsKey(), "Refresh").toText(), "0");
    if (c.duringSaveAll) {
        EXPECT_EQ(closeQuestions(prompts.seen).asked, 0) << "nobody may be there to answer";
        expectTheAccountOfTheMaps(watch.caption);
        EXPECT_LT(cellsOf(sim, 0, 2), 1024);
        EXPECT_EQ(framesWith(sim, reqApplyGroup, restartCode), 0);
        EXPECT_EQ(titles->done(), QStringList()) << "a cut transfer said DONE";
    }
}

INSTANTIATE_TEST_SUITE_P(Signals, QuitSignal,
                         ::testing::Values(QuitSignalCase{"SIGTERM", SIGTERM, false},
                                           QuitSignalCase{"SIGINT", SIGINT, false},
                                           QuitSignalCase{"SIGTERMDuringSaveAll", SIGTERM, true},
                                           QuitSignalCase{"SIGINTDuringSaveAll", SIGINT, true}),
                         [](const auto& info) { return info.param.name; });

// The program as its main() runs it (Main, then runProgram: the event loop and what the end has
// left to say, with its own signal handler), with the real boxes and dialogs (no scripted
// user), connected at the 10 ms poll and logging live records, is ended at a moment where a box,
// a dialog or a context menu is open or a write runs: by SIGTERM, or by the user's close. No
// window goes while a loop runs inside the program's own (a menu's, a dialog's). Each run is a
// process of its own, so that its exit status is what the parent sees: 0, never a crash.
enum class EndMoment {
    messageBox,        // the maps window's box: "Fuel1 map not sent: ..." (a map never read)
    fileDialog,        // the map file's "Open" dialog
    flasher,           // the flasher, shown modally with the main window's port let go
    saveAllParameters, // "Save All", among its parameter writes
    saveAllMaps,       // "Save All", among the fuel map's cells
    heldMessage,       // a receive pass that holds back the ECU's text
    lastLogWriteFails, // the kept rows of a log that cannot be written, once more at the end
    fileNotFound,      // the "Open" dialog's own box: a name typed that no file has
    replaceQuestion,   // the "Save" dialog's own question: a file of the name chosen exists
    fileListMenu,      // the "Open" dialog's file list, its context menu open (a right-click)
    mapsMenu,          // the fuel map grid's scrollbar, its context menu open over the maps window
    saveTakesReturn,   // the "Save" dialog, a new name typed and Return pressed as the end comes
    replaceTakesYes,   // the "Save" dialog's replace question, Yes clicked as the end comes
    unclosableDialog,  // a dialog that nothing closes: its Cancel and the shut-down's do nothing
    helperSaveDialog,  // the tuning helper's "Save" dialog, clicked while a live record was handled
    viewerOpenDialog,  // the data-log viewer's "Open" dialog, clicked while a live record was handled
};
enum class EndedBy { signal, usersClose };

struct EndCase {
    std::string name;
    EndMoment moment;
    EndedBy by;
};

// What the run of runProgramUntilEnded found wrong, one line each; empty when nothing.
std::string faults;
void fault(const std::string& what) {
    faults += what + "\n";
}

// Passes of events that start late once the end has begun, as on a busy machine: the close's
// poll is due in every one of them. Its pauses are real ones.
class LatePasses : public FastPacer {
  public:
    void sleepMs(int ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
    void doEvents() override {
        if (late) std::this_thread::sleep_for(std::chrono::milliseconds(15));
        FastPacer::doEvents();
    }
    bool late = false;
};

// Calls `shown` with each dialog (a message box, a file dialog, a modal window) as it is shown.
class ShownDialogs : public QObject {
  public:
    explicit ShownDialogs(std::function<void(QDialog*)> shown) : shown_(std::move(shown)) {
        qApp->installEventFilter(this);
    }
    ~ShownDialogs() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() == QEvent::Show)
            if (auto* dialog = qobject_cast<QDialog*>(watched)) shown_(dialog);
        return false;
    }

  private:
    std::function<void(QDialog*)> shown_;
};

// A dialog that nothing closes: it takes no Cancel or Escape, and the shut-down's close of it
// does nothing either.
class UnclosableDialog : public QDialog {
  public:
    using QDialog::QDialog;
    void reject() override {}
};

// The file list of a file dialog, as it shows now (the list or the details view).
QAbstractItemView* fileListOf(QFileDialog* dialog) {
    for (auto* view : dialog->findChildren<QAbstractItemView*>())
        if (view->isVisible() && view->contextMenuPolicy() == Qt::CustomContextMenu) return view;
    return nullptr;
}

// The box or dialog open now, as the user sees it.
// The box the user looks at: a modal one, else the message the program said by itself that stands
// beside the windows.
QWidget* openBox() {
    QWidget* modal = QApplication::activeModalWidget();
    return modal ? modal : Prompts::besideBox();
}

QString openBoxText() {
    QWidget* modal = openBox();
    if (auto* box = qobject_cast<QMessageBox*>(modal)) return box->text();
    return modal ? modal->windowTitle() : QString();
}

// Runs the program into the case's moment, ends it there, and ends this process with the
// program's exit code once the program has ended and its shut-down was checked (3 when a check
// failed). On standard error: what the program said there, each fault, each box shown at the
// end ("end box: " and its text) and the exit code.
[[noreturn]] void runProgramUntilEnded(const EndCase& c) {
    // A run that never ends is killed (SIGALRM's default action): the parent sees no exit.
    ::alarm(240);
    ProgramStateGuard programState;
    std::optional<LatePasses> latePasses;
    if (c.moment == EndMoment::saveAllMaps) latePasses.emplace();
    ecusim::EcuSimulator sim;
    ecusim::EcuModel& m = sim.model();
    m.setEeprom(200, {0x1B, 0x58});
    seedMeasurementScales(m);
    setRunPortMapping(1, QString::fromStdString(sim.slavePath()));

    Main();
    const QPointer<frmZorv2> window = frmZorv2::instance();
    window->ComboPort->setCurrentIndex(0);
    window->ComboBaud->setCurrentIndex(3); // 57600
    window->ComboRefresh->setCurrentIndex(0);
    window->ComboRefresh_Click(); // the 10 ms poll
    window->btnConnect_Click();
    if (!window->MSComm1->portOpen() || !sim.waitForConnection(true, lineTimeoutMs)) {
        std::fprintf(stderr, "not connected\n");
        ::_exit(4);
    }
    window->btnKartat_Click();
    frmBaseMap2& fuel = *fMaps->fInjMap;
    // The loop the maps window goes in: none may run inside the program's own then.
    int mapsGoneAtLoopLevel = -1;
    QObject::connect(fMaps.data(), &QObject::destroyed,
                     [&] { mapsGoneAtLoopLevel = QThread::currentThread()->loopLevel(); });
    const bool saveAll = c.moment == EndMoment::saveAllParameters || c.moment == EndMoment::saveAllMaps;
    if (saveAll) prepareSaveAll(*window);
    ReceiveClicks clicks(*window);
    // A window whose dialog opens once the record's handling has returned, and the loop it goes in.
    QPointer<QWidget> asker;
    int askerGoneAtLoopLevel = -1;
    if (c.moment == EndMoment::helperSaveDialog) {
        // Its car file in place, so that it opens without a box.
        writeCarFile(defaultCarFilePath(), {"Ritmo Abarth", "3.4", "3.583", "2.235", "1.542", "1.154",
                                            "0.967", "3", "1150", "56.6", "2500", "6500"});
        window->btnTuningHelp_Click();
        asker = frmPowerCalc::loaded();
    } else if (c.moment == EndMoment::viewerOpenDialog) {
        window->btnDatalogTrend_Click();
        asker = frmTrend_txt::loaded();
    }
    if (asker) {
        QObject::connect(asker.data(), &QObject::destroyed,
                         [&] { askerGoneAtLoopLevel = QThread::currentThread()->loopLevel(); });
        // Its click comes in a received frame's handling: the dialog opens once that has returned.
        for (auto* button : asker->findChildren<QPushButton*>())
            QObject::connect(button, &QAbstractButton::clicked, [] {
                if (!PromptHold::active()) fault("the click came outside a received frame's handling");
            });
    }

    // Logging from now on; a log that cannot be written is a folder of the file's name.
    const bool logFails = c.moment == EndMoment::lastLogWriteFails;
    const QString logName = logFails ? "DATA_folder" : "LOGGED";
    const QString logPath = programFile(logName + ".txt");
    QFile::remove(logPath);
    if (logFails) QDir().mkpath(logPath);
    window->txtDatalogFile->setText(logName);
    window->chkDatalog->click();
    const int logFrom = clicks.liveRecords;
    int logged = -1;
    QObject::connect(window, &frmZorv2::unloaded, window, [&] { logged = clicks.liveRecords - logFrom; });

    // The end, after a marker on the line: anything behind the marker was sent after it. The
    // user's close comes as the window system's does, in the next pass of events.
    bool ending = false;
    QElapsedTimer sinceEnd;
    size_t rawAtEnd = 0;
    auto endNow = [&] {
        if (ending) return;
        ending = true;
        // The flasher has the main window's port closed: nothing is on its way.
        if (window->MSComm1->portOpen() && !markLine(sim, 0)) fault("the marker did not reach the ECU");
        rawAtEnd = sim.rawReceived().size();
        sinceEnd.start();
        if (latePasses) latePasses->late = true;
        if (c.by == EndedBy::signal)
            ::raise(SIGTERM);
        else
            // As the window manager's close button closes it: the user's own close.
            QCoreApplication::postEvent(window->windowHandle(), new QCloseEvent);
    };

    // The user: answers "Save All"'s question with Yes and reads the boxes that come before the
    // end; the end comes once the box or dialog of the moment is open. A close during a write
    // asks, and is answered Yes. After a signal no box may open: nobody is there to answer it.
    // After the user's close, each box is one that the program's end shows.
    bool logBoxAnswered = false;
    bool ownBoxAsked = false;
    const bool ownBox = c.moment == EndMoment::fileNotFound || c.moment == EndMoment::replaceQuestion;
    const bool menu = c.moment == EndMoment::fileListMenu || c.moment == EndMoment::mapsMenu;
    bool rightClicked = false;
    const QString existingMapFile = programFile("EXISTING_MAP.txt");
    const QString newMapFile = programFile("NEW_MAP.txt");
    QFile::remove(newMapFile);
    const bool replacing = c.moment == EndMoment::replaceQuestion || c.moment == EndMoment::replaceTakesYes;
    // The Save the user accepted as the end came: the file it names.
    const QString acceptedFile = c.moment == EndMoment::saveTakesReturn   ? newMapFile
                                 : c.moment == EndMoment::replaceTakesYes ? existingMapFile
                                                                          : QString();
    bool unclosableOpenAtTheEnd = false;
    if (replacing) {
        QFile existing(existingMapFile);
        existing.open(QIODevice::WriteOnly);
        existing.write("kept\r\n");
    }
    // Every box or dialog shown after the end began, however briefly it stays.
    ShownDialogs shown([&](QDialog* dialog) {
        if (!ending) return;
        const QString text = qobject_cast<QMessageBox*>(dialog) ? qobject_cast<QMessageBox*>(dialog)->text()
                                                                : dialog->windowTitle();
        if (c.by == EndedBy::signal)
            fault("a box opened after the signal: " + text.toStdString());
        else if (text != closeDuringWriteText)
            std::fprintf(stderr, "end box%s: %s\n", window ? " with the main window still there" : "",
                         qPrintable(text));
    });
    QTimer user;
    QObject::connect(&user, &QTimer::timeout, [&] {
        if (qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            // The context menu the user opened, left open.
            if (menu && !ending) endNow();
            return;
        }
        QWidget* modal = openBox();
        if (!modal) return;
        auto* box = qobject_cast<QMessageBox*>(modal);
        const QString text = openBoxText();
        // After the end the user is gone from the file dialog's own box: only the program may
        // close it.
        if (ending && box && !qobject_cast<QFileDialog*>(box->parentWidget())) {
            // The close of a write asks, and is answered Yes; a box at the end is read.
            box->button(text == closeDuringWriteText ? QMessageBox::Yes : QMessageBox::Ok)->click();
            return;
        }
        if (ending) return;
        const bool logging = clicks.liveRecords - logFrom >= 5;
        auto* fileDialog = qobject_cast<QFileDialog*>(modal);
        if (box && qobject_cast<QFileDialog*>(box->parentWidget())) {
            if (c.moment == EndMoment::replaceTakesYes) {
                // Yes clicked, and the signal taken in the same pass, before the dialog's loop
                // has returned.
                postClick(box->button(QMessageBox::Yes));
                QCoreApplication::processEvents();
                endNow();
                QCoreApplication::processEvents();
            } else if (logging) {
                // The file dialog's own box, left open.
                endNow();
            }
        } else if (fileDialog && (ownBox || c.moment == EndMoment::replaceTakesYes) && !ownBoxAsked &&
                   logging) {
            // A name typed and accepted: the dialog asks through its own box.
            ownBoxAsked = true;
            fileDialog->selectFile(c.moment == EndMoment::fileNotFound ? "NoSuchMap.txt" : existingMapFile);
            QMetaObject::invokeMethod(fileDialog, "accept", Qt::QueuedConnection);
        } else if (fileDialog && c.moment == EndMoment::saveTakesReturn && logging &&
                   Prompts::takesKeys(fileDialog)) {
            // A new name typed and Return pressed, and the signal taken in the same pass, before
            // the dialog's loop has returned. A dialog opened later than its click (the click
            // came during a record) takes keys only once the keyboard has paused.
            fileDialog->selectFile(newMapFile);
            auto* name = fileDialog->findChild<QLineEdit*>("fileNameEdit");
            if (!name) return fault("the Save dialog has no file name box");
            // Typed, as the user does: the dialog's selectFile leaves a name box that has the
            // focus as it is.
            name->setText(newMapFile);
            postKey(name, Qt::Key_Return);
            QCoreApplication::processEvents();
            endNow();
            QCoreApplication::processEvents();
        } else if (fileDialog && c.moment == EndMoment::fileListMenu && logging && !rightClicked) {
            rightClicked = true;
            QAbstractItemView* files = fileListOf(fileDialog);
            if (!files) return fault("the Open dialog shows no file list");
            postRightClick(files->viewport());
        } else if (dynamic_cast<UnclosableDialog*>(modal) && logging) {
            endNow();
        } else if (box) {
            if (c.moment == EndMoment::messageBox && text.startsWith("Fuel1 map not sent: ")) {
                if (logging) endNow();
            } else if (box->button(QMessageBox::Yes)) {
                box->button(QMessageBox::Yes)->click();
            } else {
                if (text.startsWith("Error saveLogData: ")) logBoxAnswered = true;
                box->button(QMessageBox::Ok)->click();
            }
        } else if (qobject_cast<QFileDialog*>(modal) && logging &&
                   (c.moment == EndMoment::fileDialog || c.moment == EndMoment::helperSaveDialog ||
                    c.moment == EndMoment::viewerOpenDialog)) {
            endNow();
        } else if (qobject_cast<frmProg*>(modal) && c.moment == EndMoment::flasher) {
            endNow();
        }
    });
    user.start(5);
    // A box nobody answers fails the run instead of hanging it.
    QTimer watchdog;
    QObject::connect(&watchdog, &QTimer::timeout, [&] {
        if (!ending || sinceEnd.elapsed() < 30000) return;
        std::fprintf(stderr, "still running 30 s after the end began; open: %s\n%s",
                     qPrintable(openBoxText()), faults.c_str());
        ::_exit(5);
    });
    watchdog.start(100);

    int acks = 0;
    clicks.onFrame = [&](uint8_t command, int32_t, const std::vector<uint8_t>&) {
        if (command == msgWriteAck && c.moment == EndMoment::saveAllMaps && ++acks == inputsWritten + 100)
            endNow();
        if (command == msgText && c.moment == EndMoment::heldMessage) endNow();
    };
    // What starts the moment, once records are being logged.
    QTimer start;
    QObject::connect(&start, &QTimer::timeout, [&] {
        if (clicks.liveRecords - logFrom < 5) return;
        switch (c.moment) {
        case EndMoment::messageBox:
            start.stop();
            postClick(fuel.imgVie); // the user's own click
            break;
        case EndMoment::fileDialog:
        case EndMoment::fileNotFound:
            start.stop();
            postClick(fuel.imgLoad);
            break;
        case EndMoment::replaceQuestion:
        case EndMoment::replaceTakesYes:
        case EndMoment::saveTakesReturn:
            start.stop();
            postClick(fuel.imgSave);
            break;
        case EndMoment::fileListMenu:
            start.stop();
            postClick(fuel.imgLoad);
            break;
        case EndMoment::mapsMenu:
            start.stop();
            postRightClick(fuel.fg->verticalScrollBar());
            break;
        case EndMoment::unclosableDialog: {
            start.stop();
            UnclosableDialog unclosable(window);
            Prompts::runModal(&unclosable, [] {});
            unclosableOpenAtTheEnd = unclosable.isVisible();
            break;
        }
        case EndMoment::flasher:
            start.stop();
            postClick(window->cmdFlash);
            break;
        case EndMoment::helperSaveDialog:
            start.stop();
            clicks.clickAtNextRecord(frmPowerCalc::loaded()->Command2);
            break;
        case EndMoment::viewerOpenDialog:
            start.stop();
            clicks.clickAtNextRecord(frmTrend_txt::loaded()->btnLoad);
            break;
        case EndMoment::saveAllParameters:
        case EndMoment::saveAllMaps:
            start.stop();
            postClick(window->btnSaveAll);
            break;
        case EndMoment::heldMessage:
            start.stop();
            sim.sendText("Check engine lamp!!");
            break;
        case EndMoment::lastLogWriteFails:
            // Once its first box said the rows are kept and logging stopped.
            if (logBoxAnswered && !window->chkDatalog->isChecked()) {
                start.stop();
                endNow();
            }
            break;
        }
    });
    start.start(5);
    // The ECU acknowledges no parameter write: the end comes once a few of them have arrived.
    QTimer amongParameters;
    QObject::connect(&amongParameters, &QTimer::timeout, [&] {
        if (framesOf(sim, reqParamWrite) < 3 || ending) return;
        endNow();
        // Taken in this pass of events, before the write goes on to its next parameter: one
        // sent between the marker and the pass that takes the signal would have gone out before
        // the program knew of it.
        QCoreApplication::processEvents();
    });
    if (c.moment == EndMoment::saveAllParameters) amongParameters.start(2);

    const int exitCode = runProgram();
    const qint64 endedAfterMs = sinceEnd.isValid() ? sinceEnd.elapsed() : -1;

    if (!ending) fault("the program was not ended");
    if (window) fault("the main window is still there");
    // The program gives a loop that nothing closes 2 s after a signal before it ends every loop:
    // an end that came sooner did not wait for one, however slow the machine.
    constexpr qint64 loopGivenUpAfterMs = 2000;
    if (logFails && c.by == EndedBy::signal && endedAfterMs >= loopGivenUpAfterMs)
        fault("the program ended " + std::to_string(endedAfterMs) + " ms after the signal");
    // A box of the file dialog's own, or a context menu, which the shut-down closes: the program
    // ends at once, not at the end of the wait for a loop that nothing closes.
    if ((ownBox || menu) && endedAfterMs >= loopGivenUpAfterMs)
        fault("the program ended " + std::to_string(endedAfterMs) + " ms after the signal");
    if (replacing && fileBytes(existingMapFile) != "kept\r\n")
        fault("the file the replace question was about was written");
    if (QFile::exists(newMapFile)) fault("the new map file was written");
    // No window went while a loop ran inside the program's own (a menu's, a dialog's).
    if (mapsGoneAtLoopLevel < 0) fault("the maps window was not unloaded");
    if (mapsGoneAtLoopLevel > 1)
        fault("the maps window was destroyed inside a nested loop, at level " +
              std::to_string(mapsGoneAtLoopLevel));
    // The window whose dialog was open went once that dialog's loop had returned.
    if (asker || askerGoneAtLoopLevel > 1)
        fault("the window of the dialog went inside a nested loop, or not at all (level " +
              std::to_string(askerGoneAtLoopLevel) + ")");
    // The loop that nothing closes ended with the rest, its dialog still open.
    if (c.moment == EndMoment::unclosableDialog && !unclosableOpenAtTheEnd)
        fault("the dialog that nothing closes was closed");
    // What a signal's end could not show is in the day's message log too.
    const QString saidInTheLog = c.moment == EndMoment::heldMessage ? "Check engine lamp!!"
                                 : logFails                         ? "101 rows were not written and are lost"
                                 : !acceptedFile.isEmpty()          ? notSavedAtEndText(acceptedFile)
                                                                    : QString();
    if (c.by == EndedBy::signal && !saidInTheLog.isEmpty() &&
        messageLogLines(currentDateTime()).filter(saidInTheLog).size() != 1)
        fault("not in the message log once: " + saidInTheLog.toStdString());
    // The settings were stored, as the close stores them.
    if (getRegString(regSettingsKey(), "Refresh").toText() != "0") fault("the settings were not stored");
    // Every row logged is in the file: none was left in the buffer.
    if (!logFails) {
        const int rows = int(fileBytes(logPath).count("\r\n"));
        if (logged <= 0 || rows != logged)
            fault("log rows: " + std::to_string(rows) + " in the file, " + std::to_string(logged) +
                  " logged");
    }
    // The device is free again, with no exclusive hold on it.
    if (!sim.waitForConnection(false, lineTimeoutMs)) fault("the port is still open");
    const int fd = ::open(sim.slavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    int exclusive = 1;
    if (fd < 0 || ::ioctl(fd, TIOCGEXCL, &exclusive) != 0 || exclusive != 0)
        fault("the device is still held");
    if (fd >= 0) ::close(fd);
    // A write stopped by the signal sends nothing more, its restart neither; the flasher closed
    // for the end does not give the port back to the main window.
    if ((saveAll || c.moment == EndMoment::flasher) && c.by == EndedBy::signal &&
        sim.rawReceived().size() != rawAtEnd)
        fault("bytes reached the ECU after the signal");
    if (saveAll && framesWith(sim, reqApplyGroup, restartCode) != 0) fault("the ECU was restarted");
    std::fprintf(stderr, "%sexit code %d\n", faults.c_str(), exitCode);
    std::fflush(stderr);
    ::_exit(faults.empty() ? exitCode : 3);
}

// Standard error with exactly one line that pattern matches whole: a line said twice fails too.
::testing::Matcher<const std::string&> saidOnce(const QString& pattern) {
    const QRegularExpression line(QRegularExpression::anchoredPattern(pattern));
    return ::testing::Truly([line](const std::string& said) {
        const QStringList lines = QString::fromStdString(said).split('\n');
        return std::count_if(lines.begin(), lines.end(),
                             [&](const QString& l) { return line.match(l).hasMatch(); }) == 1;
    });
}

class ProgramEnded : public ::testing::TestWithParam<EndCase> {
  protected:
    ProgramEnded() { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_P(ProgramEnded, ShutsDownExitsZeroAndSaysWhatIsTrue) {
    using ::testing::AllOf;
    using ::testing::ContainsRegex;
    using ::testing::HasSubstr;
    using ::testing::Not;
    const EndCase c = GetParam();
    // What the program says as it ends: under a signal on standard error, what it could not
    // show; at the user's close in the boxes shown once its window has gone. No box is shown
    // at the end but those the case expects.
    const bool bySignal = c.by == EndedBy::signal;
    ::testing::Matcher<const std::string&> said = HasSubstr("exit code 0");
    switch (c.moment) {
    case EndMoment::saveAllParameters:
        // The parameter part's account goes there instead of into a box.
        said = AllOf(HasSubstr("Velkora Tuner: 709 parameter(s) not written"), HasSubstr("exit code 0"));
        break;
    case EndMoment::heldMessage:
        said =
            AllOf(HasSubstr(bySignal ? "Velkora Tuner: Check engine lamp!!" : "end box: Check engine lamp!!"),
                  HasSubstr("exit code 0"));
        break;
    case EndMoment::saveAllMaps:
        // What each map got, and that the program's end stopped the write. The parameters the
        // run left out were said in a box of the user's own "Save All" between its parameters
        // and its maps, answered then: nothing is left for a box at the end.
        said = AllOf(HasSubstr("Fuel1 map not stored (ECU confirmed "),
                     HasSubstr("Not written: Ignition1 map, "),
                     HasSubstr(transferStoppedByProgramEndText.toStdString()), Not(HasSubstr("Disconnect")),
                     Not(HasSubstr("end box")), HasSubstr("exit code 0"));
        break;
    case EndMoment::saveTakesReturn:
    case EndMoment::replaceTakesYes:
        // The Save accepted as the signal came was not done, and that is said.
        said = AllOf(saidOnce(QStringLiteral("Velkora Tuner: .*/") +
                              (c.moment == EndMoment::saveTakesReturn ? "NEW_MAP" : "EXISTING_MAP") +
                              "\\.txt not saved: the program ended"),
                     Not(HasSubstr("end box")), HasSubstr("exit code 0"));
        break;
    case EndMoment::lastLogWriteFails:
        said = AllOf(
            ContainsRegex(std::string(bySignal ? "Velkora Tuner: " : "end box: ") +
                          "Error saveLogData: .*DATA_folder.txt .*101 rows were not written and are lost"),
            Not(HasSubstr("kept")), HasSubstr("exit code 0"));
        break;
    default:
        said = AllOf(Not(HasSubstr("end box")), HasSubstr("exit code 0"));
        break;
    }
    EXPECT_EXIT(runProgramUntilEnded(c), ::testing::ExitedWithCode(0), said);
}

INSTANTIATE_TEST_SUITE_P(
    Moments, ProgramEnded,
    ::testing::Values(
        EndCase{"SIGTERMWithAMessageBoxOpen", EndMoment::messageBox, EndedBy::signal},
        EndCase{"SIGTERMWithAFileDialogOpen", EndMoment::fileDialog, EndedBy::signal},
        EndCase{"SIGTERMWithTheFileNotFoundBoxOpen", EndMoment::fileNotFound, EndedBy::signal},
        EndCase{"SIGTERMWithTheReplaceQuestionOpen", EndMoment::replaceQuestion, EndedBy::signal},
        EndCase{"SIGTERMWithAFileListsMenuOpen", EndMoment::fileListMenu, EndedBy::signal},
        EndCase{"SIGTERMWithAMenuOpenOverTheMapsWindow", EndMoment::mapsMenu, EndedBy::signal},
        EndCase{"SIGTERMAsTheSaveDialogTakesReturn", EndMoment::saveTakesReturn, EndedBy::signal},
        EndCase{"SIGTERMAsTheReplaceQuestionTakesYes", EndMoment::replaceTakesYes, EndedBy::signal},
        EndCase{"SIGTERMWithADialogNothingCloses", EndMoment::unclosableDialog, EndedBy::signal},
        EndCase{"SIGTERMWithTheTuningHelpersSaveDialogOpenedLate", EndMoment::helperSaveDialog,
                EndedBy::signal},
        EndCase{"SIGTERMWithTheViewersOpenDialogOpenedLate", EndMoment::viewerOpenDialog, EndedBy::signal},
        EndCase{"SIGTERMWithTheFlasherOpen", EndMoment::flasher, EndedBy::signal},
        EndCase{"SIGTERMDuringSaveAllsParameters", EndMoment::saveAllParameters, EndedBy::signal},
        EndCase{"SIGTERMDuringSaveAllsMaps", EndMoment::saveAllMaps, EndedBy::signal},
        EndCase{"SIGTERMWithAMessageHeld", EndMoment::heldMessage, EndedBy::signal},
        EndCase{"SIGTERMWhenTheLastLogWriteFails", EndMoment::lastLogWriteFails, EndedBy::signal},
        EndCase{"UsersCloseAgreedDuringSaveAllsMaps", EndMoment::saveAllMaps, EndedBy::usersClose},
        EndCase{"UsersCloseWithAMessageHeld", EndMoment::heldMessage, EndedBy::usersClose},
        EndCase{"UsersCloseWithAMenuOpenOverTheMapsWindow", EndMoment::mapsMenu, EndedBy::usersClose},
        EndCase{"UsersCloseWhenTheLastLogWriteFails", EndMoment::lastLogWriteFails, EndedBy::usersClose}),
    [](const auto& info) { return info.param.name; });

INSTANTIATE_TEST_SUITE_P(
    Moments, ShutDown,
    ::testing::Values(ShutDownCase{"mapRead", Work::mapRead}, ShutDownCase{"readAll", Work::readAll},
                      ShutDownCase{"mapSend", Work::mapSend}, ShutDownCase{"saveAll", Work::saveAll},
                      ShutDownCase{"pageRead", Work::pageRead}, ShutDownCase{"liveOnly", Work::liveOnly},
                      ShutDownCase{"messageBox", Work::messageBox}),
    [](const auto& info) { return info.param.name; });

} // namespace
