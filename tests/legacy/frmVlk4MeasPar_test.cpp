// The older one-channel measurement page: its 22 positions and where each one's parameters
// live, its controls, the exact lines of "read", "Write" and "Reset" with their pauses, answers
// shown in its boxes, and what it refuses (no channel chosen, a value that does not convert, a
// closed port) without sending anything.
#include "data/globals.h"
#include "legacy/frmVlk4MeasPar.h"
#include "link/binding.h"
#include "link/host.h"
#include "link/params.h"
#include "link/protocol.h"
#include "params/frmVlk4MeasParNew.h"
#include "params/page_trace.h"
#include "platform/twips.h"
#include "support/events.h"
#include "support/fake_host.h"
#include "support/memory_line.h"
#include "support/separators.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

// The page is run against a fake port: a test picks a channel, sets boxes, clicks a button and
// compares the recorded lines and pauses with rows computed from the channel number. Answers are
// fed back as received frames and must appear in the boxes bound to their offsets. Whether a box
// is marked as known decides if "Write" sends it, so tests that fill boxes from code set that mark
// themselves. The template lets the plain tests and those run under both decimal separators share
// one set-up.
template <class Base> class OlderMeasurementsFixture : public Base {
  public:
    // Members are built before this body runs, so the first page already exists when the port
    // opens.
    OlderMeasurementsFixture() { host.port.setPortOpen(true); }
    // Chooses position c of the channel selector as the user does.
    void choose(int c) { page->ComboMeas[0]->setCurrentIndex(c); }
    // Takes the frames out of the port, so a second call reports only what was sent since; some
    // tests call it just to discard them.
    std::vector<std::string> frames() { return takeSentFrameTexts(host.port); }

    // Members are destroyed in reverse order: the page goes first, while the host, prompts and
    // pacer it works with still exist, and the state guard goes last.
    ProgramStateGuard programState;
    FakeHost host;
    ScriptedPrompts prompts;
    FastPacer pacer;
    std::unique_ptr<frmVlk4MeasPar> page = std::make_unique<frmVlk4MeasPar>();
};

class OlderMeasurements : public OlderMeasurementsFixture<::testing::Test> {};
class OlderMeasurementValues : public OlderMeasurementsFixture<SeparatorTest> {};

TEST_F(OlderMeasurements, TwentyTwoPositionsAtTheStridesOfTheMeasurementsPage) {
    QComboBox* channels = page->ComboMeas[0];
    ASSERT_EQ(channels->count(), measParPositions);
    // The "--" entries are full positions with offsets of their own, and they keep RPM at 21. A
    // later case writes channel 16, which is one of them.
    const QStringList entries{"KTYPE1",     "KTYPE2",   "VOLT 5V", "KNOCK1", "KNOCK2", "Throttle",
                              "Pressure 2", "VOLT 12V", "Toil",    "AD9",    "MAP",    "AD11",
                              "LAMBDA",     "Tair2",    "Twater",  "Tair",   "--",     "--",
                              "--",         "--",       "--",      "RPM"};
    for (int c = 0; c < measParPositions; ++c)
        EXPECT_EQ(channels->itemText(c), entries[c]) << c;
    EXPECT_EQ(page->selectedChannel(), 0);

    // "RPM", in request order.
    const struct {
        int offset, type;
        const char* descriptor;
        const char* tag;
    } rows[] = {
        {2420, parSingle, "frmVlk4MeasPar;TextBox;txtMeas;0", ""},
        {2424, parSingle, "frmVlk4MeasPar;TextBox;txtMeas;1", ""},
        {2428, parSingle, "frmVlk4MeasPar;TextBox;txtMeas;2", ""},
        {2432, parSingle, "frmVlk4MeasPar;TextBox;txtMeas;3", ""},
        {2436, parByte, "frmVlk4MeasPar;ComboBox;ComboMeasType;0", ""},
        {1884, parSingle, "frmVlk4MeasPar;TextBox;txtMeasHighest;null", ""},
        {3004, parByte, "frmVlk4MeasPar;ComboBox;ComboWarnEnable;0", ""},
        {3008, parByte, "frmVlk4MeasPar;ComboBox;ComboWarnEnable;1", ""},
        {3012, parInt, "frmVlk4MeasPar;TextBox;txtWarn;0", ""},
        {3016, parByte, "frmVlk4MeasPar;ComboBox;ComboWarnEnable;2", ""},
        {3020, parInt, "frmVlk4MeasPar;TextBox;txtWarn;1", ""},
        {3024, parInt, "frmVlk4MeasPar;TextBox;txtWarn;2", "0.2"},
    };
    // Channel 21 checks the arithmetic: measurement fields start at 2000 + 20 * 21 = 2420, the
    // peak is at 1800 + 4 * 21 = 1884, and the warning fields start at 2500 + 24 * 21 = 3004. The
    // tag "0.2" on the last one is its scale.
    const std::vector<BoundParameter> rpm = page->channelParameters(21);
    ASSERT_EQ(rpm.size(), std::size(rows));
    for (size_t i = 0; i < rpm.size(); ++i) {
        EXPECT_EQ(rpm[i].offset, rows[i].offset) << i;
        EXPECT_EQ(rpm[i].readType, rows[i].type) << i;
        EXPECT_EQ(rpm[i].writeType, rows[i].type) << i;
        EXPECT_EQ(controlDescriptor(rpm[i].control), rows[i].descriptor);
        EXPECT_EQ(controlTag(rpm[i].control), rows[i].tag) << i;
    }
    for (int c = 0; c < measParPositions; ++c) {
        const std::vector<BoundParameter> p = page->channelParameters(c);
        // Guards the p[5] below, which is the peak: the sixth entry, after the five measurement
        // fields.
        ASSERT_GE(p.size(), 6u);
        EXPECT_EQ(p.front().offset, 2000 + 20 * c);
        EXPECT_EQ(p[5].offset, 1800 + 4 * c);
        EXPECT_EQ(p.back().offset, 2520 + 24 * c);
    }
}

