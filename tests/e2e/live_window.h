#pragma once
// The main window on the simulated ECU's pseudo-terminal as the user connects it: the first port,
// the live poll at its fastest (10 ms), the maps window open, and the program's own pauses, so
// that the records come at the line's own pace. For the cases that watch the live records and
// the notices themselves. A case's SetUp calls openWindow(), hooks what it watches, then
// connectWindow().
#include "app/frmZorv2.h"
#include "e2e/pty_bench.h"
#include "maps/frmMaps_V4.h"
#include "platform/comports.h"
#include "platform/pacer.h"
#include "platform/prompts.h"
#include "sim/ecu_simulator.h"
#include "support/events.h"
#include "support/program_state.h"
#include "support/windows.h"

#include <QComboBox>
#include <gtest/gtest.h>
#include <memory>

class LiveWindowOnPty : public ::testing::Test {
  protected:
    void openWindow() {
        unloadEveryWindow();
        setRunPortMapping(1, QString::fromStdString(sim.slavePath()));
        window = std::make_unique<frmZorv2>();
    }
    // Opens the maps window and connects (call under ASSERT_NO_FATAL_FAILURE).
    void connectWindow() {
        window->ComboPort->setCurrentIndex(0);
        window->ComboRefresh->setCurrentIndex(0);
        window->ComboRefresh_Click();
        window->btnKartat_Click();
        ASSERT_TRUE(fMaps);
        window->btnConnect_Click();
        ASSERT_TRUE(window->Connected) << window->windowTitle().toStdString();
        ASSERT_TRUE(sim.waitForConnection(true, lineTimeoutMs));
    }
    void TearDown() override {
        setPacketTap({});
        if (window && window->Connected) window->btnConnect_Click();
        window.reset();
        unloadEveryWindow();
    }

    template <class F> bool pumpUntil(F done) { return waitForEvents(done, lineTimeoutMs); }

    ProgramStateGuard programState;
    ScriptedPrompts prompts;
    ecusim::EcuSimulator sim;
    std::unique_ptr<frmZorv2> window;
};
