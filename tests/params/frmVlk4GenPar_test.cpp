// The General page and the parameter window's read-all and write-all: the page's parameters as
// data, its requests on the line, the captions of both sequences, writes that send only what is
// known and refuse values that would not read back the same, and the tabs.
#include "data/globals.h"
#include "e2e/param_seeds.h"
#include "link/binding.h"
#include "link/params.h"
#include "link/protocol.h"
#include "link/sequence.h"
#include "params/frmGUIParams.h"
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
#include "params/frmVlk4parameters.h"
#include "params/parameterpage.h"
#include "params/read_end.h"
#include "platform/clock.h"
#include "platform/pacer.h"
#include "platform/prompts.h"
#include "support/events.h"
#include "support/fake_host.h"
#include "support/memory_line.h"
#include "support/user_input.h"
#include "support/window_test.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QTabBar>
#include <algorithm>
#include <gtest/gtest.h>
#include <memory>

namespace {

// The link host, remembering every caption it was given.
class CaptionHost : public FakeHost {
  public:
    void setStatusCaption(const QString& text) override {
        FakeHost::setStatusCaption(text);
        captions.push_back(text);
    }
    QStringList captions;
};

class GeneralPage : public WindowTest<frmVlk4parameters> {
  protected:
    GeneralPage() {
        host.port.setPortOpen(true);
        setClock([] { return QDateTime(QDate(2024, 3, 7), QTime(14, 5, 9)); });
    }
    frmVlk4GenPar& page() { return *frmVlk4parameters::load().fGenPar(); }
    // The frames written since the last call, as "W C8 00 02 00 1B 58".
    std::vector<std::string> frames() { return takeSentFrameTexts(host.port); }
    std::vector<QPushButton*> buttons() {
        frmVlk4GenPar& p = page();
        return {p.btnGenRead, p.btnGenWrite, p.btnReadAllEcuParams, p.btnWriteAllECUparams};
    }
    // How many steps of a kind the read-all (write-all) runs over every page of the window.
    static size_t allPagesSteps(const frmVlk4parameters& w, bool write, StepKind kind) {
        size_t n = 0;
        for (QWidget* widget : w.parColl)
            if (auto* p = qobject_cast<ParameterPage*>(widget)) {
                const Sequence all = write ? p->writeAllSequence() : p->readAllSequence();
                for (const SequenceStep& step : all.steps())
                    n += !step.isCaption && step.kind == kind;
            }
        return n;
    }

