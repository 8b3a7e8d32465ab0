// The Inputs page: its selectors bound to offsets 1100..1162, the read and the write on the
// line with their pauses and captions, the restart code after a write, and the live LEDs of
// both LED pages.
#include "data/globals.h"
#include "io_pages.h"
#include "link/binding.h"
#include "link/params.h"
#include "link/sequence.h"
#include "params/frmVlk4GenPar.h"
#include "params/frmVlk4Inputs.h"
#include "params/frmVlk4OutputPar.h"
#include "platform/picturebox.h"
#include "support/user_input.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSet>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Adds to the shared page fixture a record of the window's captions, which the write test compares
// as one ordered list with the progress it expects.
class InputsPage : public IoPageTest<> {
  protected:
    frmVlk4Inputs& page() { return *parameters().fInputs(); }
    // Every caption the parameter window shows from now on.
    QStringList& watchCaptions() {
        // Qt emits windowTitleChanged only when the text really changes, so a caption set twice in
        // a row is recorded once. A second call of this helper would connect again and record each
        // caption twice.
        QObject::connect(&parameters(), &QWidget::windowTitleChanged, &parameters(),
                         [this](const QString& title) { captions << title; });
        return captions;
    }
    QStringList captions;
};

TEST_F(InputsPage, SelectorsAreBoundToTheirOffsetsAndStartNotRead) {
    frmVlk4Inputs& p = page();
    struct Row {
        int offset;
        QComboBox* combo;
        QString descriptor;
        QStringList entries;
    };
    const QStringList levels{"Low", "High", "error"}, resistors{"No", "Yes", "error"};
    const QStringList inputs(inputSelectorList.begin(), inputSelectorList.end());
    const QString descriptor("frmVlk4Inputs;ComboBox;%1;%2");
    std::vector<Row> rows;
    for (int i = 0; i < 5; ++i) {
        // Each input takes eight offsets, its active level at the start and its pull-up four
        // further on: i = 2 gives 1116 and 1120. The rows must stand in the order in which the
        // page binds its parameters, because they are compared by position.
        rows.push_back(
            {1100 + 8 * i, p.ComboActivelevel[size_t(i)], descriptor.arg("ComboActivelevel").arg(i), levels});
        rows.push_back(
            {1104 + 8 * i, p.ComboPullUp[size_t(i)], descriptor.arg("ComboPullUp").arg(i), resistors});
    }
    rows.push_back({1150, p.ComboMAP2IO[0], descriptor.arg("ComboMAP2IO").arg(0), inputs});
    rows.push_back({1162, p.ComboWarningsOff[0], descriptor.arg("ComboWarningsOff").arg(0), inputs});

    ASSERT_EQ(p.parameters().size(), rows.size());
    for (size_t n = 0; n < rows.size(); ++n) {
        const BoundParameter& b = p.parameters()[n];
        EXPECT_EQ(b.offset, rows[n].offset);
        EXPECT_EQ(b.readType, parByte);
        EXPECT_EQ(b.writeType, parByte);
        EXPECT_EQ(b.control, rows[n].combo) << n;
        EXPECT_EQ(controlDescriptor(b.control), rows[n].descriptor);
        QStringList shown;
        for (int k = 0; k < rows[n].combo->count(); ++k)
            shown << rows[n].combo->itemText(k);
        EXPECT_EQ(shown, rows[n].entries) << n;
        EXPECT_EQ(rows[n].combo->currentIndex(), -1) << n;
        // The shown "notRead" is no entry of the list: the index is -1 and the control counts as
        // unknown, which is what keeps it out of a write.
        EXPECT_EQ(rows[n].combo->currentText(), "notRead") << n;
        EXPECT_FALSE(controlKnown(rows[n].combo));
    }
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(p.FrameInput[size_t(i)]->title(), QString("input %1").arg(i + 1));
        // Label2 holds two labels for each input, level then resistor: input 3 (i = 2) has the
        // indexes 4 and 5.
        EXPECT_EQ(p.Label2[size_t(2 * i)]->text(), "Aktiivinen taso");
        EXPECT_EQ(p.Label2[size_t(2 * i + 1)]->text(), "Ylösvetovastus");
        EXPECT_EQ(p.Label4[size_t(i)]->text(), QString("input %1").arg(i + 1));
    }
    EXPECT_EQ(p.FrameMap2->title(), "Kartta2 aktivointi");
    EXPECT_EQ(p.FrameWarnings->title(), "Turvatoinnot pois päältä");
    EXPECT_EQ(p.FrameLeds->title(), "Inputs");
    EXPECT_EQ(p.Label1->text(), "  IO  #nro      Act");
    EXPECT_TRUE(p.Label1->font().bold());
    EXPECT_EQ(p.btnRead->text(), "read");
    EXPECT_EQ(p.btnWrite->text(), "Write");
    EXPECT_EQ(p.TimerUpdate->interval(), 500);
    EXPECT_TRUE(p.TimerUpdate->isActive()) << "from the load, hidden as the page is";
    EXPECT_TRUE(p.isHidden());

    // An answer lands in its selector and in eeImage; restoring by the descriptor reaches it.
    p.btnRead->click();
    // The click comes first so that the answer meets a pending request. The byte is the index of
    // the entry to select.
    answer(1150, {7});
    EXPECT_EQ(p.ComboMAP2IO[0]->currentIndex(), 7);
    EXPECT_EQ(p.ComboMAP2IO[0]->currentText(), "Allways OFF");
    EXPECT_EQ(eeImage[1150].descriptor, "frmVlk4Inputs;ComboBox;ComboMAP2IO;0");
    restoreControlValue("frmVlk4Inputs;ComboBox;ComboPullUp;2", Value(1));
    EXPECT_EQ(p.ComboPullUp[2]->currentText(), "Yes");
}

