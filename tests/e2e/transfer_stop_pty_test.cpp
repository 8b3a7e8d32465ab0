// Long transfers against the simulated ECU on a pseudo-terminal whose line goes part-way, either
// because the ECU hangs up or because the user presses Disconnect: the transfer stops there,
// sends nothing more, queues nothing, shows no "DONE" text and leaves the main window's caption
// saying why.
#include "basic/datetext.h"
#include "data/eepromfile.h"
#include "e2e/param_seeds.h"
#include "e2e/pty_bench.h"
#include "legacy/frmMaps_Large.h"
#include "legacy/largepwm.h"
#include "link/sequence.h"
#include "maps/frmMaps_V4.h"
#include "params/frmVlk4GenPar.h"
#include "params/frmVlk4parameters.h"
#include "params/parameterpage.h"
#include "platform/clock.h"
#include "platform/programfolder.h"
#include "platform/prompts.h"
#include "support/events.h"
#include "support/files.h"

#include <QPushButton>
#include <QRegularExpression>
#include <QTabBar>
#include <atomic>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <memory>

namespace {

enum class LineEnd { hangUp, disconnect };

// The ECU's values that let every page's read end well.
void seedTheEcu(ecusim::EcuModel& m) {
    m.setEeprom(200, {0x1B, 0x58});
    m.setEeprom(216, {0x02});
    seedMeasurementScales(m);
}

// Read ALL against the seeded ECU, so that every page holds values to write back.
void readAllFromTheSeededEcu(PtyBench& bench) {
    seedTheEcu(bench.sim.model());
    bench.window.btnReadAll->click();
    ASSERT_TRUE(bench.pumpUntil([] { return pendingEEReads.empty(); }));
}

class TransferStopsOnPty : public ::testing::TestWithParam<LineEnd> {
  protected:
    TransferStopsOnPty() {
        setClock([] { return QDateTime(QDate(2024, 1, 31), QTime(14, 5, 9)); });
        watchCaptions(&bench.window);
    }
    ~TransferStopsOnPty() override {
        bench.pacer.beforeEvents = {};
        delete fMaps.data();
        frmVlk4parameters::unload();
    }

    // Every caption the window shows from now on.
    void watchCaptions(QWidget* window) {
        QObject::connect(window, &QWidget::windowTitleChanged, window,
                         [this](const QString& text) { captions.push_back(text); });
    }

    // At the first event pump after reached() holds, the line goes: once every frame sent so far
    // has arrived (a marker on the line) and, when given, the program has taken in what settled()
    // waits for (the ECU's answers to them), the ECU hangs up or the user presses Disconnect.
    // Pumps of a transfer that begin with the port closed after that are counted: a transfer
    // that goes on past the end of its line pumps again (the command that ran it may let events
    // run once it has ended, to take in the line's end).
    void endLineWhen(std::function<bool()> reached, std::function<bool()> settled = {}) {
        endLineAtPump(std::move(reached), true, std::move(settled));
    }
    // The same with frames still on their way: no marker, so what the program handed to the
    // port after the ECU went deaf (deafAfter) is lost with the line.
    void cutLineWhen(std::function<bool()> reached, std::function<bool()> settled = {}) {
        endLineAtPump(std::move(reached), false, std::move(settled));
    }
    void endLineAtPump(std::function<bool()> reached, bool marked, std::function<bool()> settled) {
        bench.pacer.beforeEvents = [this, reached, marked, settled] {
            if (ended) {
                if (!bench.window.MSComm1->portOpen() && SequenceRun::running()) ++pumpsAfterTheEnd;
                return;
            }
            if (!reached()) return;
            ended = true;
            if (marked) ASSERT_TRUE(bench.mark());
            // The transfer waits in this pump meanwhile: nothing more of it goes out.
            if (settled) ASSERT_TRUE(bench.pumpUntil(settled));
            captionsBeforeTheEnd = captions.size();
            rawAtTheEnd = bench.sim.rawReceived().size();
            if (GetParam() == LineEnd::hangUp)
                bench.sim.hangUp();
            else
                bench.window.btnConnect->click();
        };
    }
    int received(uint8_t command) const {
        const std::vector<ReceivedFrame> frames = bench.sim.received();
        return int(std::count_if(frames.begin(), frames.end(),
                                 [command](const ReceivedFrame& f) { return f.command == command; }));
    }

    // What every stopped transfer leaves: the line ended where the test ended it and nothing
    // came after, the main window's caption says why, no caption since said "DONE", and no read
    // waits for an answer.
    void expectStoppedTruthfully() {
        ASSERT_TRUE(ended) << "the transfer ran to its end before the line went";
        // The main window hears of a lost line from the event loop, and then drops the reads
        // still waiting; a Disconnect has done both by now.
        if (GetParam() == LineEnd::hangUp)
            ASSERT_TRUE(bench.pumpUntil([&] {
                return std::any_of(captions.begin(), captions.end(),
                                   [](const QString& c) { return c.contains("Error Connection lost: "); });
            }));
        EXPECT_TRUE(bench.window.statusCaption().contains(whyText()))
            << bench.window.statusCaption().toStdString();
        EXPECT_TRUE(bench.sim.waitForConnection(false, lineTimeoutMs));
        EXPECT_EQ(bench.sim.rawReceived().size(), rawAtTheEnd)
            << "nothing reached the ECU after the line went";
        EXPECT_EQ(pumpsAfterTheEnd, 0) << "the transfer went on after its line was gone";
        // Pages finished before the end may say so; nothing after it does.
        for (size_t i = captionsBeforeTheEnd; i < captions.size(); ++i)
            EXPECT_FALSE(captions[i].contains("DONE") || captions[i].contains("have been sent"))
                << captions[i].toStdString();
        EXPECT_TRUE(pendingEEReads.empty());
        EXPECT_FALSE(SequenceRun::running());
    }

