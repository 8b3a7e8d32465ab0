// The sequence runner over page descriptions: the steps on the line in their order, writes that
// go out only for known controls and only when every value converts, group codes only after a
// write of their list, the restart once at the end, and the refusals (closed port, busy); and the
// known mark of bound controls.
#include "data/globals.h"
#include "link/binding.h"
#include "link/params.h"
#include "link/protocol.h"
#include "link/sequence.h"
#include "platform/clock.h"
#include "platform/pacer.h"
#include "platform/prompts.h"
#include "support/errors.h"
#include "support/events.h"
#include "support/fake_host.h"
#include "support/memory_line.h"
#include "support/program_state.h"
#include "support/user_input.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <array>
#include <gtest/gtest.h>

namespace {

// A page of four parameters: two boxes of an array, a selector outside any array and a check box.
const PageParameter pageTable[] = {
    {300, parWord, parWord, "txtTest", 0},
    {302, parInt, parWord, "txtTest", 1, "0.5"},
    {304, parByte, parByte, "ComboTest"},
    {305, parByte, parByte, "chkTest", 3},
};
// The numbers are rows of the page table, so readStep(0) asks for offset 300. The pause and the
// pump sit between reads to show that such steps keep their place.
const PageStep readList[] = {readStep(0), readStep(1), sleepStep(10), pumpStep(), readStep(2), readStep(3)};
// The group code 4 depends on the writes of this list: it goes out after at least one of them was
// sent and is left out when both were skipped.
const PageStep writeList[] = {writeStep(0), writeStep(1), sleepStep(20), groupStep(4)};
// The restart is held back to the end of the whole run, and several lists asking for it still
// cause one frame, u FF 00.
const PageStep writeSecondList[] = {writeStep(2), writeStep(3), restartStep(255)};

// The members are public because the case tables hold lambdas that take a SequenceRunner&. Code in
// a derived test class may not reach protected members through a reference to the base.
class SequenceRunner : public ::testing::Test {
  public:
    SequenceRunner() {
        host.port.setPortOpen(true);
        page.setObjectName("frmTestPage");
        registerBindingWindow(&page);
        for (int i = 0; i < 2; ++i) {
            boxes[i] = new QLineEdit(&page);
            // Both boxes share one object name and differ by their index property, which the
            // table's fifth column matches. The combo box has no index, and its descriptor ends in
            // null.
            boxes[i]->setObjectName("txtTest");
            boxes[i]->setProperty("index", i);
        }
        combo = new QComboBox(&page);
        combo->setObjectName("ComboTest");
        combo->addItems({"OFF", "ON"});
        // No entry is chosen, which counts as an empty value until a test selects one.
        combo->setCurrentIndex(-1);
        check = new QCheckBox(&page);
        check->setObjectName("chkTest");
        check->setProperty("index", 3);
        // The controls must exist by now, since binding looks each one up by name and index and
        // raises error 9 for one it cannot find.
        bound = bindParameters(&page, pageTable);
        button = new QPushButton(&page);
        // A registered starter is disabled while a run holds the line and enabled again
        // afterwards.
        registerSequenceStarter(button);
    }

    Sequence sequenceOf(std::span<const PageStep> steps) {
        Sequence s;
        s.append(bound, steps);
        return s;
    }
    // The commands and payloads written since the last call, as "R C8 00 02 00".
    std::vector<std::string> frames() { return takeSentFrameTexts(host.port); }
    // Sets the mark without an edit, for tests that need a known control whatever its content.
    void know(QWidget* control) { setControlKnown(control, true); }

