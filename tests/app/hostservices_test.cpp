// What the other windows use of the main window: the live poll held off around a transfer, one
// transfer at a time, and the main window's connection, byte count and live values.
#include "app/frmZorv2.h"
#include "link/eepromupload.h"
#include "link/host.h"
#include "link/sequence.h"
#include "platform/prompts.h"
#include "platform/serialport.h"
#include "support/program_state.h"
#include "support/windows.h"

#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>

namespace {

// Builds a new main window on an in-memory serial port for each test, so no real port is needed.
// The tests change the window's own fields and widgets, then check what linkHost(), PollPause and
// SequenceRun make of them. PollPause and SequenceRun act through their lifetime, so the inner
// braces in the tests decide when a pause or a sequence ends.
class HostServices : public ::testing::Test {
  protected:
    void SetUp() override {
        window = std::make_unique<frmZorv2>();
        port = new MemorySerialPort;
        window->setMSComm1(port);
    }
    void TearDown() override {
        window.reset();
        unloadEveryWindow();
    }

    // Declared before the window, so it is constructed first and destroyed last, after TearDown
    // has closed the windows.
    ProgramStateGuard programState;
    std::unique_ptr<frmZorv2> window;
    MemorySerialPort* port = nullptr;
};

TEST_F(HostServices, APollPauseRestoresThePollOnEveryWayOut) {
    LinkHost* host = linkHost();
    ASSERT_EQ(host, window.get());
    ASSERT_TRUE(window->TimerRequestData->isActive()) << "the poll runs from load on";

    {
        PollPause pause;
        EXPECT_FALSE(window->TimerRequestData->isActive());
        EXPECT_FALSE(host->livePollActive());
    }
    EXPECT_TRUE(window->TimerRequestData->isActive());

    // The throw unwinds the block, so only the destructor of the pause can restart the poll here.
    EXPECT_THROW(
        {
            PollPause pause;
            throw std::runtime_error("a transfer step failed");
        },
        std::runtime_error);
    EXPECT_TRUE(window->TimerRequestData->isActive()) << "a raised error leaves the poll running as before";

    // With the poll stopped beforehand, a pause that simply started the timer at its end would
    // fail the checks below, as would an inner pause that did so while the outer one lasts.
    window->TimerRequestData->stop();
    {
        PollPause outer;
        { PollPause inner; }
        EXPECT_FALSE(window->TimerRequestData->isActive());
    }
    EXPECT_FALSE(window->TimerRequestData->isActive()) << "a poll that was off stays off";
}

TEST_F(HostServices, OneSequenceAtATimeWithItsStartersDisabled) {
    // Disabled before the sequence starts, to tell restoring each button's earlier state from
    // enabling them all at the end.
    window->btnBackup->setEnabled(false);
    {
        SequenceRun first;
        ASSERT_TRUE(first.started());
        EXPECT_TRUE(SequenceRun::running());
        // Both objects live to the end of the block, and the refused one is destroyed first.
        SequenceRun second;
        EXPECT_FALSE(second.started()) << "a second sequence is refused while one runs";
        for (QPushButton* b :
             {window->btnReadAll, window->btnSaveAll, window->btnUploadEEPROM, window->cmdFlash})
            EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
    }
    EXPECT_FALSE(SequenceRun::running());
    for (QPushButton* b : {window->btnReadAll, window->btnSaveAll, window->btnUploadEEPROM, window->cmdFlash})
        EXPECT_TRUE(b->isEnabled()) << b->objectName().toStdString();
    EXPECT_FALSE(window->btnBackup->isEnabled()) << "a button keeps the state it had before the sequence";

    SequenceRun third;
    EXPECT_TRUE(third.started()) << "the slot is free again";
}

TEST_F(HostServices, AnUploadIsRefusedWhileAnotherSequenceRuns) {
    ScriptedPrompts prompts;
    // The port is open, so a closed port cannot be the reason for the refusal.
    port->setPortOpen(true);
    SequenceRun running;
    EXPECT_EQ(uploadEEPROMFile(), 0);
    EXPECT_TRUE(prompts.seen.empty()) << "no file is asked for";
    EXPECT_EQ(window->windowTitle(), sequenceBusyText);
    EXPECT_TRUE(port->takeWritten().isEmpty());
}

TEST_F(HostServices, ConnectionByteCountAndLiveValues) {
    LinkHost* host = linkHost();
    EXPECT_FALSE(host->connected());
    window->Connected = true;
    EXPECT_TRUE(host->connected());
    window->Connected = false;

    window->BytesReceived = 1234;
    EXPECT_EQ(host->bytesReceived(), 1234);

    window->lblValue[0]->setText("3000");
    window->lblValue[12]->setText("5.01");
    EXPECT_EQ(host->liveValueText(0), "3000");
    EXPECT_EQ(host->liveValueText(12), "5.01");
    EXPECT_EQ(host->liveValueText(13), "");
    // No label has a negative index, and the lookup is expected to answer with empty text.
    EXPECT_EQ(host->liveValueText(-1), "");
    EXPECT_EQ(host->hostWindow(), window.get());
}

} // namespace
