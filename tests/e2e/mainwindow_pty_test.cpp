// The main window's Connect, poll and Disconnect against the simulated ECU on a real
// pseudo-terminal.
#include "app/frmZorv2.h"
#include "data/globals.h"
#include "link/baudrate.h"
#include "link/dispatcher.h"
#include "link/params.h"
#include "link/protocol.h"
#include "link/receiver.h"
#include "platform/comports.h"
#include "platform/picturebox.h"
#include "platform/serialport.h"
#include "sim/ecu_simulator.h"
#include "support/program_state.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>

namespace {

std::vector<uint8_t> textBytes(const std::string& text) {
    std::vector<uint8_t> bytes(text.begin(), text.end());
    bytes.push_back(0);
    return bytes;
}

class MainWindowOnPty : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        setRunPortMapping(1, QString::fromStdString(sim.slavePath()));
        window = std::make_unique<frmZorv2>();
        window->ComboPort->setCurrentIndex(0);
        setPacketTap([this](uint8_t command, int32_t length, const std::vector<uint8_t>&) {
            if (command == msgLiveData && length == 31) ++liveRecords;
        });
    }
    void TearDown() override {
        if (window->Connected) window->btnConnect_Click();
        window.reset();
    }

    // Runs the event loop until the condition holds (or a generous time passed).
    template <class F> bool pumpUntil(F done, int ms = 5000) {
        QElapsedTimer t;
        t.start();
        while (!done() && t.elapsed() < ms)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return done();
    }
    void connectAt(const char* baud) {
        window->ComboBaud->setCurrentIndex(window->ComboBaud->findText(baud));
        window->btnConnect_Click();
        ASSERT_TRUE(window->Connected) << window->windowTitle().toStdString();
        ASSERT_TRUE(sim.waitForConnection(true, 5000));
    }
    std::vector<ecusim::ReceivedFrame> framesOf(uint8_t command) const {
        std::vector<ecusim::ReceivedFrame> out;
        for (const auto& f : sim.received())
            if (f.command == command) out.push_back(f);
        return out;
    }

    ProgramStateGuard programState;
    QTemporaryDir dir;
    ecusim::EcuSimulator sim;
    std::unique_ptr<frmZorv2> window;
    int liveRecords = 0;
};

TEST_F(MainWindowOnPty, ConnectOpensAt57600AndRaisesTheTerminalTo115200) {
    connectAt("115200");
    EXPECT_EQ(window->MSComm1->settings(), "57600,N,8,1") << "opened with the fixed settings";
    EXPECT_EQ(sim.currentBaud(), 115200) << "read back from the terminal itself";
    EXPECT_EQ(getBaudRate(*window->MSComm1), 115200);
    EXPECT_EQ(window->btnConnect->text(), "Disconnect");
    window->Timer1_Timer();
    EXPECT_EQ(window->lblState->text(), "COM1; 115200 Connected");
    ASSERT_TRUE(pumpUntil([&] { return liveRecords >= 1; })) << "the ECU answers at the new speed";
}

TEST_F(MainWindowOnPty, Choosing57600KeepsThePortAt57600) {
    connectAt("57600");
    EXPECT_EQ(sim.currentBaud(), 57600);
    window->Timer1_Timer();
    EXPECT_EQ(window->lblState->text(), "COM1; 57600 Connected");
}

TEST_F(MainWindowOnPty, TheTwoTextReadsFillCarInfoThenCarName) {
    // Texts that fill the sizes asked for: car info 100 characters, car name 19.
    std::string info;
    while (info.size() < 100)
        info += "Track day setup, 98 octane, semi-slicks. ";
    info.resize(100);
    const std::string name = "Blue wagon, 2.0 16V";
    ASSERT_EQ(name.size(), 19u);
    sim.model().setEeprom(50, textBytes(info));
    sim.model().setEeprom(30, textBytes(name));
    connectAt("115200");
    ASSERT_TRUE(sim.waitForCommand(reqParamRead, 2, 5000));
    const auto reads = framesOf(reqParamRead);
    ASSERT_GE(reads.size(), 2u);
    EXPECT_EQ(reads[0].data, (std::vector<uint8_t>{50, 0, 100, 0}))
        << "car info first: offset 50, 100 characters";
    EXPECT_EQ(reads[1].data, (std::vector<uint8_t>{30, 0, 19, 0}))
        << "then car name: offset 30, 19 characters";
    ASSERT_TRUE(pumpUntil([&] { return window->txtName[0]->text() == QString::fromStdString(name); }))
        << window->txtName[0]->text().toStdString();
    EXPECT_EQ(window->txtInfo[0]->text(), QString::fromStdString(info));
    EXPECT_TRUE(pendingEEReads.empty());
}