    FastPacer pacer; // the pages' pauses return at once
    CaptionHost host;
    ScriptedPrompts prompts;
};

TEST_F(GeneralPage, ItsParametersAreDataAndAnswersComeBackByTheirDescriptors) {
    frmVlk4GenPar& p = page();
    struct Row {
        int offset, type;
        const char* descriptor;
        const char* label;
    };
    const Row rows[] = {
        {200, parWord, "frmVlk4GenPar;TextBox;txtGen;0", "Rpm limit (ign)"},
        {204, parWord, "frmVlk4GenPar;TextBox;txtGen;1", "Rpm limit (fuel)"},
        {208, parWord, "frmVlk4GenPar;TextBox;txtGen;2", "2"},
        {212, parWord, "frmVlk4GenPar;TextBox;txtGen;3", "3"},
        {216, parByte, "frmVlk4GenPar;ComboBox;ComboSerial2Mode;null", nullptr},
    };
    ASSERT_EQ(p.parameters().size(), std::size(rows));
    QSet<QString> descriptors;
    for (size_t i = 0; i < std::size(rows); ++i) {
        const BoundParameter& b = p.parameters()[i];
        EXPECT_EQ(b.offset, rows[i].offset);
        EXPECT_EQ(b.readType, rows[i].type);
        EXPECT_EQ(b.writeType, rows[i].type);
        EXPECT_EQ(controlDescriptor(b.control), rows[i].descriptor);
        EXPECT_TRUE(controlTag(b.control).isEmpty());
        descriptors.insert(controlDescriptor(b.control));
        if (rows[i].label) EXPECT_EQ(p.lblGen[i]->text(), rows[i].label);
    }
    EXPECT_EQ(descriptors.size(), qsizetype(std::size(rows)));
    EXPECT_EQ(p.Label1->text(), "General settings");
    EXPECT_EQ(p.btnGenRead->text(), "read");
    EXPECT_EQ(p.btnGenWrite->text(), "Write");
    EXPECT_EQ(p.btnReadAllEcuParams->text(), "Read All ECU params");
    EXPECT_EQ(p.btnWriteAllECUparams->text(), "Write All ECU params");
    ASSERT_EQ(p.ComboSerial2Mode->count(), 3);
    EXPECT_EQ(p.ComboSerial2Mode->itemText(2), "Mega protocol ");
    EXPECT_EQ(p.ComboSerial2Mode->currentIndex(), -1);
    EXPECT_EQ(p.ComboSerial2Mode->currentText(), "not read");

    // "read": five requests in table order, each followed by its 5 ms sleep; no answer comes,
    // so the bounded wait for them follows.
    {
        RecordingPacer pacer(&host.port);
        p.btnGenRead->click();
        std::vector<std::string> expected{
            "write BB 52 00 04 C8 00 02 00 20", "sleep 5", "write BB 52 00 04 CC 00 02 00 24", "sleep 5",
            "write BB 52 00 04 D0 00 02 00 28", "sleep 5", "write BB 52 00 04 D4 00 02 00 2C", "sleep 5",
            "write BB 52 00 04 D8 00 01 00 2F", "sleep 5"};
        const std::vector<std::string> wait = unansweredWaitRows();
        expected.insert(expected.end(), wait.begin(), wait.end());
        EXPECT_EQ(pacer.table(), expected);
        EXPECT_EQ(frmVlk4parameters::load().windowTitle().toStdString(), notArrivedCaption(5));
    }
    frames();
    // Each answer lands in eeImage under its control's descriptor; restoring by that descriptor
    // reaches the same control.
    const std::vector<uint8_t> answers[] = {{0x1B, 0x58}, {0x17, 0x70}, {0xFF, 0xFF}, {0x00, 0x05}, {0x01}};
    for (size_t i = 0; i < std::size(rows); ++i) {
        std::vector<uint8_t> data{uint8_t(rows[i].offset & 0xFF), uint8_t(rows[i].offset >> 8)};
        data.insert(data.end(), answers[i].begin(), answers[i].end());
        receiveFrame(host.port, msgParamValue, data);
        EXPECT_EQ(eeImage[size_t(rows[i].offset)].descriptor, rows[i].descriptor);
        EXPECT_TRUE(controlKnown(p.parameters()[i].control));
    }
    EXPECT_TRUE(pendingEEReads.empty());
    EXPECT_EQ(p.txtGen[0]->text(), "7000");
    EXPECT_EQ(p.txtGen[2]->text(), "65535");
    EXPECT_EQ(p.ComboSerial2Mode->currentIndex(), 1);
    restoreControlValue(eeImage[204].descriptor, Value("6500"));
    EXPECT_EQ(p.txtGen[1]->text(), "6500");
    restoreControlValue(eeImage[216].descriptor, Value("2"));
    EXPECT_EQ(p.ComboSerial2Mode->currentIndex(), 2);

    // "Write": the same five in the same order, and no group code.
    p.btnGenWrite->click();
    EXPECT_EQ(frames(),
              (std::vector<std::string>{"W C8 00 02 00 1B 58", "W CC 00 02 00 19 64", "W D0 00 02 00 FF FF",
                                        "W D4 00 02 00 00 05", "W D8 00 01 00 02"}));
    EXPECT_TRUE(prompts.seen.empty());
}

TEST_F(GeneralPage, WriteAllSendsOnlyWhatIsKnownAndCountsTheRest) {
    frmVlk4parameters& w = frmVlk4parameters::load();
    // Nothing read: nothing sent, one message with the count of every page's writes.
    const int writes = int(allPagesSteps(w, true, StepKind::Write));
    ASSERT_GE(writes, 5);
    EXPECT_EQ(w.WriteAll(), sequenceDone);
    EXPECT_TRUE(frames().empty());
    ASSERT_EQ(prompts.seen.size(), 1u);
    EXPECT_EQ(prompts.seen[0].text, skippedWritesText(writes));
    // No DONE: the captions say how many were written.
    const QString none = QStringLiteral("Parameters written: 0 of %1. 14:05:09").arg(writes);
    ASSERT_FALSE(host.captions.empty());
    EXPECT_EQ(host.captions.last(), none);
    EXPECT_EQ(w.windowTitle(), none);

    // Only txtGen(0) typed: one frame at 200.
    typeInto(page().txtGen[0], "7000");
    page().txtGen[1]->setText("6000"); // set by code: not known
    prompts.seen.clear();
    EXPECT_EQ(w.WriteAll(), sequenceDone);
    EXPECT_EQ(frames(), (std::vector<std::string>{"W C8 00 02 00 1B 58"}));
    ASSERT_EQ(prompts.seen.size(), 1u);
    EXPECT_EQ(prompts.seen[0].text, skippedWritesText(writes - 1));
    const QString one = QStringLiteral("Parameters written: 1 of %1. 14:05:09").arg(writes);
    EXPECT_EQ(host.captions.last(), one);
    EXPECT_EQ(w.windowTitle(), one);
    EXPECT_EQ(w.writesSent().sent, 1);
    EXPECT_EQ(w.writesSent().of, writes);
    // The page's own button says it on the window.
    w.setWindowTitle("x");
    page().btnWriteAllECUparams->click();
    EXPECT_EQ(w.windowTitle(), one);
}

// What a write-all counts its writes over does not hang on what was read: a measurement channel
// whose scale is 0 is refused and sends nothing, but its writes are counted as not written.
TEST_F(GeneralPage, AWriteAllCountsOverEveryParameterThePagesHold) {
    frmVlk4parameters& w = frmVlk4parameters::load();
    struct Case {
        const char* name;
        bool read;
        bool scales; // the ECU's measurement scales 1.0 instead of 0
    };
    // In this order: a read leaves the values it brought.
    const Case cases[] = {{"nothing read", false, false},
                          {"read, every scale 0", true, false},
                          {"read, every scale 1.0", true, true}};
    std::vector<WritesSent> counts;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.read) {
            MemoryEcu ecu(host.port);
            if (c.scales) seedMeasurementScales(ecu.model);
            EXPECT_EQ(w.ReadAll(), sequenceDone);
            EXPECT_EQ(w.valuesNotArrived(), 0);
        }
        frames();
        prompts.seen.clear();
        EXPECT_EQ(w.WriteAll(), sequenceDone);
        counts.push_back(w.writesSent());
        const std::vector<std::string> sent = frames();
        EXPECT_EQ(std::count_if(sent.begin(), sent.end(),
                                [](const std::string& f) { return f.rfind("W ", 0) == 0; }),
                  counts.back().sent)
            << "every write counted went out";
    }
    const int channelWrites = measChannelCount * (measFieldsPerChannel - 1); // all but the peaks
    EXPECT_EQ(counts[0].sent, 0);
    EXPECT_EQ(counts[1].sent, counts[1].of - channelWrites);
    EXPECT_EQ(counts[2].sent, counts[2].of);
    EXPECT_EQ(counts[0].of, counts[2].of);
    EXPECT_EQ(counts[1].of, counts[2].of);
    EXPECT_EQ(w.windowTitle(), "ALL Parameters WRITE DONE. 14:05:09");
}