TEST_F(InputsPage, ReadAsksInPairsThenForTheTwoAssignments) {
    std::vector<std::string> expected;
    for (int i = 0; i < 5; ++i) {
        for (int offset : {1100 + 8 * i, 1104 + 8 * i}) {
            expected.push_back(readRow(offset, 1));
            expected.push_back("sleep 5");
        }
        // The longer pause and the pump follow each pair, not each request; the two assignments
        // after the loop have only their short pauses.
        expected.push_back("sleep 30");
        expected.push_back("pump");
    }
    for (int offset : {1150, 1162}) {
        expected.push_back(readRow(offset, 1));
        expected.push_back("sleep 5");
    }
    // Twelve requests with a pause each make 24 rows, and five pairs with a sleep and a pump make
    // 10 more: 34 in all.
    ASSERT_EQ(expected.size(), 12u * 2 + 10);

    // No answer comes: each run ends with the bounded wait for them, and says so instead of its
    // "DONE" (the button has none of its own).
    std::vector<std::string> waited = expected;
    const std::vector<std::string> wait = unansweredWaitRows();
    waited.insert(waited.end(), wait.begin(), wait.end());
    {
        RecordingPacer pacer(&host.port);
        page().btnRead->click();
        EXPECT_EQ(pacer.table(), waited);
    }
    EXPECT_EQ(parameters().windowTitle().toStdString(), notArrivedCaption(12));
    EXPECT_EQ(pendingEEReads.size(), 12u);
    // A different title, so that the check after the second run can only be met by a caption which
    // that run set itself.
    parameters().setWindowTitle("x");
    {
        RecordingPacer pacer(&host.port);
        // Missing answers do not change the result: the sequence ran to its end, and the caption
        // tells that nothing arrived.
        EXPECT_EQ(page().ReadAll(), sequenceDone);
        EXPECT_EQ(pacer.table(), waited);
    }
    EXPECT_EQ(parameters().windowTitle().toStdString(), notArrivedCaption(12));
}

