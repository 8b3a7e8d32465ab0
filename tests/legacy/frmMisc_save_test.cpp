// The older settings window's "Save" buttons: what each sends, in order with its pauses, and
// what a bad field or a closed port does instead.
#include "basic/numbers.h"
#include "data/globals.h"
#include "data/inifile.h"
#include "data/paramdefs.h"
#include "data/regstrings.h"
#include "legacy/frmMisc.h"
#include "link/host.h"
#include "link/sequence.h"
#include "params/frmGUIParams.h"
#include "platform/pacer.h"
#include "platform/programfolder.h"
#include "platform/prompts.h"
#include "support/events.h"
#include "support/fake_host.h"
#include "support/files.h"
#include "support/memory_line.h"
#include "support/prompt_texts.h"
#include "support/separators.h"
#include "support/user_input.h"
#include "support/window_test.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Rows = std::vector<std::string>;

// The live poll as the saves see it.
struct PollHost : FakeHost {
    bool livePollActive() const override { return pollOn; }
    // Every call is logged, even one that sets the state already held, so an empty changes list
    // proves that a save never called this rather than that it put the state back.
    void setLivePollActive(bool active) override {
        pollOn = active;
        changes.push_back(active ? "poll on" : "poll off");
    }
    bool pollOn = true;
    Rows changes;
};

// The base class runs each test per decimal separator. The fixture adds an open port, a loaded
// window and a pacer that records writes and pauses as text rows, which wire() turns into short
// readable ones.
class OlderSettingsSave : public WindowTest<frmMisc, SeparatorTest> {
  protected:
    OlderSettingsSave() {
        host.port.setPortOpen(true);
        // A stopped QTimer gives no more timeouts, so this one cannot act on the port while a test
        // lets events run during a pause.
        frmMisc::load().TimerInitialGetData->stop();
        // Buttons on pages out of sight take no click.
        for (QWidget* page : w().picOptions)
            page->setEnabled(true);
        // Drops whatever loading the window may have recorded, so a test's expected rows begin
        // with its own first click.
        pacer.clear();
    }
    // Dereferences without a check, so it relies on the constructor having called load() first.
    static frmMisc& w() { return *frmMisc::loaded(); }

    // The pacer's rows with each one-byte EEPROM write shown as "value @ offset" and each EEPROM
    // read as "read size @ offset".
    Rows wire() const { return wire(pacer.table()); }
    // Parses the hex bytes after the row's first word. Bytes 4 and 5 hold the offset, low byte
    // first, and byte 8 the value of a write: 8F 01 there gives 143 + 256 = offset 399. It is
    // static so that rows from another pacer can be translated too.
    static Rows wire(const Rows& table) {
        Rows out;
        for (const std::string& row : table) {
            // For a row without a space, such as "pump", find returns npos and adding 1 wraps to
            // 0, so the whole row is parsed. It fails at the first letter, leaves bytes empty and
            // passes through unchanged.
            std::istringstream in(row.substr(row.find(' ') + 1));
            std::vector<unsigned> bytes;
            unsigned b = 0;
            // Stops at the first token that is not hex. "sleep 50" does yield one byte, but the
            // prefix tests below keep it from being taken for a frame.
            while (in >> std::hex >> b)
                bytes.push_back(b);
            // The size tests protect the indexes used in each branch. A frame that is too short
            // falls through to the last branch and shows up as its raw row, so a comparison fails
            // with the bytes visible.
            if (row.rfind("write BB 57", 0) == 0 && bytes.size() >= 9)
                out.push_back(std::to_string(bytes[8]) + " @ " + std::to_string(bytes[4] | bytes[5] << 8));
            else if (row.rfind("write BB 52", 0) == 0 && bytes.size() >= 8)
                out.push_back("read " + std::to_string(bytes[6]) + " @ " +
                              std::to_string(bytes[4] | bytes[5] << 8));
            else
                out.push_back(row);
        }
        return out;
    }
    // Keeps the rows that contain " @ ", which drops pauses, event rows and raw frames. Translated
    // reads contain that mark as well, so they would be kept along with the writes.
    Rows writesOnly() const {
        Rows out;
        for (const std::string& r : wire())
            if (r.find(" @ ") != std::string::npos) out.push_back(r);
        return out;
    }

    PollHost host;
    // Holds the address of host.port, so host has to stay declared before it: members are built in
    // declaration order and destroyed in reverse.
    RecordingPacer pacer{&host.port};
    ScriptedPrompts prompts;
};