TEST_F(OlderMeasurements, OneFrameWithTheWarningInsideAWindowOffTheScreen) {
    EXPECT_EQ(page->windowTitle(), "Form1");
    EXPECT_TRUE(page->windowFlags().testFlag(Qt::FramelessWindowHint));
    // Qt's window types share bits, so the type has to be masked out and compared whole; testing a
    // single flag could match another type.
    EXPECT_EQ(page->windowFlags() & Qt::WindowType_Mask, Qt::Tool) << "no task-bar entry";
    EXPECT_EQ(page->width(), twipsToPixels(6345));
    EXPECT_EQ(page->height(), twipsToPixels(6855));
    // The negative position puts the window to the left of the screen's origin.
    EXPECT_EQ(page->x(), twipsToPixels(-30000));
    EXPECT_EQ(page->FrameMeas->title(), "Mittaukset");
    EXPECT_EQ(page->FrameWarn->title(), "Warning");
    EXPECT_EQ(page->FrameWarn->parentWidget(), page->FrameMeas);
    EXPECT_EQ(page->btnMeasRead->text(), "read");
    EXPECT_EQ(page->btnMeasWrite->text(), "Write");
    EXPECT_EQ(page->btnReset->text(), "Reset");

    const QStringList labels{"Skaalaus", "Alarajakorjaus", "Ylärajakorjaus", "Suodatus",
                             "Tyyppi",   "Käytössä",       "tyyppi",         "mittausarvo",
                             "funktio",  "funk arvo",      "Viive (s)"};
    ASSERT_EQ(page->lblMeas.size(), size_t(labels.size()));
    for (int i = 0; i < labels.size(); ++i) {
        EXPECT_EQ(page->lblMeas[size_t(i)]->text(), labels[i]);
        // The stored index must agree with the place in the array, since control descriptors carry
        // that index.
        EXPECT_EQ(controlIndex(page->lblMeas[size_t(i)]), i);
    }
    const struct {
        QComboBox* selector;
        QStringList entries;
    } selectors[] = {
        {page->ComboMeasType[0], {"normal", "normal1", "normal2", "NarrowBand O2", "WideBand O2", "NTC"}},
        {page->ComboWarnEnable[0], {"Ei", "Kyllä"}},
        {page->ComboWarnEnable[1], {"Arvo pienempi", "Arvo suurempi"}},
        {page->ComboWarnEnable[2],
         {"Ei käytössä", "Warning LED", "RPM limit (ign)", "RPM limit (fuel)", "Ign cut", "Fuel cut",
          "Sammuta moottori"}},
    };
    for (const auto& s : selectors) {
        QStringList entries;
        for (int i = 0; i < s.selector->count(); ++i)
            entries << s.selector->itemText(i);
        EXPECT_EQ(entries, s.entries);
        EXPECT_EQ(s.selector->currentIndex(), 0);
        // Selectors start out known, so "Write" sends their first entry even when nothing has been
        // read. The empty text boxes don't have that standing.
        EXPECT_TRUE(controlKnown(s.selector)) << "the page's own values, written by \"Write\"";
    }
    ASSERT_EQ(page->txtWarn.size(), 6u);
    for (QLineEdit* box : page->txtWarn)
        EXPECT_TRUE(box->text().isEmpty());
    // Boxes 3 to 5 of txtWarn exist but belong to no parameter, so text typed there must not
    // produce a write.
    for (const BoundParameter& b : page->channelParameters(0))
        for (int spare = 3; spare < 6; ++spare)
            EXPECT_NE(b.control, page->txtWarn[size_t(spare)]) << "bound to nothing";
}

