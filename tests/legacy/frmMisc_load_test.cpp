// The older settings window's load: its pages and tabs, the lists it fills, the texts of its
// design, and Ctrl+Tab.
#include "data/globals.h"
#include "legacy/eelist.h"
#include "legacy/frmMisc.h"
#include "platform/eventlog.h"
#include "platform/twips.h"
#include "support/window_test.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabBar>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

class OlderSettingsLoad : public WindowTest<frmMisc> {
  protected:
    // The event goes to the window itself, not to a focused child, and sendEvent delivers it
    // before returning, so a test can check the pages straight afterwards.
    static void pressTab(QWidget& w, Qt::KeyboardModifiers modifiers) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Tab, modifiers);
        QCoreApplication::sendEvent(&w, &press);
    }
    // Page i in view and enabled, every other out of view and disabled.
    static void expectPageInView(frmMisc& w, int selected) {
        // The checks below index nine pages, so a wrong size has to stop here. The ASSERT leaves
        // only this helper, and the calling test carries on after it.
        ASSERT_EQ(w.picOptions.size(), 9u);
        for (int i = 0; i < 9; ++i) {
            QWidget* page = w.picOptions[size_t(i)];
            // A page out of view is moved far to the left and keeps its y, so its position tells
            // which page is selected even though the window is never shown.
            EXPECT_EQ(page->x(), twipsToPixels(i == selected ? 50 : -20000)) << i;
            EXPECT_EQ(page->y(), twipsToPixels(50)) << i;
            EXPECT_EQ(page->isEnabled(), i == selected) << i;
        }
    }
};

