// Against the simulated ECU on a pseudo-terminal, with live records flowing and every button
// clicked through the event loop: the parameter values that reach the ECU are the ECU's own or
// the user's. An answer that comes after the user's edit of its control does not replace the
// edit, and a map file saved after a write holds what was written, so loading it and writing
// again keeps the ECU's values. One table; each row checks every write on the line and the ECU's
// EEPROM afterwards.
#include "e2e/pty_bench.h"
#include "maps/frmBaseMap2.h"
#include "maps/frmMaps_V4.h"
#include "params/frmVlk4GenPar.h"
#include "params/frmVlk4Inputs.h"
#include "params/frmVlk4parameters.h"
#include "platform/clock.h"
#include "platform/prompts.h"
#include "support/events.h"
#include "support/files.h"
#include "support/user_input.h"

#include <QComboBox>
#include <QPushButton>
#include <QTabBar>
#include <QTemporaryDir>
#include <atomic>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <mutex>
#include <set>

namespace {

const QString atTime = QStringLiteral("14:05:09");
// The parameter window's tabs, from 0.
constexpr int generalTab = 0;
constexpr int inputsTab = 6;

// Which parameter reads the ECU holds back; the simulator's thread asks while the test runs.
struct Holding {
    std::mutex lock;
    std::set<int> offsets;     // reads of these offsets get no answer for now
    std::vector<Frame> held;   // the reads held back
    std::atomic<int> given{0}; // answers the ECU gave to reads
};

// Message boxes get their first button; the file dialogs choose mapFile, whatever the map file's
// save or load says around them.
struct TunerPrompts : ScriptedPrompts {
    PromptAnswer answer(const PromptRequest& request) override {
        if (request.kind == PromptKind::OpenFile || request.kind == PromptKind::SaveFile) {
            seen.push_back(request);
            ++fileDialogs;
            return {MsgAnswer::OK, mapFile};
        }
        return ScriptedPrompts::answer(request);
    }
    QString mapFile;
    int fileDialogs = 0;
};

int offsetOf(const Frame& f) {
    return f.data.at(0) | f.data.at(1) << 8;
}

class ParamTruthOnPty : public ::testing::Test {
  public:
    ParamTruthOnPty() {
        setClock([] { return QDateTime(QDate(2024, 1, 31), QTime(14, 5, 9)); });
        ecusim::EcuModel& model = bench.sim.model();
        bench.sim.setResponder(reqParamRead, [holding = holding, &model](const Frame& r) {
            {
                const std::lock_guard<std::mutex> guard(holding->lock);
                if (holding->offsets.count(offsetOf(r))) {
                    holding->held.push_back(r);
                    return std::vector<Frame>{};
                }
            }
            ++holding->given;
            return model.answer(r);
        });
        bench.settleWhenTakenIn(msgParamValue, [holding = holding] { return holding->given.load(); });
        // The tuner's working state: connected at the 10 ms poll, live records flowing.
        bench.window.TimerRequestData->setInterval(10);
        bench.window.TimerRequestData->start();
    }
    ~ParamTruthOnPty() override {
        bench.window.TimerRequestData->stop();
        delete fMaps.data();
        frmVlk4parameters::unload();
    }