TEST_F(OlderMeasurements, EachButtonRunsItsLinesInOrder) {
    // Builds the expected requests in the order of channelParameters: five measurement fields, the
    // peak, then six warning fields. For channel 8 they start at 2160, 1832 and 2692.
    const auto reads = [](int c) {
        std::vector<std::string> t;
        for (int offset : {2000, 2004, 2008, 2012, 2016})
            addRows(t, readRows(offset + 20 * c, offset == 2016 ? 1 : 4));
        addRows(t, readRows(1800 + 4 * c, 4));
        // Warning fields lie 4 bytes apart whatever their size; the sizes follow the types, 1 for
        // a byte and 2 for an integer.
        const int warningSizes[] = {1, 1, 2, 1, 2, 2};
        for (int field = 0; field < 6; ++field)
            addRows(t, readRows(2500 + 24 * c + 4 * field, warningSizes[field]));
        return t;
    };
    struct Case {
        const char* name;
        int channel;
        std::function<void(frmVlk4MeasPar&)> edit;
        // A pointer to member, because the page is rebuilt for each case and a plain button
        // pointer would dangle.
        QPushButton* frmVlk4MeasPar::*button;
        std::vector<std::string> rows;
        const char* peakText;
    };
    // The empty-box case shows the rule for channel 3: the type selector at 2000 + 60 + 16 = 2076
    // and the warning selectors at 2572, 2576 and 2584 are sent, while the blank boxes between
    // them are left out.
    const Case cases[] = {
        {"Toil read", 8, {}, &frmVlk4MeasPar::btnMeasRead, reads(8), ""},
        {"RPM read", 21, {}, &frmVlk4MeasPar::btnMeasRead, reads(21), ""},
        {"RPM Reset", 21, {}, &frmVlk4MeasPar::btnReset, {writeRow(1884, singleBytes(0))}, "0"},
        {"Write with empty boxes: the four selectors and the group code",
         3,
         {},
         &frmVlk4MeasPar::btnMeasWrite,
         {writeRow(2076, {0}), writeRow(2572, {0}), writeRow(2576, {0}), writeRow(2584, {0}), groupRow(2)},
         ""},
        {"Write of a whole channel, never the peak",
         16,
         [](frmVlk4MeasPar& p) {
             const char* texts[] = {"0.5", "-4", "1000", "2"};
             for (int i = 0; i < 4; ++i)
                 p.txtMeas[size_t(i)]->setText(texts[i]);
             p.ComboMeasType[0]->setCurrentIndex(5);
             // Marked known below like the others, yet "Write" must leave it out: no row for 1864
             // is expected and the text stays.
             p.txtMeasHighest->setText("77");
             p.ComboWarnEnable[0]->setCurrentIndex(1);
             p.ComboWarnEnable[1]->setCurrentIndex(1);
             p.txtWarn[0]->setText("-300");
             p.ComboWarnEnable[2]->setCurrentIndex(6);
             p.txtWarn[1]->setText("4500");
             // Scaled by the box's tag on the way out: 3 / 0.2 = 15 is the word expected at 2904.
             p.txtWarn[2]->setText("3");
             p.txtWarn[3]->setText("9");
             // Boxes neither read nor edited are skipped by "Write", so text set from code needs
             // this mark to be sent.
             for (QWidget* w : std::initializer_list<QWidget*>{p.txtMeas[0], p.txtMeas[1], p.txtMeas[2],
                                                               p.txtMeas[3], p.txtMeasHighest, p.txtWarn[0],
                                                               p.txtWarn[1], p.txtWarn[2], p.txtWarn[3]})
                 setControlKnown(w, true);
         },
         &frmVlk4MeasPar::btnMeasWrite,
         {writeRow(2320, singleBytes(0.5f)), writeRow(2324, singleBytes(-4)),
          writeRow(2328, singleBytes(1000)), writeRow(2332, singleBytes(2)), writeRow(2336, {5}),
          writeRow(2884, {1}), writeRow(2888, {1}), writeRow(2892, word(-300)), writeRow(2896, {6}),
          writeRow(2900, word(4500)), writeRow(2904, word(15)), groupRow(2)},
         "77"},
    };
    for (const Case& c : cases) {
        page = std::make_unique<frmVlk4MeasPar>();
        choose(c.channel);
        if (c.edit) c.edit(*page);
        {
            // Records from here to the end of the block, so the choice of channel and the edits
            // above stay out of the compared rows.
            RecordingPacer trace(&host.port);
            (page.get()->*c.button)->click();
            EXPECT_EQ(trace.table(), c.rows) << c.name;
        }
        EXPECT_EQ(page->txtMeasHighest->text(), c.peakText) << c.name;
        // A "read" leaves requests waiting for answers that don't come here; both queues are
        // emptied so that the next case starts from nothing.
        frames();
        dropPendingEEReads();
    }
}

