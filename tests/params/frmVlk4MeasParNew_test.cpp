// The measurements page: its sixteen channels as data, the order of a channel's requests, the
// zero-scale guard under both decimal separators, the delay's scale, the page's write-all with
// its one refusal message, the peak reset, the help texts, the tabs and the calculator button.
#include "data/globals.h"
#include "link/binding.h"
#include "link/params.h"
#include "link/protocol.h"
#include "link/sequence.h"
#include "params/frmScalingCalc.h"
#include "params/frmVlk4MeasParNew.h"
#include "params/frmVlk4parameters.h"
#include "params/read_end.h"
#include "platform/clock.h"
#include "platform/pacer.h"
#include "platform/prompts.h"
#include "platform/twips.h"
#include "support/events.h"
#include "support/fake_host.h"
#include "support/memory_line.h"
#include "support/separators.h"
#include "support/user_input.h"
#include "support/window_test.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <gtest/gtest.h>

namespace {

using Frames = std::vector<std::string>;

// The answer of the ECU for one offset.
std::vector<uint8_t> answer(int offset, std::vector<uint8_t> value) {
    // The offset leads the value, low byte first: 2316 is 0x090C and goes in as 0C 09. The vector
    // is the function's own copy, so the caller's bytes stay as they are.
    value.insert(value.begin(), {uint8_t(offset & 0xFF), uint8_t(offset >> 8)});
    return value;
}

// Base is either the plain gtest fixture or the one that is run for each decimal separator, so
// both suites share the same window, fake line and recorded prompts.
template <class Base> class MeasurementsFixture : public WindowTest<frmVlk4parameters, Base> {
  protected:
    MeasurementsFixture() {
        host.port.setPortOpen(true);
        // A fixed time makes the captions, which end with the clock's time, comparable as whole
        // strings.
        setClock([] { return QDateTime(QDate(2024, 3, 7), QTime(14, 5, 9)); });
    }
    // The calculator has no parent window that would delete it. Left open by one test, it would
    // still be loaded in the next, and the calculator test expects to start with none.
    ~MeasurementsFixture() override { frmScalingCalc::unload(); }
    frmVlk4MeasParNew& page() { return *frmVlk4parameters::load().fMeasPar(); }
    // Taking the frames also empties the record, so this serves both to compare them and to drop
    // what an earlier step has sent.
    Frames frames() { return takeSentFrameTexts(host.port); }
    // Channel k as the ECU answers it, every control then known.
    void answerChannel(int k, float scale) {
        // A single goes over the line as its IEEE bits, high byte first: 2.5 is 0x40200000 and
        // becomes 40 20 00 00. The memcpy reads the bits without breaking the aliasing rules of
        // C++.
        const auto single = [](float v) {
            uint32_t bits;
            std::memcpy(&bits, &v, 4);
            return std::vector<uint8_t>{uint8_t(bits >> 24), uint8_t(bits >> 16), uint8_t(bits >> 8),
                                        uint8_t(bits)};
        };
        // A channel's fields lie in three separate blocks: for channel 3 the measurement fields
        // start at 2060, the warning fields at 2572, and the peak stands alone at 1812.
        const int c = measChannelOffset(k), w = measWarningOffset(k);
        // Integers too come high byte first: 00 64 is 100, FF FB is -5 in two's complement, and 00
        // 0F is 15 fifths of a second, shown as 3.
        const std::pair<int, std::vector<uint8_t>> values[] = {
            {c, single(scale)},
            {c + 4, single(0.5f)},
            {c + 8, single(1000)},
            {c + 12, single(2)},
            {c + 16, {5}},
            {measPeakOffset(k), single(0.5f)},
            {w, {1}},
            {w + 4, {1}},
            {w + 8, {0x00, 0x64}},
            {w + 12, {2}},
            {w + 16, {0xFF, 0xFB}},
            {w + 20, {0x00, 0x0F}},
        };
        // The requests go out first, so that each answer below meets a pending one.
        page().btnMeasRead[size_t(k)]->click();
        for (const auto& [offset, value] : values)
            receiveFrame(host.port, msgParamValue, answer(offset, value));
        // Drops the twelve requests, so that a test sees only the frames of its own next step.
        frames();
    }

    FakeHost host;
    ScriptedPrompts prompts;
};

class Measurements : public MeasurementsFixture<::testing::Test> {};
class MeasurementsGuard : public MeasurementsFixture<SeparatorTest> {};

TEST_F(Measurements, SixteenChannelsOfTwelveParametersEachWithTheirControls) {
    frmVlk4MeasParNew& p = page();
    ASSERT_EQ(p.parameters().size(), size_t(16 * 12));
    // Channel 3, in request order.
    struct Row {
        int offset, type;
        const char* descriptor;
    };
    const Row rows[] = {
        {2060, parSingle, "frmVlk4MeasParNew;TextBox;txtMeasScale;3"},
        {2064, parSingle, "frmVlk4MeasParNew;TextBox;txtMeasLowOffset;3"},
        {2068, parSingle, "frmVlk4MeasParNew;TextBox;txtMeasHighOffset;3"},
        {2072, parSingle, "frmVlk4MeasParNew;TextBox;txtMeasFilt;3"},
        {2076, parByte, "frmVlk4MeasParNew;ComboBox;ComboMeasType;3"},
        {1812, parSingle, "frmVlk4MeasParNew;TextBox;txtMeasHighest;3"},
        {2572, parByte, "frmVlk4MeasParNew;ComboBox;ComboWarnEnable;3"},
        {2576, parByte, "frmVlk4MeasParNew;ComboBox;ComboWarnType;3"},
        {2580, parInt, "frmVlk4MeasParNew;TextBox;txtWarnLimitValue;3"},
        {2584, parByte, "frmVlk4MeasParNew;ComboBox;ComboWarnFunc;3"},
        {2588, parInt, "frmVlk4MeasParNew;TextBox;txtWarnFuncVal;3"},
        {2592, parInt, "frmVlk4MeasParNew;TextBox;txtWarnDelay;3"},
    };
    for (size_t i = 0; i < std::size(rows); ++i) {
        // The parameters lie channel by channel, twelve each, so channel 3 starts at index 36.
        const BoundParameter& b = p.parameters()[3 * 12 + i];
        EXPECT_EQ(b.offset, rows[i].offset) << i;
        EXPECT_EQ(b.readType, rows[i].type) << i;
        EXPECT_EQ(b.writeType, rows[i].type) << i;
        EXPECT_EQ(controlDescriptor(b.control), rows[i].descriptor);
        // Only the delay carries a tag: 0.2 is the length in seconds of one stored step.
        EXPECT_EQ(controlTag(b.control), i == 11 ? "0.2" : "") << i;
    }
    // The last field of the last channel: its warning block starts at 2860, and the delay lies 20
    // above.
    EXPECT_EQ(p.parameters()[15 * 12 + 11].offset, 2880);

    const QStringList tabs{"KType1",    "Ktype2",   "Volt 5V", "Knock1", "Knock2", "Throttle",
                           "Pressure2", "Volt 12V", "Toil",    "AD9",    "MAP",    "AD11",
                           "Lambda",    "Tair2",    "Twater",  "Tair"};
    const QStringList names{"KTYPE1",     "KTYPE2",   "VOLT 5V", "KNOCK1", "KNOCK2", "Throttle",
                            "Pressure 2", "VOLT 12V", "Toil",    "AD9",    "MAP",    "AD11",
                            "LAMBDA",     "Tair2",    "Twater",  "Tair"};
    ASSERT_EQ(p.TabStrip1->count(), 16);
    for (int k = 0; k < 16; ++k) {
        EXPECT_EQ(p.TabStrip1->tabText(k), tabs[k]);
        // The selector's names and the tab captions are two lists with their own spelling, such as
        // "VOLT 5V" and "Volt 5V", so a change to one does not carry over to the other.
        EXPECT_EQ(p.ComboMeas[size_t(k)]->currentText(), names[k]);
        EXPECT_EQ(p.FrameMeas[size_t(k)]->title(), "Mittaukset");
        EXPECT_EQ(p.FrameWarn[size_t(k)]->title(), "Warning");
        // Selectors start on their first entry, yet hold nothing known to write.
        EXPECT_EQ(p.ComboMeasType[size_t(k)]->currentText(), "normal");
        EXPECT_EQ(p.ComboWarnEnable[size_t(k)]->currentText(), "Ei");
        EXPECT_EQ(p.ComboWarnType[size_t(k)]->currentText(), "Arvo pienempi");
        EXPECT_EQ(p.ComboWarnFunc[size_t(k)]->currentText(), QString::fromUtf8("Ei käytössä"));
        EXPECT_FALSE(controlKnown(p.ComboWarnFunc[size_t(k)]));
        EXPECT_TRUE(p.txtMeasScale[size_t(k)]->text().isEmpty());
    }
    EXPECT_EQ(p.ComboMeasType[0]->count(), 6);
    EXPECT_EQ(p.ComboMeasType[0]->itemText(5), "NTC");
    EXPECT_EQ(p.ComboWarnFunc[0]->itemText(6), "Sammuta moottori");
    EXPECT_EQ(p.ComboWarnEnable[0]->itemText(1), QString::fromUtf8("Kyllä"));
    // The labels lie channel by channel, five for the measurement and six for the warning, so both
    // indexes point into channel 2.
    EXPECT_EQ(p.lblMeas[5 * 2 + 1]->text(), "Alarajakorjaus");
    EXPECT_EQ(p.lblWarn[6 * 2 + 5]->text(), "Viive (s)");
    EXPECT_EQ(p.btnReadAll->text(), "LUE KAIKKI");
    EXPECT_EQ(p.btnHelp->text(), "Ohje");
    EXPECT_EQ(p.btnScaleHelp->text(), "skaalaus laskin");

    // A map file's value finds channel 3's scale box.
    restoreControlValue("frmVlk4MeasParNew;TextBox;txtMeasScale;3", Value(2.5));
    EXPECT_EQ(p.txtMeasScale[3]->text(), "2.5");
}

TEST_F(Measurements, ReadingChannelThreeAsksForItsTwelveParametersInOrder) {
    RecordingPacer pacer(&host.port);
    page().btnMeasRead[3]->click();
    // No answer comes: the read ends with the bounded wait for them.
    const Frames table = pacer.table();
    // Guards the subtraction below: with a shorter table the iterator would land before its
    // beginning.
    ASSERT_GT(table.size(), unansweredWaitRows().size());
    EXPECT_EQ(Frames(table.end() - std::ptrdiff_t(unansweredWaitRows().size()), table.end()),
              unansweredWaitRows());
    // 2060 is 0x080C and stands in the request as 0C 08, followed by the length 04 00. The last
    // byte is the low byte of the sum of all bytes after BB: 52 + 04 + 0C + 08 + 04 = 6E in hex.
    // The peak at 1812 (14 07) comes sixth, between the input type and the warning fields.
    EXPECT_EQ(
        Frames(table.begin(), table.end() - std::ptrdiff_t(unansweredWaitRows().size())),
        (Frames{
            "write BB 52 00 04 0C 08 04 00 6E", "sleep 5", "write BB 52 00 04 10 08 04 00 72", "sleep 5",
            "write BB 52 00 04 14 08 04 00 76", "sleep 5", "write BB 52 00 04 18 08 04 00 7A", "sleep 5",
            "write BB 52 00 04 1C 08 01 00 7B", "sleep 5", "write BB 52 00 04 14 07 04 00 75", "sleep 5",
            "write BB 52 00 04 0C 0A 01 00 6D", "sleep 5", "write BB 52 00 04 10 0A 01 00 71", "sleep 5",
            "write BB 52 00 04 14 0A 02 00 76", "sleep 5", "write BB 52 00 04 18 0A 01 00 79", "sleep 5",
            "write BB 52 00 04 1C 0A 02 00 7E", "sleep 5", "write BB 52 00 04 20 0A 02 00 82", "sleep 5"}));
    EXPECT_EQ(frmVlk4parameters::load().windowTitle().toStdString(), notArrivedCaption(12));
    EXPECT_EQ(pendingEEReads.size(), 12u);
}

TEST_F(Measurements, ReadAllAsksChannelAfterChannelWithAPauseAndAPumpBetween) {
    frmVlk4parameters& w = frmVlk4parameters::load();
    RecordingPacer pacer(&host.port);
    EXPECT_EQ(page().ReadAll(), sequenceDone);
    const Frames table = pacer.table();
    // No answer comes: the channels' requests, then the bounded wait for the answers.
    const Frames wait = unansweredWaitRows();
    // Each channel gives 26 rows: twelve requests with a pause each, then a longer pause and a
    // pump. Sixteen channels make 416.
    ASSERT_EQ(table.size(), size_t(16 * (12 * 2 + 2)) + wait.size());
    for (int k = 0; k < 16; ++k) {
        // One past the channel's last row: channel 0 ends at 26, so rows 24 and 25 are its long
        // pause and its pump.
        const size_t end = size_t(k + 1) * 26;
        EXPECT_EQ(table[end - 2], "sleep 50") << k;
        EXPECT_EQ(table[end - 1], "pump") << k;
    }
    EXPECT_EQ(Frames(table.end() - std::ptrdiff_t(wait.size()), table.end()), wait);
    // E4 07 is 0x07E4 = 2020, twenty above channel 0's scale. The sum here outgrows one byte,
    // 0x145, and only its low byte 45 is sent.
    EXPECT_EQ(table[26], "write BB 52 00 04 E4 07 04 00 45") << "channel 1 starts with its scale";
    EXPECT_EQ(pendingEEReads.size(), 192u);
    EXPECT_EQ(w.windowTitle().toStdString(), notArrivedCaption(192)) << "instead of its DONE";

    // "LUE KAIKKI" runs the same requests and has no caption of its own: it says only what did
    // not arrive.
    pacer.clear();
    w.setWindowTitle("x");
    page().btnReadAll->click();
    // The second run starts with 192 requests still pending and asks for all of them again.
    EXPECT_EQ(pacer.table(), table);
    EXPECT_EQ(w.windowTitle().toStdString(), notArrivedCaption(192));
}

TEST_F(Measurements, WritingChannelFifteenSendsElevenWritesThenItsGroupCode) {
    frmVlk4MeasParNew& p = page();
    answerChannel(15, 2.5f);
    EXPECT_EQ(p.txtMeasScale[15]->text(), "2.5");
    EXPECT_EQ(p.ComboMeasType[15]->currentText(), "NTC");
    EXPECT_EQ(p.txtWarnDelay[15]->text(), "3");
    // Emptied first, so that the typed text is the whole content of the box.
    p.txtMeasScale[15]->clear();
    typeInto(p.txtMeasScale[15], "1.5");

    RecordingPacer pacer(&host.port);
    p.btnMeasWrite[15]->click();
    // With position 0, rfind tests only the beginning of the row, so a sleep or a pump fails here.
    for (const std::string& row : pacer.table())
        EXPECT_EQ(row.rfind("write ", 0), 0u) << "no pause between the writes: " << row;
    // The peak at 1860 is read with the channel but not written with it, which leaves eleven of
    // the twelve. The typed 1.5 replaces the answered 2.5 in the first frame (3F C0 00 00); the
    // other frames carry back the bytes the ECU answered. Group code 2 comes once, behind the last
    // value.
    EXPECT_EQ(frames(),
              (Frames{"W FC 08 04 00 3F C0 00 00", "W 00 09 04 00 3F 00 00 00", "W 04 09 04 00 44 7A 00 00",
                      "W 08 09 04 00 40 00 00 00", "W 0C 09 01 00 05", "W 2C 0B 01 00 01", "W 30 0B 01 00 01",
                      "W 34 0B 02 00 00 64", "W 38 0B 01 00 02", "W 3C 0B 02 00 FF FB", "W 40 0B 02 00 00 0F",
                      "u 02 00"}));
    EXPECT_TRUE(prompts.seen.empty());
}

TEST_F(Measurements, ASelectorTypedOverIsNotWrittenAndTheMessageNamesIt) {
    frmVlk4MeasParNew& p = page();
    answerChannel(15, 2.5f);
    // The typed text matches no entry, so the selector no longer holds a value to send, although
    // the ECU had answered it.
    typeOver(p.ComboMeasType[15], "garbage");
    p.btnMeasWrite[15]->click();
    // Unlike a scale of zero or a number out of range, an unmatched selector does not stop the
    // channel: the ten other values still go out, and the group code after them.
    EXPECT_EQ(frames(), (Frames{"W FC 08 04 00 40 20 00 00", "W 00 09 04 00 3F 00 00 00",
                                "W 04 09 04 00 44 7A 00 00", "W 08 09 04 00 40 00 00 00", "W 2C 0B 01 00 01",
                                "W 30 0B 01 00 01", "W 34 0B 02 00 00 64", "W 38 0B 01 00 02",
                                "W 3C 0B 02 00 FF FB", "W 40 0B 02 00 00 0F", "u 02 00"}))
        << "all but the input type at 2316";
    ASSERT_EQ(prompts.seen.size(), 1u);
    // The message names the field by its tab, frame and label, and quotes the text found in it.
    EXPECT_EQ(prompts.seen[0].text, skippedWritesText(1, {"Tair / Mittaukset / Tyyppi \"garbage\""}));
}

TEST_F(Measurements, ResetWritesAZeroPeakWithoutAGroupCode) {
    frmVlk4MeasParNew& p = page();
    // The peak has not been read here: the reset works without a known value.
    p.txtMeasHighest[0]->setText("1234.5");
    p.btnReset[0]->click();
    EXPECT_EQ(p.txtMeasHighest[0]->text(), "0");
    // Offset 1800 (08 07) gets a single of zero at once, without a click on the channel's write
    // button.
    EXPECT_EQ(frames(), (Frames{"W 08 07 04 00 00 00 00 00"}));
    EXPECT_TRUE(prompts.seen.empty());
}

TEST_F(Measurements, WriteAllNamesTheRefusedChannelsInOneMessage) {
    frmVlk4parameters& w = frmVlk4parameters::load();
    frmVlk4MeasParNew& p = page();
    QStringList titles;
    QObject::connect(&w, &QWidget::windowTitleChanged, [&](const QString& t) { titles << t; });

    // Never read: nothing to write, nothing to refuse; the writes skipped as any never read.
    constexpr int channelWrites = measFieldsPerChannel - 1; // all but the peak value
    EXPECT_EQ(p.WriteAll(), sequenceDone);
    EXPECT_TRUE(frames().empty());
    ASSERT_EQ(prompts.seen.size(), 1u);
    // Sixteen channels with eleven writes each make 176 skipped.
    EXPECT_EQ(prompts.seen[0].text, skippedWritesText(measChannelCount * channelWrites));
    EXPECT_EQ(titles, QStringList{"Measurements Write DONE. 14:05:09"});
    prompts.seen.clear();

    // Channel 0 answered, channels 2 and 5 hold a scale of 0, channel 7 only a typed scale.
    answerChannel(0, 1.0f);
    answerChannel(2, 0.0f);
    // A typed value counts as known without a read, so this zero refuses channel 5 just as the
    // answered zero refuses channel 2.
    typeInto(p.txtMeasScale[5], "0");
    typeInto(p.txtMeasScale[7], "2");
    titles.clear();
    EXPECT_EQ(p.WriteAll(), sequenceDone);
    const Frames sent = frames();
    ASSERT_EQ(sent.size(), 12u) << "channel 0's eleven and channel 7's scale, no group code";
    EXPECT_EQ(sent[0], "W D0 07 04 00 3F 80 00 00");
    // 5C 08 is 2140, channel 7's scale, and 40 00 00 00 is 2.0. It follows channel 0's frames
    // directly, since the refused channels send nothing, not even the fields that were answered.
    EXPECT_EQ(sent[11], "W 5C 08 04 00 40 00 00 00");
    EXPECT_TRUE(runQueuedPrompts()); // what the event loop shows once the transfer has returned
    ASSERT_EQ(prompts.seen.size(), 2u);
    // The refused channels 2 and 5 are named by their tab captions, in channel order.
    EXPECT_EQ(prompts.seen[0].text, "Skaalaus on 0 ei tallenneta! Volt 5V, Throttle");
    EXPECT_EQ(prompts.seen[0].icon, MsgIcon::Critical);
    // Channel 7's unanswered controls, and the twelve channels never read.
    EXPECT_EQ(prompts.seen[1].text, skippedWritesText(10 + 12 * channelWrites));
    // A progress caption comes only for a channel that sent something, here 0 and 7. The first run
    // above sent nothing and had only the closing caption.
    EXPECT_EQ(titles,
              (QStringList{"Measurements Writing 0/16 DONE. 14:05:09",
                           "Measurements Writing 7/16 DONE. 14:05:09", "Measurements Write DONE. 14:05:09"}));
}

TEST_F(Measurements, HelpDependsOnTheSelectedChannel) {
    frmVlk4MeasParNew& p = page();
    // The common end of the temperature texts. It starts with the bracket that closes the
    // channel's name, so the name can be put in front of it.
    const QString temperature = QString::fromUtf8("):\r\nVAlitse tyypiksi NTC ja aseta alakorjausarvoksi "
                                                  "lamplötila-anturin 25C vastusarvo.Yleensä se on "
                                                  "noin 1000-3000. Aseta arvo kohdalleen kun moottori on "
                                                  "kylmä ja tiedät sen lämpötilan.Yläkorjausarvo on "
                                                  "ohjaimen ylösvetovastuksen vastusarvo, 1000.");
    // Channels 8, 13, 14 and 15 share the temperature text with their own tab name in it, channel
    // 10 has a text of its own, and the others tried here show "help" with the channel number.
    const std::pair<int, QString> cases[] = {
        {0, "help0"},
        {3, "help3"},
        {10, QString::fromUtf8("MAP ohje (MAP):\r\nYleisimmät arvot VAG 3bar skaalaus 0.68")},
        {8, QString::fromUtf8("Lämpötila ohje (Toil") + temperature},
        {13, QString::fromUtf8("Lämpötila ohje (Tair2") + temperature},
        {14, QString::fromUtf8("Lämpötila ohje (Twater") + temperature},
        {15, QString::fromUtf8("Lämpötila ohje (Tair") + temperature},
        {12, "help12"},
    };
    for (const auto& [tab, text] : cases) {
        p.TabStrip1->setCurrentIndex(tab);
        prompts.seen.clear();
        p.btnHelp->click();
        ASSERT_EQ(prompts.seen.size(), 1u);
        EXPECT_EQ(prompts.seen[0].text, text) << tab;
        EXPECT_EQ(prompts.seen[0].icon, MsgIcon::None);
    }
}

TEST_F(Measurements, TheSelectedTabShowsItsChannelsFrameOnly) {
    frmVlk4MeasParNew& p = page();
    EXPECT_FALSE(p.FrameMeas[0]->isHidden());
    p.TabStrip1->setCurrentIndex(14);
    // isHidden asks for the widget's own flag, so the check does not depend on whether the window
    // around it is shown.
    for (int k = 0; k < 16; ++k)
        EXPECT_EQ(p.FrameMeas[size_t(k)]->isHidden(), k != 14) << k;
    EXPECT_EQ(p.FrameMeas[14]->y(), twipsToPixels(720));
    EXPECT_EQ(p.FrameMeas[14]->x(), 0);
}

TEST_F(Measurements, TheCalculatorButtonShowsOneCalculator) {
    frmVlk4MeasParNew& p = page();
    EXPECT_EQ(frmScalingCalc::loaded(), nullptr);
    p.btnScaleHelp->click();
    frmScalingCalc* calculator = frmScalingCalc::loaded();
    ASSERT_NE(calculator, nullptr);
    EXPECT_TRUE(calculator->isVisible());
    // Without a parent and not modal, the calculator is a window of its own that leaves the
    // parameter window usable beside it.
    EXPECT_EQ(calculator->parentWidget(), nullptr);
    EXPECT_FALSE(calculator->isModal());
    p.btnScaleHelp->click();
    // The same pointer: a second click finds the loaded calculator and creates no other.
    EXPECT_EQ(frmScalingCalc::loaded(), calculator);
    calculator->close();
    // Closing only queues the deletion. No event loop runs in the test, so the queued delete has
    // to be sent by hand before the pointer can be checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(frmScalingCalc::loaded(), nullptr) << "closing it unloads it";
}

TEST_P(MeasurementsGuard, AScaleOfZeroRefusesTheChannelsWrite) {
    frmVlk4MeasParNew& p = page();
    // Refused: nothing on the line, not even the group code.
    // 1e-50 is no single: written, it would be 0.
    for (const char* scale : {"", "0", "abc", "0,0", "0.0", " 0", "1e-50", "-1e-46"}) {
        p.txtMeasScale[4]->clear();
        typeInto(p.txtMeasScale[4], scale);
        EXPECT_TRUE(p.scaleIsZero(4)) << scale;
        prompts.seen.clear();
        p.btnMeasWrite[4]->click();
        EXPECT_TRUE(frames().empty()) << scale;
        // This message is there at once, while the one for 1e-40 below appears only when the
        // queued prompts are run.
        ASSERT_EQ(prompts.seen.size(), 1u) << scale;
        EXPECT_EQ(prompts.seen[0].text, "Skaalaus on 0 ei tallenneta!");
        EXPECT_EQ(prompts.seen[0].icon, MsgIcon::Critical);
    }
    // A scale whose single is subnormal would read back as another number: nothing is written.
    p.txtMeasScale[4]->clear();
    typeInto(p.txtMeasScale[4], "1e-40");
    // 1e-40 lies between the smallest single and the smallest normal one, about 1.2e-38, so it
    // passes the zero check and is refused as out of range instead.
    EXPECT_FALSE(p.scaleIsZero(4));
    prompts.seen.clear();
    p.btnMeasWrite[4]->click();
    EXPECT_TRUE(frames().empty());
    EXPECT_TRUE(runQueuedPrompts()); // what the event loop shows once the transfer has returned
    ASSERT_EQ(prompts.seen.size(), 1u);
    EXPECT_EQ(prompts.seen[0].text,
              "Nothing was written. Measurements: Knock2 / Mittaukset / Skaalaus \"1e-40\" cannot be written "
              "(out of range).");

    // Written: a channel with only its scale typed writes only the scale.
    const std::pair<QString, std::string> written[] = {
        {local("1.5"), "W 20 08 04 00 3F C0 00 00"},
        {"1,5", "W 20 08 04 00 3F C0 00 00"},
        {local(".5"), "W 20 08 04 00 3F 00 00 00"},
    };
    // 20 08 is 2080, channel 4's scale. A comma is taken as the decimal point under both
    // separators, and ".5" needs no leading zero: 0.5 is 3F 00 00 00.
    for (const auto& [scale, frame] : written) {
        p.txtMeasScale[4]->clear();
        typeInto(p.txtMeasScale[4], scale);
        prompts.seen.clear();
        p.btnMeasWrite[4]->click();
        EXPECT_EQ(frames(), (Frames{frame, "u 02 00"})) << scale.toStdString();
        ASSERT_EQ(prompts.seen.size(), 1u);
        // Only the scale is known, so ten of the channel's eleven writes are skipped and counted.
        EXPECT_EQ(prompts.seen[0].text, skippedWritesText(10));
    }
}

TEST_P(MeasurementsGuard, TheDelayIsShownInSecondsAndStoredInFifths) {
    frmVlk4MeasParNew& p = page();
    // Channel 6's warning block starts at 2644; the delay lies 20 above, at 2664, which is the 68
    // 0A of the frames below.
    const int offset = measWarningOffset(6) + 20;
    p.btnMeasRead[6]->click();
    frames();
    receiveFrame(host.port, msgParamValue, answer(offset, {0x00, 0x0F}));
    EXPECT_EQ(p.txtWarnDelay[6]->text(), "3");
    // Asked again, so that the second answer has a request too: 7 fifths are 1.4 seconds.
    p.btnMeasRead[6]->click();
    frames();
    receiveFrame(host.port, msgParamValue, answer(offset, {0x00, 0x07}));
    EXPECT_EQ(p.txtWarnDelay[6]->text(), local("1.4"));

    // Without a scale the zero guard would refuse each write below, whatever the delay.
    typeInto(p.txtMeasScale[6], "1");
    // A delay is a whole number of fifths: one between two of them is refused, not rounded.
    const struct {
        const char* typed; // "." as the decimal point: typed with the system's separator
        const char* frame; // null: refused
    } delays[] = {
        {"3", "W 68 0A 02 00 00 0F"},
        {"1.4", "W 68 0A 02 00 00 07"},
        {"0.2", "W 68 0A 02 00 00 01"},
        {"-1.4", "W 68 0A 02 00 FF F9"},
        {"1.5", nullptr},
        {"0.1", nullptr},
        {"-1.5", nullptr},
        {"2.99", nullptr},
    };
    for (const auto& c : delays) {
        SCOPED_TRACE(c.typed);
        p.txtWarnDelay[6]->clear();
        typeInto(p.txtWarnDelay[6], local(c.typed));
        prompts.seen.clear();
        p.btnMeasWrite[6]->click();
        if (c.frame) {
            // 48 08 is 2120, the scale typed above. The channel's other fields were not answered,
            // so only the scale and the delay go out before the group code.
            EXPECT_EQ(frames(), (Frames{"W 48 08 04 00 3F 80 00 00", c.frame, "u 02 00"}));
            continue;
        }
        // The scale alone would be fit to write, but one refused number holds back the whole
        // channel.
        EXPECT_TRUE(frames().empty());
        ASSERT_TRUE(runQueuedPrompts());
        ASSERT_EQ(prompts.seen.size(), 1u);
        EXPECT_EQ(prompts.seen[0].text, "Nothing was written. Measurements: " +
                                            controlCaption(p.txtWarnDelay[6]) + " \"" + local(c.typed) +
                                            "\" cannot be written (not a whole number of "
                                            "steps of " +
                                            local("0.2") + ").");
        EXPECT_TRUE(controlCaption(p.txtWarnDelay[6]).contains("Viive (s)"));
        // The refused text stays in the box, where the user can correct it.
        EXPECT_EQ(p.txtWarnDelay[6]->text(), local(c.typed));
    }
}

// Both guard tests run once with each decimal separator; local() spells the typed and the expected
// numbers to match.
INSTANTIATE_FOR_BOTH_SEPARATORS(MeasurementsGuard);

} // namespace