TEST_F(GeneralPage, AValueThatCannotBeWrittenRefusesTheWholeWriteAll) {
    frmVlk4parameters& w = frmVlk4parameters::load();
    for (QLineEdit* box : page().txtGen)
        typeInto(box, "100");
    page().txtGen[0]->setText("70000");
    page().txtGen[2]->setText("-1");
    for (auto write : {+[](frmVlk4parameters& x) { return x.WriteAll(); },
                       +[](frmVlk4parameters& x) {
                           x.fGenPar()->btnWriteAllECUparams->click();
                           return int16_t(0);
                       }}) {
        prompts.seen.clear();
        EXPECT_NE(write(w), sequenceDone);
        EXPECT_TRUE(frames().empty());
        EXPECT_TRUE(runQueuedPrompts()); // what the event loop shows once the transfer has returned
        ASSERT_EQ(prompts.seen.size(), 1u);
        const QString message = prompts.seen[0].text;
        EXPECT_EQ(
            message,
            "Nothing was written. General: Rpm limit (ign) \"70000\" cannot be written (out of range).");
        EXPECT_EQ(w.windowTitle(), " Velkora4 parameters") << "no DONE";
        for (QPushButton* b : buttons())
            EXPECT_TRUE(b->isEnabled()) << b->objectName().toStdString();
    }
    page().txtGen[0]->setText("65535");
    prompts.seen.clear();
    EXPECT_NE(w.WriteAll(), sequenceDone) << "-1 is no word either";
    EXPECT_TRUE(runQueuedPrompts()); // what the event loop shows once the transfer has returned
    EXPECT_TRUE(prompts.seen.at(0).text.contains("General: 2 \"-1\""));
    EXPECT_TRUE(frames().empty());
}

