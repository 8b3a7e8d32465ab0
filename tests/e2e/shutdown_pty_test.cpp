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
#include "maps/frmBaseMap2.h"
#include "maps/frmMaps_V4.h"
#include "maps/mapcoll.h"
#include "params/frmVlk4IgnPar.h"
#include "params/frmVlk4Inputs.h"
#include "params/frmVlk4parameters.h"
#include "platform/programfolder.h"
#include "platform/quitsignals.h"
#include "support/files.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>
#include <sys/ioctl.h>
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
                if (window) window->close();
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
    int blocks = 0, acks = 0, values = 0;
    const Work work = GetParam().work;
    clicks->onFrame = [&](uint8_t command, int32_t, const std::vector<uint8_t>& data) {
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
    // A "Read ALL" reaches its maps only after every parameter page, at the program's own pace.
    ASSERT_TRUE(waitForEvents([&] { return !window; }, 4 * lineTimeoutMs)) << "the main window did not close";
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
        EXPECT_TRUE(watch.caption.contains(transferStoppedByDisconnectText)) << watch.caption.toStdString();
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
        EXPECT_TRUE(watch.caption.contains(transferStoppedByDisconnectText)) << watch.caption.toStdString();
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

INSTANTIATE_TEST_SUITE_P(
    Moments, ShutDown,
    ::testing::Values(ShutDownCase{"mapRead", Work::mapRead}, ShutDownCase{"readAll", Work::readAll},
                      ShutDownCase{"mapSend", Work::mapSend}, ShutDownCase{"saveAll", Work::saveAll},
                      ShutDownCase{"pageRead", Work::pageRead}, ShutDownCase{"liveOnly", Work::liveOnly},
                      ShutDownCase{"messageBox", Work::messageBox}),
    [](const auto& info) { return info.param.name; });

} // namespace