TEST_F(OlderSettingsLoad, LoadsHiddenWithTheFirstPageAndItsListsFilled) {
    // The globals have to be set before load(), which copies them into the controls. The value is
    // inverted against the option index: 1 checks option 0, and 0 checks option 1, as the end of
    // this test shows.
    injOffType = 1;
    parameterTable[0].name = "RPM";
    parameterTable[0].description = "Engine speed";
    parameterTable[0].offset = 2.5;
    frmMisc& w = frmMisc::load();
    EXPECT_TRUE(w.isHidden());
    EXPECT_EQ(w.windowTitle(), "Misc");
    EXPECT_EQ(w.tbsOptions->count(), 9);
    const QStringList tabs = {"Ignition", "Injection", "PWM, Boost, idle", "Lambda",  "Misc",
                              "Misc2",    "Warnings",  "Launch/ALS",       "Settings"};
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(w.tbsOptions->tabText(i), tabs[i]);
    expectPageInView(w, 0);
    EXPECT_TRUE(w.opt_injofftype[0]->isChecked());
    EXPECT_FALSE(w.opt_injofftype[1]->isChecked());

    EXPECT_EQ(w.Combo1->count(), parameterCount);
    // The load selects the first entry itself, so the three text boxes show entry 0 before anyone
    // picks from the list.
    EXPECT_EQ(w.Combo1->currentIndex(), 0);
    EXPECT_EQ(w.txtParName->text(), "RPM");
    EXPECT_EQ(w.txtParDesc->text(), "Engine speed");
    EXPECT_EQ(w.txtParOffset->text(), "2.5");
    // Setting the index from code emits the same change signal as a pick by the user, so the boxes
    // are refilled by the time the call returns.
    w.Combo1->setCurrentIndex(1);
    EXPECT_EQ(w.txtParName->text(), parameterTable[1].name);

    const QStringList modes = {"Launch -no delay",
                               "Launch with delay (analog input)",
                               "Launch with delay (fixed, stored)",
                               "Accel limit (time analog input)",
                               "Accel limit (time fixed, stored)",
                               "Accel limit (all time)"};
    ASSERT_EQ(w.ComboLaunchMode->count(), 6);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(w.ComboLaunchMode->itemText(i), modes[i]);
    EXPECT_EQ(w.ComboLaunchMode->currentIndex(), 0);
    ASSERT_EQ(w.ComboMapSensorType->count(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(w.ComboMapSensorType->itemText(i), mapSensorNames[size_t(i)]);
    EXPECT_EQ(w.lblMAPtypeInfo->text(), mapSensorInfos[0]);
    // The info label follows the list by index: entry 3 of the names goes with entry 3 of the
    // infos, so both tables must keep the same order.
    w.ComboMapSensorType->setCurrentIndex(3);
    EXPECT_EQ(w.lblMAPtypeInfo->text(), mapSensorInfos[3]);

    // Only the state and interval of the timers are checked; the test does not wait for a tick.
    EXPECT_TRUE(w.TimerInitialGetData->isActive());
    EXPECT_EQ(w.TimerInitialGetData->interval(), 100);
    EXPECT_TRUE(w.TimeOutTimer->isActive());
    EXPECT_EQ(w.TimeOutTimer->interval(), 1000);
    // The window is hidden, so isVisible() would be false for everything in it. isVisibleTo() asks
    // whether the control would show if page 8 did.
    EXPECT_TRUE(w.FrameMisc2->isVisibleTo(w.picOptions[8]));
    EXPECT_TRUE(w.ListView1->isVisibleTo(w.picOptions[8]));

    // The reference w is not used after this. The second load reads injOffType afresh, which is
    // why the new value shows up in the options.
    frmMisc::unload();
    injOffType = 0;
    EXPECT_TRUE(frmMisc::load().opt_injofftype[1]->isChecked());
}

TEST_F(OlderSettingsLoad, TheFeatureBitsEnableTheirBoxes) {
    // Bit 9 governs the lambda boxes and bit 8 the voltage boxes: clearing just one of them, as in
    // the second and third rows, disables only its own group. With bit 4 alone set, the
    // acceleration boxes are enabled and the other two groups are not.
    const struct {
        int32_t features;
        bool lambda, accel, volt;
    } cases[] = {
        {-1, true, true, true},
        {~(1 << 9), false, true, true},
        {~(1 << 8), true, true, false},
        {1 << 4, false, true, false},
    };
    for (const auto& c : cases) {
        // The boxes take their state from ecuFeatures during the load, so each row needs a fresh
        // window, with the bits set before it is loaded.
        frmMisc::unload();
        ecuFeatures = c.features;
        frmMisc& w = frmMisc::load();
        // These boxes may sit on a page that is disabled because it is out of view, and
        // isEnabled() would then be false whatever the bits say. WA_ForceDisabled is set only when
        // the widget itself was disabled.
        const auto own = [](QWidget* box) { return !box->testAttribute(Qt::WA_ForceDisabled); };
        for (size_t i = 0; i < 10; ++i) {
            EXPECT_EQ(own(w.txtLambdaTav[i]), c.lambda) << c.features;
            EXPECT_EQ(own(w.txtLambdaVaik[i]), c.lambda) << c.features;
            EXPECT_EQ(own(w.txtAccel[i]), c.accel) << c.features;
        }
        for (QLineEdit* box : w.txtVolt)
            EXPECT_EQ(own(box), c.volt) << c.features;
    }
}

TEST_F(OlderSettingsLoad, TabsAndCtrlTabSwitchThePages) {
    frmMisc& w = frmMisc::load();
    w.tbsOptions->setCurrentIndex(3);
    expectPageInView(w, 3);

    // Tab 8 is the last of nine, so the next step wraps round to 0 and not to 9.
    w.tbsOptions->setCurrentIndex(8);
    pressTab(w, Qt::ControlModifier);
    expectPageInView(w, 0);
    EXPECT_EQ(w.tbsOptions->currentIndex(), 0);
    // The handler called directly with key 9 and shift state 2 does the same as the Ctrl+Tab event
    // above.
    w.Form_KeyDown(9, 2);
    EXPECT_EQ(w.tbsOptions->currentIndex(), 1);
    expectPageInView(w, 1);
    // Three near misses: Shift held as well, no modifier, and another key. Each must leave tab 1
    // selected. Only the first element names its type; the others convert to the pair deduced from
    // it.
    for (auto [key, shift] : {std::pair{9, 3}, {9, 0}, {10, 2}}) {
        w.Form_KeyDown(key, shift);
        EXPECT_EQ(w.tbsOptions->currentIndex(), 1) << key << " " << shift;
    }
    pressTab(w, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(w.tbsOptions->currentIndex(), 1);

    // A tab without a page: the error goes to the event log and the call returns.
    RecordingEventLog log;
    // With ten tabs the step from 8 goes on to 9 and no longer wraps, but the pages still end at
    // index 8. Comparing the whole list also shows that the error is logged once only.
    w.tbsOptions->addTab("tenth");
    w.tbsOptions->setCurrentIndex(8);
    w.Form_KeyDown(9, 2);
    EXPECT_EQ(log.entries, QStringList{"Subscript out of range"});
}

TEST_F(OlderSettingsLoad, TheDesignKeepsItsTextsAsTheyAre) {
    frmMisc& w = frmMisc::load();
    // The match is on the whole text, spaces included. The first label that fits is returned, or
    // null if there is none.
    const auto labelWith = [&](const QString& text) {
        for (QLabel* l : w.findChildren<QLabel*>())
            if (l->text() == text) return l;
        // Both returns of the lambda must have the same type for it to be deduced, so the null
        // needs the cast.
        return static_cast<QLabel*>(nullptr);
    };
    // The runs of spaces set the words of a single label above or beside separate boxes, so
    // collapsing or trimming them would shift the headings off their columns.
    for (const char* text :
         {"Latausaika 13.5 Voltilla", "Motorbrake start RPM                          Stop RPM",
          "RPM    500           600           700           800            900",
          "      0           10           20        30           40          50          60          70      "
          "    80   "
          "      90",
          "delay                               engine rounds", " kestoaika", "Osote                 arvo",
          "rpm Setpoint                        % min                          % max",
          "Load             10          20         30          40         50          60         70         "
          "80    "
          "    90        100",
          "ALS, ignition advance  (degrees) after TDC",
          "Other sensors:  max boost = 250, smaller value = lowerboost"})
        EXPECT_NE(labelWith(QString::fromUtf8(text)), nullptr) << text;
    EXPECT_NE(labelWith(QString::fromUtf8("Älä käytä!")), nullptr);
    QLabel* note = labelWith(QString::fromUtf8("HUOM arvo 0 poistaa hälytyksen käytöstä."));
    ASSERT_NE(note, nullptr);
    EXPECT_TRUE(note->font().bold());
    EXPECT_EQ(note->font().pointSize(), 12);
    // For a child control isHidden() reports that it was hidden itself, not merely that its window
    // is not on screen.
    EXPECT_TRUE(labelWith("Voltage    <13.5            <13              <12             <10")->isHidden());

    // Only the direct parent is looked at. A control that does not sit straight in a group box
    // would give a null pointer here.
    const auto frameOf = [](QWidget* c) { return qobject_cast<QGroupBox*>(c->parentWidget())->title(); };
    EXPECT_EQ(frameOf(w.txtAirWarning), "Temperature4 Warning");
    EXPECT_EQ(frameOf(w.txtTemp4Warning), "Air temperatureWarning");
    EXPECT_EQ(frameOf(w.txtVolt[0]), "Voltage correction factor   ms/V");
    EXPECT_EQ(w.chkMisc2[6]->text(), "Idle Lambda correction ");
    EXPECT_EQ(w.chkMisc2[3]->toolTip(), QString::fromUtf8("sytys myöhästetty"));
    EXPECT_EQ(w.OptionPWM2[2]->toolTip(), "Valve Timing Control");
    EXPECT_EQ(w.txtMotorBrakeHigh->toolTip(),
              QString::fromUtf8("Polttoaineen katkaisu aloitetaan tästä RPM:stä"));
    EXPECT_EQ(w.txtLaunchcontrol->toolTip(),
              QString::fromUtf8("Lähtökierrostenrajoitin. Arvon ylittyessä katkaistaan sytytys."));
    // Page 8 is itself disabled while out of view. Asking relative to that page leaves its state
    // out, so the result comes from the group's own setting.
    EXPECT_FALSE(qobject_cast<QWidget*>(w.optInj8ms[0]->parent())->isEnabledTo(w.picOptions[8]));
    for (QRadioButton* option : w.optInj8ms)
        EXPECT_FALSE(option->isChecked()) << "nothing sets them";
    for (size_t i = 1; i < 4; ++i)
        EXPECT_TRUE(w.txtVolt[i]->isHidden());
    // The nested braces cannot be deduced as pairs, so the list type is spelled out.
    for (const auto& [name, count] :
         std::initializer_list<std::pair<const char*, size_t>>{{"txtIdleAdv", 5},
                                                               {"txtInjAdv", 16},
                                                               {"txtBoostTav", 16},
                                                               {"txtInjIdleMap", 16},
                                                               {"chkMisc2", 8},
                                                               {"OptionPWM1", 4},
                                                               {"OptionPWM2", 4},
                                                               {"txtLambdaTav", 10},
                                                               {"txtLambdaVaik", 10}}) {
        const auto elements = w.controlArray(name);
        // The loop below indexes up to count, so a wrong size ends the test at that name. Each
        // element's index property must equal its place in the array.
        ASSERT_EQ(elements.size(), count) << name;
        for (size_t i = 0; i < count; ++i)
            EXPECT_EQ(elements[i]->property("index").toInt(), int(i)) << name;
    }
}

} // namespace