TEST_F(GeneralPage, AValueBetweenTwoWholeNumbersIsRefusedNotRounded) {
    frmVlk4parameters& w = frmVlk4parameters::load();
    for (QLineEdit* box : page().txtGen)
        typeInto(box, "100");
    page().txtGen[3]->setText("12.5");
    for (auto write : {+[](frmVlk4parameters& x) { x.fGenPar()->btnGenWrite->click(); },
                       +[](frmVlk4parameters& x) { x.WriteAll(); },
                       +[](frmVlk4parameters& x) { x.fGenPar()->btnWriteAllECUparams->click(); }}) {
        prompts.seen.clear();
        write(w);
        EXPECT_TRUE(frames().empty());
        ASSERT_TRUE(runQueuedPrompts());
        ASSERT_EQ(prompts.seen.size(), 1u);
        EXPECT_EQ(
            prompts.seen[0].text,
            "Nothing was written. General: 3 \"12.5\" cannot be written (not a whole number of steps of 1).");
        EXPECT_EQ(page().txtGen[3]->text(), "12.5");
    }
    page().txtGen[3]->setText("12");
    prompts.seen.clear();
    page().btnGenWrite->click();
    EXPECT_EQ(frames(), (std::vector<std::string>{"W C8 00 02 00 00 64", "W CC 00 02 00 00 64",
                                                  "W D0 00 02 00 00 64", "W D4 00 02 00 00 0C"}));
}