    void readEverything() {
        readAllFromTheSeededEcu(bench);
        watchCaptions(frmVlk4parameters::loaded());
        captions.clear();
    }
    // The parameter window's caption after a stopped write-all: where it stopped.
    void expectParameterWindowSaysWhere() {
        const QString title = frmVlk4parameters::loaded()->windowTitle();
        EXPECT_TRUE(title.startsWith("Transfer stopped at Writing ")) << title.toStdString();
        EXPECT_TRUE(title.endsWith(whyText())) << title.toStdString();
    }
    // The user connects again once the line is back (an ECU that hung up is gone: the user plugs
    // in another) and everything works: the car texts and live records come in.
    void connectAgain() {
        ecusim::EcuSimulator* ecu = &bench.sim;
        if (GetParam() == LineEnd::hangUp) {
            fresh = std::make_unique<ecusim::EcuSimulator>();
            fresh->model().setLiveMoving(false);
            setRunPortMapping(1, QString::fromStdString(fresh->slavePath()));
            ecu = fresh.get();
        }
        ecu->model().setEeprom(30, {'R', 'i', 't', 'm', 'o', 0});
        ecu->clearReceived();
        ASSERT_TRUE(clickThroughEventLoop(bench.window.btnConnect, lineTimeoutMs));
        ASSERT_TRUE(bench.window.Connected) << bench.window.statusCaption().toStdString();
        ASSERT_TRUE(ecu->waitForConnection(true, lineTimeoutMs));
        ASSERT_TRUE(bench.pumpUntil([&] {
            const std::vector<ReceivedFrame> frames = ecu->received();
            return bench.window.txtName[0]->text() == "Ritmo" && pendingEEReads.empty() &&
                   std::count_if(frames.begin(), frames.end(),
                                 [](const ReceivedFrame& f) { return f.command == reqLiveData; }) >= 2;
        })) << bench.window.txtName[0]->text().toStdString();
    }
    void disconnectAgain() {
        ASSERT_TRUE(clickThroughEventLoop(bench.window.btnConnect, lineTimeoutMs));
        EXPECT_FALSE(bench.window.Connected);
    }
    // Why the transfer stopped, as the captions say it.
    static QString whyText() {
        return GetParam() == LineEnd::hangUp ? connectionLostText : transferStoppedByDisconnectText;
    }