TEST_F(MainWindowOnPty, ThePollAsksForLiveRecordsAtTheChosenIntervalAndTheyReachTheLiveTable) {
    ecusim::LiveValues engine = ecusim::defaultLiveValues();
    engine.rpm = 3456;
    engine.lambdaHundredths = 93;
    engine.warningBits = 0x8001;
    sim.model().setLiveMoving(false);
    sim.model().setLiveValues(engine);

    window->ComboRefresh->setCurrentIndex(2); // "50"
    window->ComboRefresh_Click();
    EXPECT_EQ(window->TimerRequestData->interval(), 50);
    connectAt("115200");
    ASSERT_TRUE(pumpUntil([&] { return liveRecords >= 5; }));
    const auto polls = framesOf(reqLiveData);
    ASSERT_GE(polls.size(), 5u);
    for (const auto& p : polls)
        EXPECT_EQ(p.data, std::vector<uint8_t>{1});
    EXPECT_GE(window->BytesReceived, 5 * 36);

    EXPECT_EQ(parameterTable[0].raw, 3456);
    EXPECT_DOUBLE_EQ(parameterTable[6].value, 0.93);
    EXPECT_EQ(parameterTable[24].raw, 0x8001);
    window->Timer1_Timer();
    EXPECT_EQ(window->lblBytesRec->text(), QString::number(window->BytesReceived));
    EXPECT_EQ(window->imgStatus2Led[0]->picture(), ledGreen) << "warning word from the ECU";
    EXPECT_EQ(window->imgStatus2Led[15]->picture(), ledGreen);
    EXPECT_EQ(window->imgStatus2Led[1]->picture(), ledGrey);
}

TEST_F(MainWindowOnPty, DisconnectStopsThePoll) {
    connectAt("57600");
    ASSERT_TRUE(pumpUntil([&] { return framesOf(reqLiveData).size() >= 2; }));
    window->btnConnect_Click();
    EXPECT_FALSE(window->Connected);
    EXPECT_FALSE(window->MSComm1->portOpen());
    EXPECT_FALSE(window->TimerRequestData->isActive());
    EXPECT_EQ(window->lblState->text(), notConnectedText);
    ASSERT_TRUE(sim.waitForConnection(false, 5000));
    sim.clearReceived();
    const int bytes = window->BytesReceived;
    pumpUntil([] { return false; }, 300);
    EXPECT_TRUE(framesOf(reqLiveData).empty()) << "no poll after Disconnect";
    window->Timer1_Timer();
    EXPECT_EQ(window->lblState->text(), notConnectedText);
    EXPECT_EQ(window->lblBytesRec->text(), QString::number(bytes));
}

TEST_F(MainWindowOnPty, APortThatCannotBeOpenedGivesTheErrorCaption) {
    setRunPortMapping(2, dir.filePath("no-such-serial-device"));
    window->ComboPort->setCurrentIndex(1);
    window->btnConnect_Click();
    static const QRegularExpression caption(
        QStringLiteral("^\\d\\d:\\d\\d:\\d\\d  Error Port not available: .*COM2"));
    EXPECT_TRUE(caption.match(window->windowTitle()).hasMatch()) << window->windowTitle().toStdString();
    EXPECT_FALSE(window->Connected);
    EXPECT_FALSE(window->MSComm1->portOpen());
    EXPECT_FALSE(window->TimerRequestData->isActive()) << "the poll is stopped";
    EXPECT_EQ(window->btnConnect->text(), "Connect");

    // The same window connects once a good port is chosen.
    window->ComboPort->setCurrentIndex(0);
    connectAt("57600");
    EXPECT_TRUE(window->TimerRequestData->isActive());
}

} // namespace
