#pragma once
// The main window with its port open on the simulated ECU, from start-up state, for end-to-end
// tests. No other window is loaded when it starts, and none it loaded outlives it.
#include "app/frmZorv2.h"
#include "data/globals.h"
#include "link/binding.h"
#include "link/compacket.h"
#include "link/dispatcher.h"
#include "link/params.h"
#include "link/protocol.h"
#include "link/receiver.h"
#include "link/sequence.h"
#include "platform/comports.h"
#include "platform/pacer.h"
#include "platform/serialport.h"
#include "sim/ecu_simulator.h"
#include "support/events.h"
#include "support/program_state.h"
#include "support/windows.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTimer>
#include <algorithm>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <set>
#include <utility>

using ecusim::Frame;
using ecusim::ReceivedFrame;
using Bytes = std::vector<uint8_t>;

// How long a wait for an expected answer may take before the test gives up. Waits end as soon as
// the answer is there, so this only bounds a failure; a whole Read ALL under the sanitizers on a
// fully loaded machine can take longer than five seconds.
constexpr int lineTimeoutMs = 20000;

// EEPROM contents as the ECU stores them, high byte first: a single and a 16-bit word.
inline Bytes singleBytes(float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    return {uint8_t(bits >> 24), uint8_t(bits >> 16), uint8_t(bits >> 8), uint8_t(bits)};
}
inline Bytes wordBytes(int v) {
    return {uint8_t((v >> 8) & 0xFF), uint8_t(v & 0xFF)};
}

// Marker frames: group codes no page uses, which the ECU takes without an answer.
inline bool isLineMarker(const ReceivedFrame& f) {
    return f.command == reqApplyGroup && !f.data.empty() && f.data[0] == 0xEE;
}

// Puts marker number `marker` (counted from 0) on the line and waits until the simulator has it:
// every frame sent before it has arrived, and has been answered, by then.
inline bool markLine(const ecusim::EcuSimulator& sim, int marker) {
    sendComPacket(reqApplyGroup, {0xEE, static_cast<uint8_t>(marker)}, 2);
    return sim.waitFor(
        [marker](const std::vector<ReceivedFrame>& frames) {
            return std::count_if(frames.begin(), frames.end(), isLineMarker) > marker;
        },
        lineTimeoutMs);
}

// The maps (number, kind) whose cells reached an ECU.
inline std::set<std::pair<int, int>> mapsWritten(const ecusim::EcuSimulator& sim) {
    std::set<std::pair<int, int>> maps;
    for (const ReceivedFrame& f : sim.received())
        if (f.command == reqMapCellWrite) maps.insert({f.data.at(0), f.data.at(1)});
    return maps;
}

// How many frames of command reached an ECU.
inline int framesOf(const ecusim::EcuSimulator& sim, uint8_t command) {
    const std::vector<ReceivedFrame> frames = sim.received();
    return int(std::count_if(frames.begin(), frames.end(),
                             [command](const ReceivedFrame& f) { return f.command == command; }));
}

// Sleeps return at once, as with FastPacer, except a map write's 500 ms wait for the ECU's
// acknowledgements: cell packets go out at full speed, but their acknowledgements take real
// time to come back over the line, so that wait lasts (letting events run) until the program has
// taken in an acknowledgement for every cell write that went out since the write's first cell
// (each of its cells is followed by its 4 ms pause; a realtime change sent meanwhile counts
// too), or for acknowledgedCells of them when the test made the ECU fall silent after those.
// A write that ended (its wait came, or its line went) leaves nothing owed to the next one.
// Likewise "Save All"'s wait for the ECU's answer to its restart (pauses of 250 ms): its first
// pause lasts, letting events run, until the program has taken in a start message, unless the
// test made the ECU leave the restart unanswered (restartAnswered false).
class PtyPacer : public FastPacer {
  public:
    void sleepMs(int ms) override {
        FastPacer::sleepMs(ms);
        // The pauses after the first follow one that waited.
        const bool restartWaited = previousSleepMs_ == 250 && ms == 250;
        previousSleepMs_ = lastSleepMs = ms;
        if (ms == 250 && restartAnswered && !restartWaited) {
            const int32_t startsBefore = deviceStartsSeen;
            waitForEvents([&] { return deviceStartsSeen != startsBefore; }, lineTimeoutMs);
        }
        if (ms == 4) {
            if (writeEnded_) {
                // The cell before this pause is not taken in yet: no events ran since it went.
                writeEnded_ = false;
                writesBefore_ = mapCellWritesSent - 1;
                acksBefore_ = writeAckCount;
            }
            ++cells_;
        }
        if (ms != 500) return;
        const int due = std::min(mapCellWritesSent - writesBefore_, acknowledgedCells);
        waitForEvents([&] { return writeAckCount - acksBefore_ >= due; }, lineTimeoutMs);
        writeEnded_ = true;
    }
    void doEvents() override {
        ++passDepth_;
        FastPacer::doEvents();
        --passDepth_;
        if (transferStopped()) writeEnded_ = true;
    }
    // Whether the pass running now (beforeEvents included) is no other pass's nested one, such
    // as the closing pass of a receive event taken in by an outer pass.
    bool outermostPass() const { return passDepth_ == 1; }
    // A transfer's bounded wait for the answers to its requests (a map read's blocks, a
    // read-all's values) lasts, letting events run, until they are in or answersSettled() says
    // that nothing more will come (a test that made the ECU fall silent): answers take real time
    // on the line, however fast the sleeps.
    bool awaitAnswers(const std::function<bool()>& done, int) override {
        ++answerWaits;
        waitForEvents([&] { return done() || (answersSettled && answersSettled()); }, lineTimeoutMs);
        return done();
    }
    std::function<bool()> answersSettled;
    // How many such waits began.
    int answerWaits = 0;
    int acknowledgedCells = std::numeric_limits<int>::max();
    bool restartAnswered = true;
    // The length of the last sleep, for a test that waits at the pump after one of its own.
    int lastSleepMs = 0;
    // Map cells sent so far, by every write (their pauses counted).
    int cellsSent() const { return cells_; }