    // The ECU plugged in after one that hung up; it outlives the main window's port.
    std::unique_ptr<ecusim::EcuSimulator> fresh;
    PtyBench bench;
    ScriptedPrompts prompts;
    std::vector<QString> captions;
    size_t captionsBeforeTheEnd = 0;
    bool ended = false;
    int pumpsAfterTheEnd = 0;
    size_t rawAtTheEnd = 0;
};

// The parameter writes a page's write-all sends when every value is known.
int writeStepsOf(const Sequence& sequence) {
    return int(std::count_if(sequence.steps().begin(), sequence.steps().end(), [](const SequenceStep& step) {
        return !step.isCaption && !step.isMessage && step.kind == StepKind::Write;
    }));
}

// Far enough into a write-all that several pages are behind it and several ahead.
constexpr int writesBeforeTheEnd = 120;

TEST_P(TransferStopsOnPty, TheParameterWriteAllStopsWhereItsLineWent) {
    ASSERT_TRUE(bench.connected);
    readEverything();
    endLineWhen([&] { return received(reqParamWrite) >= writesBeforeTheEnd; });

    EXPECT_NE(frmVlk4parameters::loaded()->WriteAll(), sequenceDone);

    expectStoppedTruthfully();
    expectParameterWindowSaysWhere();
    EXPECT_TRUE(prompts.seen.empty()) << "nothing it did not reach is reported as skipped";
}

// The caption and a message say what the ECU may have got: the parameters handed to the port up
// to the stop (here all of them reached it), none confirmed, and no map.
TEST_P(TransferStopsOnPty, SaveAllStopsWithItsParametersAndWritesNoMap) {
    ASSERT_TRUE(bench.connected);
    readEverything();
    ASSERT_FALSE(fMaps.isNull()) << "Read ALL made the maps window";
    watchCaptions(fMaps.data());
    endLineWhen([&] { return received(reqParamWrite) >= writesBeforeTheEnd; });

    bench.window.btnSaveAll->click();

    expectStoppedTruthfully();
    expectParameterWindowSaysWhere();
    EXPECT_EQ(received(reqMapCellWrite), 0);
    const int written = received(reqParamWrite);
    EXPECT_GE(written, writesBeforeTheEnd);
    const WritesSent sent = frmVlk4parameters::loaded()->writesSent();
    EXPECT_EQ(sent.sent, written) << "what the program counts is what reached the ECU";
    EXPECT_GT(sent.of, written);
    const QString caption = bench.window.statusCaption();
    // Every write went out before the marker: here "up to" is all of them.
    EXPECT_TRUE(caption.endsWith(
        QStringLiteral(
            " - Parameters sent: up to %1 of %2, none confirmed (the ECU acknowledges no parameter "
            "write) - Maps written: none. Not written: Fuel1 map, Ignition1 map, Fuel2 map, "
            "Ignition2 map, xMap0, xMap1, pwm map3.")
            .arg(written)
            .arg(sent.of)))
        << caption.toStdString();
    ASSERT_EQ(prompts.seen.size(), 2u) << "the question, then what the ECU got";
    EXPECT_EQ(prompts.seen[1].text, caption);
    EXPECT_EQ(prompts.seen[1].icon, MsgIcon::Exclamation);
    EXPECT_TRUE(bench.window.btnSaveAll->isEnabled());
}

// "Read ALL" stopped in a map whose tab is not shown (the ECU fell silent): the maps window's
// caption names that map. Then "Save All" cut in the third map: the caption and a message say
// what the ECU got, counted as its record counts it: the first two maps stored, so many cells
// of the third, not stored, and none of the rest.
TEST_P(TransferStopsOnPty, SaveAllCutInAMapSaysHowManyOfItsCellsTheEcuGot) {
    ASSERT_TRUE(bench.connected);
    ecusim::EcuModel& m = bench.sim.model();
    seedTheEcu(m);
    // Three maps whole, then 11 blocks of "Ignition2 map" (tab 4; tab 1 is shown).
    constexpr int answeredMapRequests = 3 * 34 + 11;
    bench.sim.silenceAfter(reqMapRead, answeredMapRequests);
    bench.settleWhenTakenIn(msgMapBlock, [] { return answeredMapRequests; });
    bench.window.btnReadAll->click();
    bench.pacer.answersSettled = {};
    ASSERT_FALSE(fMaps.isNull());
    EXPECT_EQ(bench.window.statusCaption(), "MAP 4/7 Ignition2 map not read whole: 11 of 34 blocks received");
    EXPECT_EQ(fMaps->TabStrip1->currentIndex(), 0);
    EXPECT_EQ(fMaps->windowTitle(),
              "Ignition2 map: Downloading data: 11 of 34 blocks received, map not read whole");
    // The ECU answers again (the load source it left unanswered stays asked for: the bench
    // holds the timers that would ask again).
    bench.sim.clearFaults();
    watchCaptions(fMaps.data());
    captions.clear();
    const int from = bench.markers;
    ASSERT_TRUE(bench.mark());

    // The line goes at the pump after the 195th cell of "Fuel2 map", once the ECU has had every
    // cell sent and the program has taken in its acknowledgements.
    constexpr int cutCells = 195;
    const int32_t cellsBefore = mapCellWritesSent, acksBefore = writeAckCount;
    const int storedBefore = m.mapCellWrites();
    endLineWhen([&] { return mapCellWritesSent - cellsBefore >= 2 * 1024 + cutCells; },
                [&] { return writeAckCount - acksBefore >= mapCellWritesSent - cellsBefore; });
    bench.window.btnSaveAll->click();

    expectStoppedTruthfully();
    // What the ECU got since the "Save All" began.
    std::map<std::pair<int, int>, int> cells;
    for (const Frame& f : bench.between(from + 1, reqMapCellWrite))
        ++cells[{f.data.at(0), f.data.at(1)}];
    std::vector<Bytes> groups;
    for (const Frame& f : bench.between(from + 1, reqApplyGroup))
        if (f.data.at(0) == 1 || f.data.at(0) == 255) groups.push_back(f.data);
    EXPECT_EQ(cells,
              (std::map<std::pair<int, int>, int>{{{0, 2}, 1024}, {{1, 2}, 1024}, {{4, 2}, cutCells}}));
    EXPECT_EQ(groups, std::vector<Bytes>(2, Bytes{1, 2})) << "the first two maps stored, no restart";
    const int fuel2Cells = cells[{4, 2}];
    EXPECT_EQ(m.mapCellWrites() - storedBefore, 2 * 1024 + fuel2Cells) << "the ECU took every cell it got";
    const QString got =
        QStringLiteral(" - Maps written: Fuel1 map, Ignition1 map. Fuel2 map not stored (ECU confirmed %1 "
                       "of 1024 cells). Not written: Ignition2 map, xMap0, xMap1, pwm map3.")
            .arg(fuel2Cells);
    const QString caption = bench.window.statusCaption();
    EXPECT_TRUE(caption.contains(whyText())) << caption.toStdString();
    EXPECT_TRUE(caption.contains(got)) << caption.toStdString();
    ASSERT_EQ(prompts.seen.size(), 2u) << "the question, then what the ECU got";
    EXPECT_EQ(prompts.seen[1].text, caption);
    EXPECT_EQ(fMaps->windowTitle(), "Transfer stopped at MAP 3/7 Fuel2 map: " + whyText());
}

// The ECU hears the first ten writes of the ALS page, after the Inputs page that asks for the
// restart; the program goes on handing writes to the port until the line goes. Those never
// reached the ECU: the account says how many went out at most, that the ECU confirmed none (it
// acknowledges no parameter write), that no map was written and that the ECU was not restarted.
TEST_P(TransferStopsOnPty, SaveAllCutWithParametersInFlightClaimsNoneOfThemWritten) {
    ASSERT_TRUE(bench.connected);
    readEverything();
    const frmVlk4parameters* parameters = frmVlk4parameters::loaded();
    int heard = 10;                         // of the ALS page
    for (size_t page = 0; page < 7; ++page) // General .. Inputs
        heard += writeStepsOf(
            qobject_cast<const ParameterPage*>(parameters->parColl.at(page))->writeAllSequence());
    bench.sim.deafAfter(reqParamWrite, heard);
    const int takenBefore = bench.sim.model().eepromWrites();
    // Writes went out after the last one the ECU heard once it has thrown bytes away; by the
    // last page they have at the latest.
    cutLineWhen([&] { return bench.sim.bytesLost() > 0 || bench.window.statusCaption() == "Writing 10/10"; },
                [&] { return bench.sim.bytesLost() > 0; });

    bench.window.btnSaveAll->click();

    expectStoppedTruthfully();
    expectParameterWindowSaysWhere();
    EXPECT_EQ(received(reqParamWrite), heard);
    EXPECT_EQ(bench.sim.model().eepromWrites() - takenBefore, heard);
    EXPECT_EQ(received(reqMapCellWrite), 0);
    EXPECT_EQ(bench.sim.model().restarts(), 0);
    const WritesSent sent = parameters->writesSent();
    EXPECT_GT(sent.sent, heard) << "writes went out that the ECU never got";
    const QString said =
        QStringLiteral(
            " - Parameters sent: up to %1 of %2, none confirmed (the ECU acknowledges no parameter "
            "write) - Maps written: none. Not written: Fuel1 map, Ignition1 map, Fuel2 map, "
            "Ignition2 map, xMap0, xMap1, pwm map3. - ECU not restarted: restart it with \"Restart "
            "device\" before the input settings take effect")
            .arg(sent.sent)
            .arg(sent.of);
    const QString caption = bench.window.statusCaption();
    EXPECT_TRUE(caption.endsWith(said)) << caption.toStdString();
    EXPECT_TRUE(caption.contains(whyText())) << caption.toStdString();
    ASSERT_EQ(prompts.seen.size(), 2u) << "the question, then what the ECU got";
    EXPECT_EQ(prompts.seen[1].text, caption);
}

// The ECU hears 195 cells of "Fuel2 map" and acknowledges each; the program goes on sending the
// map's cells until the line goes. The account counts the cells the ECU confirmed, not those
// handed to the port, says how many more went unconfirmed, and that the ECU was not restarted.
TEST_P(TransferStopsOnPty, SaveAllCutWithCellsInFlightCountsTheCellsTheEcuConfirmed) {
    ASSERT_TRUE(bench.connected);
    readEverything();
    constexpr int heardCells = 195;
    bench.sim.deafAfter(reqMapCellWrite, 2 * 1024 + heardCells);
    const int32_t cellsBefore = mapCellWritesSent, acksBefore = writeAckCount;
    const int storedBefore = bench.sim.model().mapCellWrites();
    const int from = bench.markers;
    ASSERT_TRUE(bench.mark());
    // Fifty cells after the last one the ECU heard, while the map's cells go out, the line goes
    // once the ECU has thrown away what reached it of them and the program has taken in every
    // acknowledgement the ECU gave.
    constexpr int cellsInFlight = 50;
    cutLineWhen(
        [&] { return mapCellWritesSent - cellsBefore >= 2 * 1024 + heardCells + cellsInFlight; },
        [&] { return writeAckCount - acksBefore >= 2 * 1024 + heardCells && bench.sim.bytesLost() > 0; });

    bench.window.btnSaveAll->click();

    expectStoppedTruthfully();
    std::map<std::pair<int, int>, int> cells;
    for (const Frame& f : bench.between(from + 1, reqMapCellWrite))
        ++cells[{f.data.at(0), f.data.at(1)}];
    EXPECT_EQ(cells,
              (std::map<std::pair<int, int>, int>{{{0, 2}, 1024}, {{1, 2}, 1024}, {{4, 2}, heardCells}}));
    const int acknowledged = bench.sim.model().mapCellWrites() - storedBefore - 2 * 1024;
    EXPECT_EQ(acknowledged, heardCells);
    EXPECT_EQ(mapCellWritesSent - cellsBefore, 2 * 1024 + heardCells + cellsInFlight)
        << "cells went out that the ECU never got";
    EXPECT_EQ(bench.sim.model().restarts(), 0);
    const QString said =
        QStringLiteral(
            " - Maps written: Fuel1 map, Ignition1 map. Fuel2 map not stored (ECU confirmed %1 of "
            "1024 cells; %2 more sent, not confirmed). Not written: Ignition2 map, xMap0, xMap1, pwm "
            "map3. - ECU not restarted: restart it with \"Restart device\" before the input settings "
            "take effect")
            .arg(acknowledged)
            .arg(cellsInFlight);
    const QString caption = bench.window.statusCaption();
    EXPECT_TRUE(caption.endsWith(said)) << caption.toStdString();
    EXPECT_TRUE(caption.contains(whyText())) << caption.toStdString();
    EXPECT_FALSE(caption.contains("Parameters")) << "a cell acknowledged after them shows they arrived";
    ASSERT_EQ(prompts.seen.size(), 2u) << "the question, then what the ECU got";
    EXPECT_EQ(prompts.seen[1].text, caption);
    EXPECT_EQ(fMaps->windowTitle(), "Transfer stopped at MAP 3/7 Fuel2 map: " + whyText());
}

// The line goes right behind a cell of "Fuel2 map" whose acknowledgement the program has not taken
// in: the ECU hangs up once it has taken its 195th cell (the acknowledgements it had not handed to
// the line yet go with it), or the user presses Disconnect right after the 287th went out. The
// account says how many cells the ECU confirmed and how many more went unconfirmed; however the
// acknowledgements were timed, the ECU holds at least the first number and at most both together.
TEST_P(TransferStopsOnPty, SaveAllCutRightBehindACellSaysHowManyWentUnconfirmed) {
    ASSERT_TRUE(bench.connected);
    readEverything();
    ecusim::EcuModel& m = bench.sim.model();
    const int32_t cellsBefore = mapCellWritesSent;
    const int storedBefore = m.mapCellWrites(), receivedBefore = received(reqMapCellWrite);
    const bool hangUp = GetParam() == LineEnd::hangUp;
    const int cut = hangUp ? 195 : 287;
    if (hangUp)
        bench.sim.hangUpAfter(reqMapCellWrite, 2 * 1024 + cut);
    else
        bench.pacer.beforeEvents = [&] {
            // The pass after the cell, before it takes anything in: no acknowledgement of the
            // cell can have come.
            if (ended || mapCellWritesSent - cellsBefore != 2 * 1024 + cut) return;
            ended = true;
            bench.window.btnConnect->click();
        };

    bench.window.btnSaveAll->click();
    bench.pacer.beforeEvents = {};

    const int fuel2Sent = mapCellWritesSent - cellsBefore - 2 * 1024;
    if (hangUp) {
        ASSERT_TRUE(bench.sim.isHungUp());
        ASSERT_TRUE(bench.pumpUntil([&] { return bench.window.statusCaption().contains(whyText()); }));
        EXPECT_GE(fuel2Sent, cut);
    } else {
        ASSERT_TRUE(ended);
        EXPECT_EQ(fuel2Sent, cut) << "nothing after the Disconnect";
        // What went to the port before the Disconnect reaches the ECU all the same.
        ASSERT_TRUE(bench.sim.waitForCommand(reqMapCellWrite, size_t(receivedBefore + 2 * 1024 + cut),
                                             lineTimeoutMs));
    }
    ASSERT_TRUE(bench.pumpUntil([&] { return m.mapCellWrites() - storedBefore >= 2 * 1024 + cut; }));
    const int stored = m.mapCellWrites() - storedBefore - 2 * 1024; // of "Fuel2 map"
    EXPECT_EQ(stored, cut);
    EXPECT_EQ(m.restarts(), 0);

    const QString caption = bench.window.statusCaption();
    static const QRegularExpression said(
        " - Maps written: Fuel1 map, Ignition1 map\\. Fuel2 map not stored \\(ECU confirmed (\\d+) of 1024 "
        "cells(?:; (\\d+) more sent, not confirmed)?\\)\\. Not written: Ignition2 map, xMap0, xMap1, pwm "
        "map3\\. - ECU not restarted: restart it with \"Restart device\" before the input settings take "
        "effect$");
    const QRegularExpressionMatch match = said.match(caption);
    ASSERT_TRUE(match.hasMatch()) << caption.toStdString();
    const int confirmed = match.captured(1).toInt(), unconfirmed = match.captured(2).toInt();
    EXPECT_LE(confirmed, stored) << caption.toStdString();
    EXPECT_LE(stored, confirmed + unconfirmed)
        << "the ECU took cells the account does not mention: " << caption.toStdString();
    EXPECT_EQ(confirmed + unconfirmed, fuel2Sent) << "each cell sent counted once";
    EXPECT_TRUE(caption.contains(whyText())) << caption.toStdString();
    EXPECT_FALSE(caption.contains("Parameters")) << "a cell acknowledged after them shows they arrived";
    ASSERT_TRUE(bench.pumpUntil([&] { return prompts.seen.size() >= 2; }));
    ASSERT_EQ(prompts.seen.size(), 2u) << "the question, then what the ECU got";
    EXPECT_EQ(prompts.seen[1].text, caption);
}

TEST_P(TransferStopsOnPty, ReadAllStopsWithItsParametersAndReadsNoMap) {
    ASSERT_TRUE(bench.connected);
    endLineWhen([&] { return received(reqParamRead) >= 150; });

    bench.window.btnReadAll->click();

    expectStoppedTruthfully();
    const QString title = frmVlk4parameters::loaded()->windowTitle();
    EXPECT_TRUE(title.startsWith("Transfer stopped at Reading ")) << title.toStdString();
    EXPECT_EQ(received(reqMapRead), 0);
    EXPECT_TRUE(bench.window.btnReadAll->isEnabled());
}

// Once the line is back and the user presses Connect, the captions no longer say how the last
// connection ended while everything works: the car texts and live records come in, the main
// window has its own caption back and so has the parameter window, which said where the read
// stopped.
TEST_P(TransferStopsOnPty, AConnectAfterTheStopTakesBackTheProgramsCaption) {
    ASSERT_TRUE(bench.connected);
    endLineWhen([&] { return received(reqParamRead) >= 150; });
    bench.window.btnReadAll->click();
    expectStoppedTruthfully();
    EXPECT_TRUE(bench.window.statusCaption().contains(whyText()));
    const frmVlk4parameters* parameters = frmVlk4parameters::loaded();
    EXPECT_TRUE(parameters->windowTitle().endsWith(whyText())) << parameters->windowTitle().toStdString();

    connectAgain();
    EXPECT_EQ(bench.window.windowTitle(), mainWindowCaption) << bench.window.windowTitle().toStdString();
    EXPECT_EQ(parameters->windowTitle(), " Velkora4 parameters") << parameters->windowTitle().toStdString();
    disconnectAgain();
}

// The same for the maps window, where "Read ALL" stopped in its second map. A caption that says
// something else stays: the parameter window's, whose read "Read ALL" ran whole before its maps.
TEST_P(TransferStopsOnPty, AConnectAfterTheStopTakesBackTheMapsWindowsCaption) {
    ASSERT_TRUE(bench.connected);
    seedTheEcu(bench.sim.model());
    endLineWhen([&] { return received(reqMapRead) >= 34 + 5; });
    bench.window.btnReadAll->click();
    expectStoppedTruthfully();
    ASSERT_FALSE(fMaps.isNull());
    EXPECT_EQ(fMaps->windowTitle(), "Transfer stopped at MAP 2/7 Ignition1 map: " + whyText())
        << fMaps->windowTitle().toStdString();
    const QString parametersSaid = frmVlk4parameters::loaded()->windowTitle();
    EXPECT_TRUE(parametersSaid.startsWith("ALL Parameters read DONE. ")) << parametersSaid.toStdString();

    connectAgain();
    EXPECT_EQ(fMaps->windowTitle(), "Maps") << fMaps->windowTitle().toStdString();
    EXPECT_EQ(frmVlk4parameters::loaded()->windowTitle(), parametersSaid);
    disconnectAgain();
}

// And where one map's read, started from its editor's read picture, stopped.
TEST_P(TransferStopsOnPty, AConnectAfterAnEditorsStoppedReadTakesBackTheMapsWindowsCaption) {
    ASSERT_TRUE(bench.connected);
    bench.window.btnKartat->click();
    ASSERT_FALSE(fMaps.isNull());
    watchCaptions(fMaps.data());
    endLineWhen([&] { return received(reqMapRead) >= 10; });
    ASSERT_TRUE(clickThroughEventLoop(fMaps->fInjMap->imgHae, lineTimeoutMs));
    expectStoppedTruthfully();
    EXPECT_EQ(fMaps->windowTitle(), whyText()) << fMaps->windowTitle().toStdString();

    connectAgain();
    EXPECT_EQ(fMaps->windowTitle(), "Maps") << fMaps->windowTitle().toStdString();
    disconnectAgain();
}

TEST_P(TransferStopsOnPty, TheBackupStopsAndLeavesTheEarlierFileWhole) {
    ASSERT_TRUE(bench.connected);
    // An earlier backup of the same minute: the file a finished backup would add its lines to.
    const QString path = programFile(ecuEEFileName(currentDateTime()));
    const QByteArray earlier = "200;7000;frmVlk4GenPar;TextBox;txtGen;0\r\n";
    writeBytes(path, earlier);
    endLineWhen([&] { return received(reqParamRead) >= 300; });

    bench.window.btnBackup->click();

    expectStoppedTruthfully();
    EXPECT_FALSE(eeBackupMode);
    EXPECT_EQ(fileBytes(path), earlier);
    const QString text = "Backup EEPROM not saved: " + whyText();
    EXPECT_TRUE(runQueuedPrompts()); // what the event loop shows once the transfer has returned
    ASSERT_EQ(prompts.seen.size(), 1u);
    EXPECT_EQ(prompts.seen[0].text, text);
    for (const QString& caption : captions)
        EXPECT_FALSE(caption.contains(" reading : 10000 /10000")) << "the backup stopped part-way";
}

TEST_P(TransferStopsOnPty, TheOlderPwmTableSendStopsWithoutClaimingItWasSent) {
    ASSERT_TRUE(bench.connected);
    newCommunication = 0;
    for (int i = 0; i < 1024; ++i)
        pwmMapOut[size_t(i)] = i % 100;
    auto large = std::make_unique<frmMaps_Large>();
    large->Form_Load(15375);
    watchCaptions(large.get());
    // The send pauses once after each cell, after one pause before the first. Its pumps are no
    // count of cells: a receive event handled meanwhile pumps too.
    const int cellsBeforeTheEnd = 30, sleepsBefore = bench.pacer.sleeps;
    endLineWhen([&] { return bench.pacer.sleeps - sleepsBefore >= 1 + cellsBeforeTheEnd; });

    large->btnSavePWM_Click();

    expectStoppedTruthfully();
    EXPECT_EQ(large->windowTitle(), notConnectedText);
    // The cells up to the end, each whole, and no closing frame.
    const std::vector<uint8_t> raw = bench.sim.rawReceived();
    const std::vector<uint8_t> closing = {0x6F, 0x90, 0x58, 0xA7};
    EXPECT_EQ(std::search(raw.begin(), raw.end(), closing.begin(), closing.end()), raw.end());
    std::vector<uint8_t> cells;
    for (int i = pwmTableFirstCell; i < pwmTableFirstCell + cellsBeforeTheEnd; ++i) {
        const auto v = uint8_t(i % 100);
        cells.insert(cells.end(), {0x50, uint8_t(i), uint8_t(i), v, v, 0xAF});
    }
    EXPECT_NE(std::search(raw.begin(), raw.end(), cells.begin(), cells.end()), raw.end());
}

// "Save All" against an ECU that falls silent part-way while the line stays up: it takes and
// acknowledges nothing more, though it still gets every frame. The account names one count per
// map, the cells the ECU confirmed of those it got; parameters not followed by any acknowledgement
// are counted as sent, none confirmed. Every number in it is one the ECU's record holds.
struct SilentFrom {
    const char* name;
    uint8_t command; // the ECU falls silent after this many frames of it
    int heard;
    int acknowledgedCells; // of the map it falls silent in
};

// "Save All" on a line that stays up.
class SaveAllBench {
  protected:
    SaveAllBench() {
        setClock([] { return QDateTime(QDate(2024, 1, 31), QTime(14, 5, 9)); });
    }
    ~SaveAllBench() {
        bench.pacer.beforeEvents = {};
        delete fMaps.data();
        frmVlk4parameters::unload();
    }
    int received(uint8_t command) const { return framesOf(bench.sim, command); }
    // The restarts ({255, 0}) among the group codes that arrived after marker `from`.
    int restartsAfter(int from) const {
        int restarts = 0;
        for (const Frame& f : bench.between(from, reqApplyGroup))
            if (f.data == Bytes{255, 0}) ++restarts;
        return restarts;
    }

