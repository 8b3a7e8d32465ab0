// The Misc frame of the older large map window: filling it from the misc block, packing it back,
// the "Send Misc" message and its refusals, the boxes' key filter and limits.
#include "data/globals.h"
#include "legacy/frmMaps_Large.h"
#include "legacy/largemisc.h"
#include "link/host.h"
#include "link/sequence.h"
#include "platform/pacer.h"
#include "platform/prompts.h"
#include "support/events.h"
#include "support/fake_host.h"
#include "support/program_state.h"
#include "support/separators.h"
#include "support/user_input.h"

#include <QApplication>
#include <QCheckBox>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <array>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

// The main window's poll; each switch is noted with the number of paced steps before it.
struct PollHost : FakeHost {
    bool livePollActive() const override { return pollOn; }
    // Storing the number of recorded steps beside the new state lets a test prove the order of
    // poll switches and line traffic, which are recorded in different places. Without a pacer the
    // number is 0.
    void setLivePollActive(bool active) override {
        pollOn = active;
        switches.push_back(std::string(active ? "on" : "off") + " after " +
                           std::to_string(pacer ? pacer->entries().size() : 0));
    }
    bool pollOn = true;
    std::vector<std::string> switches;
    const RecordingPacer* pacer = nullptr;
};

// Runs its tests on one loaded older window under both decimal separators. The recorder takes the
// host's port when it is built, so the host must be declared before it; the host's pointer back to
// the recorder does not own it and is set in the constructor body, when both exist.
class LargeMiscTest : public SeparatorTest {
  protected:
    LargeMiscTest() {
        host.pacer = &pacer;
        host.port.setPortOpen(true);
        // Send Misc works with protocol 0 and refuses with 1, so the tests start from a state in
        // which a send would succeed.
        newCommunication = 0;
        window = std::make_unique<frmMaps_Large>();
        fMapsLarge = window.get();
        window->Form_Load(15375);
        // Left running, these timers could add reads or change the window in the middle of a test.
        // Clearing the recorder afterwards drops whatever loading put into it.
        window->Timer1->stop();
        window->TimeOutTimer->stop();
        window->TimerInitialGetData->stop();
        pacer.clear();
    }
    ~LargeMiscTest() override { window.reset(); }

    frmMaps_Large& w() { return *window; }
    void setBlock(const std::array<uint8_t, 9>& block) {
        // The stored misc block counts from 1, while the test's array and miscBlock() count from
        // 0: block[8] lands in miscBytes[9].
        for (size_t i = 0; i < block.size(); ++i)
            miscBytes[i + 1] = block[i];
    }
    std::vector<int> ticked() {
        std::vector<int> on;
        for (int i = 0; i < 16; ++i)
            if (w().CheckMisc[size_t(i)]->isChecked()) on.push_back(i);
        return on;
    }
    void tickAll(bool on) {
        for (QCheckBox* c : w().CheckMisc)
            c->setChecked(on);
    }
    // The frame as "Send Misc" of the documented example expects it.
    void setFrame(const QString& limit, const QString& shift, const QString& inj, const QString& ignRaw) {
        // The text of box 3 is left alone on purpose: the block takes the ignition byte from that
        // box's tool tip, not from the number shown.
        w().txtMisc[0]->setText(limit);
        w().txtMisc[1]->setText(shift);
        w().txtMisc[2]->setText(inj);
        w().txtMisc[3]->setToolTip(ignRaw);
    }
    // Builds the rows the recorder makes for single-byte writes, one row per byte, so a whole
    // message can be compared as a list.
    static std::vector<std::string> writes(std::initializer_list<int> bytes) {
        std::vector<std::string> rows;
        for (int b : bytes)
            rows.push_back("write " + hexText(QByteArray(1, char(b))));
        return rows;
    }
    static void leave(QLineEdit* box) {
        // The event is sent straight to the box, so its leave handling runs without a shown window
        // or real focus.
        QFocusEvent out(QEvent::FocusOut);
        QApplication::sendEvent(box, &out);
    }

    ProgramStateGuard programState;
    PollHost host;
    RecordingPacer pacer{&host.port};
    ScriptedPrompts prompts;
    std::unique_ptr<frmMaps_Large> window;
};