TEST_F(GeneralPage, ReadAllAndWriteAllShowTheirProgress) {
    frmVlk4parameters& w = frmVlk4parameters::load();
    // Answers every read (only while reading: its restart answer would take the caption), with
    // scales that let every measurement channel be written back.
    const auto answering = [this] {
        auto ecu = std::make_unique<MemoryEcu>(host.port);
        seedMeasurementScales(ecu->model);
        return ecu;
    };
    auto ecu = answering();
    QStringList reading, writing;
    for (int n = 1; n <= 10; ++n) {
        reading << QString("Reading %1/10").arg(n);
        writing << QString("Writing %1/10").arg(n);
    }

    EXPECT_EQ(w.ReadAll(), sequenceDone);
    EXPECT_EQ(host.captions, reading + QStringList{"Read all ECU parameters"});
    EXPECT_EQ(w.windowTitle(), "ALL Parameters read DONE. 14:05:09");
    EXPECT_EQ(w.valuesNotArrived(), 0);
    EXPECT_TRUE(pendingEEReads.empty());

    ecu.reset();
    host.captions.clear();
    EXPECT_EQ(w.WriteAll(), sequenceDone);
    EXPECT_EQ(host.captions,
              (writing + QStringList{"Write all ECU parameters", "ALL Parameters writing DONE. 14:05:09"}));
    EXPECT_EQ(w.windowTitle(), "ALL Parameters WRITE DONE. 14:05:09");

    // From the page's own buttons: the progress on the button, which keeps its last text.
    host.captions.clear();
    w.setWindowTitle("x");
    ecu = answering();
    page().btnReadAllEcuParams->click();
    EXPECT_EQ(page().btnReadAllEcuParams->text(), "Read all ECU parameters");
    EXPECT_EQ(w.windowTitle(), "ALL Parameters read DONE. 14:05:09");
    ecu.reset();
    page().btnWriteAllECUparams->click();
    EXPECT_EQ(page().btnWriteAllECUparams->text(), "Write all ECU parameters");
    EXPECT_EQ(w.windowTitle(), "ALL Parameters writing DONE. 14:05:09");
    EXPECT_TRUE(host.captions.isEmpty());
}

// A run of the page's own button that stops part-way leaves no "Writing 4/10" behind: the
// button shows again what it showed before.
TEST_F(GeneralPage, AButtonsRunStoppedPartWayGivesTheButtonItsCaptionBack) {
    frmVlk4parameters::load();
    for (const LineEnding& ending : lineEndings())
        for (QPushButton* button : {page().btnReadAllEcuParams, page().btnWriteAllECUparams}) {
            SCOPED_TRACE(std::string(ending.name) + " " + button->objectName().toStdString());
            if (!host.port.portOpen()) host.port.setPortOpen(true);
            const QString before = button->text();
            const QString at = button == page().btnReadAllEcuParams ? "Reading 4/10" : "Writing 4/10";
            bool ended = false;
            pacer.beforeEvents = [&] {
                if (ended || button->text() != at) return;
                ended = true;
                ending.end(host.port);
            };
            button->click();
            pacer.beforeEvents = nullptr;
            ASSERT_TRUE(ended);
            EXPECT_EQ(button->text(), before);
            EXPECT_FALSE(SequenceRun::running());
        }
}