    frmVlk4parameters& parameters() {
        frmVlk4parameters& w = frmVlk4parameters::load();
        w.show();
        return w;
    }
    frmMaps_V4& maps() {
        if (!fMaps) fMaps = new frmMaps_V4;
        fMaps->show();
        return *fMaps;
    }
    // Clicks as the user does, while live records flow.
    void click(QAbstractButton* button) {
        const int polls = framesOf(bench.sim, reqLiveData);
        ASSERT_TRUE(bench.pumpUntil([&] { return framesOf(bench.sim, reqLiveData) >= polls + 2; }))
            << "the live poll does not run";
        ASSERT_TRUE(clickThroughEventLoop(button, lineTimeoutMs)) << button->objectName().toStdString();
    }
    // Clicks a button that asks for a file and waits until the dialog was answered: a click
    // taken while a received frame is handled asks once that has returned.
    void fileClick(QAbstractButton* button) {
        const int before = prompts.fileDialogs;
        click(button);
        ASSERT_TRUE(bench.pumpUntil([&] { return prompts.fileDialogs > before; }))
            << button->objectName().toStdString();
    }
    // Shows a page of the parameter window by a click on its tab.
    void showTab(int index) {
        QTabBar* tabs = parameters().TabStrip1;
        postClick(tabs, tabs->tabRect(index).center());
        ASSERT_TRUE(bench.pumpUntil([&] { return tabs->currentIndex() == index; }));
    }
    void hold(std::set<int> offsets) {
        const std::lock_guard<std::mutex> guard(holding->lock);
        holding->offsets = std::move(offsets);
        holding->held.clear();
    }
    // The ECU answers the reads it held back, late: after the program has stopped waiting.
    void answerHeldReads() {
        std::vector<Frame> held;
        {
            const std::lock_guard<std::mutex> guard(holding->lock);
            held.swap(holding->held);
            holding->offsets.clear();
        }
        ASSERT_FALSE(held.empty()) << "no read was held back";
        const int before = bench.takenIn;
        for (const Frame& read : held)
            for (const Frame& answer : bench.sim.model().answer(read))
                bench.sim.send(answer);
        ASSERT_TRUE(bench.pumpUntil([&] { return bench.takenIn >= before + int(held.size()); }));
    }