TEST_F(InputsPage, WriteShowsItsProgressAndRestartsTheEcuOnceAfterItsLastValue) {
    // One caption comes for each input, in steps of 20%, then the closing one. The time stands
    // still during the test, so the whole list can be compared as text.
    const QStringList progress{
        "INPUT Parameters sending. 0% 14:05:09",  "INPUT Parameters sending. 20% 14:05:09",
        "INPUT Parameters sending. 40% 14:05:09", "INPUT Parameters sending. 60% 14:05:09",
        "INPUT Parameters sending. 80% 14:05:09", "INPUT Parameters sent. 14:05:09"};
    // Never read: nothing to send, so no restart either; the skipped writes are counted.
    QStringList& shown = watchCaptions();
    {
        RecordingPacer pacer(&host.port);
        page().btnWrite->click();
        std::vector<std::string> pauses;
        // The pauses do not depend on anything being sent: five inputs give five of them even
        // here.
        for (int i = 0; i < 5; ++i)
            pauses.insert(pauses.end(), {"sleep 30", "pump"});
        EXPECT_EQ(pacer.table(), pauses);
    }
    EXPECT_EQ(shown, progress);
    ASSERT_EQ(prompts.seen.size(), 1u);
    EXPECT_EQ(prompts.seen[0].text, skippedWritesText(12));

    // Input 1's active level answered "High", the second "Allways OFF" chosen for map 2.
    page().btnRead->click();
    answer(1100, {1});
    choose(page().ComboMAP2IO[0], 7);
    // Input 1's frame leads, then come the pauses of all five inputs, as the other four send
    // nothing between them. The map 2 assignment follows the loop, and group code 255 closes the
    // run once, after the last value.
    std::vector<std::string> expected{writeRow(1100, {1})};
    for (int i = 0; i < 5; ++i)
        expected.insert(expected.end(), {"sleep 30", "pump"});
    expected.push_back(writeRow(1150, {7}));
    expected.push_back(groupRow(255));
    shown.clear();
    {
        RecordingPacer pacer(&host.port);
        page().btnWrite->click();
        EXPECT_EQ(pacer.table(), expected);
    }
    EXPECT_EQ(shown, progress);
    shown.clear();
    {
        // The same frames go out again although no value has changed: a write sends what is known,
        // not what differs.
        RecordingPacer pacer(&host.port);
        EXPECT_EQ(page().WriteAll(), sequenceDone);
        EXPECT_EQ(pacer.table(), expected);
    }
    EXPECT_EQ(shown, progress + QStringList{"INPUTS Writing DONE. 14:05:09"});
}

// A list sends only a value it holds: answered, chosen, or restored from a map file. A saved value
// the list cannot show leaves its selection, which then is not the parameter's and is not sent.
TEST_F(InputsPage, AListWhoseRestoredValueItCannotShowIsNotWritten) {
    frmVlk4Inputs& p = page();
    p.btnRead->click();
    answer(1100, {1});
    answer(1104, {1});
    // 1112 is the second input's resistor (1104 + 8). It holds "No" here, so the 01 in its frame
    // below can only come from the restore.
    answer(1112, {0});
    choose(p.ComboMAP2IO[0], 7);
    ASSERT_EQ(p.ComboPullUp[0]->currentText(), "Yes");
    // A map file's values: 1104 one the list lacks, 1112 one it has.
    restoreControlValue("frmVlk4Inputs;ComboBox;ComboPullUp;0", Value(9));
    restoreControlValue("frmVlk4Inputs;ComboBox;ComboPullUp;1", Value(1));
    EXPECT_EQ(p.ComboPullUp[0]->currentText(), "Yes") << "the selection stays";
    EXPECT_FALSE(controlKnown(p.ComboPullUp[0]));
    takeSentFrameTexts(host.port);
    prompts.seen.clear();
    p.btnWrite->click();
    // Offsets go out low byte first: 4C 04 is 0x044C = 1100, 58 04 is 1112 and 7E 04 is 1150. The
    // next two bytes are the length 1, then comes the value.
    EXPECT_EQ(takeSentFrameTexts(host.port), (std::vector<std::string>{"W 4C 04 01 00 01", "W 58 04 01 00 01",
                                                                       "W 7E 04 01 00 07", "u FF 00"}))
        << "1100 answered, 1112 restored, 1150 chosen; 1104 not sent";
    ASSERT_EQ(prompts.seen.size(), 1u);
    // Three of the 12 selectors were sent. The nine left include 1104, although its list still
    // shows "Yes".
    EXPECT_EQ(prompts.seen[0].text, skippedWritesText(9));
}