// Reads are not waited for one by one; at the end of a read-all the answers still missing get a
// bounded time, and values that did not come are counted instead of saying "DONE".
TEST_F(GeneralPage, AReadAllWhoseValuesDidNotAllArriveSaysHowManyAfterABoundedWait) {
    frmVlk4parameters& w = frmVlk4parameters::load();
    const int reads = int(allPagesSteps(w, false, StepKind::Read));
    struct Case {
        const char* name;
        int answered; // reqParamRead answered before the ECU falls silent
        bool waits;   // whether the run waits the whole bounded wait at the end
    };
    const Case cases[] = {
        {"every value", reads, false},
        {"all but the last", reads - 1, true},
        {"the first 40", 40, true},
        {"none", 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        resetParams();
        host.port.takeWritten();
        MemoryEcu ecu(host.port);
        ecu.silenceAfter(reqParamRead, c.answered);
        RecordingPacer recording(&host.port);
        EXPECT_EQ(w.ReadAll(), sequenceDone);
        const std::vector<std::string> table = recording.table();
        // The run's last pump is followed by the wait: short pauses, each with a pump.
        const std::vector<std::string> waits =
            c.waits ? answerWaitRows(readAnswersWaitMs) : std::vector<std::string>{};
        std::vector<std::string> tail(table.end() - std::ptrdiff_t(waits.size()), table.end());
        EXPECT_EQ(tail, waits);
        const int missing = reads - c.answered;
        EXPECT_EQ(w.valuesNotArrived(), missing);
        EXPECT_EQ(w.windowTitle(),
                  missing == 0
                      ? QString("ALL Parameters read DONE. 14:05:09")
                      : QString("Parameters read, but %1 value(s) did not arrive. 14:05:09").arg(missing));
        int yellow = 0;
        for (QWidget* control : w.findChildren<QWidget*>())
            yellow += controlBackColor(control) == waitingColor;
        EXPECT_EQ(yellow, missing) << "their boxes stay yellow";
    }

    // From the page's own button the same.
    resetParams();
    MemoryEcu silent(host.port);
    silent.silenceAfter(reqParamRead, 0);
    FastPacer fast;
    page().btnReadAllEcuParams->click();
    EXPECT_EQ(page().btnReadAllEcuParams->text(), "Read all ECU parameters");
    EXPECT_EQ(w.windowTitle(),
              QString("Parameters read, but %1 value(s) did not arrive. 14:05:09").arg(reads));
}

TEST_F(GeneralPage, ClosedPortSendsNothingAndSaysNoDone) {
    frmVlk4parameters& w = frmVlk4parameters::load();
    host.port.setPortOpen(false);
    for (int16_t result : {w.ReadAll(), w.WriteAll()}) {
        EXPECT_NE(result, sequenceDone);
        EXPECT_EQ(host.caption, notConnectedText);
    }
    page().btnGenRead->click();
    EXPECT_TRUE(pendingEEReads.empty());
    EXPECT_EQ(w.windowTitle(), " Velkora4 parameters");
    EXPECT_TRUE(host.port.takeWritten().isEmpty());
}

TEST_F(GeneralPage, ButtonsAreDisabledWhileAnySequenceRuns) {
    {
        SequenceRun run;
        for (QPushButton* b : buttons())
            EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
        page().btnGenRead->click();
        EXPECT_TRUE(pendingEEReads.empty());
    }
    for (QPushButton* b : buttons())
        EXPECT_TRUE(b->isEnabled()) << b->objectName().toStdString();
}

TEST_F(GeneralPage, TabsShowOnePageAndTheWindowKeepsItWhenClosed) {
    frmVlk4parameters& w = frmVlk4parameters::load();
    ASSERT_EQ(w.TabStrip1->count(), 11);
    EXPECT_EQ(w.TabStrip1->tabText(10), "Settings");
    EXPECT_EQ(w.TabStrip1->parentWidget(), w.Toolbar1);
    EXPECT_EQ(w.TabStrip1->width(), w.width());
    const std::vector<QWidget*> members{w.fGenPar(),  w.fIgnPar(),    w.fIgnPar2(), w.fInjPar(),
                                        w.fMeasPar(), w.fOutputPar(), w.fInputs(),  w.fALSPar(),
                                        w.fxMapPar(), w.fIdlePar(),   w.fGUIpar()};
    EXPECT_EQ(members, w.parColl);
    w.TabStrip1->setCurrentIndex(10);
    for (size_t i = 0; i < 11; ++i)
        EXPECT_EQ(w.parColl[i]->isHidden(), i != 10) << i;
    w.show();
    w.close();
    EXPECT_TRUE(w.isHidden());
    w.show();
    EXPECT_TRUE(w.fGUIpar()->isVisible());
    EXPECT_EQ(w.TabStrip1->currentIndex(), 10);
}

TEST(SharedLists, InputListsKeepTheirEntriesByPosition) {
    ASSERT_EQ(inputSelectorList.size(), 8u);
    EXPECT_EQ(inputSelectorList[0], "nro 1");
    EXPECT_EQ(inputSelectorList[5], "Allways ON");
    EXPECT_EQ(inputSelectorList[6], inputSelectorList[7]);
    ASSERT_EQ(inputItemList.size(), 29u);
    EXPECT_EQ(inputItemList[16], " - ");
    EXPECT_EQ(inputItemList[17], " input 1");
    EXPECT_EQ(inputItemList[21], "RPM ");
    EXPECT_EQ(inputItemList[28], " PID4 ");
}

} // namespace