TEST_F(OlderMeasurements, AnswersFillTheBoxesOfTheChannelRead) {
    choose(8);
    page->btnMeasRead->click();
    frames();
    // An answer carries its offset first, low byte before high: 2160 is 0x0870 and goes out as
    // 0x70, 0x08, followed by the value.
    const auto answer = [this](int offset, Bytes value) {
        value.insert(value.begin(), {uint8_t(offset & 0xFF), uint8_t(offset >> 8)});
        receiveFrame(host.port, msgParamValue, value);
    };
    answer(2160, singleBytes(0.25f));
    answer(2176, {5});
    answer(1832, singleBytes(125));
    answer(2696, {1});
    answer(2700, word(-300));
    answer(2704, {6});
    // Fifteen fifths of a second are shown as 15 * 0.2 = 3, the reverse of the conversion made on
    // writing.
    answer(2712, word(15));
    EXPECT_EQ(page->txtMeas[0]->text(), "0.25");
    EXPECT_EQ(page->ComboMeasType[0]->currentText(), "NTC");
    EXPECT_EQ(page->txtMeasHighest->text(), "125");
    EXPECT_EQ(page->ComboWarnEnable[1]->currentText(), "Arvo suurempi");
    EXPECT_EQ(page->txtWarn[0]->text(), "-300");
    EXPECT_EQ(page->ComboWarnEnable[2]->currentText(), "Sammuta moottori");
    EXPECT_EQ(page->txtWarn[2]->text(), "3") << "fifths of a second";
    // Offset 2164 was requested but deliberately gets no answer, so its box must keep the waiting
    // colour.
    EXPECT_EQ(controlBackColor(page->txtMeas[1]), waitingColor) << "not answered yet";
    EXPECT_EQ(eeImage[2160].descriptor, "frmVlk4MeasPar;TextBox;txtMeas;0");

    // Choosing another channel reads nothing and leaves the boxes as they are.
    choose(21);
    // The boxes still show channel 8 although 21 is selected, so a "read" has to follow a change
    // of channel before they match it.
    EXPECT_TRUE(frames().empty());
    EXPECT_EQ(page->txtMeas[0]->text(), "0.25");
}

