// Every read button of the parameter pages ends its run with the bounded wait for the answers:
// values that did not come are counted on the parameter window's caption instead of the
// button's "DONE", and a read answered whole ends as before.
#include "link/binding.h"
#include "params/frmVlk4ALSpar.h"
#include "params/frmVlk4GenPar.h"
#include "params/frmVlk4IdlePar.h"
#include "params/frmVlk4Ign2.h"
#include "params/frmVlk4IgnPar.h"
#include "params/frmVlk4InjPar.h"
#include "params/frmVlk4Inputs.h"
#include "params/frmVlk4MeasParNew.h"
#include "params/frmVlk4OutputPar.h"
#include "params/frmVlk4_xMapSettings.h"
#include "params/page_trace.h"

#include <QPushButton>
#include <gtest/gtest.h>

namespace {

class PageReads : public ParameterPageTest {
  protected:
    // The bound controls of every page painted as answered, so that the ones a run leaves
    // yellow are the ones it read and did not get.
    int paintAllAnswered() {
        int count = 0;
        for (QWidget* page : window().parColl)
            if (const auto* p = qobject_cast<const ParameterPage*>(page))
                for (const BoundParameter& b : p->parameters()) {
                    setControlBackColor(b.control, answeredColor);
                    ++count;
                }
        return count;
    }
    int yellow() {
        int count = 0;
        for (QWidget* control : window().findChildren<QWidget*>())
            count += controlBackColor(control) == waitingColor;
        return count;
    }
};

struct ReadButton {
    const char* name;
    std::function<QAbstractButton*(frmVlk4parameters&)> button;
    const char* done; // the caption of a whole read ("" none: the caption stays)
};

const ReadButton readButtons[] = {
    {"General", [](frmVlk4parameters& w) { return w.fGenPar()->btnGenRead; }, ""},
    {"Ignition", [](frmVlk4parameters& w) { return w.fIgnPar()->btnReadIgn; },
     "Ignition Parameters reading DONE."},
    {"Ign2", [](frmVlk4parameters& w) { return w.fIgnPar2()->Command1; },
     "Ignition Parameters reading DONE."},
    {"Injection", [](frmVlk4parameters& w) { return w.fInjPar()->Command1; },
     "Injection Parameters reading DONE."},
    {"Measurements channel 1", [](frmVlk4parameters& w) { return w.fMeasPar()->btnMeasRead[0]; }, ""},
    {"Measurements all", [](frmVlk4parameters& w) { return w.fMeasPar()->btnReadAll; }, ""},
    {"Outputs relay 1", [](frmVlk4parameters& w) { return w.fOutputPar()->btnReadOutput[0]; }, ""},
    {"Outputs PID 1", [](frmVlk4parameters& w) { return w.fOutputPar()->btnreadpid[0]; }, ""},
    {"Outputs PWM", [](frmVlk4parameters& w) { return w.fOutputPar()->CommandReadPwm; }, ""},
    {"Outputs all", [](frmVlk4parameters& w) { return w.fOutputPar()->btnReadAll; }, ""},
    {"Inputs", [](frmVlk4parameters& w) { return w.fInputs()->btnRead; }, ""},
    {"ALS", [](frmVlk4parameters& w) { return w.fALSPar()->btnRead; }, ""},
    {"ALS launch", [](frmVlk4parameters& w) { return w.fALSPar()->btnReadLaunch; }, ""},
    {"ALS flat shift", [](frmVlk4parameters& w) { return w.fALSPar()->bnReadFltshift; }, ""},
    {"ALS all", [](frmVlk4parameters& w) { return w.fALSPar()->btnReadAll; }, "ALS/LAUNCH/FLAT read DONE."},
    {"xMap", [](frmVlk4parameters& w) { return w.fxMapPar()->btnReadOutput; }, ""},
    {"Idle", [](frmVlk4parameters& w) { return w.fIdlePar()->btnReadIdle; }, "Idle Parameters reading DONE."},
    {"Idle lambda", [](frmVlk4parameters& w) { return w.fIdlePar()->btnReadLam; }, ""},
    {"Idle boost", [](frmVlk4parameters& w) { return w.fIdlePar()->btnReadBoost; },
     "Boost Parameters reading DONE."},
    {"Idle enrichment", [](frmVlk4parameters& w) { return w.fIdlePar()->btnReadThrEnrich; }, ""},
    {"Idle all", [](frmVlk4parameters& w) { return w.fIdlePar()->btnReadAll; }, "IDLE read DONE."},
};

TEST_F(PageReads, AReadButtonWhoseValuesDidNotAllComeSaysHowManyInsteadOfDone) {
    frmVlk4parameters& w = window();
    for (const ReadButton& b : readButtons) {
        SCOPED_TRACE(b.name);
        // A silent line: no read is answered.
        resetParams();
        paintAllAnswered();
        w.setWindowTitle("before");
        b.button(w)->click();
        const int missing = yellow();
        EXPECT_GT(missing, 0);
        EXPECT_EQ(w.windowTitle(), readsNotArrivedText.arg(missing) + "14:05:09");
        frames();

        // Every read answered: the button's own end, as before.
        resetParams();
        paintAllAnswered();
        w.setWindowTitle("before");
        {
            MemoryEcu ecu(host.port);
            b.button(w)->click();
        }
        EXPECT_EQ(yellow(), 0);
        EXPECT_EQ(w.windowTitle(), *b.done ? QString(b.done) + " 14:05:09" : QString("before"));
        frames();
    }
}

// A page's own read-all ends on its "read DONE" when every value came, and says how many did
// not otherwise.
TEST_F(PageReads, APagesReadAllEndsOnItsDoneOnlyWhenEveryValueCame) {
    frmVlk4parameters& w = window();
    const std::pair<ParameterPage*, const char*> pages[] = {
        {w.fIgnPar(), "IGN read DONE."},
        {w.fIgnPar2(), "IGN2 read DONE."},
        {w.fInjPar(), "INJ read DONE."},
        {w.fMeasPar(), "MEASUREMENTS read DONE."},
        {w.fOutputPar(), "OUTPUTS read DONE."},
        {w.fInputs(), "INPUTS read DONE."},
        {w.fALSPar(), "ALS/LAUNCH/FLAT read DONE."},
        {w.fxMapPar(), "xMAP read DONE."},
        {w.fIdlePar(), "IDLE read DONE."},
    };
    for (const auto& [page, done] : pages) {
        SCOPED_TRACE(done);
        resetParams();
        paintAllAnswered();
        EXPECT_EQ(page->ReadAll(), sequenceDone);
        EXPECT_EQ(yellow(), int(page->parameters().size()));
        EXPECT_EQ(w.windowTitle(), readsNotArrivedText.arg(page->parameters().size()) + "14:05:09");
        frames();

        resetParams();
        paintAllAnswered();
        {
            MemoryEcu ecu(host.port);
            EXPECT_EQ(page->ReadAll(), sequenceDone);
        }
        EXPECT_EQ(yellow(), 0);
        EXPECT_EQ(w.windowTitle(), QString(done) + " 14:05:09");
        frames();
    }
}

} // namespace
