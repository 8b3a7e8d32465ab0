// The older settings window's "Save" buttons: what each sends, in order with its pauses, and
// what a bad field or a closed port does instead.
#include "basic/numbers.h"
#include "data/globals.h"
#include "legacy/frmMisc.h"
#include "link/host.h"
#include "platform/pacer.h"
#include "platform/prompts.h"
#include "support/fake_host.h"
#include "support/prompt_texts.h"
#include "support/separators.h"
#include "support/window_test.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRadioButton>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Rows = std::vector<std::string>;

// The live poll as the saves see it.
struct PollHost : FakeHost {
    bool livePollActive() const override { return pollOn; }
    void setLivePollActive(bool active) override {
        pollOn = active;
        changes.push_back(active ? "poll on" : "poll off");
    }
    bool pollOn = true;
    Rows changes;
};

class OlderSettingsSave : public WindowTest<frmMisc, SeparatorTest> {
  protected:
    OlderSettingsSave() {
        host.port.setPortOpen(true);
        frmMisc::load().TimerInitialGetData->stop();
        pacer.clear();
    }
    static frmMisc& w() { return *frmMisc::loaded(); }

    // The pacer's rows with each one-byte EEPROM write shown as "value @ offset".
    Rows wire() const {
        Rows out;
        for (const std::string& row : pacer.table()) {
            std::istringstream in(row.substr(row.find(' ') + 1));
            std::vector<unsigned> bytes;
            unsigned b = 0;
            while (in >> std::hex >> b)
                bytes.push_back(b);
            if (row.rfind("write BB 57", 0) == 0 && bytes.size() >= 9)
                out.push_back(std::to_string(bytes[8]) + " @ " + std::to_string(bytes[4] | bytes[5] << 8));
            else
                out.push_back(row);
        }
        return out;
    }
    Rows writesOnly() const {
        Rows out;
        for (const std::string& r : wire())
            if (r.find(" @ ") != std::string::npos) out.push_back(r);
        return out;
    }

    PollHost host;
    RecordingPacer pacer{&host.port};
    ScriptedPrompts prompts;
};