TEST_F(OlderMeasurements, RefusalsSendNothing) {
    struct Case {
        const char* name;
        std::function<void(OlderMeasurements&)> prepare;
        QPushButton* frmVlk4MeasPar::*button;
        QString message; // "" none
        QString caption;
    };
    // Three ways of having no channel: a text that matches no entry, an index of -1, and "Toi",
    // which shows that the start of an entry's name is not accepted for "Toil".
    const Case cases[] = {
        {"no channel: read", [](OlderMeasurements& t) { t.page->ComboMeas[0]->setEditText("RPX"); },
         &frmVlk4MeasPar::btnMeasRead, measNoChannelText, mainWindowCaption},
        {"no channel: Write", [](OlderMeasurements& t) { t.choose(-1); }, &frmVlk4MeasPar::btnMeasWrite,
         measNoChannelText, mainWindowCaption},
        {"no channel: Reset", [](OlderMeasurements& t) { t.page->ComboMeas[0]->setEditText("Toi"); },
         &frmVlk4MeasPar::btnReset, measNoChannelText, mainWindowCaption},
        {"a delay that is no number",
         [](OlderMeasurements& t) {
             // One value that does not convert holds back the whole write, including the selectors
             // that could have been sent. The known mark is needed, or the box would be skipped
             // rather than tried.
             t.page->txtWarn[2]->setText("x");
             setControlKnown(t.page->txtWarn[2], true);
         },
         &frmVlk4MeasPar::btnMeasWrite,
         "Nothing was written. Form1: Warning / Viive (s) \"x\" cannot be written (not a number).",
         mainWindowCaption},
        {"port closed", [](OlderMeasurements& t) { t.host.port.setPortOpen(false); },
         &frmVlk4MeasPar::btnMeasWrite, "", notConnectedText},
    };
    for (const Case& c : cases) {
        page = std::make_unique<frmVlk4MeasPar>();
        if (!host.port.portOpen()) host.port.setPortOpen(true);
        // The caption is reset because a closed port reports itself there and not in a prompt; a
        // leftover text would blur the next case.
        host.caption = mainWindowCaption;
        prompts.seen.clear();
        c.prepare(*this);
        (page.get()->*c.button)->click();
        EXPECT_TRUE(frames().empty()) << c.name;
        // A refused "read" must not leave requests queued that could go out later.
        EXPECT_TRUE(pendingEEReads.empty()) << c.name;
        EXPECT_TRUE(runQueuedPrompts()); // what the event loop shows once the transfer has returned
        if (c.message.isEmpty()) {
            EXPECT_TRUE(prompts.seen.empty()) << c.name;
        } else {
            ASSERT_EQ(prompts.seen.size(), 1u) << c.name;
            EXPECT_EQ(prompts.seen[0].text, c.message) << c.name;
        }
        EXPECT_EQ(host.caption, c.caption) << c.name;
        // A Reset that is carried out puts "0" in this box, so an empty one shows that the refusal
        // came before the page was touched.
        if (c.button == &frmVlk4MeasPar::btnReset) {
            EXPECT_TRUE(page->txtMeasHighest->text().isEmpty()) << c.name;
        }
    }
}

TEST_P(OlderMeasurementValues, BoxesAreWrittenUnderEitherSeparator) {
    page->txtMeas[0]->setText(local("0.5"));
    // The tag's scale applies after the local text is parsed: 2.6 / 0.2 = 13, the word expected at
    // 2520.
    page->txtWarn[2]->setText(local("2.6"));
    for (QWidget* w : std::initializer_list<QWidget*>{page->txtMeas[0], page->txtWarn[2]})
        setControlKnown(w, true);
    RecordingPacer trace(&host.port);
    page->btnMeasWrite->click();
    EXPECT_EQ(trace.table(),
              (std::vector<std::string>{writeRow(2000, singleBytes(0.5f)), writeRow(2016, {0}),
                                        writeRow(2500, {0}), writeRow(2504, {0}), writeRow(2512, {0}),
                                        writeRow(2520, word(13)), groupRow(2)}));
    // The five are txtMeas 1 to 3 and txtWarn 0 and 1. The peak box is empty too but isn't
    // counted, since "Write" doesn't deal with it.
    ASSERT_EQ(prompts.seen.size(), 1u);
    EXPECT_EQ(prompts.seen[0].text, skippedWritesText(5)) << "the boxes never read nor edited";
}

// Just the value tests need this; the OlderMeasurements tests take no parameter and run once.
INSTANTIATE_FOR_BOTH_SEPARATORS(OlderMeasurementValues);

} // namespace