    PtyBench bench;
    TunerPrompts prompts;
    QTemporaryDir dir;
    std::shared_ptr<Holding> holding = std::make_shared<Holding>();
};

struct Row {
    const char* name;
    // The ECU's values and what the program reads before the user acts.
    std::function<void(ParamTruthOnPty&)> before;
    // The user's steps whose writes are checked; returns the values the user made, by offset, as
    // the ECU stores them.
    std::function<std::map<int, Bytes>(ParamTruthOnPty&)> act;
};

const Row rows[] = {
    {"a late answer to the General page's read after the user typed, then its Write",
     [](ParamTruthOnPty& t) {
         ecusim::EcuModel& m = t.bench.sim.model();
         m.setEeprom(200, wordBytes(7200));
         m.setEeprom(204, wordBytes(7000));
         m.setEeprom(216, {0x02});
     },
     [](ParamTruthOnPty& t) -> std::map<int, Bytes> {
         frmVlk4parameters& w = t.parameters();
         frmVlk4GenPar& page = *w.fGenPar();
         t.hold({200});
         t.click(page.btnGenRead);
         EXPECT_EQ(w.windowTitle(), "Parameters read, but 1 value(s) did not arrive. " + atTime);
         QLineEdit* limit = page.txtGen[0];
         EXPECT_EQ(limit->text(), "");
         EXPECT_EQ(controlBackColor(limit), waitingColor);
         typeInto(limit, "6000");
         t.answerHeldReads();
         EXPECT_EQ(limit->text(), "6000") << "the late answer replaced what the user typed";
         t.click(page.btnGenWrite);
         return {{200, wordBytes(6000)}};
     }},
    {"a late load-source answer after the user chose a source, then its save",
     [](ParamTruthOnPty& t) {
         frmBaseMap2& fuel = *t.maps().fInjMap;
         t.bench.sim.model().setEeprom(fuel.loadSourceOffset(), {0x01});
     },
     [](ParamTruthOnPty& t) -> std::map<int, Bytes> {
         frmBaseMap2& fuel = *t.maps().fInjMap;
         const int offset = fuel.loadSourceOffset();
         t.hold({offset});
         t.click(fuel.imgHae);
         QComboBox* source = fuel.ComboYSourceItem[0];
         EXPECT_EQ(source->currentIndex(), -1) << "its value did not arrive";
         pressKey(source, Qt::Key_Down); // the first source
         EXPECT_EQ(source->currentIndex(), 0);
         t.answerHeldReads();
         EXPECT_EQ(source->currentIndex(), 0) << "the late answer replaced the user's choice";
         t.click(fuel.btnYItemSave);
         return {{offset, {0x00}}};
     }},
    {"a page written, the map file saved and loaded, then written again",
     [](ParamTruthOnPty& t) {
         ecusim::EcuModel& m = t.bench.sim.model();
         m.setEeprom(200, wordBytes(4769));
         m.setEeprom(1100, {0x01}); // input 1 active "High"
         frmVlk4parameters& w = t.parameters();
         t.click(w.fGenPar()->btnGenRead);
         t.showTab(inputsTab);
         t.click(w.fInputs()->btnRead);
         ASSERT_EQ(w.fGenPar()->txtGen[0]->text(), "4769");
         ASSERT_EQ(w.fInputs()->ComboActivelevel[0]->currentText(), "High");
     },
     [](ParamTruthOnPty& t) -> std::map<int, Bytes> {
         frmVlk4parameters& w = t.parameters();
         QComboBox* level = w.fInputs()->ComboActivelevel[0];
         pressKey(level, Qt::Key_Up);
         EXPECT_EQ(level->currentText(), "Low");
         t.click(w.fInputs()->btnWrite);
         t.showTab(generalTab);
         QLineEdit* limit = w.fGenPar()->txtGen[0];
         limit->selectAll();
         typeInto(limit, "7000");
         t.click(w.fGenPar()->btnGenWrite);

         const QString path = t.dir.filePath("tune.txt");
         t.prompts.mapFile = path;
         frmBaseMap2& fuel = *t.maps().fInjMap;
         t.fileClick(fuel.imgSave);
         const QString file = QString::fromLatin1(fileBytes(path));
         EXPECT_TRUE(file.contains("\r\n200#200#7000#frmVlk4GenPar;TextBox;txtGen;0\r\n"))
             << "what was written";
         EXPECT_TRUE(file.contains("\r\n1100#1100#0#frmVlk4Inputs;ComboBox;ComboActivelevel;0\r\n"));

         t.fileClick(fuel.imgLoad);
         EXPECT_EQ(limit->text(), "7000");
         EXPECT_EQ(level->currentText(), "Low");
         t.click(w.fGenPar()->btnGenWrite);
         t.showTab(inputsTab);
         t.click(w.fInputs()->btnWrite);
         return {{200, wordBytes(7000)}, {1100, {0x00}}};
     }},
};

TEST_F(ParamTruthOnPty, NoWriteCarriesAValueTheEcuDidNotSendOrTheUserDidNotMake) {
    ASSERT_TRUE(bench.connected);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        frmVlk4parameters::unload();
        delete fMaps.data();
        hold({});
        row.before(*this);
        if (::testing::Test::HasFatalFailure()) return;
        ASSERT_TRUE(bench.mark());
        const int from = bench.markers;
        const std::vector<uint8_t> eepromBefore = bench.sim.model().eeprom(0, 40001);

        const std::map<int, Bytes> made = row.act(*this);
        if (::testing::Test::HasFatalFailure()) return;
        ASSERT_TRUE(bench.mark());

        std::vector<uint8_t> expected = eepromBefore;
        for (const auto& [offset, bytes] : made)
            std::copy(bytes.begin(), bytes.end(), expected.begin() + offset);
        std::set<int> writtenByTheUser;
        // Every write since the marker before the user's steps (the reads' waits put markers of
        // their own on the line).
        std::vector<ReceivedFrame> writes = bench.sim.received();
        int markersSeen = 0;
        std::erase_if(writes, [&](const ReceivedFrame& f) {
            markersSeen += int(isLineMarker(f));
            return markersSeen < from || f.command != reqParamWrite;
        });
        for (const ReceivedFrame& f : writes) {
            const int offset = offsetOf(f);
            const Bytes value(f.data.begin() + 4, f.data.end());
            const Bytes held(eepromBefore.begin() + offset,
                             eepromBefore.begin() + offset + std::ptrdiff_t(value.size()));
            const auto user = made.find(offset);
            if (user != made.end() && value == user->second) {
                writtenByTheUser.insert(offset);
                continue;
            }
            EXPECT_EQ(value, held) << "a write at " << offset
                                   << " of a value neither the ECU nor the user made";
        }
        for (const auto& [offset, bytes] : made)
            EXPECT_TRUE(writtenByTheUser.count(offset))
                << "the user's value at " << offset << " was not written";
        const std::vector<uint8_t> after = bench.sim.model().eeprom(0, 40001);
        std::string differs;
        for (size_t i = 0; i < after.size(); ++i)
            if (after[i] != expected[i])
                differs += " " + std::to_string(i) + ": " + std::to_string(after[i]) + " instead of " +
                           std::to_string(expected[i]);
        EXPECT_EQ(differs, "") << "the ECU's EEPROM";
    }
}

} // namespace
