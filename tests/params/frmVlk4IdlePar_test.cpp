// The idle, lambda and boost page: its parameters as data, the pauses, captions and group codes
// of each group's read and write, values both ways under either decimal separator, and what a
// write refuses.
#include "data/globals.h"
#include "params/frmVlk4IdlePar.h"
#include "params/page_rows.h"
#include "support/user_input.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

namespace {

class IdlePage : public PageFixture<> {
  protected:
    frmVlk4IdlePar& page() { return *window().fIdlePar(); }
};

// Offset, type, descriptor and tag of every parameter, in the page's order.
struct Parameter {
    // One type serves both directions: the test compares it with the read type and with the write
    // type. An empty tag stands for a control without a scale.
    int offset, type;
    QString descriptor;
    const char* tag;
};
// The rows must stand in the page's own order, because the test compares them by index. They come
// to 66: 10 for idle, 5 for lambda, 41 for boost and 10 for throttle enrichment, the sums used
// again below for pending reads and skipped writes.
std::vector<Parameter> idleTable() {
    // The two-argument arg fills %1 and %2 in one pass and leaves %3 for the index, so the fourth
    // idle box becomes "frmVlk4IdlePar;TextBox;TextIdle;3".
    const auto d = [](const char* kind, const char* name, int index) {
        return QString("frmVlk4IdlePar;%1;%2;%3").arg(kind, name).arg(index);
    };
    std::vector<Parameter> t{
        {4300, parByte, d("ComboBox", "ComboIdleMode", 0), ""},
        {4304, parWord, d("TextBox", "TextIdle", 0), ""},
        {4308, parWord, d("TextBox", "TextIdle", 1), "0.1"},
        {4312, parInt, d("TextBox", "TextIdle", 2), "0.1"},
        {4316, parInt, d("TextBox", "TextIdle", 3), "0.1"},
        {4320, parWord, d("TextBox", "TextIdle", 4), ""},
        {4324, parWord, d("TextBox", "TextIdle", 5), ""},
        {4328, parWord, d("TextBox", "TextIdle", 6), ""},
        {4332, parWord, d("TextBox", "TextIdle", 7), ""},
        {4336, parByte, d("ComboBox", "ComboIdleRaceIO", 0), ""},
        {4350, parByte, d("ComboBox", "ComboLamdbaControlMode", 0), ""},
        {4354, parInt, d("TextBox", "txtLambdacontrol", 0), "0.1"},
        {4358, parInt, d("TextBox", "txtLambdacontrol", 1), ""},
        {4362, parInt, d("TextBox", "txtLambdacontrol", 2), "0.1"},
        {4366, parWord, d("TextBox", "txtLambdacontrol", 3), ""},
    };
    // Each set point takes two bytes, so the normal set runs from 4400 to 4438 and the race set
    // follows directly from 4440 to 4478.
    for (int k = 0; k < 20; ++k)
        t.push_back({4400 + 2 * k, parWord, d("TextBox", "txtBoostSetNormal", k), "0.001"});
    for (int k = 0; k < 20; ++k)
        t.push_back({4440 + 2 * k, parWord, d("TextBox", "txtBoostSetRace", k), "0.001"});
    // The selector sits at 4482, not at 4480 where the run of set points would continue, so it
    // cannot be folded into the loops.
    t.push_back({4482, parByte, d("ComboBox", "ComboRaceBoostIO", 0), ""});
    // These ten are parInt, unlike the boost set points, although both carry the 0.001 tag.
    for (int k = 0; k < 10; ++k)
        t.push_back({4500 + 2 * k, parInt, d("TextBox", "txtThrAE", k), "0.001"});
    return t;
}

TEST_F(IdlePage, ItsParametersAreDataWithTheirLabelsAndPlaceholders) {
    frmVlk4IdlePar& p = page();
    const std::vector<Parameter> table = idleTable();
    // A fatal check, because the loop below indexes the page's list with the table's size.
    ASSERT_EQ(p.parameters().size(), table.size());
    for (size_t i = 0; i < table.size(); ++i) {
        const BoundParameter& b = p.parameters()[i];
        EXPECT_EQ(b.offset, table[i].offset) << i;
        EXPECT_EQ(b.readType, table[i].type) << i;
        EXPECT_EQ(b.writeType, table[i].type) << i;
        EXPECT_EQ(controlDescriptor(b.control), table[i].descriptor) << i;
        EXPECT_EQ(controlTag(b.control), table[i].tag) << i;
    }
    struct Selector {
        QComboBox* combo;
        int count;
        const char* last;
        const char* placeholder;
    };
    // The placeholder is compared exactly, and the two IO selectors spell it differently from the
    // other two. Index -1 with that text is the state of a selector before any read.
    for (const Selector& s : {Selector{p.ComboIdleMode[0], 3, "DC motor 2 wire", "not read"},
                              Selector{p.ComboLamdbaControlMode[0], 2, "PID Lambda", "not read"},
                              Selector{p.ComboIdleRaceIO[0], 8, "Allways OFF", "notRead"},
                              Selector{p.ComboRaceBoostIO[0], 8, "Allways OFF", "notRead"}}) {
        // The count has to hold before the last entry is looked up by count - 1.
        ASSERT_EQ(s.combo->count(), s.count);
        EXPECT_EQ(s.combo->itemText(s.count - 1), s.last);
        EXPECT_EQ(s.combo->currentIndex(), -1);
        EXPECT_EQ(s.combo->currentText(), s.placeholder);
    }
    EXPECT_EQ(p.ComboIdleMode[0]->itemText(0), "Solenoidi PWM");
    EXPECT_EQ(p.lblIdle[2]->text(), "Cold temperature");
    EXPECT_EQ(p.lblIdle[9]->text(), "Race Idle IO");
    // Only the two ends of this caption are pinned, so the text between them may change without
    // failing the test.
    EXPECT_TRUE(p.lblLambda[1]->text().startsWith("max Throttle  "));
    EXPECT_TRUE(p.lblLambda[1]->text().endsWith("  % (eg 30 )"));
    // The first and last labels stand for the whole scale of twenty set points.
    EXPECT_EQ(p.lblBoostRpm[0]->text(), "500");
    EXPECT_EQ(p.lblBoostRpm[19]->text(), "10000");
    EXPECT_EQ(p.lblThrRate[9]->text(), "250");
    EXPECT_EQ(p.FrameBoost->title(), "Boost controller Setpoints");
    // Captions are compared letter by letter, including their differing capitals, so a caption
    // changed on the page has to be changed here too.
    const std::pair<QPushButton*, const char*> buttons[] = {
        {p.btnReadIdle, "read"},      {p.btnWriteIdle, "Write"},      {p.btnReadLam, "read"},
        {p.btnWriteLam, "Write"},     {p.btnReadBoost, "Read"},       {p.btnWriteBoost, "Write"},
        {p.btnReadThrEnrich, "Read"}, {p.btnWriteThrEnrich, "Wtire"}, {p.btnReadAll, "LUE KAIKKI"}};
    for (const auto& [button, caption] : buttons)
        EXPECT_EQ(button->text(), caption) << button->objectName().toStdString();
}

// The four groups' rows, reading and (with every control holding 1) writing.
Rows idleRows(bool write) {
    Rows r;
    // Returning the Rows itself lets a pause, caption or group code be chained to the last request
    // of a line. The comma operator evaluates from left to right, so the rows are recorded in the
    // order written.
    const auto req = [&r, write](int offset, int size) -> Rows& {
        return write ? r.write(offset, size) : r.read(offset, size);
    };
    // The two directions pause at different places: the write after its third, sixth and eighth
    // request, the read after its fourth and eighth. One shared list could not describe both.
    if (write) {
        req(4300, 1), req(4304, 2), req(4308, 2), r.pause(50);
        req(4312, 2), req(4316, 2), req(4320, 2), r.pause(50);
        req(4324, 2), req(4328, 2), r.pause(50);
        // The caption comes before the group code, so swapping these two calls would change the
        // expected order.
        req(4332, 2), req(4336, 1), r.caption(timed("Idle Parameters Writing DONE. ")).group(4);
    } else {
        // No "DONE" caption here, because a single group's unanswered read does not show one. The
        // read-all adds it separately.
        req(4300, 1), req(4304, 2), req(4308, 2), req(4312, 2), r.pause(50);
        req(4316, 2), req(4320, 2), req(4324, 2), req(4328, 2), r.pause(50);
        req(4332, 2), req(4336, 1);
    }
    return r;
}
Rows lambdaRows(bool write) {
    Rows r;
    const auto req = [&r, write](int offset, int size) -> Rows& {
        return write ? r.write(offset, size) : r.read(offset, size);
    };
    // Requests and pause are the same in both directions, and only the write adds a row, its group
    // code.
    req(4350, 1), req(4354, 2), r.pause(50);
    req(4358, 2), req(4362, 2), req(4366, 2);
    // Lambda shares code 4 with the idle group but shows no caption of its own.
    if (write) r.group(4);
    return r;
}
Rows boostRows(bool write) {
    Rows r;
    // One loop covers the normal and the race set points: 40 requests from 4400 to 4478, each with
    // its own pause. The selector then follows without a pause, which makes 41.
    for (int offset = 4400; offset < 4480; offset += 2)
        (write ? r.write(offset, 2) : r.read(offset, 2)).pause(20);
    (write ? r.write(4482, 1) : r.read(4482, 1));
    // The boost write ends with a caption and sends no group code.
    if (write) r.caption(timed("Boost Parameters writing DONE. "));
    return r;
}
Rows enrichRows(bool write) {
    Rows r;
    // Ten requests from 4500 to 4518. Neither direction adds a caption or a code, so this group
    // ends on a pause.
    for (int offset = 4500; offset < 4520; offset += 2)
        (write ? r.write(offset, 2) : r.read(offset, 2)).pause(20);
    return r;
}

TEST_F(IdlePage, EachGroupPacesItsRequestsAndSaysWhenItIsDone) {
    frmVlk4IdlePar& p = page();
    struct Case {
        QPushButton* button;
        std::vector<std::string> rows;
    };
    // No answer comes: each read ends with the bounded wait for them and says how many did not
    // arrive instead of its "DONE"; in the page's read-all the groups' own "DONE" captions show
    // as they come, and only its end waits.
    const Case reads[] = {{p.btnReadIdle, idleRows(false).unanswered().rows},
                          {p.btnReadLam, lambdaRows(false).unanswered().rows},
                          {p.btnReadBoost, boostRows(false).unanswered().rows},
                          {p.btnReadThrEnrich, enrichRows(false).unanswered().rows}};
    for (const Case& c : reads)
        EXPECT_EQ(recordRows([&] { c.button->click(); }), c.rows) << c.button->objectName().toStdString();
    // The groups are joined first and the unanswered ending is added once to the whole, because
    // the page waits only at the very end. Lambda and enrichment contribute no caption.
    const std::vector<std::string> readAll =
        Rows{joined({idleRows(false), Rows().caption(timed("Idle Parameters reading DONE. ")),
                     lambdaRows(false), boostRows(false),
                     Rows().caption(timed("Boost Parameters reading DONE. ")), enrichRows(false)})}
            .unanswered()
            .rows;
    // The check on the result sits inside the recorded call, so one run proves both the return
    // value and the rows. The button must then give the same rows.
    EXPECT_EQ(recordRows([&] { EXPECT_EQ(p.ReadAll(), sequenceDone); }), readAll);
    EXPECT_EQ(recordRows([&] { p.btnReadAll->click(); }), readAll);
    // Nothing was answered, so every request is still pending. Each parameter was asked for three
    // times, by its group's button, by ReadAll and by the read-all button: 3 x 66 = 198.
    EXPECT_EQ(pendingEEReads.size(), 3u * (10 + 5 + 41 + 10));

    // Without known values the writes would be skipped and no frames would appear.
    fillKnown(p);
    const Case writes[] = {{p.btnWriteIdle, idleRows(true).rows},
                           {p.btnWriteLam, lambdaRows(true).rows},
                           {p.btnWriteBoost, boostRows(true).rows},
                           {p.btnWriteThrEnrich, enrichRows(true).rows}};
    for (const Case& c : writes)
        EXPECT_EQ(recordRows([&] { c.button->click(); }), c.rows) << c.button->objectName().toStdString();
    // The page's write keeps the groups' own captions and both sendings of code 4, then adds a
    // closing caption of its own.
    EXPECT_EQ(recordRows([&] { EXPECT_EQ(p.WriteAll(), sequenceDone); }),
              joined({idleRows(true), lambdaRows(true), boostRows(true), enrichRows(true),
                      Rows().caption(timed("IDLE Writing DONE. "))}));
    EXPECT_TRUE(prompts.seen.empty());
}

TEST_F(IdlePage, ASelectorTypedOverIsNotWrittenAndTheMessageNamesIt) {
    frmVlk4IdlePar& p = page();
    fillKnown(p);
    typeOver(p.ComboIdleMode[0], "garbage");
    std::vector<std::string> expected = idleRows(true).rows;
    // This makes sure the row removed next really is the mode's. The pauses, the caption and the
    // group code stay expected, since the other nine values still go out.
    ASSERT_EQ(expected.front(), "W 4300 01");
    expected.erase(expected.begin());
    EXPECT_EQ(recordRows([&] { p.btnWriteIdle->click(); }), expected);
    ASSERT_EQ(prompts.seen.size(), 1u);
    EXPECT_EQ(prompts.seen[0].text, skippedWritesText(1, {"Idle parameters / Mode \"garbage\""}));

    // Typed over a list never read (its placeholder): it counts as the user's edit, and is named.
    prompts.seen.clear();
    // Entry 1 gives the mode a valid value again, the same 1 that the expected rows hold, so only
    // the second selector can be skipped this time.
    p.ComboIdleMode[0]->setCurrentIndex(1);
    // These three lines put the selector back into its unread state: not known, no entry chosen,
    // placeholder text showing. The typing that follows is then the only edit.
    setControlKnown(p.ComboIdleRaceIO[0], false);
    p.ComboIdleRaceIO[0]->setCurrentIndex(-1);
    p.ComboIdleRaceIO[0]->setEditText("not read");
    typeOver(p.ComboIdleRaceIO[0], "nro 9");
    expected = idleRows(true).rows;
    // Erasing by value takes the row out of the middle of the list and leaves the rows around it
    // in place.
    std::erase(expected, "W 4336 01");
    EXPECT_EQ(recordRows([&] { p.btnWriteIdle->click(); }), expected);
    ASSERT_EQ(prompts.seen.size(), 1u);
    EXPECT_EQ(prompts.seen[0].text, skippedWritesText(1, {"Idle parameters / Race Idle IO \"nro 9\""}));
}

TEST_F(IdlePage, NeverReadGroupsSendNothingNotEvenTheirGroupCode) {
    frmVlk4IdlePar& p = page();
    // The expected rows are those of a full write with the frames taken out, so the sequence still
    // runs through when there is nothing to send.
    EXPECT_EQ(recordRows([&] {
                  p.btnWriteIdle->click();
                  p.btnWriteLam->click();
              }),
              withoutFrames(joined({idleRows(true), lambdaRows(true)})));
    EXPECT_EQ(recordRows([&] { EXPECT_EQ(p.WriteAll(), sequenceDone); }),
              withoutFrames(joined({idleRows(true), lambdaRows(true), boostRows(true), enrichRows(true),
                                    Rows().caption(timed("IDLE Writing DONE. "))})));
    // One message per click and a single one for the whole WriteAll, which adds up its four groups
    // to 66 instead of reporting each.
    ASSERT_EQ(prompts.seen.size(), 3u);
    EXPECT_EQ(prompts.seen[0].text, skippedWritesText(10));
    EXPECT_EQ(prompts.seen[1].text, skippedWritesText(5));
    EXPECT_EQ(prompts.seen[2].text, skippedWritesText(10 + 5 + 41 + 10));

    // One known value of a group brings its group code along.
    typeInto(p.txtLambdacontrol[3], "10");
    p.btnWriteLam->click();
    EXPECT_EQ(frames(), (std::vector<std::string>{"W 4366 00 0A", "u 04 00"}));
}

} // namespace