TEST_P(LargeMiscTest, TheBlockFillsTheFrame) {
    // Words are stored low byte first: 0x1770 is 6000 and 0x0FA0 is 4000. The switches form
    // 0x4828, with bits 3, 5, 11 and 14 set. The ignition byte is tenths of a degree around 128,
    // so 143 shows as 1.5.
    setBlock({0x70, 0x17, 0xA0, 0x0F, 0x28, 0x48, 5, 143, 6});
    ASSERT_TRUE(w().LoadMisc(true));
    EXPECT_EQ(w().txtMisc[0]->text(), "6000");
    EXPECT_EQ(w().txtMisc[1]->text(), "4000");
    EXPECT_EQ(w().txtMisc[2]->text(), "5");
    EXPECT_EQ(w().txtMisc[3]->text(), "1.5") << "the frame reads its numbers with \".\"";
    EXPECT_EQ(w().txtMisc[3]->toolTip(), "143");
    // Injection, Ignition, Launch/ALS ticked; shift light (bit 14 set) cleared, RPM limit (bit 15
    // clear) ticked.
    EXPECT_EQ(ticked(), (std::vector<int>{3, 5, 11, 15}));
    EXPECT_EQ(w().CheckMisc[3]->text(), "Enable Injection");
    EXPECT_EQ(w().CheckMisc[14]->text(), "Enable SHift light");
    EXPECT_TRUE(w().optINJMaxOpen[0]->isChecked());
    EXPECT_FALSE(w().optINJMaxOpen[1]->isChecked());
    EXPECT_EQ(w().optINJMaxOpen[0]->text(), "4.4ms");
    EXPECT_EQ(w().windowTitle(), "Misc datan haku onnistui");
    EXPECT_EQ(w().miscBlock(), (std::array<uint8_t, 9>{0x70, 0x17, 0xA0, 0x0F, 0x28, 0x48, 5, 143, 6}))
        << "what the frame shows packs back into the same block";

    // Only 6 and 5 select an opening time. The order matters: 7 follows 5, so that row also proves
    // that an unknown value clears the earlier choice.
    const struct {
        uint8_t byte9;
        bool first, second;
    } openings[] = {{6, true, false}, {5, false, true}, {7, false, false}, {0, false, false}};
    for (const auto& o : openings) {
        miscBytes[9] = o.byte9;
        w().LoadMisc(true);
        SCOPED_TRACE(int(o.byte9));
        EXPECT_EQ(w().optINJMaxOpen[0]->isChecked(), o.first);
        EXPECT_EQ(w().optINJMaxOpen[1]->isChecked(), o.second);
    }
    // The RPM fields are signed, so 0xFFFB reads as -5. A raw ignition byte of 0 is (0 - 128) / 10
    // = -12.8. With no switch bit set, the two reversed ones, 14 and 15, are the ones ticked.
    setBlock({0xFB, 0xFF, 0, 0, 0, 0, 0, 0, 5});
    w().LoadMisc(true);
    EXPECT_EQ(w().txtMisc[0]->text(), "-5");
    EXPECT_EQ(w().txtMisc[3]->text(), "-12.8");
    EXPECT_EQ(ticked(), (std::vector<int>{14, 15}));
}

TEST_P(LargeMiscTest, LoadingFromTheEcuHoldsThePollOffAndPutsItBackAsItWas) {
    // With false the values come from the ECU. The poll goes off before the 100 ms wait and on
    // again after it, which the step counts 0 and 1 show.
    EXPECT_TRUE(w().LoadMisc(false));
    EXPECT_EQ(pacer.table(), (std::vector<std::string>{"sleep 100"}));
    EXPECT_EQ(host.switches, (std::vector<std::string>{"off after 0", "on after 1"}));

    host.switches.clear();
    host.pollOn = false;
    w().LoadMisc(false);
    EXPECT_FALSE(host.pollOn) << "a poll that was off stays off";

    host.switches.clear();
    // Started by hand to show that filling the frame stops it, also when the values come from a
    // file.
    w().TimeOutTimer->start();
    w().LoadMisc(true);
    EXPECT_TRUE(host.switches.empty()) << "values from a file leave the poll alone";
    EXPECT_FALSE(w().TimeOutTimer->isActive());
}

TEST_P(LargeMiscTest, SendMiscWritesTheBlockBetweenItsLetterAndItsComplement) {
    // 6500 is 0x1964 and 6000 is 0x1770, each sent low byte first.
    setFrame("6500", "6000", "10", "128");
    tickAll(false);
    w().optINJMaxOpen[0]->setChecked(false);
    w().btnSaveMisc->click();
    std::vector<std::string> expected{"sleep 100"};
    // With all switches cleared the enable word is 0xC000, as bits 14 and 15 are reversed. The 5
    // before the complement follows from the first opening time being unticked, and 0xB2 is the
    // complement of 'M' (0x4D).
    for (const std::string& row : writes({'M', 0x64, 0x19, 0x70, 0x17, 0x00, 0xC0, 10, 128, 5, 0xB2, 'd'}))
        expected.push_back(row);
    expected.push_back("sleep 100");
    EXPECT_EQ(pacer.table(), expected);
    // The 14 steps are one wait, twelve bytes and a second wait, so the poll comes back only after
    // the closing wait.
    EXPECT_EQ(host.switches, (std::vector<std::string>{"off after 0", "on after 14"}));
    EXPECT_TRUE(prompts.seen.empty());
    EXPECT_TRUE(miscBytes[1] == 0 && miscBytes[9] == 0) << "the block sent is not stored";
}