// Compares through writesOnly(), so pauses are not checked here. The cases share one window and
// whatever an earlier case typed stays in its boxes, so a case must set the fields its own result
// depends on.
TEST_P(OlderSettingsSave, EachSaveSendsItsBytesInOrder) {
    const struct {
        const char* name;
        std::function<void(frmMisc&)> setUpAndClick;
        Rows expected;
    } cases[] = {
        {"PWM modes Shift Light and VTC",
         [](frmMisc& m) {
             // Both groups use entry 2 and the byte is 68, which is 4 + 4 * 16. Entry 0 in both
             // groups gives 17, or 1 + 1 * 16, in the button test further down. Because the two
             // choices are equal, the case does not tell which group fills which half.
             m.OptionPWM1[2]->setChecked(true);
             m.OptionPWM2[2]->setChecked(true);
             m.btnPWMmode_Click();
         },
         {"68 @ 399"}},
        {"misc flags 1 and 3 (a greyed box counts as not ticked)",
         [](frmMisc& m) {
             // Starts from no ticks so the byte depends on this case alone: boxes 1 and 3 give 2 +
             // 8 = 10.
             for (QCheckBox* c : m.chkMisc2)
                 c->setChecked(false);
             m.chkMisc2[1]->setChecked(true);
             m.chkMisc2[3]->setChecked(true);
             m.chkMisc2[5]->setTristate(true);
             // Qt reports isChecked() as true for a partly checked box, so a save that went by it
             // would add 32 for box 5 and send 42 instead of 10.
             m.chkMisc2[5]->setCheckState(Qt::PartiallyChecked);
             m.btnSaveMisc3_Click();
         },
         {"10 @ 1"}},
        {"injection mode 3 becomes 2",
         [](frmMisc& m) {
             // The mode is translated before it is sent, 3 becoming 2, while the multiplier goes
             // out as typed.
             m.txtInjMode->setText("3");
             m.txtInjMultiplier->setText("7");
             m.btnInjMode_Click();
         },
         {"2 @ 345", "7 @ 1026"}},
        {"charge time from the tool tip",
         [](frmMisc& m) {
             // The tool tip holds the raw byte, while the box's text shows a scaled figure: raw
             // 101 is displayed as 2.02 in the value editor tests below. Sending the text would
             // therefore write the wrong number.
             m.txtChargeTime->setToolTip("101");
             m.btnSaveChargeTime_Click();
         },
         {"101 @ 13"}},
        {"ignition edge 1 and anything else",
         [](frmMisc& m) {
             m.txtIgnEdge->setText("1");
             m.btnIgnEdge_Click();
             // Anything other than 1 is not refused but sent as 0. Both clicks belong to one case,
             // so the expected rows hold two writes to the same offset.
             m.txtIgnEdge->setText("7");
             m.btnIgnEdge_Click();
         },
         {"1 @ 346", "0 @ 346"}},
        {"EE Write 16bit",
         [](frmMisc& m) {
             m.TextOs->setText("100");
             // 1000 is 3 * 256 + 232, and this tool puts the high byte at the lower offset. The
             // engine brake save below uses the opposite order, so the two must not share one word
             // writer without a choice of byte order.
             m.TextArvo->setText("1000");
             m.btnWriteEE16bit_Click();
         },
         {"3 @ 100", "232 @ 101"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        pacer.clear();
        c.setUpAndClick(w());
        EXPECT_EQ(writesOnly(), c.expected);
    }
}

TEST_P(OlderSettingsSave, LaunchSettingsGoOutWithTheirPausesAndEvents) {
    frmMisc& m = w();
    m.txtLaunchcontrol->setText("4500");
    // The entry's index is what gets sent, here 3 at offset 971.
    m.ComboLaunchMode->setCurrentIndex(3);
    m.txtAccelLimiterValue->setText("9");
    m.txtAccelLimiterMode->setText("1");
    // These two come from their tool tips, which hold raw values; the other boxes of this save are
    // read from their text.
    m.txtALS_fuel->setToolTip("4");
    m.txtALS_ign_retard->setToolTip("5");
    m.txtlaunchdelay->setText("6");
    m.txtflatshiftstartdelay->setText("7");
    m.txtflatshiftstopdelay->setText("8");
    m.btnSaveALSsettings_Click();
    // 4500 is 17 * 256 + 148, low byte first at 511. The bytes go out in groups of five, two and
    // three, with a 50 ms pause and a run of the event loop between groups and none after the
    // last. The offsets are not ascending, so the rows pin the order of sending as well.
    const Rows expected{"148 @ 511", "17 @ 512", "3 @ 971",  "9 @ 974", "1 @ 973", "sleep 50", "pump",
                        "4 @ 968",   "5 @ 967",  "sleep 50", "pump",    "6 @ 972", "7 @ 977",  "8 @ 978"};
    EXPECT_EQ(wire(), expected);
}

TEST_P(OlderSettingsSave, EngineBrakeWordsGoLowByteFirstWithThePollHeld) {
    frmMisc& m = w();
    m.txtMotorBrakeLow->setText("1000");
    // As a 16-bit two's complement word, -2 is FFFE, so 254 goes to 509 and 255 to 510. The low
    // word 1000 gives 232 and then 3.
    m.txtMotorBrakeHigh->setText("-2");
    // Starts with the poll off, the case in which a save that simply switched it on at the end
    // would leave the wrong state behind.
    host.pollOn = false;
    m.btnSaveMotorbrake_Click();
    EXPECT_EQ(wire(), (Rows{"232 @ 507", "3 @ 508", "sleep 50", "pump", "254 @ 509", "255 @ 510"}));
    EXPECT_FALSE(host.pollOn) << "the poll keeps the state it had";
}

TEST_P(OlderSettingsSave, IdleAdvanceIsReadInTheSystemFormatAndPausedInPairs) {
    frmMisc& m = w();
    for (size_t i = 0; i < 5; ++i)
        m.txtIdleAdv[i]->setText(QString::number(10 + i));
    // numberText writes 12.5 with the separator under test. The save rounds halves to the even
    // neighbour, so cell 1 is sent as 12, the same byte as cell 2.
    m.txtIdleAdv[1]->setText(numberText(12.5));
    m.btnSaveIdleAdv_Click();
    // A pause follows cells 1 and 3 and also the unpaired last cell. There are no "pump" rows:
    // this save sleeps without letting events run.
    EXPECT_EQ(wire(), (Rows{"10 @ 392", "12 @ 393", "sleep 50", "12 @ 394", "13 @ 395", "sleep 50",
                            "14 @ 396", "sleep 50"}));
}

// The cases run in one window, so each must replace bad text left by an earlier case in any field
// its own save reads.
TEST_P(OlderSettingsSave, ABadFieldIsNamedAndNothingIsSent) {
    frmMisc& m = w();
    const struct {
        const char* name;
        std::function<void()> click;
        QString box;
    } cases[] = {
        {"not a number",
         [&] {
             // Fills the other cells with valid numbers so that cell 2 is the one to be named. The
             // index in the message counts from 0, as the array does.
             for (QLineEdit* b : m.txtIdleAdv)
                 b->setText("1");
             m.txtIdleAdv[2]->setText("x");
             m.btnSaveIdleAdv_Click();
         },
         "txtIdleAdv(2)"},
        {"a byte out of range after earlier good fields",
         [&] {
             // The launch RPM is good and would be the first value sent, yet no row may appear:
             // the fields have to be read and checked before the first write, or the unit would be
             // left with half a save.
             m.txtLaunchcontrol->setText("4500");
             m.txtAccelLimiterValue->setText("256");
             m.btnSaveALSsettings_Click();
         },
         "txtAccelLimiterValue"},
        {"a word out of range",
         [&] {
             // Words are signed 16-bit, so 40000 lies above the limit of 32767.
             m.txtMotorBrakeLow->setText("40000");
             m.btnSaveMotorbrake_Click();
         },
         "txtMotorBrakeLow"},
        {"a launch mode typed over: no entry chosen",
         [&] {
             // Makes the text boxes valid again, which also replaces the 256 left in
             // txtAccelLimiterValue above; otherwise that box would be named instead of the combo
             // box.
             for (QLineEdit* b : {m.txtLaunchcontrol, m.txtAccelLimiterValue, m.txtAccelLimiterMode,
                                  m.txtlaunchdelay, m.txtflatshiftstartdelay, m.txtflatshiftstopdelay})
                 b->setText("1");
             // An entry is chosen first and then typed over, so the save must notice that the
             // shown text no longer stands for entry 3 instead of sending the earlier index.
             m.ComboLaunchMode->setCurrentIndex(3);
             typeOver(m.ComboLaunchMode, "garbage");
             m.btnSaveALSsettings_Click();
         },
         "ComboLaunchMode"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        pacer.clear();
        prompts.seen.clear();
        c.click();
        // The table records pauses too, so an empty one means that the save did not even start its
        // sequence.
        EXPECT_TRUE(pacer.table().empty());
        EXPECT_TRUE(runQueuedPrompts()); // what the event loop shows once the transfer has returned
        EXPECT_EQ(promptTexts(prompts), QStringList{"Invalid value in " + c.box});
    }
    EXPECT_TRUE(host.changes.empty()) << "a refused save leaves the poll alone";
}

TEST_P(OlderSettingsSave, WithThePortClosedNothingIsSent) {
    host.port.setPortOpen(false);
    frmMisc& m = w();
    m.txtChargeTime->setToolTip("5");
    m.TextOs->setText("100");
    m.TextArvo->setText("1");
    // The last two handlers get no field values here. What is checked for them is that a closed
    // port leads to the caption and not to any write or pause.
    for (auto click : {&frmMisc::btnSaveChargeTime_Click, &frmMisc::btnWriteEE16bit_Click,
                       &frmMisc::btnSaveMotorbrake_Click, &frmMisc::btnPWMmode_Click}) {
        // Cleared in each round, so the text found afterwards must come from this click and not
        // from the one before.
        host.caption.clear();
        (m.*click)();
        EXPECT_TRUE(pacer.table().empty());
        EXPECT_EQ(host.caption, notConnectedText);
    }
    EXPECT_TRUE(host.changes.empty());
}

// The wire rows of an array written element by element: "value @ offset" for each, with a pause
// row after every `every`-th element when pauseMs is set (never after the last when lastPause
// is false).
Rows arrayRows(int first, int count, int offset, const std::function<int(int)>& value, int pauseMs = 0,
               int every = 1, bool events = false, bool lastPause = true) {
    Rows out;
    for (int i = first; i < first + count; ++i) {
        out.push_back(std::to_string(value(i)) + " @ " + std::to_string(offset + i));
        const bool last = i + 1 == first + count;
        // Pauses are counted from first, while value and offset use i itself. With 16 elements,
        // every = 2 and lastPause false, pauses follow elements 1, 3, 5, 7, 9, 11 and 13; the one
        // due after element 15 is left out.
        if (pauseMs > 0 && (i - first + 1) % every == 0 && (lastPause || !last)) {
            out.push_back("sleep " + std::to_string(pauseMs));
            if (events) out.push_back("pump");
        }
    }
    return out;
}

// Strings row lists together in order, for saves that mix an array with single bytes or leading
// pauses.
Rows joined(std::initializer_list<Rows> parts) {
    Rows out;
    for (const Rows& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Compares full wire() rows, so the place and length of each pause count as much as the bytes. A
// change to a save's timing has to be made here too.
TEST_P(OlderSettingsSave, TableSavesSendTheirFieldsWithTheirPauses) {
    frmMisc& m = w();
    // Box i gets base + i, which is the same formula the matching arrayRows call uses for the
    // expected byte.
    const auto fill = [](const std::vector<QLineEdit*>& boxes, int base) {
        for (size_t i = 0; i < boxes.size(); ++i)
            boxes[i]->setText(QString::number(base + int(i)));
    };
    const struct {
        const char* name;
        std::function<void()> setUpAndClick;
        Rows expected;
    } cases[] = {
        {"voltage correction: a pause before each box, hidden boxes included",
         [&] {
             // Expected is one leading pause and then rows without a trailing one: sleep, 20 @
             // 361, sleep, 21 @ 362, sleep, 22 @ 363, sleep, 23 @ 364.
             for (size_t i = 0; i < 4; ++i)
                 m.txtVolt[i]->setToolTip(QString::number(20 + i));
             m.btnSaveVolt_Click();
         },
         joined({{"sleep 50"},
                 arrayRows(
                     0, 4, 361, [](int i) { return 20 + i; }, 50, 1, false, false)})},
        {"start help: tool tips of the two editors, texts of the others",
         [&] {
             m.txtStart->setToolTip("30");
             m.txtStartHelpLen->setText("4");
             m.txtRyyppy->setToolTip("31");
             m.txtChokeEnd->setText("60");
             m.btnStartHelp_Click();
         },
         {"30 @ 11", "4 @ 1027", "31 @ 12", "60 @ 367"}},
        {"injection advance in the system format, pauses after each pair but the last",
         [&] {
             fill(m.txtInjAdv, 100);
             m.btnSaveInjAdv_Click();
         },
         arrayRows(
             0, 16, 558, [](int i) { return 100 + i; }, 50, 2, false, false)},
        {"idle valve: the set point as a word, low byte first",
         [&] {
             // The maximum goes out first although its offset is the higher one. The set point 900
             // is 3 * 256 + 132, sent as 132 and then 3 with no pause between its two halves.
             m.txtIdleValveMax->setText("80");
             m.txtIdleValveMin->setText("20");
             m.txtIdleValveSetpoint->setText("900");
             m.btnSaveIdleValve_Click();
         },
         {"80 @ 503", "sleep 50", "20 @ 502", "sleep 50", "132 @ 504", "3 @ 505"}},
        {"lambda type wideband and narrowband",
         [&] {
             // The byte runs against the button index: button 0 sends 1 and button 1 sends 0.
             m.optLambdaType[0]->setChecked(true);
             m.btnSaveLambdaType_Click();
             m.optLambdaType[1]->setChecked(true);
             m.btnSaveLambdaType_Click();
         },
         {"1 @ 518", "0 @ 518"}},
        {"idle fuel map lets events run after each pause",
         [&] {
             // The pause also follows the sixteenth cell, and each one is a 100 ms sleep followed
             // by a run of the event loop.
             fill(m.txtInjIdleMap, 40);
             m.btnSaveIdlemap_Click();
         },
         arrayRows(
             0, 16, 950, [](int i) { return 40 + i; }, 100, 1, true)},
        {"load calculation with throttle load",
         [&] {
             // The offset box is sent before the gain although it lies one address higher. Both
             // are followed by a 200 ms pause; the mode byte, sent last, is not.
             m.txtLoadOffset->setText("12");
             m.txtLoadGain->setText("10");
             m.optLoadMode[1]->setChecked(true);
             m.btnLoadCalc_Click();
         },
         {"12 @ 497", "sleep 200", "10 @ 496", "sleep 200", "1 @ 498"}},
        {"temperature calibration in the system format",
         [&] {
             // One 100 ms pause separates the first two bytes from the other three, whose
             // addresses lie in a different range.
             const std::pair<QLineEdit*, const char*> boxes[] = {{m.txtNTC1, "22"},
                                                                 {m.txtNTC2, "23"},
                                                                 {m.txtNTC3, "24"},
                                                                 {m.txtNTC4, "25"},
                                                                 {m.txtNTCMultiplier, "2"}};
             for (const auto& [box, text] : boxes)
                 box->setText(text);
             m.btnSaveNTCCal_Click();
         },
         {"22 @ 516", "23 @ 517", "sleep 100", "24 @ 969", "25 @ 970", "2 @ 979"}},
        {"warnings: the cold-RPM limit as a word, half of each volt warning rounded half-even",
         [&] {
             m.txtBoostIgnCut->setText("200");
             // 3000 is 11 * 256 + 184 and goes out high byte first, unlike the set point of the
             // idle valve.
             m.txtColdRPMlimit->setText("3000");
             m.txtWaterWarning->setText("105");
             m.txtOilWarning->setText("130");
             m.txtAirWarning->setText("60");
             m.txtTemp4Warning->setText("90");
             // The halves are 12.5, 13.5, 14 and 14.75. Rounded half-even they become 12, 14, 14
             // and 15; rounding halves up would turn the first into 13, and cutting off would give
             // 13 for the second.
             m.txtVolt1Warning->setText("25");
             m.txtVolt2Warning->setText("27");
             m.txtVolt3Warning->setText("28");
             m.txtVolt4Warning->setText(numberText(29.5));
             m.btnSaveWarnings_Click();
         },
         {"200 @ 515", "11 @ 1005", "184 @ 1006", "105 @ 980", "130 @ 982", "60 @ 981", "90 @ 983",
          "12 @ 984", "14 @ 985", "14 @ 986", "15 @ 987"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        pacer.clear();
        c.setUpAndClick();
        EXPECT_EQ(wire(), c.expected);
    }
    EXPECT_TRUE(prompts.seen.empty());
    EXPECT_TRUE(host.changes.empty()) << "none of these touches the poll";
}

TEST_P(OlderSettingsSave, TheLongTableSavesHoldThePollAndPutItBack) {
    frmMisc& m = w();
    const double tick = tickTime256;
    // With a tick of 0 every acceleration cell would hold 0, and converting milliseconds back to
    // counts would have nothing to divide by.
    ASSERT_GT(tick, 0);
    for (size_t i = 0; i < 10; ++i) {
        // Cell i holds 3 * i ticks in milliseconds, cut to four decimals as the window shows it.
        // The save has to get back to exactly 3 * i counts, so the small error from those decimals
        // must not shift the result by one.
        m.txtAccel[i]->setText(numberText(roundToDecimals(double(i * 3) * tick, 4)));
        m.txtLambdaTav[i]->setText(QString::number(100 + i));
        m.txtLambdaVaik[i]->setText(QString::number(10 + i));
    }
    // This byte follows the ten cells and the pause after the last of them, and has no pause of
    // its own.
    m.txtAccelDelay->setText("5");
    for (size_t i = 0; i < 16; ++i)
        m.txtBoostTav[i]->setText(QString::number(200 + i));
    const struct {
        const char* name;
        void (frmMisc::*click)();
        Rows expected;
    } cases[] = {
        {"acceleration pump: ms back to counts", &frmMisc::btnAccel_Click,
         joined({arrayRows(
                     0, 10, 350, [](int i) { return 3 * i; }, 50),
                 {"5 @ 14"}})},
        {"boost", &frmMisc::btnSaveBoost_Click,
         arrayRows(
             0, 16, 540, [](int i) { return 200 + i; }, 50)},
        {"lambda tables", &frmMisc::btnSaveLambda_Click,
         joined({arrayRows(
                     0, 10, 370, [](int i) { return 100 + i; }, 50),
                 arrayRows(
                     0, 10, 380, [](int i) { return 10 + i; }, 50)})},
    };
    // Runs the three saves with the poll on and again with it off, since restoring the earlier
    // state and switching it on look alike when it was on.
    for (const bool pollWasOn : {true, false}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            pacer.clear();
            // Without this, the changes of the previous save would be compared again.
            host.changes.clear();
            host.pollOn = pollWasOn;
            (m.*c.click)();
            EXPECT_EQ(wire(), c.expected);
            // When the poll was on, exactly one switch off and one switch on are allowed. When it
            // was off, the save must not call setLivePollActive at all, as even a repeated "poll
            // off" would be logged.
            EXPECT_EQ(host.changes, pollWasOn ? (Rows{"poll off", "poll on"}) : Rows{});
            EXPECT_EQ(host.pollOn, pollWasOn);
        }
    }
}

// A save with pauses is a transfer: the line going during a pause ends it there, also when
// the user connects again before its next write, and none starts while another transfer runs.
TEST_P(OlderSettingsSave, ASaveWhoseLineGoesDuringAPauseSendsNothingAfterIt) {
    frmMisc& m = w();
    for (size_t i = 0; i < 16; ++i)
        m.txtInjIdleMap[i]->setText(QString::number(i));
    std::vector<LineEnding> endings = lineEndings();
    // Adds the ending in which the port is open again by the time the pause is over. A save that
    // merely tested the port before its next write would carry on, so it has to honour the stop
    // request itself.
    endings.push_back({"Disconnect, then Connect again",
                       [](MemorySerialPort& port) {
                           stopTransfer(TransferStop::disconnect);
                           port.setPortOpen(false);
                           port.setPortOpen(true);
                       },
                       transferStoppedByDisconnectText});
    for (const LineEnding& ending : endings) {
        SCOPED_TRACE(ending.name);
        // An ending can leave the port closed, and the next save would then be refused before
        // reaching its third pause.
        if (!host.port.portOpen()) host.port.setPortOpen(true);
        host.port.takeWritten();
        // Takes over the recording for this round, which is why the rows are read from ends and
        // not from the fixture's pacer. It goes out of scope with the round, so the next one
        // starts with a fresh pause count.
        LineEndingPacer ends(host.port, 3, ending.end); // the pause after the third cell
        m.btnSaveIdlemap_Click();
        const Rows sent = wire(ends.table());
        // Three cells and three complete pauses: the ending strikes in the pause after offset 952,
        // whose event row is still recorded.
        EXPECT_EQ(sent, arrayRows(
                            0, 3, 950, [](int i) { return i; }, 100, 1, true))
            << "the pause's events ran, then nothing more";
        // The title names the offset that was due next, 950 + 3 = 953, not the last one written.
        EXPECT_EQ(m.windowTitle(), "Transfer stopped at offset 953: " + ending.why);
        // A run left open after an aborted save would make the next save report that another
        // transfer is busy.
        EXPECT_FALSE(SequenceRun::running());
    }

    if (!host.port.portOpen()) host.port.setPortOpen(true);
    pacer.clear();
    {
        // While this object lives, a transfer counts as running. The inner braces end it right
        // after the click, so the busy state does not outlast the check.
        const SequenceRun other;
        m.btnSaveIdlemap_Click();
    }
    EXPECT_TRUE(pacer.table().empty());
    EXPECT_EQ(host.caption, sequenceBusyText);
}

TEST_P(OlderSettingsSave, ASaveForTheReducedOffsetSetWritesTheLaunchRpmWhereItLives) {
    // Switches the offset set before the save is made. The launch RPM then goes to 500 and 501
    // instead of the 511 and 512 expected in the earlier launch test.
    setEEOffsets(30);
    frmMisc& m = w();
    m.txtLaunchcontrol->setText("4500");
    // Gives the remaining number boxes valid text, since one bad field would refuse the whole
    // save.
    for (QLineEdit* b : {m.txtAccelLimiterValue, m.txtAccelLimiterMode, m.txtlaunchdelay,
                         m.txtflatshiftstartdelay, m.txtflatshiftstopdelay})
        b->setText("0");
    m.btnSaveALSsettings_Click();
    const Rows rows = writesOnly();
    // Stops the test here when rows are missing, because the next line forms begin() + 2. What
    // follows the first two rows is not compared.
    ASSERT_GE(rows.size(), 2u);
    EXPECT_EQ(Rows(rows.begin(), rows.begin() + 2), (Rows{"148 @ 500", "17 @ 501"}));
}

TEST_P(OlderSettingsSave, TheRawToolsReadAndWriteAtTheOffsetTyped) {
    frmMisc& m = w();
    // Fractions of the offset are cut off, so 507.9 gives 507 and 300.7 gives 300. Words go out
    // high byte first: -2 is FFFE, hence 255 and then 254, and 258 is 1 * 256 + 2. A word's
    // highest offset is 65534, as its second byte then sits at 65535.
    const struct {
        const char* name;
        double offset;
        const char* value;
        void (frmMisc::*click)();
        Rows expected;
    } cases[] = {
        {"EE Read rounds the offset down", 507.9, "", &frmMisc::Command2_Click, {"read 1 @ 507"}},
        {"EE Read 16bit", 1005, "", &frmMisc::btnEEread16bit_Click, {"read 2 @ 1005"}},
        {"EE Write: one byte", 300.7, "200", &frmMisc::Command1_Click, {"200 @ 300"}},
        {"EE Write 16bit: a negative word",
         100,
         "-2",
         &frmMisc::btnWriteEE16bit_Click,
         {"255 @ 100", "254 @ 101"}},
        // Any offset a framed request carries, also beyond the older image's 3000.
        {"EE Read beyond the older image", 3004, "", &frmMisc::Command2_Click, {"read 1 @ 3004"}},
        {"EE Read at the last word", 65535, "", &frmMisc::Command2_Click, {"read 1 @ 65535"}},
        {"EE Read 16bit at the last pair", 65534, "", &frmMisc::btnEEread16bit_Click, {"read 2 @ 65534"}},
        {"EE Write beyond the image", 50000, "7", &frmMisc::Command1_Click, {"7 @ 50000"}},
        {"EE Write 16bit at the last pair",
         65534,
         "258",
         &frmMisc::btnWriteEE16bit_Click,
         {"1 @ 65534", "2 @ 65535"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        pacer.clear();
        // Written with the separator under test, so a fractional offset is read as one number
        // under both settings.
        m.TextOs->setText(numberText(c.offset));
        // The reads get an empty value box, which must not stop them: they need the offset alone.
        m.TextArvo->setText(c.value);
        (m.*c.click)();
        EXPECT_EQ(wire(), c.expected);
    }
    EXPECT_TRUE(prompts.seen.empty());
}

TEST_P(OlderSettingsSave, TheRawToolsNameABadBoxAndSendNothing) {
    frmMisc& m = w();
    // 65535 is refused for the 16-bit tools, whose second byte would need offset 65536, though it
    // is valid for a one-byte read. In the value box a byte ends at 255 and a word at 32767.
    const struct {
        const char* offset;
        const char* value;
        void (frmMisc::*click)();
        const char* box;
    } cases[] = {
        {"x", "", &frmMisc::Command2_Click, "TextOs"},
        {"-1", "", &frmMisc::btnEEread16bit_Click, "TextOs"},
        {"65536", "", &frmMisc::Command2_Click, "TextOs"},
        {"65535", "", &frmMisc::btnEEread16bit_Click, "TextOs"},
        {"65536", "1", &frmMisc::Command1_Click, "TextOs"},
        {"10", "256", &frmMisc::Command1_Click, "TextArvo"},
        {"65535", "1", &frmMisc::btnWriteEE16bit_Click, "TextOs"},
        {"10", "40000", &frmMisc::btnWriteEE16bit_Click, "TextArvo"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.offset) + " / " + c.value);
        pacer.clear();
        prompts.seen.clear();
        m.TextOs->setText(c.offset);
        m.TextArvo->setText(c.value);
        (m.*c.click)();
        EXPECT_TRUE(pacer.table().empty());
        EXPECT_TRUE(runQueuedPrompts()); // what the event loop shows once the transfer has returned
        EXPECT_EQ(promptTexts(prompts), QStringList{QStringLiteral("Invalid value in ") + c.box});
    }
}

TEST_P(OlderSettingsSave, UnderTheOlderProtocolTheRawToolsReachItsImageOnly) {
    // Set before any click, since it decides both the form of the request and the highest offset
    // accepted.
    newCommunication = 0;
    frmMisc& m = w();
    // 3000 is hex 0BB8 and 2999 is 0BB7, sent low byte first after the request's first byte. A
    // 16-bit read at 2999 takes the last pair, 2999 and 3000, so starting at 3000 is already
    // refused.
    const struct {
        const char* offset;
        void (frmMisc::*click)();
        Rows expected; // empty: refused
    } cases[] = {
        {"3000", &frmMisc::Command2_Click, {"write 52 B8 0B AD"}},
        {"3001", &frmMisc::Command2_Click, {}},
        {"2999", &frmMisc::btnEEread16bit_Click, {"write 55 B7 0B AA"}},
        {"3000", &frmMisc::btnEEread16bit_Click, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.offset));
        pacer.clear();
        prompts.seen.clear();
        m.TextOs->setText(c.offset);
        (m.*c.click)();
        EXPECT_EQ(pacer.table(), c.expected);
        // An empty expected list doubles as the sign for a refusal. The message is looked for
        // directly after the click, without running queued prompts as the test above does.
        EXPECT_EQ(promptTexts(prompts),
                  c.expected.empty() ? QStringList{"Invalid value in TextOs"} : QStringList{});
    }
}

TEST_P(OlderSettingsSave, TheButtonsRunTheirHandlersAndTheMapTypeSaveIsGreyed) {
    frmMisc& m = w();
    // The button keeps its caption but is disabled, and Qt's click() does nothing on a disabled
    // button. That is why clicking it below must leave the table empty.
    EXPECT_FALSE(m.btnSaveMapType->isEnabled());
    EXPECT_EQ(m.btnSaveMapType->text(), "Save");
    m.OptionPWM1[0]->setChecked(true);
    m.OptionPWM2[0]->setChecked(true);
    // Finds the button by name and clicks it, so the link between button and handler is tested,
    // which a direct call of btnPWMmode_Click would skip.
    qobject_cast<QPushButton*>(m.controlArray("btnPWMmode").at(0))->click();
    EXPECT_EQ(writesOnly(), Rows{"17 @ 399"});
    pacer.clear();
    m.btnSaveMapType->click();
    EXPECT_TRUE(pacer.table().empty());
    // These buttons are looked up and their captions compared, but they are not clicked here.
    const char* const saves[] = {
        "btnSaveChargeTime", "btnSaveMotorbrake", "btnIgnEdge",        "btnSaveIdleAdv",    "btnAccel",
        "btnSaveVolt",       "btnStartHelp",      "btnSaveInjAdv",     "btnInjMode",        "btnSaveBoost",
        "btnSaveIdleValve",  "btnSaveLambda",     "btnSaveLambdaType", "btnSaveIdlemap",    "btnLoadCalc",
        "btnSaveNTCCal",     "btnSaveMisc3",      "btnSaveWarnings",   "btnSaveALSsettings"};
    for (const char* name : saves) {
        auto* button = qobject_cast<QPushButton*>(m.controlArray(name).at(0));
        // An assertion that ends the test, because the next line dereferences the pointer.
        ASSERT_NE(button, nullptr) << name;
        EXPECT_EQ(button->text(), "Save") << name;
    }
}

TEST_P(OlderSettingsSave, TheThrottleCalibrationSendsItsTwoRawBytes) {
    frmMisc& m = w();
    m.btn0thr->click();
    m.btn100thr->click();
    // The two bytes of each button go out without the BB frame, so the rows are compared as
    // recorded rather than through wire().
    EXPECT_EQ(pacer.table(), (Rows{"write 28 D7", "write 29 D6"}));
    pacer.clear();
    host.port.setPortOpen(false);
    m.btn0thr_Click();
    EXPECT_TRUE(pacer.table().empty());
    EXPECT_EQ(host.caption, notConnectedText);
}

TEST_P(OlderSettingsSave, TheChannelEditorSavesWithEitherDecimalSeparator) {
    frmMisc& m = w();
    // Entry 4 of the selector stands for record 4 of the table and for section "Par4" of the file,
    // so one index links all three.
    m.Combo1->setCurrentIndex(4);
    m.txtParName->setText("Boost");
    m.txtParDesc->setText("after the turbo");
    // Commas and a point are typed in the same run, and the test repeats under both system
    // separators, so the editor has to accept either character whatever the system uses.
    m.txtParOffset->setText("-2,5");
    m.txtParScale->setText("0,5");
    m.txtParWarning->setText("120.5");
    m.btnSaveParam->click();
    const parameterRecord& r = parameterTable[4];
    EXPECT_EQ(r.name, "Boost");
    EXPECT_EQ(r.description, "after the turbo");
    EXPECT_EQ(r.offset, -2.5);
    EXPECT_EQ(r.scale, 0.5);
    EXPECT_EQ(r.warning, 120.5);
    int16_t status = 0;
    const QStringList lines = readIniSection(programFile(parameterSettingsFileName), "Par4", status);
    ASSERT_EQ(status, iniSectionFound);
    ASSERT_GE(lines.size(), 5);
    EXPECT_EQ(lines[0], "Boost");
    // Then the scale, the offset and the warning limit.
    const double filed[] = {0.5, -2.5, 120.5};
    for (int i = 0; i < 3; ++i) {
        double n = 0;
        ASSERT_TRUE(definitionNumber(lines[2 + i], n)) << lines[2 + i].toStdString();
        EXPECT_EQ(n, filed[i]) << "line " << 2 + i;
    }
    // The editor shows the record again when it is chosen.
    m.Combo1->setCurrentIndex(5);
    // Choosing entry 4 while it is already current would signal no change in Qt, so another entry
    // is chosen first to make the editor fill its boxes anew.
    m.Combo1->setCurrentIndex(4);
    EXPECT_EQ(m.txtParScale->text(), numberText(0.5));
}

// A field typed as no number, or a scale of 0 (every live value of the channel would show as 0),
// is refused by name as the parameter window refuses it: the record and the file stay as they were.
TEST_P(OlderSettingsSave, TheChannelEditorRefusesAFieldThatIsNoNumberAndAZeroScale) {
    frmMisc& m = w();
    m.Combo1->setCurrentIndex(4);
    m.btnSaveParam->click(); // the file holds the record's section
    const QString file = programFile(parameterSettingsFileName);
    const QByteArray before = fileBytes(file);
    // A full copy of the table, compared as a whole afterwards, so a change to any other record
    // would be noticed as well.
    const auto kept = parameterTable;
    struct Case {
        QLineEdit* frmMisc::*box;
        const char* typed;
        QString message;
    };
    const Case cases[] = {
        {&frmMisc::txtParScale, "abc", notANumberText("Scale", "abc")},
        {&frmMisc::txtParScale, "", notANumberText("Scale", "")},
        {&frmMisc::txtParScale, "0", zeroScaleRefusedText},
        {&frmMisc::txtParOffset, "1x", notANumberText("Offset", "1x")},
        {&frmMisc::txtParWarning, "--3", notANumberText("Warning", "--3")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // Moves away and back to restore the boxes, so bad text from the previous case cannot
        // cause this case's refusal.
        m.Combo1->setCurrentIndex(5);
        m.Combo1->setCurrentIndex(4); // the editor shows record 4 again
        prompts.seen.clear();
        // A valid change made beside the bad field. If the editor stored fields one by one before
        // checking them, the new name would show up in the record or the file.
        m.txtParName->setText("Boost");
        QLineEdit* box = m.*c.box;
        box->setFocus();
        // With the old text selected, the first key replaces it instead of adding to it.
        box->selectAll();
        if (*c.typed) {
            typeInto(box, QString::fromLatin1(c.typed));
        } else {
            // There is nothing to type for the empty case, so a Backspace deletes the selection
            // instead.
            QKeyEvent erase(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
            QApplication::sendEvent(box, &erase);
        }
        // Makes sure that the text really arrived in the box, so that the refusal below is judged
        // on the intended input.
        ASSERT_EQ(box->text(), QString::fromLatin1(c.typed));
        m.btnSaveParam->click();
        EXPECT_EQ(promptTexts(prompts), QStringList{c.message});
        ASSERT_EQ(prompts.seen.size(), 1u);
        EXPECT_EQ(prompts.seen[0].icon, MsgIcon::Exclamation);
        EXPECT_TRUE(parameterTable == kept) << "no record changed";
        EXPECT_EQ(fileBytes(file), before);
    }
}

// Typed text chooses no record, also when it is another channel's exact name: the boxes still
// show record 4, and saving them into record 7 would rewrite a record they do not show.
TEST_P(OlderSettingsSave, TheChannelEditorRefusesASelectorTypedOver) {
    frmMisc& m = w();
    // Saves both records first, so that a wrong write into either section would change an existing
    // file that can be compared.
    for (int k : {4, 7}) {
        m.Combo1->setCurrentIndex(k);
        m.btnSaveParam->click(); // the file holds the record's section
    }
    const QString file = programFile(parameterSettingsFileName);
    const QString otherName = parameterTable[7].name;
    // With equal names, the second round would type the name of the chosen record and prove
    // nothing about another one.
    ASSERT_NE(otherName, parameterTable[4].name);
    for (const QString& typed : {QStringLiteral("garbage"), otherName}) {
        SCOPED_TRACE(typed.toStdString());
        // Chooses a real entry again, since the previous round left typed text in the selector.
        m.Combo1->setCurrentIndex(4);
        const QByteArray before = fileBytes(file);
        const auto kept = parameterTable;
        prompts.seen.clear();
        typeOver(m.Combo1, typed);
        ASSERT_EQ(m.Combo1->currentText(), typed);
        // Name and scale are valid, which leaves the selector as the reason for the refusal.
        m.txtParName->setText("Boost");
        m.txtParScale->setText("3");
        m.btnSaveParam->click();
        EXPECT_EQ(promptTexts(prompts), QStringList{noRecordChosenText});
        EXPECT_TRUE(parameterTable == kept) << "no record changed";
        EXPECT_EQ(fileBytes(file), before);
    }
}

TEST_P(OlderSettingsSave, ProgramSettingsAndTheLaunchHelp) {
    frmMisc& m = w();
    for (const int type : {0, 1}) {
        // Button 0 stands for type 1 and button 1 for type 0. Going through 0 and then 1 means
        // that at least one of the two saves has to change the stored value.
        m.opt_injofftype[type == 1 ? 0 : 1]->setChecked(true);
        m.Command3->click();
        EXPECT_EQ(injOffType, type);
        // The choice must reach both the variable in memory and the stored setting, where it is
        // kept as text.
        EXPECT_EQ(getRegString(regSettingsKey(), "InjOff_type").toText(), QString::number(type));
    }
    m.btnLaunchHelp->click();
    // Also shows that the two saves above raised no message, as the list has not been cleared
    // since.
    ASSERT_EQ(prompts.seen.size(), 1u);
    const QStringList lines = prompts.seen[0].text.split("\r\n");
    ASSERT_EQ(lines.size(), 6);
    // The wording is compared as it stands, so correcting a word in the window's text means
    // changing it here too.
    EXPECT_TRUE(lines[0].startsWith("Launch: Enabloi Launch kartta sivulta, aseta Lauch rpm limit."));
    EXPECT_EQ(lines[1], QString::fromUtf8("Launch kytkeytyy päälle maadoittamalla IN1 nasta"));
    EXPECT_EQ(lines[3], QString::fromUtf8("Launch + ALS kytkeytyvät nyt IN1 liittimestä."));
    EXPECT_TRUE(lines[5].endsWith(QString::fromUtf8("(jos PWM1 ohjaa Idle venttiiliä)")));
    EXPECT_EQ(prompts.seen[0].buttons, MsgButtons::OK);
}

TEST_P(OlderSettingsSave, LoadFromFileShowsTheStatusOfTheRead) {
    frmMisc& m = w();
    QTemporaryDir dir;
    // Each table has a heading line and 160 cells of four characters. The cases below combine
    // these blocks, and the status text depends on which of them are present and on what follows
    // the last one.
    const QByteArray fuel = "Injection\r\n" + QByteArray(" 11 ").repeated(160) + "\r\n";
    const QByteArray ign = "Ignition\r\n" + QByteArray(" 22 ").repeated(160) + "\r\n";
    const QByteArray misc = "Misc\r\n 1  2  3  4  5  6  7  8  9 \r\n";
    const struct {
        const char* name;
        std::optional<QByteArray> bytes; // none: no such file
        QString shown;                   // empty: no message
    } cases[] = {
        {"empty", QByteArray(), "Empty file"},
        {"old type", fuel + ign + misc, " Opened old type setting file, Inj & Ign tables loaded"},
        {"no PWM header", fuel + ign + misc + "PWN\r\n", " No PWM table, Inj & Ign tables loaded"},
        {"not valid", QByteArray("Ignition\r\n"), "Not valid settings file"},
        {"not opened", std::nullopt, "The file could not be opened"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a name of its own, so the one without bytes points to a file that really
        // does not exist.
        const QString path = dir.filePath(QString("s%1.txt").arg(n++));
        if (c.bytes) writeBytes(path, *c.bytes);
        prompts.seen.clear();
        // Queues the answer for the file dialog before the click that opens it.
        prompts.pushText(path);
        m.btnReadFromFile->click();
        // The first prompt is the file dialog and the second the status message; both are indexed
        // below.
        ASSERT_EQ(prompts.seen.size(), 2u);
        EXPECT_EQ(prompts.seen[0].kind, PromptKind::OpenFile);
        EXPECT_EQ(prompts.seen[0].text, "Open Settings file");
        // The chosen path is remembered even when the file turns out to be empty, not valid or
        // impossible to open.
        EXPECT_EQ(openFileName, path);
        EXPECT_EQ(prompts.seen[1].text, "Error loading data:\r\n" + c.shown);
    }
    prompts.seen.clear();
    // No answer is queued this time, so the dialog counts as cancelled and no status message may
    // follow it.
    m.btnReadFromFile->click(); // cancelled
    EXPECT_EQ(prompts.seen.size(), 1u);
    EXPECT_TRUE(pacer.table().empty()) << "loading a file sends nothing";
}

// These tests concern the boxes alone, so the fixture has no host, port or pacer; it just loads
// the window and stops its timer.
class OlderValueEditors : public WindowTest<frmMisc, SeparatorTest> {
  protected:
    OlderValueEditors() { frmMisc::load().TimerInitialGetData->stop(); }
    static frmMisc& w() { return *frmMisc::loaded(); }
    static QString local(const char* text) { return numberText(QString::fromLatin1(text).toDouble()); }
    static void press(QLineEdit* box, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QKeyEvent event(QEvent::KeyPress, key, modifiers);
        QCoreApplication::sendEvent(box, &event);
    }
};

// The raw number in the tool tip is stepped and the text is worked out from it: raw 101 shows as
// 2.02 and raw 250 as 5, or 0.02 for each count. At a limit the raw value stays, but the text is
// still written afresh.
TEST_P(OlderValueEditors, PlusAndMinusStepTheRawValueWithinItsLimits) {
    const struct {
        const char* name;
        QLineEdit* (*box)(frmMisc&);
        int raw;
        int key;
        int rawAfter;
        const char* shown;
    } cases[] = {
        {"charge time up", [](frmMisc& m) { return m.txtChargeTime; }, 100, Qt::Key_Plus, 101, "2.02"},
        {"charge time at its limit", [](frmMisc& m) { return m.txtChargeTime; }, 250, Qt::Key_Equal, 250,
         "5"},
        {"anti-lag fuel at 0", [](frmMisc& m) { return m.txtALS_fuel; }, 0, Qt::Key_Minus, 0, "0"},
        {"anti-lag fuel up", [](frmMisc& m) { return m.txtALS_fuel; }, 3, Qt::Key_Plus, 4, "20"},
        {"anti-lag retard down", [](frmMisc& m) { return m.txtALS_ign_retard; }, 3, Qt::Key_Minus, 2, "9"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QLineEdit* box = c.box(w());
        // Made writable first, so the read-only state found afterwards must have been set by the
        // key.
        box->setReadOnly(false);
        box->setToolTip(QString::number(c.raw));
        press(box, c.key);
        EXPECT_EQ(box->toolTip(), QString::number(c.rawAfter));
        EXPECT_EQ(box->text(), local(c.shown));
        EXPECT_TRUE(box->isReadOnly()) << "typing changes it no more";
    }
}

TEST_P(OlderValueEditors, ShiftedPlusAndMinusKeysStepAsWithoutShift) {
    QLineEdit* box = w().txtChargeTime;
    for (const X11Key& k : shiftedPlusMinusKeys) {
        SCOPED_TRACE(k.name);
        box->setToolTip("100");
        sendShiftedX11Key(box, k);
        // Code 187 has to step up and 189 down; a key with any other code must leave the raw value
        // at 100.
        EXPECT_EQ(box->toolTip(), k.plusMinus == 187 ? "101" : k.plusMinus == 189 ? "99" : "100");
    }
}

TEST_P(OlderValueEditors, TheNumericPadsKeysDoNothing) {
    QLineEdit* box = w().txtChargeTime;
    box->setToolTip("100");
    box->setText("2");
    box->setReadOnly(false);
    // The same key codes as on the main keyboard, told apart by the keypad modifier alone.
    press(box, Qt::Key_Plus, Qt::KeypadModifier);
    press(box, Qt::Key_Minus, Qt::KeypadModifier);
    EXPECT_EQ(box->toolTip(), "100");
    // The box stays writable as well, so the handler must ignore the key entirely instead of
    // handling it without a step.
    EXPECT_FALSE(box->isReadOnly());
}

TEST_P(OlderValueEditors, ArrowsMoveAlongTheVoltBoxesAndStopAtTheEnds) {
    frmMisc& m = w();
    m.show();
    for (QWidget* page : m.picOptions)
        page->setEnabled(true); // pages out of sight take no focus
    // Qt gives no focus to a hidden widget, so the boxes are made visible before the arrows are
    // tried.
    for (QLineEdit* b : m.txtVolt)
        b->setVisible(true);
    m.txtVolt[3]->setFocus();
    // Code 39 moves right and 37 left. At the last box 39 keeps the focus where it is, without
    // wrapping round to the first.
    m.valueEditorKey(m.txtVolt[3], 39);
    EXPECT_EQ(m.focusWidget(), m.txtVolt[3]);
    m.valueEditorKey(m.txtVolt[3], 37);
    EXPECT_EQ(m.focusWidget(), m.txtVolt[2]);
    m.txtVolt[2]->setToolTip("7");
    m.valueEditorKey(m.txtVolt[2], 38);
    EXPECT_EQ(m.txtVolt[2]->toolTip(), "8") << "up counts as plus";
}

TEST_P(OlderValueEditors, AnAccelerationCellStepsItsOwnText) {
    frmMisc& m = w();
    const double tick = tickTime256;
    ASSERT_GT(tick, 0) << "the tick time is set at start-up";
    // These cells are stepped from their text, not from a raw tool tip: four ticks become five,
    // shown with four decimals.
    m.txtAccel[0]->setText(numberText(4 * tick));
    m.valueEditorKey(m.txtAccel[0], 187);
    EXPECT_EQ(m.txtAccel[0]->text(), numberText(roundToDecimals(5 * tick, 4)));
    EXPECT_TRUE(m.txtAccel[0]->isReadOnly());
    // A code that is neither a step nor an arrow must leave the text alone, without even rounding
    // it again.
    m.valueEditorKey(m.txtAccel[0], 0);
    EXPECT_EQ(m.txtAccel[0]->text(), numberText(roundToDecimals(5 * tick, 4))) << "other keys do nothing";
}

// A parameterized suite runs nothing until it is instantiated, so a new fixture in this style
// needs its own line here.
INSTANTIATE_FOR_BOTH_SEPARATORS(OlderSettingsSave);
INSTANTIATE_FOR_BOTH_SEPARATORS(OlderValueEditors);

} // namespace
