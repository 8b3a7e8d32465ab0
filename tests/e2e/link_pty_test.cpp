// The program's serial port and receiver against the simulated ECU on a real pseudo-terminal.
#include "app/frmZorv2.h"
#include "link/baudrate.h"
#include "link/compacket.h"
#include "link/dispatcher.h"
#include "link/protocol.h"
#include "link/receiver.h"
#include "platform/comports.h"
#include "platform/errors.h"
#include "platform/pacer.h"
#include "platform/serialport.h"
#include "sim/ecu_simulator.h"
#include "support/program_state.h"
#include "support/windows.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

struct Seen {
    uint8_t command;
    std::vector<uint8_t> data;
};

class PtyLink : public ::testing::Test {
  protected:
    void SetUp() override {
        unloadEveryWindow();
        setRunPortMapping(1, QString::fromStdString(sim.slavePath()));
        // These tests put every request on the line themselves: the window's poll stays off.
        window.TimerRequestData->stop();
        window.MSComm1->setCommPort(1);
        window.MSComm1->setSettings("57600,N,8,1");
        window.MSComm1->setPortOpen(true);
        ASSERT_TRUE(sim.waitForConnection(true, 5000));
        setPacketTap([this](uint8_t c, int32_t l, const std::vector<uint8_t>& d) {
            seen.push_back({c, std::vector<uint8_t>(d.begin(), d.begin() + l)});
            if (onDispatch) onDispatch();
        });
    }
    void TearDown() override {
        if (window.MSComm1->portOpen()) window.MSComm1->setPortOpen(false);
        // The live display a record sets off loads the windows it writes into.
        unloadEveryWindow();
    }

    // Runs the event loop until the condition holds (or a generous time passed).
    template <class F> bool pumpUntil(F done, int ms = 5000) { return waitForEvents(done, ms); }
    size_t liveAnswers() const {
        return static_cast<size_t>(
            std::count_if(seen.begin(), seen.end(), [](const Seen& s) { return s.command == msgLiveData; }));
    }

    ProgramStateGuard programState;
    ecusim::EcuSimulator sim;
    frmZorv2 window;
    std::vector<Seen> seen;
    std::function<void()> onDispatch;
};

TEST_F(PtyLink, RequestGoesOutAndTheFramedAnswerReachesTheDispatcher) {
    // Counted when the answer is dispatched: the live display it sets off may load the hidden
    // older settings window, whose own read brings more bytes afterwards.
    int32_t bytesAtAnswer = -1;
    onDispatch = [&] {
        if (bytesAtAnswer < 0) bytesAtAnswer = window.BytesReceived;
    };
    sendComPacket(reqLiveData, {1}, 1);
    ASSERT_TRUE(sim.waitForCommand(reqLiveData, 1, 5000));
    EXPECT_EQ(sim.received().at(0).data, std::vector<uint8_t>{1});
    ASSERT_TRUE(pumpUntil([&] { return liveAnswers() == 1; }));
    EXPECT_EQ(seen.at(0).data.size(), 31u);
    EXPECT_EQ(bytesAtAnswer, 36);
    EXPECT_EQ(window.windowTitle(), mainWindowCaption);
}

TEST_F(PtyLink, FaultsOnTheLineDoNotStopTheNextGoodFrame) {
    sim.corruptNextAnswers(1);
    sendComPacket(reqLiveData, {1}, 1);
    ASSERT_TRUE(
        pumpUntil([&] { return window.windowTitle().contains(" CRC error: cmd 52 len: 31 ~crc: "); }));
    EXPECT_EQ(liveAnswers(), 0u);

    sim.setGarbage({0x00, 0xBB, 0x70, 0x09, 0x42});
    sendComPacket(reqLiveData, {1}, 1);
    ASSERT_TRUE(pumpUntil([&] { return liveAnswers() == 1; }));
    // The first live record loads the hidden older settings window, whose one-byte read must be
    // answered before the next fault is set, or the drop below could take that answer instead.
    sim.waitForCommand(reqParamRead, 1, 2000);
    pumpUntil(
        [&] {
            return std::any_of(seen.begin(), seen.end(),
                               [](const Seen& s) { return s.command == msgParamValue; });
        },
        2000);

    sim.clearFaults();
    sim.dropNextAnswers(1);
    sendComPacket(reqLiveData, {1}, 1);
    sendComPacket(reqLiveData, {1}, 1);
    ASSERT_TRUE(pumpUntil([&] { return liveAnswers() == 2; }));
    ASSERT_TRUE(sim.waitForCommand(reqLiveData, 4, 5000));
}

TEST_F(PtyLink, BytesArrivingWhileTheReceiverPumpsEventsAreStillDrained) {
    // The receiver's last event pump runs a timer whose handler waits while the ECU sends the
    // next frame (as a message box or a paced transfer would). The bytes land in the port's
    // buffer while the receive handler is still running, so no new receive signal comes for
    // them, and no later byte follows to raise one.
    bool first = true;
    onDispatch = [&] {
        if (!first) return;
        first = false;
        QTimer::singleShot(0, [&] {
            sim.send({msgParamValue, {0x10, 0x00, 0x07}});
            waitForEvents([&] { return window.MSComm1->inBufferCount() >= 8; }, 5000);
        });
    };
    sim.send({msgWriteAck, {1}});
    ASSERT_TRUE(pumpUntil([&] { return seen.size() >= 2; }));
    EXPECT_EQ(seen.at(1).command, msgParamValue);
}

TEST_F(PtyLink, BaudRateIsRaisedOnTheOpenTerminal) {
    EXPECT_EQ(getBaudRate(*window.MSComm1), 57600);
    setBaudRate(*window.MSComm1, 115200);
    EXPECT_EQ(getBaudRate(*window.MSComm1), 115200);
    EXPECT_EQ(sim.currentBaud(), 115200) << "read back from the terminal itself";
    setBaudRate(*window.MSComm1, 256000);
    EXPECT_EQ(sim.currentBaud(), 256000);
    sendComPacket(reqLiveData, {1}, 1);
    ASSERT_TRUE(pumpUntil([&] { return liveAnswers() == 1; }));

    window.MSComm1->setPortOpen(false);
    for (auto call :
         {+[](SerialPort& p) { setBaudRate(p, 115200); }, +[](SerialPort& p) { getBaudRate(p); }}) {
        try {
            call(*window.MSComm1);
            ADD_FAILURE() << "no error on a closed port";
        } catch (const ProgramError& e) {
            EXPECT_EQ(e.number(), 8018);
            EXPECT_EQ(e.description(), "Operation valid only when the port is open");
            EXPECT_EQ(e.source(), "MSComm1");
        }
    }
}

TEST_F(PtyLink, HangUpLeavesTheProgramRunning) {
    sim.hangUp();
    sendComPacket(reqLiveData, {1}, 1);
    pumpUntil([] { return false; }, 200);
    EXPECT_TRUE(seen.empty());
}

} // namespace