TEST_P(LargeMiscTest, TheEnableWordAndTheSignedRpmFields) {
    const struct {
        const char* name;
        bool allTicked;
        QString limit;
        std::array<uint8_t, 2> limitBytes, enableBytes;
    } cases[] = {
        {"every switch cleared", false, "6000", {0x70, 0x17}, {0x00, 0xC0}},
        {"every switch ticked", true, "6000", {0x70, 0x17}, {0xFF, 0x3F}},
        {"a negative limit", true, "-5", {0xFB, 0xFF}, {0xFF, 0x3F}},
        {"the limit rounds halves to even", true, "4000.5", {0xA0, 0x0F}, {0xFF, 0x3F}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        tickAll(c.allTicked);
        setFrame(c.limit, "0", "0", "128");
        const std::array<uint8_t, 9> block = w().miscBlock();
        EXPECT_EQ(block[0], c.limitBytes[0]);
        EXPECT_EQ(block[1], c.limitBytes[1]);
        EXPECT_EQ(block[4], c.enableBytes[0]);
        EXPECT_EQ(block[5], c.enableBytes[1]);
    }
}

TEST_P(LargeMiscTest, ARefusedSendPutsNoByteOnTheLineAndLeavesThePollAlone) {
    // Each row has one reason to refuse. A closed port is reported in the caption and the others
    // in a message. The injection and ignition fields are single bytes, so -1 and 256 do not fit;
    // the limit is a signed word ending at 32767, so 40000 does not either.
    const struct {
        const char* name;
        int newCommunication;
        bool portOpen;
        QString limit, inj, ignRaw;
        QString caption, message;
    } cases[] = {
        {"framed protocol", 1, true, "6000", "0", "128", "",
         "Misc not sent: the ECU uses the framed protocol"},
        {"port closed", 0, false, "6000", "0", "128", "Not connected", ""},
        {"negative injection offset", 0, true, "6000", "-1", "128", "",
         "Misc not sent: \"Inj offset\" does not fit its field"},
        {"ignition byte above 255", 0, true, "6000", "0", "256", "",
         "Misc not sent: \"Ign offset\" does not fit its field"},
        {"limit beyond 16 bits", 0, true, "40000", "0", "128", "",
         "Misc not sent: \"RPM Limit\" does not fit its field"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        newCommunication = int16_t(c.newCommunication);
        if (host.port.portOpen() != c.portOpen) host.port.setPortOpen(c.portOpen);
        setFrame(c.limit, "0", c.inj, c.ignRaw);
        // A known caption shows whether the refusal touched it: an empty caption in the table
        // means that it must still read "before".
        w().setWindowTitle("before");
        prompts.seen.clear();
        w().btnSaveMisc->click();
        EXPECT_TRUE(pacer.table().empty());
        EXPECT_TRUE(host.port.takeWritten().isEmpty());
        EXPECT_TRUE(host.switches.empty());
        EXPECT_EQ(w().windowTitle(), c.caption.isEmpty() ? QString("before") : c.caption);
        EXPECT_TRUE(runQueuedPrompts()); // what the event loop shows once the transfer has returned
        if (c.message.isEmpty()) {
            EXPECT_TRUE(prompts.seen.empty());
        } else {
            ASSERT_EQ(prompts.seen.size(), 1u);
            EXPECT_EQ(prompts.seen[0].text, c.message);
        }
    }
}

TEST_P(LargeMiscTest, ASecondSendWhileATransferRunsIsRefused) {
    setFrame("6000", "0", "0", "128");
    // The object stands for a running transfer as long as it lives, so it has to stay in scope
    // until the click has been handled.
    const SequenceRun running;
    w().btnSaveMisc->click();
    EXPECT_TRUE(pacer.table().empty());
    EXPECT_TRUE(host.port.takeWritten().isEmpty());
    EXPECT_EQ(w().windowTitle(), sequenceBusyText);
}

TEST(LargeMiscKeys, TheKeyFilterPassesNumbersAndTurnsACommaIntoAPoint) {
    // A kept value of 0 means that the character is dropped. Backspace (8) and 127 pass but Enter
    // (13) does not. The superscript two, 0x00B2, is refused, so not everything that looks like a
    // digit counts as one, and without 'E' no exponent can be typed.
    const struct {
        char16_t typed;
        char16_t kept;
    } cases[] = {{'0', '0'}, {'9', '9'}, {'.', '.'}, {'-', '-'}, {8, 8},  {127, 127}, {',', '.'},
                 {'a', 0},   {'E', 0},   {' ', 0},   {'+', 0},   {13, 0}, {0x00B2, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.typed));
        EXPECT_EQ(miscKeyFilter(QChar(c.typed)), QChar(c.kept));
    }
}

TEST_P(LargeMiscTest, TypingIntoTheBoxesKeepsNumbersOnly) {
    QLineEdit* box = w().txtMisc[2];
    box->clear();
    // The filter looks at single characters and not at the number they form: the comma becomes a
    // point and the x is dropped, but the misplaced minus stays.
    typeKeysInto(box, "1,5x-");
    EXPECT_EQ(box->text(), "1.5-");
}

TEST_P(LargeMiscTest, ControlKeysPassTheFilterSoThatTabLeavesABox) {
    // The box can take the application's focus only in a shown, active window, and the checks
    // below depend on focus.
    w().show();
    QApplication::setActiveWindow(&w());
    const struct {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        QString text;
        bool leaves; // the focus leaves the box; else the box selects its whole text
    } cases[] = {
        {"Tab", Qt::Key_Tab, Qt::NoModifier, "\t", true},
        {"Shift+Tab", Qt::Key_Backtab, Qt::ShiftModifier, "\t", true},
        {"Ctrl+A", Qt::Key_A, Qt::ControlModifier, QString(QChar(1)), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QLineEdit* box = w().txtMisc[1];
        box->setText("4000");
        box->setFocus();
        ASSERT_EQ(QApplication::focusWidget(), box);
        // These presses carry a control character as their text, as real ones do: 9 for Tab and 1
        // for Ctrl+A. None of them may reach the box's text, yet the keys must still do their
        // work.
        QKeyEvent press(QEvent::KeyPress, c.key, c.modifiers, c.text);
        QApplication::sendEvent(box, &press);
        EXPECT_EQ(box->text(), "4000");
        if (c.leaves)
            EXPECT_NE(QApplication::focusWidget(), box);
        else
            EXPECT_EQ(box->selectedText(), "4000");
    }
}

TEST_P(LargeMiscTest, TheIgnitionOffsetKeepsItsRawByteInRangeAsItIsTyped) {
    EXPECT_EQ(w().txtMisc[3]->toolTip(), "128") << "a block built before any fill sends 0 degrees";
    EXPECT_EQ(w().miscBlock()[7], 128);
    // The raw byte is 128 plus ten times the degrees: 1.5 gives 143 and -3 gives 98. The range
    // ends at 12.7 (255) and -12.8 (0), and a number beyond it is replaced while it is being
    // typed. A lone minus stays, so that a negative number can be started, and counts as 0
    // degrees.
    const struct {
        const char* typed;
        QString text, toolTip;
    } cases[] = {
        {"1.5", "1.5", "143"}, {"13", "12.7", "255"}, {"-20", "-12.8", "0"},
        {"-3", "-3", "98"},    {"2,5", "2.5", "153"}, {"-", "-", "128"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        w().txtMisc[3]->clear();
        typeKeysInto(w().txtMisc[3], c.typed);
        EXPECT_EQ(w().txtMisc[3]->text(), c.text);
        EXPECT_EQ(w().txtMisc[3]->toolTip(), c.toolTip);
    }
    // The other boxes ignore released keys.
    w().txtMisc[2]->setText("999");
    w().txtMisc_KeyUp(2);
    EXPECT_EQ(w().txtMisc[2]->text(), "999");
}

TEST_P(LargeMiscTest, LeavingABoxAppliesItsUpperLimit) {
    // Boxes 0 to 2 have an upper limit only: 10000 for the two RPM boxes and 255 for the injection
    // offset, while negative numbers stay as typed. Box 3 is limited at both ends.
    const struct {
        int box;
        QString text, left;
    } cases[] = {
        {0, "12000", "10000"}, {0, "10000", "10000"}, {0, "-5", "-5"},   {1, "10001", "10000"},
        {2, "300", "255"},     {2, "-7", "-7"},       {3, "20", "12.7"}, {3, "-13", "-12.8"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.box) + " " + c.text.toStdString());
        w().txtMisc[size_t(c.box)]->setText(c.text);
        leave(w().txtMisc[size_t(c.box)]);
        EXPECT_EQ(w().txtMisc[size_t(c.box)]->text(), c.left);
    }
    // This relies on the last row of the table, where -13 became -12.8, so that row has to stay
    // last.
    EXPECT_EQ(w().txtMisc[3]->toolTip(), "0") << "the ignition box's raw byte follows its limit";
}

// Runs each TEST_P above once per decimal separator. The key filter test is a plain TEST, needs no
// window and runs once.
INSTANTIATE_FOR_BOTH_SEPARATORS(LargeMiscTest);

} // namespace
