// Against the simulated ECU on a pseudo-terminal: no path writes the ECU a value it did not send.
// One table of cases, each with what the user is told; for every case each parameter write on the
// line carries the bytes the ECU already held there, and its EEPROM ends as it began.
#include "basic/datetext.h"
#include "data/globals.h"
#include "e2e/pty_bench.h"
#include "link/dispatcher.h"
#include "link/sequence.h"
#include "params/frmGUIParams.h"
#include "params/frmVlk4GenPar.h"
#include "params/frmVlk4IgnPar.h"
#include "params/frmVlk4parameters.h"
#include "platform/clock.h"
#include "platform/prompts.h"

#include <QPushButton>
#include <atomic>
#include <gtest/gtest.h>
#include <memory>
#include <set>

namespace {

// Which parameter reads the ECU answers; the simulator's thread asks while the test runs.
struct Answering {
    std::atomic<bool> silent{false};
    std::set<int> unanswered; // offsets, changed only while no read is on the line
    std::atomic<int> given{0};
};

class UnsentValuesOnPty : public ::testing::Test {
  public:
    UnsentValuesOnPty() {
        setClock([] { return QDateTime(QDate(2024, 1, 31), QTime(14, 5, 9)); });
        ecusim::EcuModel& model = bench.sim.model();
        bench.sim.setResponder(reqParamRead, [answering = answering, &model](const Frame& r) {
            if (answering->silent || answering->unanswered.count(r.data.at(0) | r.data.at(1) << 8))
                return std::vector<Frame>{};
            ++answering->given;
            return model.answer(r);
        });
        bench.settleWhenTakenIn(msgParamValue, [answering = answering] { return answering->given.load(); });
    }
    ~UnsentValuesOnPty() override { frmVlk4parameters::unload(); }

    frmVlk4parameters& parameters() { return frmVlk4parameters::load(); }
    // The message boxes shown since the last call.
    QStringList messages() {
        QStringList out;
        for (const PromptRequest& r : prompts.seen)
            out << r.text;
        prompts.seen.clear();
        return out;
    }
    // Waits until every read sent so far has been answered, or will not be.
    bool settled() {
        return bench.mark() && bench.pumpUntil([this] { return bench.takenIn >= answering->given.load(); });
    }