TEST_P(OlderSettingsSave, EachSaveSendsItsBytesInOrder) {
    const struct {
        const char* name;
        std::function<void(frmMisc&)> setUpAndClick;
        Rows expected;
    } cases[] = {
        {"PWM modes Shift Light and VTC",
         [](frmMisc& m) {
             m.OptionPWM1[2]->setChecked(true);
             m.OptionPWM2[2]->setChecked(true);
             m.btnPWMmode_Click();
         },
         {"68 @ 399"}},
        {"misc flags 1 and 3 (a greyed box counts as not ticked)",
         [](frmMisc& m) {
             for (QCheckBox* c : m.chkMisc2)
                 c->setChecked(false);
             m.chkMisc2[1]->setChecked(true);
             m.chkMisc2[3]->setChecked(true);
             m.chkMisc2[5]->setTristate(true);
             m.chkMisc2[5]->setCheckState(Qt::PartiallyChecked);
             m.btnSaveMisc3_Click();
         },
         {"10 @ 1"}},
        {"injection mode 3 becomes 2",
         [](frmMisc& m) {
             m.txtInjMode->setText("3");
             m.txtInjMultiplier->setText("7");
             m.btnInjMode_Click();
         },
         {"2 @ 345", "7 @ 1026"}},
        {"charge time from the tool tip",
         [](frmMisc& m) {
             m.txtChargeTime->setToolTip("101");
             m.btnSaveChargeTime_Click();
         },
         {"101 @ 13"}},
        {"ignition edge 1 and anything else",
         [](frmMisc& m) {
             m.txtIgnEdge->setText("1");
             m.btnIgnEdge_Click();
             m.txtIgnEdge->setText("7");
             m.btnIgnEdge_Click();
         },
         {"1 @ 346", "0 @ 346"}},
        {"EE Write 16bit",
         [](frmMisc& m) {
             m.TextOs->setText("100");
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
    m.ComboLaunchMode->setCurrentIndex(3);
    m.txtAccelLimiterValue->setText("9");
    m.txtAccelLimiterMode->setText("1");
    m.txtALS_fuel->setToolTip("4");
    m.txtALS_ign_retard->setToolTip("5");
    m.txtlaunchdelay->setText("6");
    m.txtflatshiftstartdelay->setText("7");
    m.txtflatshiftstopdelay->setText("8");
    m.btnSaveALSsettings_Click();
    const Rows expected{"148 @ 511", "17 @ 512", "3 @ 971",  "9 @ 974", "1 @ 973", "sleep 50", "pump",
                        "4 @ 968",   "5 @ 967",  "sleep 50", "pump",    "6 @ 972", "7 @ 977",  "8 @ 978"};
    EXPECT_EQ(wire(), expected);
}

TEST_P(OlderSettingsSave, EngineBrakeWordsGoLowByteFirstWithThePollHeld) {
    frmMisc& m = w();
    m.txtMotorBrakeLow->setText("1000");
    m.txtMotorBrakeHigh->setText("-2");
    host.pollOn = false;
    m.btnSaveMotorbrake_Click();
    EXPECT_EQ(wire(), (Rows{"232 @ 507", "3 @ 508", "sleep 50", "pump", "254 @ 509", "255 @ 510"}));
    EXPECT_FALSE(host.pollOn) << "the poll keeps the state it had";
}

TEST_P(OlderSettingsSave, IdleAdvanceIsReadInTheSystemFormatAndPausedInPairs) {
    frmMisc& m = w();
    for (size_t i = 0; i < 5; ++i)
        m.txtIdleAdv[i]->setText(QString::number(10 + i));
    m.txtIdleAdv[1]->setText(numberText(12.5));
    m.btnSaveIdleAdv_Click();
    EXPECT_EQ(wire(), (Rows{"10 @ 392", "12 @ 393", "sleep 50", "12 @ 394", "13 @ 395", "sleep 50",
                            "14 @ 396", "sleep 50"}));
}

TEST_P(OlderSettingsSave, ABadFieldIsNamedAndNothingIsSent) {
    frmMisc& m = w();
    const struct {
        const char* name;
        std::function<void()> click;
        QString box;
    } cases[] = {
        {"not a number",
         [&] {
             for (QLineEdit* b : m.txtIdleAdv)
                 b->setText("1");
             m.txtIdleAdv[2]->setText("x");
             m.btnSaveIdleAdv_Click();
         },
         "txtIdleAdv(2)"},
        {"a byte out of range after earlier good fields",
         [&] {
             m.txtLaunchcontrol->setText("4500");
             m.txtAccelLimiterValue->setText("256");
             m.btnSaveALSsettings_Click();
         },
         "txtAccelLimiterValue"},
        {"a word out of range",
         [&] {
             m.txtMotorBrakeLow->setText("40000");
             m.btnSaveMotorbrake_Click();
         },
         "txtMotorBrakeLow"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        pacer.clear();
        prompts.seen.clear();
        c.click();
        EXPECT_TRUE(pacer.table().empty());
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
    for (auto click : {&frmMisc::btnSaveChargeTime_Click, &frmMisc::btnWriteEE16bit_Click,
                       &frmMisc::btnSaveMotorbrake_Click, &frmMisc::btnPWMmode_Click}) {
        host.caption.clear();
        (m.*click)();
        EXPECT_TRUE(pacer.table().empty());
        EXPECT_EQ(host.caption, notConnectedText);
    }
    EXPECT_TRUE(host.changes.empty());
}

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
        box->setReadOnly(false);
        box->setToolTip(QString::number(c.raw));
        press(box, c.key);
        EXPECT_EQ(box->toolTip(), QString::number(c.rawAfter));
        EXPECT_EQ(box->text(), local(c.shown));
        EXPECT_TRUE(box->isReadOnly()) << "typing changes it no more";
    }
}

TEST_P(OlderValueEditors, TheNumericPadsKeysDoNothing) {
    QLineEdit* box = w().txtChargeTime;
    box->setToolTip("100");
    box->setText("2");
    box->setReadOnly(false);
    press(box, Qt::Key_Plus, Qt::KeypadModifier);
    press(box, Qt::Key_Minus, Qt::KeypadModifier);
    EXPECT_EQ(box->toolTip(), "100");
    EXPECT_FALSE(box->isReadOnly());
}

TEST_P(OlderValueEditors, ArrowsMoveAlongTheVoltBoxesAndStopAtTheEnds) {
    frmMisc& m = w();
    m.show();
    for (QWidget* page : m.picOptions)
        page->setEnabled(true); // pages out of sight take no focus
    for (QLineEdit* b : m.txtVolt)
        b->setVisible(true);
    m.txtVolt[3]->setFocus();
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
    m.txtAccel[0]->setText(numberText(4 * tick));
    m.valueEditorKey(m.txtAccel[0], 187);
    EXPECT_EQ(m.txtAccel[0]->text(), numberText(roundToDecimals(5 * tick, 4)));
    EXPECT_TRUE(m.txtAccel[0]->isReadOnly());
    m.valueEditorKey(m.txtAccel[0], 0);
    EXPECT_EQ(m.txtAccel[0]->text(), numberText(roundToDecimals(5 * tick, 4))) << "other keys do nothing";
}

INSTANTIATE_FOR_BOTH_SEPARATORS(OlderSettingsSave);
INSTANTIATE_FOR_BOTH_SEPARATORS(OlderValueEditors);

} // namespace