TEST_F(InputsPage, WriteAllOfTheWindowRestartsTheEcuOnceAfterEveryOtherPage) {
    page().btnRead->click();
    parameters().fOutputPar()->btnReadOutput[0]->click();
    answer(1100, {1});
    answer(3512, {0, 3}); // relay rule 0 drives "rele 3"
    // A typed value counts as known without a read: 7000 is 0x1B58, the 1B 58 of the first frame.
    typeInto(parameters().fGenPar()->txtGen[0], "7000");
    takeSentFrameTexts(host.port);
    EXPECT_EQ(parameters().WriteAll(), sequenceDone);
    const std::vector<std::string> frames = takeSentFrameTexts(host.port);
    // Values go out high byte first, unlike offsets. The outputs end with group code 4; code 255
    // stands last, after the values of the other pages, so that the restart cannot fall into the
    // middle of the transfer.
    EXPECT_EQ(frames, (std::vector<std::string>{"W C8 00 02 00 1B 58", "W B8 0D 02 00 00 03", "u 04 00",
                                                "W 4C 04 01 00 01", "u FF 00"}));
}

// ---- The live LEDs of both pages -----------------------------------------------------------

struct LedPage {
    const char* name;
    int record;
    // The two LED columns of the page, and one tick of its timer.
    std::function<std::pair<std::vector<ImageBox*>, std::vector<ImageBox*>>(frmVlk4parameters&)> leds;
    // Calls the timer's handler directly, so the test does not have to wait for the interval.
    std::function<void(frmVlk4parameters&)> tick;
};

class LiveLeds : public IoPageTest<::testing::TestWithParam<LedPage>> {};

TEST_P(LiveLeds, TheStateWordLightsItsBitsAndAnUnfitValueKeepsThePictures) {
    const LedPage& p = GetParam();
    const auto [first, second] = p.leds(parameters());
    ASSERT_EQ(first.size(), 5u);
    ASSERT_EQ(second.size(), 5u);
    // A null picture would match any LED that has no picture, since null pictures share one cache
    // key.
    ASSERT_FALSE(ledGreen.isNull());
    // Bits 0 to 4 light the first column, bits 8 to 12 the second: 257 is 0x0101 and lights 0 and
    // a. Fractions round to the nearest whole number, halves to the even one: 2.5 gives 2 (bit 1),
    // 3.5 gives 4 (bit 2). 40000 and -32769 lie outside a signed 16-bit word, as does -32768.6
    // once rounded, so the LEDs stay as they were.
    const struct {
        double value;
        const char* lit; // first column "0".."4", second column "a".."e"
    } cases[] = {
        {0, ""},      {257, "0a"},     {0x1F1F, "01234abcde"}, {4096, "e"}, {31, "01234"}, {2.5, "1"},
        {40000, "1"}, {-32768.6, "1"}, {-1, "01234abcde"},     {3.5, "2"},  {-32769, "2"},
    };
    // The order of the cases matters, as an unfit value is checked against what the case before it
    // left: 40000 expects the "1" of 2.5, and -32769 the "2" of 3.5.
    for (const auto& c : cases) {
        parameterTable[size_t(p.record)].value = c.value;
        p.tick(parameters());
        QString lit;
        for (size_t k = 0; k < 5; ++k)
            if (first[k]->picture().cacheKey() == ledGreen.cacheKey()) lit += QChar('0' + int(k));
        for (size_t k = 0; k < 5; ++k)
            if (second[k]->picture().cacheKey() == ledGreen.cacheKey()) lit += QChar('a' + int(k));
        EXPECT_EQ(lit, c.lit) << p.name << " " << c.value;
        for (ImageBox* led : first)
            EXPECT_FALSE(led->picture().isNull());
    }
}

// The page's name becomes the end of the test's name, so gtest allows only letters, digits and
// underscores in it, and the two must differ.
INSTANTIATE_TEST_SUITE_P(
    BothPages, LiveLeds,
    ::testing::Values(LedPage{"Inputs", 38,
                              [](frmVlk4parameters& w) {
                                  return std::pair{w.fInputs()->imgLed, w.fInputs()->imgActLed};
                              },
                              [](frmVlk4parameters& w) { w.fInputs()->TimerUpdate_Timer(); }},
                      LedPage{"Outputs", 37,
                              [](frmVlk4parameters& w) {
                                  return std::pair{w.fOutputPar()->imgLed, w.fOutputPar()->imgLedOhj};
                              },
                              [](frmVlk4parameters& w) { w.fOutputPar()->Timerupdate_Timer(); }}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
