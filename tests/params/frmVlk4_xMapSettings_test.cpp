// The xMap rules page: its rules as data, the pacing of its read and write, the values of its
// selectors and value boxes, and what a write refuses.
#include "data/globals.h"
#include "params/frmVlk4_xMapSettings.h"
#include "params/page_rows.h"
#include "support/events.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

namespace {

// Checks the xMap page from its bound rules to the bytes on the line. One list of 24 offsets,
// three per rule, gives the expected binding order as well as the expected read and write traffic,
// and a field's place within its rule decides its width. Tests that write first make controls
// known, through fillKnown(), an edit or an answer, since unknown controls are skipped. A value
// that does not fit stops the whole write before the first frame, and its message appears after
// the queued prompts have run.
class XMapPage : public PageFixture<> {
  protected:
    frmVlk4_xMapSettings& page() { return *window().fxMapPar(); }
};

// The rules' records, in the order the page asks for them.
const int ruleOffsets[] = {4150, 4152, 4154, 4162, 4164, 4166, 4174, 4176, 4178, 4186, 4188, 4190,
                           4210, 4212, 4214, 4222, 4224, 4226, 4234, 4236, 4238, 4246, 4248, 4250};

TEST_F(XMapPage, RulesAreDataWithTheirCaptionsAndPlaceholders) {
    frmVlk4_xMapSettings& p = page();
    ASSERT_EQ(p.parameters().size(), std::size(ruleOffsets));
    for (size_t i = 0; i < std::size(ruleOffsets); ++i) {
        const BoundParameter& b = p.parameters()[i];
        // Three records make a rule, so record 13 belongs to rule 4 as its second field, at offset
        // 4212.
        const int k = int(i / 3);
        const char* const names[] = {"ComboBox;Comboinputitem;", "ComboBox;ComboOutputFunc;",
                                     "TextBox;txtOutput;"};
        EXPECT_EQ(b.offset, ruleOffsets[i]);
        // Both selectors are single bytes although their offsets are two apart. Just the compared
        // value uses the full word.
        EXPECT_EQ(b.readType, i % 3 == 2 ? parWord : parByte);
        EXPECT_EQ(b.writeType, b.readType);
        EXPECT_EQ(controlDescriptor(b.control),
                  QString("frmVlk4_xMapSettings;") + names[i % 3] + QString::number(k));
        EXPECT_TRUE(controlTag(b.control).isEmpty());
    }
    EXPECT_EQ(p.FramexMap1->title(), "ON / OFF Säännöt xMap1");
    EXPECT_EQ(p.FramexMap2->title(), "ON / OFF Säännöt xMap 2");
    // The second map is captioned in reverse: control 4 is "Rule4" and control 7 is "Rule1".
    // Messages use these captions, so an array index must not be taken for a rule number.
    const char* const captions[] = {"Rule1", "Rule2", "Rule3", "Rule4", "Rule4", "Rule3", "Rule2", "Rule1"};
    for (int k = 0; k < 8; ++k) {
        QGroupBox* rule = p.FrameRule[size_t(k)];
        EXPECT_EQ(rule->title(), captions[k]);
        EXPECT_EQ(rule->parentWidget(), k < 4 ? p.FramexMap1 : p.FramexMap2);
        EXPECT_EQ(p.txtOutput[size_t(k)]->parentWidget(), rule);
        // Rules 0 and 4 are the first in their frames and have no rule above them to compare with.
        if (k % 4) {
            EXPECT_GT(rule->y(), p.FrameRule[size_t(k - 1)]->y()) << "records run top-down";
        }
        QComboBox* item = p.Comboinputitem[size_t(k)];
        QComboBox* function = p.ComboOutputFunc[size_t(k)];
        ASSERT_EQ(item->count(), 29);
        EXPECT_EQ(item->itemText(28), " PID4 ");
        ASSERT_EQ(function->count(), 4);
        EXPECT_EQ(function->itemText(0), " ---  ");
        EXPECT_EQ(function->itemText(3), "Fuel Pump");
        for (QComboBox* c : {item, function}) {
            EXPECT_EQ(c->currentIndex(), -1);
            EXPECT_EQ(c->currentText(), "not read");
        }
    }
    EXPECT_EQ(p.lblRule[1]->text(), "Func");
    EXPECT_EQ(p.btnReadOutput->text(), "read");
    EXPECT_EQ(p.btnWriteOutput->text(), "Write");
}

TEST_F(XMapPage, ReadAndWritePauseAfterEachRule) {
    Rows read, write;
    for (size_t i = 0; i < std::size(ruleOffsets); ++i) {
        read.read(ruleOffsets[i], i % 3 == 2 ? 2 : 1);
        write.write(ruleOffsets[i], i % 3 == 2 ? 2 : 1);
        if (i % 3 == 2) {
            read.pause(10);
            write.pause(50);
        }
    }
    // No answer comes: the read ends with the bounded wait for them and says how many did not.
    EXPECT_EQ(recordRows([&] { EXPECT_EQ(page().ReadAll(), sequenceDone); }), Rows(read).unanswered().rows);
    EXPECT_EQ(recordRows([&] { page().btnReadOutput->click(); }), Rows(read).unanswered().rows);
    // Every control has to be known here, or its write row would be missing from the recorded
    // table.
    fillKnown(page());
    EXPECT_EQ(recordRows([&] { EXPECT_EQ(page().WriteAll(), sequenceDone); }),
              Rows(write).caption(timed("XMAP Writing DONE. ")).rows)
        << "no group code";
    // The button sends the same frames and pauses as WriteAll() but sets no "DONE" caption, so the
    // plain list is expected.
    EXPECT_EQ(recordRows([&] { page().btnWriteOutput->click(); }), write.rows);
    EXPECT_TRUE(prompts.seen.empty());
}

TEST_F(XMapPage, ANeverReadPageWritesNothing) {
    // Skipping is not a failure: the call reports done and sets its caption, and the prompt gives
    // the number left out, 8 rules of 3 fields.
    EXPECT_EQ(page().WriteAll(), sequenceDone);
    EXPECT_TRUE(frames().empty());
    EXPECT_EQ(window().windowTitle(), "XMAP Writing DONE. 14:05:09");
    ASSERT_EQ(prompts.seen.size(), 1u);
    EXPECT_EQ(prompts.seen[0].text, skippedWritesText(24));
}

TEST_F(XMapPage, SelectorsAndValuesTravelAsTheyAreShown) {
    frmVlk4_xMapSettings& p = page();
    // The top rule of xMap 2 compares with "pienempi kuin".
    choose(p.ComboOutputFunc[4], 2);
    EXPECT_EQ(p.ComboOutputFunc[4]->currentText(), "pienempi kuin");
    p.btnWriteOutput->click();
    // Control 4 lies at 4210 with its function 2 bytes further on. The other 23 controls are
    // unknown, so this is the only frame.
    EXPECT_EQ(frames(), (std::vector<std::string>{"W 4212 02"}));

    // Answers land in the rule's controls and in eeImage under their descriptors.
    p.btnReadOutput->click();
    // Discards the read requests.
    frames();
    answer(4246, {21});
    answer(4248, {1});
    // The word is unsigned, so FF FF shows as 65535 and not as -1.
    answer(4250, {0xFF, 0xFF});
    EXPECT_EQ(p.Comboinputitem[7]->currentText(), "RPM ");
    EXPECT_EQ(p.ComboOutputFunc[7]->currentText(), "Suurempi kuin");
    EXPECT_EQ(p.txtOutput[7]->text(), "65535");
    EXPECT_EQ(eeImage[4250].descriptor, "frmVlk4_xMapSettings;TextBox;txtOutput;7");
    // A restore needs just the descriptor and no offset. For a selector the value is the entry's
    // index.
    restoreControlValue("frmVlk4_xMapSettings;ComboBox;Comboinputitem;0", Value(10));
    EXPECT_EQ(p.Comboinputitem[0]->currentText(), "MAP");
}

TEST_F(XMapPage, AValueAWordCannotHoldIsRefusedBeforeAnythingIsSent) {
    frmVlk4_xMapSettings& p = page();
    fillKnown(p);
    // One text above the range of a word, one below it, and one that is no number. Control 5
    // carries the caption "Rule3", which the message has to show.
    for (const char* text : {"70000", "-1", "abc"}) {
        p.txtOutput[5]->setText(text);
        prompts.seen.clear();
        window().setWindowTitle("x");
        EXPECT_NE(p.WriteAll(), sequenceDone) << text;
        EXPECT_TRUE(frames().empty()) << text;
        EXPECT_TRUE(runQueuedPrompts()); // what the event loop shows once the transfer has returned
        ASSERT_EQ(prompts.seen.size(), 1u) << text;
        const QString message = prompts.seen[0].text;
        EXPECT_TRUE(message.contains(QString("xMap: Rule3 / Value \"%1\" cannot be written").arg(text)))
            << message.toStdString();
        EXPECT_EQ(window().windowTitle(), "x") << "no DONE";
    }
    // The largest value a word can hold passes. All 24 frames go out, so the refusals before it
    // have not made any control unknown.
    p.txtOutput[5]->setText("65535");
    prompts.seen.clear();
    EXPECT_EQ(p.WriteAll(), sequenceDone);
    EXPECT_EQ(frames().size(), 24u);
    EXPECT_TRUE(prompts.seen.empty());
}

} // namespace
