// The anti-lag, launch and flat-shift page: its parameters as data, the pacing and progress
// captions of its reads and writes, and a write refused as a whole.
#include "data/globals.h"
#include "params/frmVlk4ALSpar.h"
#include "params/frmVlk4GenPar.h"
#include "params/page_rows.h"
#include "support/events.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

namespace {

// Drives the page through its buttons and through ReadAll and WriteAll, then compares what was
// recorded with expected tables of frames, sleeps, pumps and captions. One helper builds the rows
// of each group and direction, and the whole-page tables join them in the order anti-lag, launch,
// flat shift. A change of order or pacing on the page therefore has to be made in the matching
// helper too. Write tests call fillKnown first, because values that are not known are skipped.
class AlsPage : public PageFixture<> {
  protected:
    frmVlk4ALSpar& page() { return *window().fALSPar(); }
};

TEST_F(AlsPage, ItsParametersAreDataWithTheirLabelsAndPlaceholders) {
    frmVlk4ALSpar& p = page();
    struct Row {
        int offset, type;
        const char* control;
        int index;
        const char* tag;
    };
    std::vector<Row> rows{{1154, parByte, "ComboBox;ComboALSio", 0, ""}};
    // Boxes 0 to 12 sit four apart, so box 5 is at 820 and box 12 at 848. The first four are
    // single bytes.
    for (int i = 0; i < 13; ++i)
        rows.push_back({800 + 4 * i, i <= 3 ? parByte : parInt, "TextBox;TextALSpar", i,
                        i == 8 || i == 9 || i == 12 ? "0.1" : ""});
    // Boxes 13 and 14 break the stride: 822 falls between box 5 at 820 and box 6 at 824, and 850
    // follows box 12. The flat-shift values at 902 and 906 likewise lie between launch values.
    const Row rest[] = {
        {822, parInt, "TextBox;TextALSpar", 13, ""},      {850, parInt, "TextBox;TextALSpar", 14, "0.1"},
        {1158, parByte, "ComboBox;ComboLaunchIO", 0, ""}, {900, parByte, "TextBox;TextLaunchPar", 0, ""},
        {904, parWord, "TextBox;TextLaunchPar", 1, ""},   {908, parByte, "TextBox;TextLaunchPar", 2, ""},
        {912, parInt, "TextBox;TextLaunchPar", 3, ""},    {916, parWord, "TextBox;TextLaunchPar", 4, ""},
        {920, parWord, "TextBox;TextLaunchPar", 5, ""},   {924, parWord, "TextBox;TextLaunchPar", 6, ""},
        {1166, parByte, "ComboBox;ComboFlatIO", 0, ""},   {902, parByte, "TextBox;txtFlatShift", 0, ""},
        {906, parInt, "TextBox;txtFlatShift", 1, ""},
    };
    rows.insert(rows.end(), std::begin(rest), std::end(rest));
    // Stops here on a mismatch, since the loop below indexes the page's table by the expected
    // rows.
    ASSERT_EQ(p.parameters().size(), rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        const BoundParameter& b = p.parameters()[i];
        EXPECT_EQ(b.offset, rows[i].offset) << i;
        EXPECT_EQ(b.readType, rows[i].type) << i;
        EXPECT_EQ(b.writeType, rows[i].type) << i;
        // The control text already holds kind and name, so box 13 becomes
        // "frmVlk4ALSpar;TextBox;TextALSpar;13".
        EXPECT_EQ(controlDescriptor(b.control),
                  QString("frmVlk4ALSpar;%1;%2").arg(rows[i].control).arg(rows[i].index));
        EXPECT_EQ(controlTag(b.control), rows[i].tag) << i;
    }
    // Index -1 keeps an unread selector distinct from one whose first entry was read.
    for (QComboBox* input : {p.ComboALSio[0], p.ComboLaunchIO[0], p.ComboFlatIO[0]}) {
        ASSERT_EQ(input->count(), 8);
        EXPECT_EQ(input->currentIndex(), -1);
        EXPECT_EQ(input->currentText(), "notRead");
    }
    // "Max ALS RPM" right under "Min ALS RPM", "Max Water Temp" last of the boxes.
    EXPECT_EQ(p.TextALSpar[13]->y() - p.TextALSpar[5]->y(), p.TextALSpar[6]->y() - p.TextALSpar[13]->y());
    EXPECT_GT(p.TextALSpar[14]->y(), p.TextALSpar[12]->y());
    EXPECT_EQ(p.TextALSpar[3]->y(), p.TextALSpar[2]->y());
    EXPECT_EQ(p.lblLaunch[6]->text(), "Max  RPM rise speed");
    EXPECT_EQ(p.lblFlat[2]->text(), "Cut delay (ms)");
    const std::pair<QPushButton*, const char*> buttons[] = {
        {p.btnRead, "read"},         {p.btnWrite, "Write"},      {p.btnReadLaunch, "read"},
        {p.btnWriteLaunch, "Write"}, {p.bnReadFltshift, "read"}, {p.s, "Write"},
        {p.btnReadAll, "LUE KAIKKI"}};
    for (const auto& [button, caption] : buttons)
        EXPECT_EQ(button->text(), caption) << button->objectName().toStdString();
    EXPECT_EQ(p.s->objectName(), "s");
    EXPECT_EQ(p.FrameLaunch->title(), "LAUNCH Parameters");
    EXPECT_EQ(p.pos(), window().fGenPar()->pos()) << "placed by the parameter window";
}

// Bytes on the line for boxes 0 to 12; the split at 3 must match the parByte/parInt split in the
// parameter table.
int alsSize(int i) {
    return i <= 3 ? 1 : 2;
}

// The selector goes first without a pause, then every box gets 20 ms and a pump. Boxes 13 and 14
// come last, so requests follow the table and not the addresses.
Rows alsReadRows() {
    Rows r;
    r.read(1154, 1);
    for (int i = 0; i < 13; ++i)
        r.read(800 + 4 * i, alsSize(i)).sleep(20).pump();
    r.read(822, 2).sleep(20).pump();
    r.read(850, 2).sleep(20).pump();
    return r;
}
// No sleeps here: a pump follows the third, fifth and seventh request, and none follows the last.
Rows launchReadRows() {
    Rows r;
    r.read(1158, 1).read(900, 1).read(904, 2).pump();
    r.read(908, 1).read(912, 2).pump();
    r.read(916, 2).read(920, 2).pump();
    r.read(924, 2);
    return r;
}
Rows flatReadRows() {
    return Rows().read(1166, 1).read(902, 1).read(906, 2);
}
// Unlike the read, the selector at 1154 is written last, after every box. Each caption in the loop
// precedes its frame, and the pause is 10 ms there but 20 ms for boxes 13 and 14.
Rows alsWriteRows() {
    Rows r;
    for (int i = 0; i < 13; ++i)
        r.caption(timed("ALS Parameters sending. " + std::to_string(10 * i) + "% "))
            .write(800 + 4 * i, alsSize(i))
            .sleep(10)
            .pump();
    r.write(822, 2).sleep(20).pump();
    r.write(850, 2).sleep(20).pump();
    r.write(1154, 1).caption(timed("ALS Parameters sending DONE. "));
    return r;
}
Rows launchWriteRows() {
    return Rows()
        .write(1158, 1)
        .write(900, 1)
        .write(904, 2)
        .write(908, 1)
        .write(912, 2)
        .write(916, 2)
        .write(920, 2)
        .write(924, 2);
}
// Holds write rows only, which lets the last test compare it directly with a plain list of frames.
Rows flatWriteRows() {
    return Rows().write(1166, 1).write(902, 1).write(906, 2);
}

TEST_F(AlsPage, EachGroupPacesItsRequestsAndTheAntiLagWriteShowsItsProgress) {
    frmVlk4ALSpar& p = page();
    // No answer comes: each read ends with the bounded wait for them and says how many did not.
    EXPECT_EQ(recordRows([&] { p.btnRead->click(); }), alsReadRows().unanswered().rows);
    EXPECT_EQ(recordRows([&] { p.btnReadLaunch->click(); }), launchReadRows().unanswered().rows);
    EXPECT_EQ(recordRows([&] { p.bnReadFltshift->click(); }), flatReadRows().unanswered().rows);
    // The wait for answers is added once, after the three groups are joined: a whole-page read
    // does not wait between groups.
    const std::vector<std::string> readAll =
        Rows{joined({alsReadRows(), launchReadRows(), flatReadRows()})}.unanswered().rows;
    EXPECT_EQ(recordRows([&] { EXPECT_EQ(p.ReadAll(), sequenceDone); }), readAll);
    EXPECT_EQ(recordRows([&] { p.btnReadAll->click(); }), readAll);

    fillKnown(p);
    EXPECT_EQ(recordRows([&] { p.btnWrite->click(); }), alsWriteRows().rows);
    EXPECT_EQ(recordRows([&] { p.btnWriteLaunch->click(); }), launchWriteRows().rows);
    EXPECT_EQ(recordRows([&] { p.s->click(); }), flatWriteRows().rows);
    EXPECT_EQ(recordRows([&] { EXPECT_EQ(p.WriteAll(), sequenceDone); }),
              joined({alsWriteRows(), launchWriteRows(), flatWriteRows(),
                      Rows().caption(timed("ALS Writing DONE. "))}));
    EXPECT_TRUE(prompts.seen.empty());
}

// Skipped writes do not count as a failure, so the result is still sequenceDone. The 27 are 16
// anti-lag, 8 launch and 3 flat-shift values.
TEST_F(AlsPage, ANeverReadPageSendsNothingButShowsItsCaptions) {
    EXPECT_EQ(recordRows([&] { EXPECT_EQ(page().WriteAll(), sequenceDone); }),
              withoutFrames(joined({alsWriteRows(), launchWriteRows(), flatWriteRows(),
                                    Rows().caption(timed("ALS Writing DONE. "))})));
    ASSERT_EQ(prompts.seen.size(), 1u);
    EXPECT_EQ(prompts.seen[0].text, skippedWritesText(27));
}

TEST_F(AlsPage, AByteThatDoesNotFitRefusesTheWholeWrite) {
    frmVlk4ALSpar& p = page();
    fillKnown(p);
    // Box 0 is a parByte, so 255 is its largest value. It was made known beforehand, as text set
    // by code does not make a box known.
    p.TextALSpar[0]->setText("300");
    // The page's WriteAll, the group's own button and the window's WriteAll must all refuse; the
    // box keeps its 300 throughout.
    for (const std::function<void()>& write : std::vector<std::function<void()>>{
             [&] { EXPECT_NE(p.WriteAll(), sequenceDone); }, [&] { p.btnWrite->click(); },
             [&] { EXPECT_NE(window().WriteAll(), sequenceDone); }}) {
        // Emptied for each route, so that exactly one message can be demanded from each.
        prompts.seen.clear();
        EXPECT_TRUE(recordRows(write).empty()) << "no frame, no pause, no caption";
        EXPECT_EQ(window().windowTitle(), "x");
        EXPECT_TRUE(runQueuedPrompts()); // what the event loop shows once the transfer has returned
        ASSERT_EQ(prompts.seen.size(), 1u);
        const QString message = prompts.seen[0].text;
        EXPECT_TRUE(message.contains("ALS: ALS Parameters / Enable \"300\" cannot be written"))
            << message.toStdString();
    }
    // The launch and flat-shift writes do not carry the anti-lag group.
    p.s->click();
    // Box 0 still holds 300, yet all three frames go out: a group's button checks only the values
    // it sends.
    EXPECT_EQ(frames(), flatWriteRows().rows);
}

} // namespace