    PtyBench bench;
    ScriptedPrompts prompts;
};

class SaveAllWithASilentEcu : public SaveAllBench, public ::testing::TestWithParam<SilentFrom> {};

TEST_P(SaveAllWithASilentEcu, TheAccountCountsWhatTheEcuConfirmed) {
    const SilentFrom& c = GetParam();
    ASSERT_TRUE(bench.connected);
    readAllFromTheSeededEcu(bench);
    ecusim::EcuModel& m = bench.sim.model();
    const int takenBefore = m.eepromWrites(), storedBefore = m.mapCellWrites();
    const int from = bench.markers;
    ASSERT_TRUE(bench.mark());
    bench.sim.silenceAfter(c.command, c.heard);
    // The wait after a map's cells lasts until the acknowledgements the ECU gives are in: all of
    // them for the maps before the one it falls silent in (whole maps already sent).
    const int32_t cellsBefore = mapCellWritesSent;
    bench.pacer.beforeEvents = [&] {
        const int mapsSentWhole = (mapCellWritesSent - cellsBefore - 1) / 1024;
        if (c.command == reqMapCellWrite && mapsSentWhole == c.heard / 1024)
            bench.pacer.acknowledgedCells = c.acknowledgedCells;
    };
    if (c.command == reqParamWrite) bench.pacer.acknowledgedCells = 0;
    // The restart after the maps goes into the silence.
    bench.pacer.restartAnswered = false;
    const int restartsBefore = m.restarts();
    const int32_t startsBefore = deviceStartsSeen;

    bench.window.btnSaveAll->click();
    bench.pacer.beforeEvents = {};

    ASSERT_TRUE(bench.window.MSComm1->portOpen()) << "the line stays up";
    ASSERT_TRUE(bench.mark());
    // The ECU's record: what it got and what it took (and acknowledged).
    std::map<int, int> cellsGot;
    for (const Frame& f : bench.between(from + 1, reqMapCellWrite))
        ++cellsGot[f.data.at(0)];
    const int parametersGot = int(bench.between(from + 1, reqParamWrite).size());
    const int cellsTaken = m.mapCellWrites() - storedBefore;
    const WritesSent sent = frmVlk4parameters::loaded()->writesSent();
    EXPECT_EQ(sent.sent, parametersGot);
    EXPECT_EQ(restartsAfter(from + 1), 1) << "the restart the input settings ask for went";
    EXPECT_EQ(m.restarts(), restartsBefore) << "into the silence";
    EXPECT_EQ(deviceStartsSeen, startsBefore);
    const QString caption = bench.window.statusCaption();
    const QString notRestarted = QStringLiteral(
        " - ECU not restarted: restart it with \"Restart device\" before the input settings take effect");
    QString expected;
    if (c.command == reqParamWrite) {
        EXPECT_EQ(m.eepromWrites() - takenBefore, c.heard);
        EXPECT_EQ(cellsGot, (std::map<int, int>{{0, 1024}}));
        EXPECT_EQ(cellsTaken, 0);
        expected =
            QStringLiteral("Parameters sent: %1 of %2, none confirmed (the ECU acknowledges no parameter "
                           "write) - MAP 1/7 Fuel1 map not written: ECU confirmed %3 of %4 cells, map not "
                           "stored - Maps written: none. Fuel1 map not stored (ECU confirmed %3 of %4 "
                           "cells; %5 more sent, not confirmed). Not written: Ignition1 map, Fuel2 map, "
                           "Ignition2 map, xMap0, xMap1, pwm map3.")
                .arg(parametersGot)
                .arg(sent.of)
                .arg(cellsTaken)
                .arg(cellsGot[0])
                .arg(cellsGot[0] - cellsTaken) +
            notRestarted;
    } else {
        EXPECT_EQ(m.eepromWrites() - takenBefore, parametersGot);
        EXPECT_EQ(cellsGot, (std::map<int, int>{{0, 1024}, {1, 1024}, {4, 1024}}));
        EXPECT_EQ(cellsTaken, c.heard);
        expected =
            QStringLiteral("MAP 3/7 Fuel2 map not written: ECU confirmed %1 of %2 cells, map not stored - "
                           "Maps written: Fuel1 map, Ignition1 map. Fuel2 map not stored (ECU confirmed "
                           "%1 of %2 cells; %3 more sent, not confirmed). Not written: Ignition2 map, xMap0, "
                           "xMap1, pwm map3.")
                .arg(cellsTaken - 2 * 1024)
                .arg(cellsGot[4])
                .arg(cellsGot[4] - (cellsTaken - 2 * 1024)) +
            notRestarted;
    }
    EXPECT_EQ(caption, expected);
    ASSERT_FALSE(prompts.seen.empty());
    EXPECT_EQ(prompts.seen.back().text, caption);
    EXPECT_EQ(prompts.seen.back().icon, MsgIcon::Exclamation);
}

// An ECU that takes every parameter, every map and the restart, but never announces its start:
// nothing shows that the input settings took effect, so the account says to restart it, in the
// caption and in a message, though every map was written; so it does for the parameters alone.
class SaveAllOnPty : public SaveAllBench, public ::testing::Test {};

TEST_F(SaveAllOnPty, ARestartLeftUnansweredIsReported) {
    ASSERT_TRUE(bench.connected);
    readAllFromTheSeededEcu(bench);
    ecusim::EcuModel& m = bench.sim.model();
    bench.sim.leaveUnanswered(reqApplyGroup);
    bench.pacer.restartAnswered = false;
    const int restartsBefore = m.restarts(), storedBefore = m.mapCellWrites();
    const int32_t startsBefore = deviceStartsSeen;
    const int from = bench.markers;
    ASSERT_TRUE(bench.mark());

    bench.window.btnSaveAll->click();

    ASSERT_TRUE(bench.window.MSComm1->portOpen());
    ASSERT_TRUE(bench.mark());
    EXPECT_EQ(m.mapCellWrites() - storedBefore, 7 * 1024) << "every map taken";
    EXPECT_EQ(restartsAfter(from + 1), 1);
    EXPECT_EQ(m.restarts(), restartsBefore + 1) << "the ECU restarted";
    EXPECT_EQ(deviceStartsSeen, startsBefore) << "without a word";
    const QString expected = allMapsWrittenText + nowText() +
                             " - ECU not restarted: restart it with \"Restart device\" before the input "
                             "settings take effect";
    EXPECT_EQ(bench.window.statusCaption(), expected);
    ASSERT_TRUE(bench.pumpUntil([&] { return prompts.seen.size() >= 2; }));
    ASSERT_EQ(prompts.seen.size(), 2u) << "the question, then the account";
    EXPECT_EQ(prompts.seen[1].text, expected);
    EXPECT_EQ(prompts.seen[1].icon, MsgIcon::Exclamation);

    // The parameters alone, without a maps window: the same.
    delete fMaps.data();
    prompts.seen.clear();
    bench.window.btnSaveAll->click();
    ASSERT_TRUE(bench.mark());
    EXPECT_EQ(restartsAfter(from + 2), 1);
    EXPECT_EQ(m.restarts(), restartsBefore + 2);
    EXPECT_EQ(deviceStartsSeen, startsBefore);
    const QString caption = bench.window.statusCaption();
    EXPECT_TRUE(caption.startsWith("ALL Parameters writing DONE. ")) << caption.toStdString();
    EXPECT_TRUE(caption.endsWith(" - ECU not restarted: restart it with \"Restart device\" before the input "
                                 "settings take effect"))
        << caption.toStdString();
    ASSERT_TRUE(bench.pumpUntil([&] { return prompts.seen.size() >= 2; }));
    ASSERT_EQ(prompts.seen.size(), 2u) << "the question, then the account";
    EXPECT_EQ(prompts.seen[1].text, caption);
}

INSTANTIATE_TEST_SUITE_P(
    SilentFrom, SaveAllWithASilentEcu,
    ::testing::Values(SilentFrom{"ThreeHundredParameters", reqParamWrite, 300, 0},
                      SilentFrom{"TheThirdMapsCell196", reqMapCellWrite, 2 * 1024 + 195, 195}),
    [](const ::testing::TestParamInfo<SilentFrom>& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(LineEnds, TransferStopsOnPty,
                         ::testing::Values(LineEnd::hangUp, LineEnd::disconnect),
                         [](const ::testing::TestParamInfo<LineEnd>& info) {
                             return info.param == LineEnd::hangUp ? std::string("HangUp")
                                                                  : std::string("Disconnect");
                         });

} // namespace