  private:
    int passDepth_ = 0;
    int previousSleepMs_ = 0;
    int cells_ = 0;
    int32_t writesBefore_ = 0;
    bool writeEnded_ = true;
    int32_t acksBefore_ = writeAckCount;
};

// The main window with its port open on the simulator; its timers are held still so that only
// the test's own requests reach the line.
struct PtyBench {
    PtyBench() {
        unloadEveryWindow();
        for (QTimer* timer : window.findChildren<QTimer*>())
            timer->stop();
        setRunPortMapping(1, QString::fromStdString(sim.slavePath()));
        window.MSComm1->setCommPort(1);
        window.MSComm1->setSettings("57600,N,8,1");
        window.MSComm1->setPortOpen(true);
        connected = sim.waitForConnection(true, lineTimeoutMs);
        page.setObjectName("frmVlk4GenPar");
        box = new QLineEdit(&page);
        box->setObjectName("txtGen");
        box->setProperty("index", 0);
        check = new QCheckBox(&page);
        check->setObjectName("CheckCorMap");
        check->setProperty("index", 1);
    }
    ~PtyBench() {
        setPacketTap({});
        pacer.answersSettled = {};
        unloadEveryWindow();
        if (window.MSComm1->portOpen()) window.MSComm1->setPortOpen(false);
    }

    template <class F> bool pumpUntil(F done) { return waitForEvents(done, lineTimeoutMs); }
    // As pumpUntil, for as long as a write goes on at the machine's pace: false once
    // lineTimeoutMs pass without a write sent, acknowledged or a restart answered.
    template <class F> bool pumpWhileWriting(F done) {
        return waitWhileMoving(
            done, [] { return mapCellWritesSent + paramWritesSent + writeAckCount + deviceStartsSeen; },
            lineTimeoutMs);
    }
    // The wait for answers at the end of a read ends once the ECU has had every request sent
    // so far (a marker on the line behind them) and the program has taken in (takenIn) as many
    // answers of `command` as the ECU gave.
    void settleWhenTakenIn(uint8_t command, std::function<int()> given) {
        setPacketTap([this, command](uint8_t c, int32_t, const std::vector<uint8_t>&) {
            if (c == command) ++takenIn;
        });
        pacer.answersSettled = [this, given] {
            if (markedAtWait != pacer.answerWaits) {
                markedAtWait = pacer.answerWaits;
                EXPECT_TRUE(mark());
            }
            return takenIn >= given();
        };
    }
    // The next marker on the line (see markLine); the frames between two are read by between().
    bool mark() { return markLine(sim, markers++); }
    // The frames of one command that arrived between marker `from` and the next one.
    std::vector<Frame> between(int from, uint8_t command) const {
        std::vector<Frame> out;
        int seen = 0;
        for (const ReceivedFrame& f : sim.received()) {
            if (isLineMarker(f)) {
                ++seen;
                continue;
            }
            if (seen == from && f.command == command) out.push_back(f);
        }
        return out;
    }

    ProgramStateGuard programState;
    PtyPacer pacer;
    ecusim::EcuSimulator sim;
    frmZorv2 window;
    bool connected = false;
    int markers = 0;
    int takenIn = 0;
    int markedAtWait = -1;
    QWidget page;
    QLineEdit* box;
    QCheckBox* check;
};