    ProgramStateGuard programState;
    FakeHost host;
    ScriptedPrompts prompts;
    QWidget page;
    // The page is the parent of these controls and deletes them, so the fixture keeps plain
    // pointers.
    QLineEdit* boxes[2];
    QComboBox* combo;
    QCheckBox* check;
    QPushButton* button;
    std::vector<BoundParameter> bound;
};

TEST_F(SequenceRunner, ReadListRunsItsStepsInOrder) {
    RecordingPacer pacer(&host.port);
    EXPECT_EQ(runSequence(sequenceOf(readList)), sequenceDone);
    // Each read frame carries the offset low byte first and the count, 2 for words and 1 for
    // bytes, and is followed by a pause of 5. Offset 300 gives 2C 01 02 00, and 85 is the sum of
    // the bytes after BB.
    EXPECT_EQ(pacer.table(), (std::vector<std::string>{"write BB 52 00 04 2C 01 02 00 85", "sleep 5", //
                                                       "write BB 52 00 04 2E 01 02 00 87", "sleep 5", //
                                                       "sleep 10", "pump",                            //
                                                       "write BB 52 00 04 30 01 01 00 88", "sleep 5", //
                                                       "write BB 52 00 04 31 01 01 00 89", "sleep 5"}));
    // Each read waits in the queue with the control that its answer is meant for.
    ASSERT_EQ(pendingEEReads.size(), 4u);
    EXPECT_EQ(pendingEEReads[1].obj, boxes[1]);
    EXPECT_EQ(boxes[1]->property("tag").toString(), "0.5") << "the table gives the control its tag";
    EXPECT_TRUE(prompts.seen.empty());
}

TEST_F(SequenceRunner, WritesGoOutOnlyForKnownControlsAndSaySoOnceForTheRest) {
    struct Case {
        const char* name;
        std::function<void(SequenceRunner&)> setUp;
        std::vector<std::string> frames;
        // The run has two writes in the first list and two in the second, which is appended twice,
        // so 2 + 2 + 2 = 6 are skipped when nothing is known.
        int skipped;
    };
    const Case cases[] = {
        {"nothing known: nothing sent, no group code", [](SequenceRunner&) {}, {}, 6},
        {"values set by code are not known",
         [](SequenceRunner& t) {
             t.boxes[0]->setText("7000");
             t.check->setChecked(true);
             t.combo->setCurrentIndex(1);
         },
         {},
         6},
        {"one box typed: its write and its group's code",
         [](SequenceRunner& t) { typeInto(t.boxes[0], "7000"); },
         {"W 2C 01 02 00 1B 58", "u 04 00"},
         5},
        {"known but empty sends nothing",
         [](SequenceRunner& t) {
             // The mark alone is not enough: an empty box and a combo box without a choice have no
             // value to send, so they count as skipped too.
             t.know(t.boxes[0]);
             t.know(t.combo);
         },
         {},
         6},
        {"the restart of both lists goes once, at the end",
         [](SequenceRunner& t) {
             // A click counts as the user's edit and makes the check box known by itself, while
             // the values set by code below need know().
             t.check->click();
             t.combo->setCurrentIndex(1);
             t.know(t.combo);
             // The tag 0.5 is the factor between the raw number and the shown one, so -3 is sent
             // as -3 / 0.5 = -6, which is FF FA. Just the empty box 0 remains skipped.
             t.boxes[1]->setText("-3");
             t.know(t.boxes[1]);
         },
         {"W 2E 01 02 00 FF FA", "u 04 00", "W 30 01 01 00 01", "W 31 01 01 00 01", "W 30 01 01 00 01",
          "W 31 01 01 00 01", "u FF 00"},
         1},
    };
    for (const Case& c : cases) {
        // The controls are shared by all cases, so both content and marks are cleared before a
        // case sets up its own.
        for (QLineEdit* box : boxes) {
            box->clear();
            setControlKnown(box, false);
        }
        combo->setCurrentIndex(-1);
        check->setChecked(false);
        setControlKnown(combo, false);
        setControlKnown(check, false);
        prompts.seen.clear();
        c.setUp(*this);

        Sequence s = sequenceOf(writeList);
        s.append(bound, writeSecondList);
        // A whole sequence can be appended to another. The second list now runs twice, which puts
        // two restart requests into one run.
        s.append(sequenceOf(writeSecondList));
        EXPECT_EQ(runSequence(s), sequenceDone) << c.name;
        EXPECT_EQ(frames(), c.frames) << c.name;
        // The skipped writes of all lists are added up into a single message.
        ASSERT_EQ(prompts.seen.size(), 1u) << c.name;
        EXPECT_EQ(prompts.seen[0].text, skippedWritesText(c.skipped)) << c.name;
    }
}

// A page's write files each value it sent in the image as a read of the parameter would answer
// it (by the read's type), with the control's descriptor; a control it skipped files nothing.
TEST_F(SequenceRunner, WrittenValuesAreFiledInTheImageByTheReadsType) {
    // Text set by code leaves the box unknown, so 4769 must appear neither on the line nor in the
    // image.
    boxes[0]->setText("4769");
    typeInto(boxes[1], "-3");
    check->click();
    EXPECT_EQ(runSequence(sequenceOf(writeList)), sequenceDone);
    EXPECT_EQ(frames(), (std::vector<std::string>{"W 2E 01 02 00 FF FA", "u 04 00"}));
    // The bytes sent, FF FA, would be 65530 as the word they were written as. The image holds what
    // a later read would yield, the signed -6.
    EXPECT_EQ(eeImage[302].value, Value(int16_t(-6))) << "read back as parInt";
    // The descriptor joins the window, the kind of control, its name and its index with
    // semicolons.
    EXPECT_EQ(eeImage[302].descriptor, "frmTestPage;TextBox;txtTest;1");
    EXPECT_TRUE(eeImage[300].value.isEmpty()) << "not known, not written";
    EXPECT_TRUE(eeImage[305].value.isEmpty()) << "not in the list run";
    EXPECT_EQ(runSequence(sequenceOf(writeSecondList)), sequenceDone);
    // The check box is filed once its own list has run. The combo box in the same list is still
    // unknown and is skipped.
    EXPECT_EQ(eeImage[305].value, Value(uint8_t(1)));
    EXPECT_EQ(eeImage[305].descriptor, "frmTestPage;CheckBox;chkTest;3");
}

TEST_F(SequenceRunner, AValueThatWouldNotReadBackTheSameRefusesTheWholeRun) {
    struct Case {
        int box;
        const char* text;
        // The limits of box 1 follow from its tag: 16383 / 0.5 = 32766 fits a signed word, 16384
        // becomes 32768 and does not, and -16384 becomes exactly -32768.
        bool refused;
    };
    // Box 0 is a word; box 1 is read as a signed word and written as a word, with tag 0.5.
    const Case cases[] = {
        {0, "65535", false}, {0, "70000", true},  {0, "-1", true},    {0, "abc", true},
        {1, "-1", false},    {1, "16383", false}, {1, "16384", true}, {1, "-16384", false},
    };
    for (const Case& c : cases) {
        for (QLineEdit* box : boxes) {
            // Both boxes start valid and known, so the one changed below is the sole reason for a
            // refusal.
            box->setText("1");
            setControlKnown(box, true);
        }
        // Setting the text by code leaves an existing mark in place, so this value is converted
        // and would be sent.
        boxes[c.box]->setText(c.text);
        prompts.seen.clear();
        const int16_t result = runSequence(sequenceOf(writeList));
        const auto sent = frames();
        if (c.refused) {
            EXPECT_NE(result, sequenceDone) << c.text;
            // The other box holds a valid 1, yet its write is held back too. The values are
            // therefore converted before the first frame leaves.
            EXPECT_TRUE(sent.empty()) << c.text;
            EXPECT_TRUE(runQueuedPrompts()); // what the event loop shows once the transfer has returned
            ASSERT_EQ(prompts.seen.size(), 1u) << c.text;
            const QString message = prompts.seen[0].text;
            EXPECT_TRUE(message.contains("frmTestPage") &&
                        message.contains(QString("txtTest(%1)").arg(c.box)) &&
                        message.contains(QString("\"%1\"").arg(c.text)))
                << message.toStdString();
        } else {
            EXPECT_EQ(result, sequenceDone) << c.text;
            // Two writes and the group code.
            EXPECT_EQ(sent.size(), 3u) << c.text;
            EXPECT_TRUE(prompts.seen.empty()) << c.text;
        }
        // The starter and the running state are released after a refusal just as after a finished
        // run.
        EXPECT_TRUE(button->isEnabled()) << c.text;
        EXPECT_FALSE(SequenceRun::running());
    }
}

TEST_F(SequenceRunner, ClosedPortOrAnotherRunSendsNothing) {
    Sequence s = sequenceOf(readList);
    // The last argument adds the time of day to the text. The title must stay empty, because a
    // refused run executes none of its steps, captions included.
    s.caption("DONE. ", &page, true);
    host.port.setPortOpen(false);
    EXPECT_NE(runSequence(s), sequenceDone);
    EXPECT_EQ(host.caption, notConnectedText);
    EXPECT_TRUE(pendingEEReads.empty());
    EXPECT_TRUE(page.windowTitle().isEmpty()) << "no DONE";

    host.port.setPortOpen(true);
    {
        // As long as this object lives, the line counts as taken. The end of the block releases it
        // and enables the button again.
        SequenceRun other;
        EXPECT_FALSE(button->isEnabled());
        EXPECT_NE(runSequence(s), sequenceDone);
        EXPECT_EQ(host.caption, sequenceBusyText);
    }
    // Covers both refusals, since no frames were taken from the port in between.
    EXPECT_TRUE(frames().empty());
    EXPECT_TRUE(button->isEnabled());
}

TEST_F(SequenceRunner, ALineGonePartWayEndsTheRunAtOnceWithoutItsDone) {
    typeInto(boxes[0], "7000");
    check->click();
    for (const LineEnding& c : lineEndings()) {
        // The main window's caption after the run: a Disconnect says so there.
        const QString caption = c.why == transferStoppedByDisconnectText ? c.why : QString("Writing 1/2");
        // A case may have ended by closing the port, so it is opened again before the next one.
        if (!host.port.portOpen()) host.port.setPortOpen(true);
        host.caption = mainWindowCaption;
        page.setWindowTitle(QString());
        prompts.seen.clear();
        RecordingPacer pacer(&host.port);
        // A timer with delay 0 fires when events are handled, and in this sequence that is the
        // pump between the two lists. The first list is therefore out completely before the line
        // goes.
        QTimer::singleShot(0, &page, [&] { c.end(host.port); });
        Sequence s;
        s.caption("Writing 1/2");
        // Box 0 is written as 7000, or 1B 58, and the empty box 1 is skipped. The group code still
        // follows, because one write of the list was sent.
        s.append(bound, writeList);
        s.append(bound, std::array{pumpStep()});
        s.caption("Writing 2/2");
        s.append(bound, writeSecondList);
        s.caption("ALL DONE. ", &page, true);

        EXPECT_EQ(runSequence(s), sequenceStopped) << c.name;
        EXPECT_EQ(pacer.table(),
                  (std::vector<std::string>{frameRow(reqParamWrite, {0x2C, 0x01, 0x02, 0x00, 0x1B, 0x58}),
                                            "sleep 20", frameRow(reqApplyGroup, {4, 0}), "pump"}))
            << c.name << ": nothing after the pump that saw the line go, no restart at the end";
        EXPECT_EQ(host.caption, caption) << c.name;
        // The window title names the last caption the run had reached, which tells the user how
        // far the transfer got.
        EXPECT_EQ(page.windowTitle(), "Transfer stopped at Writing 1/2 (frmTestPage): " + c.why) << c.name;
        ASSERT_EQ(prompts.seen.size(), 1u) << c.name;
        // The unset combo box in the second list would also be skipped, but the run never came to
        // it and so does not count it.
        EXPECT_EQ(prompts.seen[0].text, skippedWritesText(1))
            << c.name << ": the empty box it reached, no more";
        EXPECT_FALSE(SequenceRun::running()) << c.name;
        EXPECT_TRUE(button->isEnabled()) << c.name;
        stopTransfer(TransferStop::disconnect); // no run holds: nothing to stop, no caption
        EXPECT_EQ(host.caption, caption) << c.name;
    }
}

TEST_F(SequenceRunner, CaptionsGoToTheMainWindowAWindowOrAButton) {
    setClock([] { return QDateTime(QDate(2024, 3, 7), QTime(14, 5, 9)); });
    bool disabledMeanwhile = false;
    // The button's state during the run can be seen just from an event handled meanwhile, which
    // the pump step below allows.
    QTimer::singleShot(0, button, [&] { disabledMeanwhile = !button->isEnabled(); });
    Sequence s;
    s.caption("Reading 1/10", button);
    s.append(bound, std::array{pumpStep()});
    // A caption with a null target goes to the main window. The other two name a button and a
    // page.
    s.caption("Read all", nullptr);
    s.caption("ALL DONE. ", &page, true);
    EXPECT_EQ(runSequence(s), sequenceDone);
    EXPECT_EQ(button->text(), "Reading 1/10");
    EXPECT_EQ(host.caption, "Read all");
    EXPECT_EQ(page.windowTitle(), "ALL DONE. 14:05:09");
    EXPECT_TRUE(disabledMeanwhile);
    EXPECT_TRUE(button->isEnabled());
}

// Only a run's last wait for answers waits and counts every read of the run; one that more
// reads follow shows its caption at once. A run of reads without one gets one that shows nothing
// when every value came.
TEST_F(SequenceRunner, OnlyTheLastWaitForAnswersWaitsAndARunOfReadsAlwaysEndsWithOne) {
    setClock([] { return QDateTime(QDate(2024, 3, 7), QTime(14, 5, 9)); });
    // The number of missing answers takes the place of %1.
    const QString notArrived = QStringLiteral("missing %1. ");
    const PageStep firstReads[] = {readStep(0), readStep(1), readsDoneStep("first DONE. ")};
    const PageStep lastReads[] = {readStep(2), readStep(3)};
    // The rows a recording pacer shows for a wait that runs its full time without an answer.
    const std::vector<std::string> waits = answerWaitRows(readAnswersWaitMs);
    struct Case {
        const char* name;
        int answered; // reads the line answers
        std::vector<std::string> captions;
    };
    const Case cases[] = {
        {"all answered", 4, {"first DONE. 14:05:09", "last DONE. 14:05:09"}},
        {"two answered", 2, {"first DONE. 14:05:09", "missing 2. 14:05:09"}},
        {"none answered", 0, {"first DONE. 14:05:09", "missing 4. 14:05:09"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        resetParams();
        for (QWidget* control : std::initializer_list<QWidget*>{boxes[0], boxes[1], combo, check})
            setControlBackColor(control, answeredColor);
        MemoryEcu ecu(host.port);
        // The line answers this many reads and then falls silent. With 2 the first list is
        // answered and the second is not.
        ecu.silenceAfter(reqParamRead, c.answered);
        std::vector<std::string> captions;
        // Each title is collected as it changes, because the last caption replaces the one shown
        // by the first wait.
        const QMetaObject::Connection seen =
            QObject::connect(&page, &QWidget::windowTitleChanged,
                             [&](const QString& t) { captions.push_back(t.toStdString()); });
        Sequence s;
        s.append(bound, firstReads, &page);
        s.append(bound, lastReads, &page);
        // This wait counts over both lists. With two reads answered it reports 4 - 2 = 2 missing,
        // and with none it reports 4, including those the first wait passed by.
        s.readsAnswered("last DONE. ", notArrived, &page);
        RecordingPacer recording(&host.port);
        // Starts at -1 so that a count of 0 proves the run has set it.
        int missing = -1;
        EXPECT_EQ(runSequence(s, &missing), sequenceDone);
        // The handler refers to the vector of this pass, which is gone in the next one, while the
        // page lives on.
        QObject::disconnect(seen);
        EXPECT_EQ(captions, c.captions);
        EXPECT_EQ(missing, 4 - c.answered);
        // The first wait did not wait: the third read follows the second at once.
        const std::vector<std::string> table = recording.table();
        // Four reads give eight rows, a write and a pause each. The rows from index 8 on belong to
        // the last wait.
        ASSERT_GE(table.size(), 8u);
        EXPECT_EQ(table[2], "write BB 52 00 04 2E 01 02 00 87");
        EXPECT_EQ(table[3], "sleep 5");
        EXPECT_EQ(table[4], "write BB 52 00 04 30 01 01 00 88");
        // With some answers the wait may end or change along the way, so its exact rows are
        // compared just for a silent line.
        if (c.answered == 0) EXPECT_EQ(std::vector<std::string>(table.begin() + 8, table.end()), waits);
        takeSentFrames(host.port);
        page.setWindowTitle(QString());
    }

    // endWithReadsAnswered: only after reads that no wait follows.
    Sequence reads = sequenceOf(lastReads);
    reads.endWithReadsAnswered(notArrived, &page);
    // The added step has an empty text for the case that all values came. It speaks up just for
    // missing ones.
    ASSERT_FALSE(reads.steps().empty());
    EXPECT_EQ(reads.steps().back().kind, StepKind::Answers);
    EXPECT_TRUE(reads.steps().back().caption.text.isEmpty());
    const size_t size = reads.steps().size();
    reads.endWithReadsAnswered(notArrived, &page);
    EXPECT_EQ(reads.steps().size(), size) << "a wait follows already";
    Sequence writes = sequenceOf(writeList);
    writes.endWithReadsAnswered(notArrived, &page);
    EXPECT_EQ(writes.steps().size(), std::size(writeList)) << "no reads";

    // A wait without a text of its own says nothing when every value came.
    resetParams();
    // This one answers every read, so the title set below must still stand after the run.
    MemoryEcu ecu(host.port);
    page.setWindowTitle("before");
    EXPECT_EQ(runSequence(reads), sequenceDone);
    EXPECT_EQ(page.windowTitle(), "before");
}

TEST_F(SequenceRunner, TablesNameEachControlAndOffsetOnce) {
    // The page has boxes with index 0 and 1, so index 2 finds no control.
    const PageParameter missing[] = {{300, parWord, parWord, "txtTest", 2}};
    EXPECT_EQ(errorNumberOf([&] { bindParameters(&page, missing); }), 9);
    // A control bound to two offsets and an offset bound to two controls both raise error 10,
    // which keeps the relation between them one to one.
    const PageParameter twiceControl[] = {{300, parWord, parWord, "txtTest", 0},
                                          {310, parWord, parWord, "txtTest", 0}};
    EXPECT_EQ(errorNumberOf([&] { bindParameters(&page, twiceControl); }), 10);
    const PageParameter twiceOffset[] = {{300, parWord, parWord, "txtTest", 0},
                                         {300, parWord, parWord, "txtTest", 1}};
    EXPECT_EQ(errorNumberOf([&] { bindParameters(&page, twiceOffset); }), 10);
    EXPECT_EQ(controlDisplayName(boxes[1]), "txtTest(1)");
    EXPECT_EQ(controlDisplayName(combo), "ComboTest");
}

// Messages name a control by the captions the user sees around it, and its window by its caption.
TEST(ControlCaption, NamesAControlByTheCaptionsAroundItOnTheScreen) {
    QWidget page;
    page.setObjectName("frmTestPage");
    const auto caption = [](QWidget* parent, const char* text, int x, int y, int width = 60) {
        auto* l = new QLabel(QString::fromUtf8(text), parent);
        // The caption is found from positions, so each label and box gets fixed coordinates and no
        // layout moves them.
        l->setGeometry(x, y, width, 16);
        return l;
    };
    const auto box = [](QWidget* parent, const char* name, int x, int y) -> QWidget* {
        auto* b = new QLineEdit(parent);
        b->setObjectName(name);
        b->setGeometry(x, y, 40, 20);
        return b;
    };
    // A frame without a title: the caption left of the box, its unit after it; a second caption
    // and box on the same row.
    auto* plain = new QGroupBox(&page);
    plain->setGeometry(0, 0, 400, 100);
    caption(plain, "Rpm limit (fuel)", 10, 12, 90);
    QWidget* limit = box(plain, "txtGen", 120, 10);
    caption(plain, "Injector Size", 10, 42, 90);
    // This label's rectangle overlaps the caption before it, but its text is aligned to the right
    // and is seen next to the box. It is thus read second, giving Injector Size / cc/min.
    caption(plain, "cc/min", 60, 42, 50)->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QWidget* size = box(plain, "txtInjSize", 120, 40);
    // No label stands between this box and the one to its left, so it shares the captions of that
    // box.
    QWidget* crank = box(plain, "TextTrigDeg", 170, 40);
    // The run of spaces comes out as a single one in the caption.
    caption(plain, "Missing   tooth deg", 220, 42, 90);
    QWidget* missing = box(plain, "TextTrigDeg", 320, 40);
    QWidget* bare = box(plain, "ComboSerial2Mode", 120, 70);
    // A titled frame: a table with a caption per row and per column, a table title over boxes,
    // a check box.
    auto* framed = new QGroupBox("Boost controller Setpoints", &page);
    framed->setGeometry(0, 110, 400, 200);
    caption(framed, "500", 60, 20, 40);
    caption(framed, "1000", 100, 20, 40);
    caption(framed, "Normal", 10, 42, 45);
    box(framed, "txtBoostSetNormal", 60, 40);
    caption(framed, "Race", 10, 62, 45);
    box(framed, "txtBoostSetRace", 60, 60);
    // Its left edge is 100, the same as that of the column label 1000, and the label Race is on
    // its row. The result is the frame's title, the row and the column.
    QWidget* race1000 = box(framed, "txtBoostSetRace", 100, 60);
    caption(framed, "Race mode IO", 10, 92, 45);
    // The column labels start at 60 and 100 and this box at 80, so no column is added to its
    // caption.
    QWidget* io = box(framed, "ComboRaceBoostIO", 80, 90);
    caption(framed, "Moottorin lämpö", 10, 120, 100);
    // Nothing labels this row, so the nearest text above and to the left serves as the title of
    // the table.
    QWidget* tableBox = box(framed, "TextCorMap", 200, 140);
    // A check box brings its own text, which is used in place of a label beside it.
    auto* check = new QCheckBox("käytössä", framed);
    check->setGeometry(250, 140, 80, 20);

    EXPECT_EQ(controlCaption(limit), "Rpm limit (fuel)");
    EXPECT_EQ(controlCaption(size), "Injector Size / cc/min");
    EXPECT_EQ(controlCaption(crank), "Injector Size / cc/min") << "the captions of its row, over a box";
    EXPECT_EQ(controlCaption(missing), "Missing tooth deg") << "up to the box before it";
    EXPECT_EQ(controlCaption(bare), "ComboSerial2Mode") << "no caption: its name";
    EXPECT_EQ(controlCaption(race1000), "Boost controller Setpoints / Race / 1000");
    EXPECT_EQ(controlCaption(io), "Boost controller Setpoints / Race mode IO") << "no column starts at it";
    EXPECT_EQ(controlCaption(tableBox), "Boost controller Setpoints / Moottorin lämpö");
    EXPECT_EQ(controlCaption(check), "Boost controller Setpoints / käytössä");

    EXPECT_EQ(bindingWindowCaption(&page), "frmTestPage") << "no caption: its name";
    page.setWindowTitle("General");
    EXPECT_EQ(bindingWindowCaption(&page), "General");
}

TEST(CheckedParamBytes, WholeNumbersMustReadBackAsTheNumberTheyRoundTo) {
    struct Case {
        double value;
        int16_t write, read;
        // Expected bytes are high byte first. 2.5 passes as 2 because the comparison is with the
        // rounded number, while 40000 is refused for a signed read since 9C 40 would come back as
        // -25536.
        std::vector<uint8_t> bytes; // empty: refused
    };
    const Case cases[] = {
        {65535, parWord, parWord, {0xFF, 0xFF}},
        {-1, parWord, parWord, {}},
        {70000, parWord, parWord, {}},
        {-1, parWord, parInt, {0xFF, 0xFF}},
        {40000, parWord, parInt, {}},
        {2.5, parByte, parByte, {0x02}},
        {256, parByte, parByte, {}},
        {-32768, parInt, parInt, {0x80, 0x00}},
        {0.1, parSingle, parSingle, {0x3D, 0xCC, 0xCC, 0xCD}},
        {0, parSingle, parSingle, {0x00, 0x00, 0x00, 0x00}},
        {1e-30, parSingle, parSingle, {0x0D, 0xA2, 0x42, 0x60}},
        // Too small for a single: 0, or subnormal with its precision lost.
        {1e-50, parSingle, parSingle, {}},
        {-1e-50, parSingle, parSingle, {}},
        {1e-40, parSingle, parSingle, {}},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes;
        // When the call raises, the assignment does not happen and bytes stays empty, which is
        // what a refused case expects.
        const int error = errorNumberOf([&] { bytes = checkedParamBytes(Value(c.value), c.write, c.read); });
        EXPECT_EQ(bytes, c.bytes) << c.value;
        EXPECT_EQ(error, c.bytes.empty() ? 6 : 0) << c.value;
    }
}

// ---- Known mark --------------------------------------------------------------------------

TEST_F(SequenceRunner, KnownMarkFollowsAnswersRestoresAndTheUsersEdits) {
    for (QWidget* w : std::initializer_list<QWidget*>{boxes[0], combo, check})
        EXPECT_FALSE(controlKnown(w));
    // A value arriving as the answer for an offset marks its control as known.
    setControlValue(boxes[0], Value(7000), 300);
    setControlValue(combo, Value(1), 304);
    EXPECT_TRUE(controlKnown(boxes[0]));
    EXPECT_TRUE(controlKnown(combo));
    // The list has two entries, so 5 cannot be shown. The old choice stays visible but is no
    // longer known, and a write will skip it.
    setControlValue(combo, Value(5), 304);
    EXPECT_FALSE(controlKnown(combo)) << "an answer the list cannot show";
    EXPECT_EQ(combo->currentIndex(), 1);

    restoreControlValue("frmTestPage;CheckBox;chkTest;3", Value(1));
    EXPECT_TRUE(controlKnown(check));
    // The last part is null because the combo box has no index.
    restoreControlValue("frmTestPage;ComboBox;ComboTest;null", Value(0));
    EXPECT_TRUE(controlKnown(combo));
    EXPECT_EQ(combo->currentIndex(), 0);
    restoreControlValue("frmTestPage;ComboBox;ComboTest;null", Value(7));
    EXPECT_FALSE(controlKnown(combo));

    boxes[1]->setText("5");
    EXPECT_FALSE(controlKnown(boxes[1])) << "set by code";
    typeInto(boxes[1], "1");
    EXPECT_TRUE(controlKnown(boxes[1]));
    combo->setCurrentIndex(1);
    EXPECT_FALSE(controlKnown(combo));
    // Qt emits activated for a choice made by the user and not for setCurrentIndex, so it is
    // raised by hand here.
    combo->activated(1); // as the user's choice raises it
    EXPECT_TRUE(controlKnown(combo));
}

// A value shown from an earlier answer is not the ECU's once a later read of it goes unanswered:
// the write skips it and counts it, whatever made it known, and a control whose later read was
// answered (or that the user edited meanwhile) is written as before.
TEST_F(SequenceRunner, AControlWhoseLatestReadWentUnansweredIsNotWritten) {
    struct Case {
        const char* name;
        // Makes the box known in one of three ways: an answer, a restored value or typing. The
        // read that follows must cancel each of them.
        std::function<void(SequenceRunner&)> knownBefore;
        std::function<void(SequenceRunner&)> afterRead; // what happens while the read is out
        bool written;
    };
    const Case cases[] = {
        {"an answer, then a read dropped unanswered",
         [](SequenceRunner& t) { setControlValue(t.boxes[0], Value(7200), 300); },
         [](SequenceRunner&) {
             // No answer comes, so the retries are driven with rising ticks until the read is
             // given up and leaves the queue.
             for (int32_t tick = 10; !pendingEEReads.empty(); tick += 2)
                 retryPendingEEReads(tick);
         },
         false},
        {"a file's value, then a read still waiting",
         [](SequenceRunner&) { restoreControlValue("frmTestPage;TextBox;txtTest;0", Value(7200)); },
         [](SequenceRunner&) {}, false},
        {"the user's edit, then a read still waiting",
         [](SequenceRunner& t) { typeInto(t.boxes[0], "7200"); }, [](SequenceRunner&) {}, false},
        {"an answer, then the read answered again",
         [](SequenceRunner& t) { setControlValue(t.boxes[0], Value(7200), 300); },
         [](SequenceRunner& t) {
             // The answer for offset 300 carries 00 2A, which is 42, so the later write shows the
             // new value and not the earlier 7200.
             receiveFrame(t.host.port, msgParamValue, {0x2C, 0x01, 0x00, 0x2A});
         },
         true},
        {"an answer, then the user's edit while the read is out",
         [](SequenceRunner& t) { setControlValue(t.boxes[0], Value(7200), 300); },
         [](SequenceRunner& t) {
             // The shown 7200 is removed first, so the box holds just 42 when it is written.
             t.boxes[0]->clear();
             typeInto(t.boxes[0], "42");
         },
         true},
    };
    const PageStep readFirst[] = {readStep(0)};
    const PageStep writeFirst[] = {writeStep(0)};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases with a read still waiting leave it in the queue, so each case begins from a
        // reset.
        resetParams();
        boxes[0]->clear();
        setControlKnown(boxes[0], false);
        c.knownBefore(*this);
        ASSERT_TRUE(controlKnown(boxes[0]));
        ASSERT_EQ(runSequence(sequenceOf(readFirst)), sequenceDone);
        // Sending the read already takes the mark away. An answer or an edit has to set it again
        // before the value may be written.
        EXPECT_FALSE(controlKnown(boxes[0])) << "not known while its read is out";
        c.afterRead(*this);
        // Drops the read's frame so that the check below sees the writes alone.
        frames();
        prompts.seen.clear();
        EXPECT_EQ(runSequence(sequenceOf(writeFirst)), sequenceDone);
        if (c.written) {
            EXPECT_EQ(frames(), std::vector<std::string>{"W 2C 01 02 00 00 2A"});
            EXPECT_TRUE(prompts.seen.empty());
        } else {
            EXPECT_TRUE(frames().empty());
            ASSERT_EQ(prompts.seen.size(), 1u);
            EXPECT_EQ(prompts.seen[0].text, skippedWritesText(1));
        }
    }
}

} // namespace
