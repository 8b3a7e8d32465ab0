// Closing the program at any moment of a tuner's work: the main window as the program makes it
// (deleted once closed), connected at the 10 ms poll with the maps window open, is closed by the
// user during a transfer started by a click that came while live records flowed, or with no
// transfer at all, or right after answering a message box under which live records went on. The
// shut-down runs (settings stored, the port closed, every window unloaded, a transfer stopped as
// on "Disconnect" without its "DONE"), and nothing freed by it is touched afterwards (the
// sanitizer build checks that).
#include "app/startup.h"
#include "data/regstrings.h"
#include "e2e/param_seeds.h"
#include "e2e/pty_bench.h"
#include "e2e/receive_clicks.h"
#include "maps/frmBaseMap2.h"
#include "maps/frmMaps_V4.h"
#include "maps/mapcoll.h"
#include "params/frmVlk4IgnPar.h"
#include "params/frmVlk4parameters.h"

#include <QComboBox>
#include <QPointer>
#include <QPushButton>
#include <gtest/gtest.h>
#include <optional>
#include <string>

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

class ShutDown : public ::testing::TestWithParam<ShutDownCase> {
  protected:
    ShutDown() {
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
    ~ShutDown() override {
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
}

INSTANTIATE_TEST_SUITE_P(
    Moments, ShutDown,
    ::testing::Values(ShutDownCase{"mapRead", Work::mapRead}, ShutDownCase{"readAll", Work::readAll},
                      ShutDownCase{"mapSend", Work::mapSend}, ShutDownCase{"saveAll", Work::saveAll},
                      ShutDownCase{"pageRead", Work::pageRead}, ShutDownCase{"liveOnly", Work::liveOnly},
                      ShutDownCase{"messageBox", Work::messageBox}),
    [](const auto& info) { return info.param.name; });

} // namespace