    PtyBench bench;
    ScriptedPrompts prompts;
    std::shared_ptr<Answering> answering = std::make_shared<Answering>();
};

struct Case {
    const char* name;
    // Puts the ECU's values in place and lets the program read what it needs first.
    std::function<void(UnsentValuesOnPty&)> before;
    // The user's steps whose frames are checked; returns what the user was told by them (the
    // parameter window's caption where a step ends with one, and the message boxes).
    std::function<QStringList(UnsentValuesOnPty&)> act;
    std::function<QStringList()> expectedTold;
};

const QString atTime = QStringLiteral("14:05:09");

const Case cases[] = {
    {"Save All after the latest read of a value went unanswered",
     [](UnsentValuesOnPty& t) {
         ecusim::EcuModel& m = t.bench.sim.model();
         m.setEeprom(200, wordBytes(7000));
         m.setEeprom(204, wordBytes(7200));
         frmVlk4GenPar& page = *t.parameters().fGenPar();
         page.btnGenRead->click();
         ASSERT_TRUE(t.settled());
         ASSERT_EQ(page.txtGen[1]->text(), "7200");
         // The ECU's value changes, and the next read of it is not answered.
         m.setEeprom(204, wordBytes(42));
         t.answering->unanswered = {204};
     },
     [](UnsentValuesOnPty& t) {
         frmVlk4parameters& w = t.parameters();
         w.fGenPar()->btnGenRead->click();
         EXPECT_TRUE(t.settled());
         EXPECT_EQ(w.fGenPar()->txtGen[1]->text(), "7200") << "the box still shows the earlier answer";
         QStringList told{w.windowTitle()};
         t.prompts.pushButton(MsgAnswer::Yes);
         t.bench.window.btnSaveAll->click();
         return told << t.messages() << w.windowTitle();
     },
     [] {
         // Every write of the ten pages but the four of what the General page got: never read, or
         // its latest read went unanswered.
         int writes = 0;
         for (QWidget* page : frmVlk4parameters::loaded()->parColl)
             if (const auto* p = qobject_cast<const ParameterPage*>(page)) {
                 const Sequence s = p->writeAllSequence();
                 writes +=
                     int(std::count_if(s.steps().begin(), s.steps().end(), [](const SequenceStep& step) {
                         return step.kind == StepKind::Write;
                     }));
             }
         return QStringList{"Parameters read, but 1 value(s) did not arrive. " + atTime,
                            QString::fromUtf8("Oletko varma että haluat kirjoittaa kaikki parametrit ECUUN?"),
                            skippedWritesText(writes - 4),
                            QStringLiteral("Parameters written: 4 of %1. ").arg(writes) + atTime};
     }},
    {"the Ignition page's read of an ECU fallen silent, then its write",
     [](UnsentValuesOnPty& t) {
         frmVlk4IgnPar& page = *t.parameters().fIgnPar();
         page.btnReadIgn->click();
         ASSERT_TRUE(t.settled());
         ASSERT_EQ(page.txtValue[0]->text(), "4");
         t.bench.sim.model().setEeprom(7500, wordBytes(6));
         t.answering->silent = true;
     },
     [](UnsentValuesOnPty& t) {
         frmVlk4parameters& w = t.parameters();
         frmVlk4IgnPar& page = *w.fIgnPar();
         page.btnReadIgn->click();
         EXPECT_TRUE(t.settled());
         EXPECT_EQ(page.txtValue[0]->text(), "4") << "the box still shows the earlier answer";
         QStringList told{w.windowTitle()};
         page.btnWriteIgn->click();
         return told << t.messages() << w.windowTitle();
     },
     [] {
         return QStringList{"Parameters read, but 45 value(s) did not arrive. " + atTime,
                            skippedWritesText(45), "Ignition Parameters writing DONE. " + atTime};
     }},
    {"the settings page's raw read at -25536",
     [](UnsentValuesOnPty& t) {
         t.bench.sim.model().setEeprom(40000, {0x5A});
         t.parameters().fGUIpar()->TextArvo->setText("7");
     },
     [](UnsentValuesOnPty& t) {
         frmGUIParams& p = *t.parameters().fGUIpar();
         p.TextOs->setText("-25536");
         const int before = t.bench.takenIn;
         p.Command2->click();
         EXPECT_TRUE(t.bench.mark());
         EXPECT_TRUE(t.bench.pumpUntil([&] { return t.bench.takenIn > before; }));
         EXPECT_EQ(t.bench.between(t.bench.markers - 1, reqParamRead),
                   (std::vector<Frame>{Frame{reqParamRead, {0x40, 0x9C, 1, 0}}}));
         EXPECT_EQ(p.TextArvo->text(), "90") << "the ECU's value";
         EXPECT_EQ(controlBackColor(p.TextArvo), answeredColor);
         EXPECT_TRUE(std::none_of(pendingEEReads.begin(), pendingEEReads.end(),
                                  [](const clsEEdata& e) { return e.offset == -25536; }));
         EXPECT_EQ(eeImage[40000].descriptor, "HW_TYPE") << "a negative offset has no image entry";
         return t.messages();
     },
     [] { return QStringList{}; }},
};

TEST_F(UnsentValuesOnPty, NoPathWritesAValueTheEcuDidNotSend) {
    ASSERT_TRUE(bench.connected);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        frmVlk4parameters::unload();
        answering->silent = false;
        answering->unanswered.clear();
        c.before(*this);
        if (::testing::Test::HasFatalFailure()) return;
        ASSERT_TRUE(bench.mark());
        const int from = bench.markers;
        const std::vector<uint8_t> eepromBefore = bench.sim.model().eeprom(0, 40001);
        messages();

        const QStringList seen = c.act(*this);
        ASSERT_TRUE(bench.mark());

        EXPECT_EQ(seen.join(" | ").toStdString(), c.expectedTold().join(" | ").toStdString());
        for (const Frame& f : bench.between(from, reqParamWrite)) {
            const int offset = f.data.at(0) | f.data.at(1) << 8;
            const std::vector<uint8_t> value(f.data.begin() + 4, f.data.end());
            const std::vector<uint8_t> held(eepromBefore.begin() + offset,
                                            eepromBefore.begin() + offset + std::ptrdiff_t(value.size()));
            EXPECT_EQ(value, held) << "a write at " << offset << " of a value the ECU did not send";
        }
        EXPECT_TRUE(bench.sim.model().eeprom(0, 40001) == eepromBefore) << "the ECU's EEPROM changed";
    }
}

} // namespace
