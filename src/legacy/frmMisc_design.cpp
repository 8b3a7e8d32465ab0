// The older settings window's design: its nine pages and every control on them, as one table,
// and the members that name them.
#include "eelist.h"
#include "frmMisc.h"
#include "platform/controls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFont>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>

namespace {

// Picks the widget class that createControl builds for a row. The kind also has to agree with the
// type bindMembers asks for under the same name: a Box row can only be bound as QLineEdit, an
// Option row only as QRadioButton. Any other type makes qobject_cast give a null member.
enum class Kind { Frame, Box, Label, Check, Option, List, Button, EEList };

// One control, or one control array, of a page. Geometry in twips, relative to its parent.
struct ControlRow {
    // Decides whether text is used at all: Box, List and EEList rows are built without a caption,
    // so their text is ignored.
    Kind kind;
    // Becomes the Qt object name and the key in controls_, through which child rows, controlArray
    // and bindMembers find the control. The match is case-sensitive. A row with an empty name is
    // still built and shown, but cannot be looked up afterwards.
    const char* name;   // design name; "" for a label nothing reads
    // Runs from 0 to 8, in the order of tabCaptions. It must be valid on nested rows too, because
    // buildPages looks the page up before it checks for a parent frame.
    int page;           // picOptions index
    // A frame has to stand earlier in the table than the rows that name it, since buildPages finds
    // it among the controls already made. Left and top then count from the frame's corner instead
    // of the page's.
    const char* parent; // the frame it sits in; "" the page itself
    // A count of 0 and a count of 1 both build one widget, but only the latter gets the index
    // property. With 5, the elements are numbered 0 to 4.
    int count;          // elements of a control array; 0 for a single control
    // Position of element 0; the size is shared by all elements of an array. For labels, a height
    // above 300 also turns word wrap on.
    int left, top, width, height;
    // The step includes the element's own size, so the gap is the difference: txtIdleAdv is 600
    // wide with dx 720, which leaves 120 between boxes and puts them at 600, 1320, 2040, 2760 and
    // 3480. Option groups use dy instead: OptionPWM1 has its tops at 260, 530, 800 and 1070.
    int dx, dy;            // from one element to the next
    // A "|" is a separator even for a single control, which would show only the part before it.
    // The position of a caption is the element's index, so reordering captions changes what each
    // index means to code that uses the array.
    const char* text = ""; // caption; of an array, the elements' captions with "|" between
    // Empty parts keep the count in step: "||Valve Timing Control|" gives a tip to element 2 alone
    // and leaves 0, 1 and 3 without one.
    const char* tip = "";  // tool tip, likewise
};

// The length of this list sets how many pages buildPages creates, and the position of a caption is
// the page number used in the table. Inserting a caption in the middle would therefore require
// renumbering the rows of the later pages. These strings are read as Latin-1, while the table's
// captions and tips are read as UTF-8.
const char* const tabCaptions[] = {"Ignition", "Injection", "PWM, Boost, idle", "Lambda",  "Misc",
                                   "Misc2",    "Warnings",  "Launch/ALS",       "Settings"};

// clang-format off
const ControlRow design[] = {
    // ---- "Ignition"
    {Kind::Frame, "frameChargeTime", 0, "", 0, 120, 120, 2400, 1000, 0, 0, "Ignition Charge time"},
    {Kind::Box, "txtChargeTime", 0, "frameChargeTime", 0, 120, 300, 900, 285, 0, 0},
    {Kind::Button, "btnSaveChargeTime", 0, "frameChargeTime", 0, 1140, 260, 1000, 375, 0, 0, "Save"},
    {Kind::Label, "", 0, "frameChargeTime", 0, 120, 640, 2160, 255, 0, 0, "Latausaika 13.5 Voltilla"},
    {Kind::Frame, "frameMotorBrake", 0, "", 0, 2640, 120, 4640, 1000, 0, 0},
    {Kind::Label, "", 0, "frameMotorBrake", 0, 120, 260, 4400, 255, 0, 0,
     "Motorbrake start RPM                          Stop RPM"},
    {Kind::Box, "txtMotorBrakeHigh", 0, "frameMotorBrake", 0, 120, 560, 1000, 285, 0, 0, "",
     "Polttoaineen katkaisu aloitetaan tästä RPM:stä"},
    {Kind::Box, "txtMotorBrakeLow", 0, "frameMotorBrake", 0, 2640, 560, 1000, 285, 0, 0, "",
     "Pottoaineensyöttö kytketään takaisin päälle."},
    {Kind::Button, "btnSaveMotorbrake", 0, "frameMotorBrake", 0, 3760, 520, 800, 375, 0, 0, "Save"},
    {Kind::Frame, "frameIgnEdge", 0, "", 0, 120, 1240, 7160, 800, 0, 0, "Ignition sensor type"},
    {Kind::Box, "txtIgnEdge", 0, "frameIgnEdge", 0, 120, 300, 600, 285, 0, 0},
    {Kind::Button, "btnIgnEdge", 0, "frameIgnEdge", 0, 6000, 240, 1000, 375, 0, 0, "Save"},
    {Kind::Label, "", 0, "frameIgnEdge", 0, 840, 320, 5000, 255, 0, 0,
     "1 = Rising edge (hamlin), others = falling edge "},
    {Kind::Frame, "frameIdleAdv", 0, "", 0, 120, 2160, 7160, 1000, 0, 0, "Idle Ignition"},
    {Kind::Label, "", 0, "frameIdleAdv", 0, 120, 260, 5000, 255, 0, 0,
     "RPM    500           600           700           800            900"},
    {Kind::Box, "txtIdleAdv", 0, "frameIdleAdv", 5, 600, 540, 600, 285, 720, 0},
    {Kind::Button, "btnSaveIdleAdv", 0, "frameIdleAdv", 0, 6000, 500, 1000, 375, 0, 0, "Save"},

    // ---- "Injection"
    {Kind::Frame, "frameAccel", 1, "", 0, 120, 60, 7160, 1260, 0, 0, "Acceleration pump"},
    {Kind::Label, "", 1, "frameAccel", 0, 120, 220, 7000, 255, 0, 0,
     "      0           10           20        30           40          50          60          70          80         90"},
    {Kind::Box, "txtAccel", 1, "frameAccel", 10, 120, 480, 560, 285, 640, 0},
    {Kind::Label, "", 1, "frameAccel", 0, 120, 880, 4000, 255, 0, 0, "delay                               engine rounds"},
    {Kind::Box, "txtAccelDelay", 1, "frameAccel", 0, 720, 860, 600, 285, 0, 0},
    {Kind::Button, "btnAccel", 1, "frameAccel", 0, 6000, 820, 1000, 375, 0, 0, "Save"},
    {Kind::Frame, "frameVolt", 1, "", 0, 120, 1420, 3500, 1000, 0, 0, "Voltage correction factor   ms/V"},
    {Kind::Label, "lblVoltAxis", 1, "frameVolt", 0, 120, 240, 3300, 255, 0, 0,
     "Voltage    <13.5            <13              <12             <10"},
    {Kind::Box, "txtVolt", 1, "frameVolt", 4, 120, 520, 700, 285, 800, 0},
    {Kind::Button, "btnSaveVolt", 1, "frameVolt", 0, 2600, 160, 800, 375, 0, 0, "Save"},
    {Kind::Frame, "frameStartHelp", 1, "", 0, 3740, 1420, 3540, 1500, 0, 0, "Start help"},
    {Kind::Label, "", 1, "frameStartHelp", 0, 120, 260, 1100, 255, 0, 0, "Start help"},
    {Kind::Box, "txtStart", 1, "frameStartHelp", 0, 1300, 240, 800, 285, 0, 0},
    {Kind::Label, "", 1, "frameStartHelp", 0, 2200, 260, 500, 255, 0, 0, "ms"},
    {Kind::Label, "", 1, "frameStartHelp", 0, 120, 580, 1100, 255, 0, 0, "Choke"},
    {Kind::Box, "txtRyyppy", 1, "frameStartHelp", 0, 1300, 560, 800, 285, 0, 0},
    {Kind::Label, "", 1, "frameStartHelp", 0, 2200, 580, 500, 255, 0, 0, "ms"},
    {Kind::Label, "", 1, "frameStartHelp", 0, 120, 900, 1100, 255, 0, 0, " kestoaika"},
    {Kind::Box, "txtStartHelpLen", 1, "frameStartHelp", 0, 1300, 880, 800, 285, 0, 0, "", "Starthelp kestoaika"},
    {Kind::Label, "", 1, "frameStartHelp", 0, 120, 1220, 1100, 255, 0, 0, "Choke temp"},
    {Kind::Box, "txtChokeEnd", 1, "frameStartHelp", 0, 1300, 1200, 800, 285, 0, 0, "", "Ryypyn lopetuslämpötila"},
    {Kind::Button, "btnStartHelp", 1, "frameStartHelp", 0, 2750, 1080, 700, 375, 0, 0, "Save"},
    {Kind::Frame, "frameInjAdv", 1, "", 0, 120, 2980, 7160, 1300, 0, 0, "Injection advance"},
    // The RPM heading lines are 20 twips wider than designed: their captions.
    {Kind::Label, "", 1, "frameInjAdv", 0, 120, 220, 7020, 255, 0, 0,
     "RPM      1.0    1.5    2.0    2.5   3.0    3.5    4.0   4.5    5.0    5.5   6.0    6.5    7.0   7.5    8.0    8.5"},
    {Kind::Label, "", 1, "frameInjAdv", 0, 120, 520, 700, 255, 0, 0, "Setpoint", "Setpoint for Lambda value"},
    {Kind::Box, "txtInjAdv", 1, "frameInjAdv", 16, 840, 500, 380, 285, 390, 0},
    {Kind::Button, "btnSaveInjAdv", 1, "frameInjAdv", 0, 6000, 860, 1000, 375, 0, 0, "Save"},
    {Kind::Frame, "frameInjMode", 1, "", 0, 120, 4380, 3500, 800, 0, 0, "Injection mode"},
    {Kind::Box, "txtInjMode", 1, "frameInjMode", 0, 120, 300, 600, 285, 0, 0},
    {Kind::Label, "", 1, "frameInjMode", 0, 900, 320, 1000, 255, 0, 0, "multiplier"},
    {Kind::Box, "txtInjMultiplier", 1, "frameInjMode", 0, 2000, 300, 600, 285, 0, 0},
    {Kind::Button, "btnInjMode", 1, "frameInjMode", 0, 2700, 260, 700, 375, 0, 0, "Save"},

    // ---- "PWM, Boost, idle"
    {Kind::Frame, "framePWM1", 2, "", 0, 120, 60, 2400, 1400, 0, 0, "PWM1"},
    {Kind::Option, "OptionPWM1", 2, "framePWM1", 4, 120, 260, 2100, 255, 0, 270,
     "Idle valve|extra INJECTION|Shift Light|not used"},
    {Kind::Frame, "framePWM2", 2, "", 0, 2640, 60, 2400, 1400, 0, 0, "PWM2"},
    {Kind::Option, "OptionPWM2", 2, "framePWM2", 4, 120, 260, 2100, 255, 0, 270,
     "Boost valve|extra INJECTION|VTC (rpm,map)|not used", "||Valve Timing Control|"},
    {Kind::Button, "btnPWMmode", 2, "", 0, 5200, 1000, 1000, 375, 0, 0, "Save"},
    {Kind::Frame, "frameBoost", 2, "", 0, 120, 1580, 7160, 1700, 0, 0, "Boost regulation"},
    {Kind::Label, "", 2, "frameBoost", 0, 120, 220, 7020, 255, 0, 0,
     "RPM      1.0    1.5    2.0    2.5   3.0    3.5    4.0   4.5    5.0    5.5   6.0    6.5    7.0   7.5    8.0    8.5"},
    {Kind::Label, "", 2, "frameBoost", 0, 120, 520, 700, 255, 0, 0, "Setpoint", "Setpoint for Lambda value"},
    {Kind::Box, "txtBoostTav", 2, "frameBoost", 16, 840, 500, 380, 285, 390, 0},
    {Kind::Label, "", 2, "frameBoost", 0, 120, 900, 5700, 255, 0, 0,
     "MPX sensor: value in 10mbars --> 1bar boost = 200, 1.25bar=225"},
    {Kind::Label, "", 2, "frameBoost", 0, 120, 1200, 5700, 255, 0, 0,
     "Other sensors:  max boost = 250, smaller value = lowerboost"},
    {Kind::Button, "btnSaveBoost", 2, "frameBoost", 0, 6000, 1200, 1000, 375, 0, 0, "Save"},
    {Kind::Frame, "frameIdleValve", 2, "", 0, 120, 3400, 7160, 1000, 0, 0, "Idle valve control (PWM)"},
    {Kind::Label, "", 2, "frameIdleValve", 0, 120, 260, 6900, 255, 0, 0,
     "rpm Setpoint                        % min                          % max"},
    {Kind::Box, "txtIdleValveSetpoint", 2, "frameIdleValve", 0, 120, 540, 900, 285, 0, 0},
    {Kind::Box, "txtIdleValveMin", 2, "frameIdleValve", 0, 2400, 540, 900, 285, 0, 0},
    {Kind::Box, "txtIdleValveMax", 2, "frameIdleValve", 0, 4600, 540, 900, 285, 0, 0},
    {Kind::Button, "btnSaveIdleValve", 2, "frameIdleValve", 0, 6000, 500, 1000, 375, 0, 0, "Save"},

    // ---- "Lambda"
    {Kind::Frame, "frameLambda", 3, "", 0, 120, 60, 7160, 1700, 0, 0, "Lambda correction"},
    {Kind::Label, "", 3, "frameLambda", 0, 1200, 220, 5900, 255, 0, 0,
     "Load             10          20         30          40         50          60         70         80        90        100"},
    {Kind::Label, "", 3, "frameLambda", 0, 120, 520, 1000, 255, 0, 0, "Setpoint", "Setpoint for Lambda value"},
    {Kind::Box, "txtLambdaTav", 3, "frameLambda", 10, 1200, 500, 560, 285, 590, 0},
    {Kind::Label, "", 3, "frameLambda", 0, 120, 900, 1000, 255, 0, 0, "Max control",
     "Maximum correction term that LambdaCorrection can make"},
    {Kind::Box, "txtLambdaVaik", 3, "frameLambda", 10, 1200, 880, 560, 285, 590, 0},
    {Kind::Button, "btnSaveLambda", 3, "frameLambda", 0, 6000, 1240, 1000, 375, 0, 0, "Save"},
    {Kind::Frame, "frameLambdaType", 3, "", 0, 120, 1880, 3000, 900, 0, 0, "Lambda type"},
    {Kind::Option, "optLambdaType", 3, "frameLambdaType", 2, 120, 300, 1800, 255, 0, 280,
     "WideBand (0-5v)|NarrowBand (0-1v)"},
    {Kind::Button, "btnSaveLambdaType", 3, "frameLambdaType", 0, 2000, 400, 900, 375, 0, 0, "Save"},
    {Kind::Frame, "frameIdleFuel", 3, "", 0, 120, 2900, 7160, 1300, 0, 0, "Idle Fuel correction"},
    {Kind::Label, "", 3, "frameIdleFuel", 0, 120, 220, 7020, 255, 0, 0,
     "RPM      0.5    0.6    0.7    0.8   0.9    1.0    1.1   1.2    1.3    1.4   1.5    1.6    1.7   1.8    1.9    2.0"},
    {Kind::Label, "", 3, "frameIdleFuel", 0, 120, 520, 700, 255, 0, 0, "Setpoint", "Setpoint for Lambda value"},
    {Kind::Box, "txtInjIdleMap", 3, "frameIdleFuel", 16, 840, 500, 380, 285, 390, 0},
    {Kind::Button, "btnSaveIdlemap", 3, "frameIdleFuel", 0, 6000, 860, 1000, 375, 0, 0, "Save"},

    // ---- "Misc"
    {Kind::Frame, "frameThrottle", 4, "", 0, 120, 60, 3500, 1100, 0, 0, "Throttle calibration"},
    {Kind::Label, "", 4, "frameThrottle", 0, 120, 300, 240, 255, 0, 0, "1."},
    {Kind::Button, "btn0thr", 4, "frameThrottle", 0, 360, 240, 1800, 375, 0, 0, "Save 0% Throttle",
     "Nosta kaasu kokonaan pois ja paina tätä nappia."},
    {Kind::Label, "lblMINTHR", 4, "frameThrottle", 0, 2300, 300, 1000, 255, 0, 0},
    {Kind::Label, "", 4, "frameThrottle", 0, 120, 700, 240, 255, 0, 0, "2."},
    {Kind::Button, "btn100thr", 4, "frameThrottle", 0, 360, 640, 1800, 375, 0, 0, "Save full Throttle",
     "Paina kaasu pohjaan ja paina tätä nappia."},
    {Kind::Label, "lblMAXTHR", 4, "frameThrottle", 0, 2300, 700, 1000, 255, 0, 0},
    {Kind::Frame, "frameLoadCalc", 4, "", 0, 3740, 60, 3540, 1500, 0, 0, "Load calculation",
     "Kuormalaskennan tiedot. Käytetäänkö MAP vai Throttlea kuorman laskennassa"},
    {Kind::Option, "optLoadMode", 4, "frameLoadCalc", 2, 120, 260, 1400, 255, 0, 300, "MAP|Throttle"},
    {Kind::Button, "btnLoadCalc", 4, "frameLoadCalc", 0, 2000, 260, 1000, 375, 0, 0, "Save"},
    {Kind::Label, "", 4, "frameLoadCalc", 0, 120, 900, 2200, 255, 0, 0, "Load Offset (Low limit)"},
    {Kind::Box, "txtLoadOffset", 4, "frameLoadCalc", 0, 2400, 880, 800, 285, 0, 0, "",
     "Offset kuormasignaalissa, muuta jos kuormapiste ei koskaan mene 0-10% alueelle."},
    {Kind::Label, "", 4, "frameLoadCalc", 0, 120, 1200, 2200, 255, 0, 0, "Load Gain"},
    {Kind::Box, "txtLoadGain", 4, "frameLoadCalc", 0, 2400, 1180, 800, 285, 0, 0, "",
     "Kerroin kuorman laskennassa, 10=1kerroin. Saadaan koko kartta-alue käyttöön."},
    {Kind::Frame, "frameNTC", 4, "", 0, 120, 1680, 7160, 1900, 0, 0, "Temperature sensor calibration"},
    {Kind::Label, "", 4, "frameNTC", 0, 120, 320, 1600, 255, 0, 0, "NTC1 (water)"},
    {Kind::Box, "txtNTC1", 4, "frameNTC", 0, 1800, 300, 800, 285, 0, 0},
    {Kind::Label, "", 4, "frameNTC", 0, 120, 620, 1600, 255, 0, 0, "NTC2 (air)"},
    {Kind::Box, "txtNTC2", 4, "frameNTC", 0, 1800, 600, 800, 285, 0, 0},
    {Kind::Label, "", 4, "frameNTC", 0, 120, 920, 1600, 255, 0, 0, "NTC3 (oil)"},
    {Kind::Box, "txtNTC3", 4, "frameNTC", 0, 1800, 900, 800, 285, 0, 0},
    {Kind::Label, "", 4, "frameNTC", 0, 120, 1220, 1600, 255, 0, 0, "NTC4 (--)"},
    {Kind::Box, "txtNTC4", 4, "frameNTC", 0, 1800, 1200, 800, 285, 0, 0},
    {Kind::Label, "", 4, "frameNTC", 0, 120, 1520, 1600, 255, 0, 0, "multiplier"},
    {Kind::Box, "txtNTCMultiplier", 4, "frameNTC", 0, 1800, 1500, 800, 285, 0, 0},
    {Kind::Button, "btnSaveNTCCal", 4, "frameNTC", 0, 6000, 1460, 1000, 375, 0, 0, "Save"},
    {Kind::Label, "", 4, "frameNTC", 0, 2800, 300, 4200, 1100, 0, 0,
     "Mittaa anturin arvo 25 C lämmössä ja syötä arvo 10 kertaisena. Esim 2.2kOhm -> 22"},
    {Kind::Frame, "frameMapSensor", 4, "", 0, 120, 3700, 7160, 900, 0, 0, "Map sensor type"},
    {Kind::List, "ComboMapSensorType", 4, "frameMapSensor", 0, 120, 300, 2800, 315, 0, 0},
    {Kind::Label, "lblMAPtypeInfo", 4, "frameMapSensor", 0, 3100, 330, 2800, 255, 0, 0, "info"},
    {Kind::Button, "btnSaveMapType", 4, "frameMapSensor", 0, 6000, 300, 1000, 375, 0, 0, "Save"},

    // ---- "Misc2"
    {Kind::Check, "chkMisc2", 5, "", 8, 240, 240, 4500, 285, 0, 360,
     "RpmLimit cuts IGN not FUEL|Multispark|Use Idle Map|Antilag|Intake Air Temp Correction|"
     "Intake Air Temp Correction 50%|Idle Lambda correction |---",
     "|||sytys myöhästetty|Teoreettisesti laskettu|IAT correction /2||"},
    {Kind::Button, "btnSaveMisc3", 5, "", 0, 240, 3300, 1000, 375, 0, 0, "Save"},

    // ---- "Warnings"
    {Kind::Label, "lblZeroDisables", 6, "", 0, 120, 60, 7000, 375, 0, 0, "HUOM arvo 0 poistaa hälytyksen käytöstä."},
    {Kind::Frame, "frameBoostIgnCut", 6, "", 0, 120, 540, 3500, 800, 0, 0, "Boost Ignition CUT"},
    {Kind::Box, "txtBoostIgnCut", 6, "frameBoostIgnCut", 0, 120, 300, 900, 285, 0, 0},
    {Kind::Label, "", 6, "frameBoostIgnCut", 0, 1100, 320, 800, 255, 0, 0, "meas"},
    {Kind::Frame, "frameWaterWarning", 6, "", 0, 3740, 540, 3500, 800, 0, 0,
     "Water temperature, forced RPM-limiter (2500)"},
    {Kind::Box, "txtWaterWarning", 6, "frameWaterWarning", 0, 120, 300, 900, 285, 0, 0},
    {Kind::Label, "", 6, "frameWaterWarning", 0, 1100, 320, 800, 255, 0, 0, "C"},
    {Kind::Frame, "frameOilWarning", 6, "", 0, 120, 1420, 3500, 800, 0, 0, "Oil temperature, forced RPM-limiter (2500)"},
    {Kind::Box, "txtOilWarning", 6, "frameOilWarning", 0, 120, 300, 900, 285, 0, 0},
    {Kind::Label, "", 6, "frameOilWarning", 0, 1100, 320, 800, 255, 0, 0, "C"},
    {Kind::Frame, "frameAirWarning", 6, "", 0, 3740, 1420, 3500, 800, 0, 0, "Temperature4 Warning"},
    {Kind::Box, "txtAirWarning", 6, "frameAirWarning", 0, 120, 300, 900, 285, 0, 0},
    {Kind::Label, "", 6, "frameAirWarning", 0, 1100, 320, 800, 255, 0, 0, "meas"},
    {Kind::Frame, "frameTemp4Warning", 6, "", 0, 120, 2300, 3500, 800, 0, 0, "Air temperatureWarning"},
    {Kind::Box, "txtTemp4Warning", 6, "frameTemp4Warning", 0, 120, 300, 900, 285, 0, 0},
    {Kind::Label, "", 6, "frameTemp4Warning", 0, 1100, 320, 800, 255, 0, 0, "meas"},
    {Kind::Frame, "frameColdRPMlimit", 6, "", 0, 3740, 2300, 3500, 800, 0, 0, "cold RPM limit, active while choke is ON"},
    {Kind::Box, "txtColdRPMlimit", 6, "frameColdRPMlimit", 0, 120, 300, 900, 285, 0, 0},
    {Kind::Label, "", 6, "frameColdRPMlimit", 0, 1100, 320, 800, 255, 0, 0, "RPM"},
    {Kind::Frame, "frameVolt1Warning", 6, "", 0, 120, 3180, 3500, 800, 0, 0, "Volt1 Warning"},
    {Kind::Box, "txtVolt1Warning", 6, "frameVolt1Warning", 0, 120, 300, 900, 285, 0, 0},
    {Kind::Label, "", 6, "frameVolt1Warning", 0, 1100, 320, 800, 255, 0, 0, "meas"},
    {Kind::Frame, "frameVolt2Warning", 6, "", 0, 3740, 3180, 3500, 800, 0, 0, "Volt2 Warning"},
    {Kind::Box, "txtVolt2Warning", 6, "frameVolt2Warning", 0, 120, 300, 900, 285, 0, 0},
    {Kind::Label, "", 6, "frameVolt2Warning", 0, 1100, 320, 800, 255, 0, 0, "meas"},
    {Kind::Frame, "frameVolt3Warning", 6, "", 0, 120, 4060, 3500, 800, 0, 0, "Volt3 Warning"},
    {Kind::Box, "txtVolt3Warning", 6, "frameVolt3Warning", 0, 120, 300, 900, 285, 0, 0},
    {Kind::Label, "", 6, "frameVolt3Warning", 0, 1100, 320, 800, 255, 0, 0, "meas"},
    {Kind::Frame, "frameVolt4Warning", 6, "", 0, 3740, 4060, 3500, 800, 0, 0, "Volt4 Warning"},
    {Kind::Box, "txtVolt4Warning", 6, "frameVolt4Warning", 0, 120, 300, 900, 285, 0, 0},
    {Kind::Label, "", 6, "frameVolt4Warning", 0, 1100, 320, 800, 255, 0, 0, "meas"},
    {Kind::Button, "btnSaveWarnings", 6, "", 0, 120, 4920, 1000, 375, 0, 0, "Save"},

    // ---- "Launch/ALS"
    {Kind::Label, "", 7, "", 0, 120, 140, 3600, 255, 0, 0, "Launch control RPM limit"},
    {Kind::Box, "txtLaunchcontrol", 7, "", 0, 3840, 120, 1200, 285, 0, 0, "",
     "Lähtökierrostenrajoitin. Arvon ylittyessä katkaistaan sytytys."},
    {Kind::Label, "", 7, "", 0, 120, 620, 3600, 255, 0, 0, "Launch stop delay (0-255)"},
    {Kind::Box, "txtlaunchdelay", 7, "", 0, 3840, 600, 1200, 285, 0, 0},
    {Kind::Label, "", 7, "", 0, 120, 1100, 3600, 255, 0, 0, "Launch MODE"},
    {Kind::List, "ComboLaunchMode", 7, "", 0, 3840, 1080, 3300, 315, 0, 0},
    {Kind::Label, "", 7, "", 0, 120, 1580, 3600, 255, 0, 0, "Accel limiter value"},
    {Kind::Box, "txtAccelLimiterValue", 7, "", 0, 3840, 1560, 1200, 285, 0, 0},
    {Kind::Label, "", 7, "", 0, 120, 2060, 3600, 255, 0, 0, "Accel limiter mode"},
    {Kind::Box, "txtAccelLimiterMode", 7, "", 0, 3840, 2040, 1200, 285, 0, 0},
    {Kind::Label, "", 7, "", 0, 120, 2540, 3600, 255, 0, 0, "ALS, ignition advance  (degrees) after TDC"},
    {Kind::Box, "txtALS_ign_retard", 7, "", 0, 3840, 2520, 1200, 285, 0, 0},
    {Kind::Label, "", 7, "", 0, 120, 3020, 3600, 255, 0, 0, "ALS, Fuel enrichment (%)"},
    {Kind::Box, "txtALS_fuel", 7, "", 0, 3840, 3000, 1200, 285, 0, 0},
    {Kind::Label, "", 7, "", 0, 120, 3500, 3600, 255, 0, 0, "Flat shift start delay (0-255)"},
    {Kind::Box, "txtflatshiftstartdelay", 7, "", 0, 3840, 3480, 1200, 285, 0, 0},
    {Kind::Label, "", 7, "", 0, 120, 3980, 3600, 255, 0, 0, "Flat shift stop delay (0-255)"},
    {Kind::Box, "txtflatshiftstopdelay", 7, "", 0, 3840, 3960, 1200, 285, 0, 0},
    {Kind::Button, "btnSaveALSsettings", 7, "", 0, 3840, 4440, 1200, 375, 0, 0, "Save"},
    {Kind::Button, "btnLaunchHelp", 7, "", 0, 5200, 4440, 1200, 375, 0, 0, "Help"},

    // ---- "Settings"
    {Kind::Frame, "frameInjOffType", 8, "", 0, 120, 60, 2400, 900, 0, 0, "Inj offset type"},
    {Kind::Option, "opt_injofftype", 8, "frameInjOffType", 2, 120, 260, 2100, 255, 0, 300,
     "Inj offset|Inj opening offset"},
    {Kind::Button, "Command3", 8, "", 0, 120, 4700, 2400, 375, 0, 0, "Save program settings"},
    {Kind::Frame, "frameInj8ms", 8, "", 0, 120, 1080, 2400, 1400, 0, 0, "Current Inj max time", "Information only."},
    {Kind::Option, "optInj8ms", 8, "frameInj8ms", 4, 120, 260, 2000, 255, 0, 270, "3.5ms|7ms|10.5ms|14ms"},
    {Kind::EEList, "ListView1", 8, "", 0, 2640, 60, 4700, 2400, 0, 0},
    {Kind::Frame, "FrameMisc2", 8, "", 0, 120, 2600, 3400, 2000, 0, 0},
    {Kind::Label, "", 8, "FrameMisc2", 0, 120, 200, 3000, 255, 0, 0, "Osote                 arvo"},
    {Kind::Box, "TextOs", 8, "FrameMisc2", 0, 120, 460, 1000, 285, 0, 0},
    {Kind::Box, "TextArvo", 8, "FrameMisc2", 0, 1300, 460, 1000, 285, 0, 0},
    {Kind::Button, "Command2", 8, "FrameMisc2", 0, 120, 840, 1300, 375, 0, 0, "EE Read"},
    {Kind::Button, "btnEEread16bit", 8, "FrameMisc2", 0, 1500, 840, 1500, 375, 0, 0, "EE Read 16bit"},
    {Kind::Label, "", 8, "FrameMisc2", 0, 120, 1260, 1500, 255, 0, 0, "Älä käytä!"},
    {Kind::Button, "Command1", 8, "FrameMisc2", 0, 120, 1500, 1300, 375, 0, 0, "EE Write"},
    {Kind::Button, "btnWriteEE16bit", 8, "FrameMisc2", 0, 1500, 1500, 1500, 375, 0, 0, "EE Write 16bit"},
    {Kind::Frame, "frameChannel", 8, "", 0, 3640, 2600, 3700, 2200, 0, 0},
    {Kind::List, "Combo1", 8, "frameChannel", 0, 120, 240, 3400, 315, 0, 0},
    {Kind::Box, "txtParName", 8, "frameChannel", 0, 120, 640, 3400, 285, 0, 0},
    {Kind::Box, "txtParDesc", 8, "frameChannel", 0, 120, 980, 3400, 285, 0, 0},
    {Kind::Box, "txtParOffset", 8, "frameChannel", 0, 120, 1320, 1600, 285, 0, 0},
    {Kind::Box, "txtParScale", 8, "frameChannel", 0, 1800, 1320, 1600, 285, 0, 0},
    {Kind::Box, "txtParWarning", 8, "frameChannel", 0, 120, 1660, 1600, 285, 0, 0},
    {Kind::Button, "btnSaveParam", 8, "frameChannel", 0, 1800, 1640, 1600, 375, 0, 0, "Save Param"},
};
// clang-format on

QString part(const char* texts, int i) {
    // Decoding as UTF-8 keeps the Finnish letters in the tips intact. QStringList::value returns
    // an empty string for an index past the end, so an array may have fewer captions than
    // elements: "MAP|Throttle" gives "Throttle" for 1 and an empty string for 2, and an empty text
    // gives an empty string for any index.
    return QString::fromUtf8(texts).split(u'|').value(i);
}

// Makes the bare widget for one element; buildPages adds the name, index, tip and position
// afterwards. The parent owns the result through Qt's object tree, so the pointers kept in
// controls_ and in the members must not be deleted separately.
QWidget* createControl(Kind kind, QWidget* parent, const QString& text) {
    // There is no default label, so a compiler that checks enum switches can point out a Kind that
    // was added without a case.
    switch (kind) {
    case Kind::Frame:
        // A group box is also a real parent: its children move, hide and become disabled together
        // with it.
        return new QGroupBox(text, parent);
    case Kind::Box:
        return new QLineEdit(parent);
    case Kind::Label:
        return new QLabel(text, parent);
    case Kind::Check:
        return new QCheckBox(text, parent);
    case Kind::Option:
        // Radio buttons with the same parent exclude one another by default. That is why each
        // Option array in the table has a frame of its own; two arrays in one frame would act as a
        // single group.
        return new QRadioButton(text, parent);
    case Kind::List:
        // The object name comes later, from the table row. bindMembers looks these rows up as
        // QComboBox, so the helper's result has to be one for the members to be set.
        return controls::list(parent, "");
    case Kind::Button:
        return new QPushButton(text, parent);
    case Kind::EEList:
        return new EEListView(parent);
    }
    // Each enumerator has returned by now, so this is reached only with a value outside the enum.
    // A new Kind needs its own case above, because buildPages uses the returned widget at once.
    return nullptr;
}

// Finds a single control by its design name and casts it to the class wanted. The two ways to get
// it wrong differ: an unknown name leaves an empty vector, on which at(0) throws
// std::out_of_range, while a control of another class gives a null pointer without any error. For
// an array it returns element 0.
template <class W> W* one(const frmMisc& w, const char* name) {
    return qobject_cast<W*>(w.controlArray(QString::fromLatin1(name)).at(0));
}
// The array counterpart of one. The position in the result equals the element's index, as
// buildPages registers elements in ascending order. An unknown name gives an empty vector rather
// than an exception, and an element of another class gives a null entry in its place.
template <class W> std::vector<W*> many(const frmMisc& w, const char* name) {
    std::vector<W*> out;
    // controlArray returns a copy, which the range-based loop keeps alive until it ends.
    for (QWidget* c : w.controlArray(QString::fromLatin1(name)))
        out.push_back(qobject_cast<W*>(c));
    return out;
}

} // namespace

// Builds the tab bar, the pages and then the table's controls in order, filling controls_ on the
// way, and finally applies the few settings the table cannot express. It has to run before
// bindMembers, which reads controls_. It is meant to run once per window: a second run would
// append a second set of widgets to the same entries, so arrays would double in length.
void frmMisc::buildPages() {
    tbsOptions = controls::named(new QTabBar(this), "tbsOptions");
    // Coordinates passed to place here are in the same units as the table, relative to the window.
    // The bar ends at 60 + 360 = 420, exactly where the page area begins.
    controls::place(tbsOptions, 120, 60, 7560, 360);
    // Tabs are added in list order, so a tab's index is also the index of its page in picOptions.
    for (const char* caption : tabCaptions)
        tbsOptions->addTab(QString::fromLatin1(caption));
    // The pages share one area under the tabs; a page out of use sits far to its left.
    auto* pageArea = new QWidget(this);
    // Qt clips child widgets to their parent's rectangle, so a page moved outside this area
    // disappears from view without being hidden. A page in place ends at 50 + 7400 = 7450 across
    // and 5350 down, inside the area's 7680 by 5500.
    controls::place(pageArea, 60, 420, 7680, 5500);
    // One page per caption, with the same index. The cast avoids comparing a signed index with an
    // unsigned size.
    for (int i = 0; i < int(std::size(tabCaptions)); ++i) {
        auto* page = controls::element(new QWidget(pageArea), "picOptions", i);
        // Every page gets the same spot, so they lie on top of one another at this point; this
        // loop does not choose the one to show.
        controls::place(page, 50, 50, 7400, 5300);
        // Must happen before the table is read, since a row without a frame takes its parent from
        // this list by page number.
        picOptions.push_back(page);
        // Registers the pages as well, so that controlArray("picOptions") returns them like any
        // control array of the table.
        controls_[QStringLiteral("picOptions")].push_back(page);
    }

    // Table order matters beyond parents and children: Qt's default keyboard focus order follows
    // the order in which widgets are created, and a later sibling is stacked above an earlier one.
    // Moving rows can change both.
    for (const ControlRow& row : design) {
        QWidget* parent = picOptions.at(size_t(row.page));
        // Tests the first character, that is, whether the string is non-empty. The frame must
        // already be registered by an earlier row; otherwise the vector is empty and at(0) throws
        // while the window is being built. If the name belonged to an array, its element 0 would
        // become the parent.
        if (*row.parent) parent = controls_.value(QString::fromLatin1(row.parent)).at(0);
        // Turns the count of 0 that marks a single control into one pass of the loop, with i equal
        // to 0.
        const int elements = std::max(row.count, 1);
        for (int i = 0; i < elements; ++i) {
            // A single control takes part 0, which is its whole caption as long as it contains no
            // "|".
            QWidget* c = createControl(row.kind, parent, part(row.text, i));
            // All elements of an array share one object name, so a lookup by object name alone
            // cannot tell them apart; the index property does.
            c->setObjectName(QString::fromLatin1(row.name));
            // Single controls are left without the property, which lets other code distinguish
            // them from element 0 of an array. Reading it from a single control with toInt would
            // still yield 0.
            if (row.count > 0) c->setProperty(controlIndexProperty, i);
            c->setToolTip(part(row.tip, i));
            // For the last of the 16 txtInjAdv boxes, i is 15: left is 840 + 15 * 390 = 6690 and
            // the right edge 7070, just inside the 7160 wide frame. When changing a count or a
            // step, check the last element this way, because a frame clips what goes beyond it.
            controls::place(c, row.left + i * row.dx, row.top + i * row.dy, row.width, row.height);
            // Ordinary label rows are 255 high and stay on one line, which the column headings
            // need: they are lined up with their boxes by runs of spaces. Only the two taller
            // labels wrap, the temperature sensor instruction at 1100 and the note on the warnings
            // page at 375.
            if (auto* l = qobject_cast<QLabel*>(c); l && row.height > 300) l->setWordWrap(true);
            // Appending in loop order makes the vector position equal to the index. Unnamed labels
            // are left out, as they would otherwise all gather under one empty key; their parent
            // still owns them. The name must be unique among rows, since a second row with the
            // same name would extend the first one's array.
            if (*row.name) controls_[QString::fromLatin1(row.name)].push_back(c);
        }
    }

    // This button and the next belong to the window, not to a page, so they stay visible whichever
    // tab is chosen. They sit at 6000, below the page area, which ends at 420 + 5500 = 5920. They
    // are assigned to their members directly and are not entered in controls_ here, so one and
    // controlArray do not find them.
    btnLoad = controls::button(this, "btnLoad", QStringLiteral("Hae arvot"));
    controls::place(btnLoad, 120, 6000, 1500, 375);
    btnReadFromFile = controls::button(this, "btnReadFromFile", QStringLiteral("load from FILE"));
    // Starts 120 to the right of the first button's edge: 120 + 1500 + 120 = 1740.
    controls::place(btnReadFromFile, 1740, 6000, 1800, 375);

    // What the table does not say: the note in bold, the voltage steps that are not in use, and
    // the information-only frame.
    auto* note = one<QLabel>(*this, "lblZeroDisables");
    // font() gives read-only access to the label's font, so a copy is changed and has to be handed
    // back with setFont to take effect.
    QFont bold = note->font();
    bold.setBold(true);
    bold.setPointSize(12);
    note->setFont(bold);
    // This heading names the columns of all four voltage boxes, so it goes together with the three
    // boxes hidden next.
    one<QLabel>(*this, "lblVoltAxis")->hide();
    // Box 0 stays visible and boxes 1 to 3 are hidden, going by the index property set in the loop
    // above. They are hidden rather than left out of the table, so txtVolt still has four elements
    // and code can read and write each of them.
    for (QWidget* box : controlArray(QStringLiteral("txtVolt")))
        if (box->property(controlIndexProperty).toInt() > 0) box->hide();
    // Disabling the group box disables the four radio buttons in it as well. The user cannot
    // change the choice, but code can still set it with setChecked to display a value.
    one<QGroupBox>(*this, "frameInj8ms")->setEnabled(false);
}

// Returns the controls registered under a design name, in index order: one entry for a single
// control, and an empty vector for an unknown name. Callers that need an element should check for
// empty first. The vector is a copy, so changing it leaves the window's own list alone, but the
// widgets it points to are the live ones.
std::vector<QWidget*> frmMisc::controlArray(const QString& name) const {
    return controls_.value(name);
}

// Points the typed members at the widgets buildPages made; it creates nothing and must run after
// it. Each string has to equal a name in the table, and each template argument the class
// createControl makes for that row. A misspelt single name throws here, whereas a misspelt array
// name only leaves an empty vector. Named controls without a member, such as most of the Save
// buttons, are reached through controlArray.
void frmMisc::bindMembers() {
    txtChargeTime = one<QLineEdit>(*this, "txtChargeTime");
    txtMotorBrakeHigh = one<QLineEdit>(*this, "txtMotorBrakeHigh");
    txtMotorBrakeLow = one<QLineEdit>(*this, "txtMotorBrakeLow");
    txtIgnEdge = one<QLineEdit>(*this, "txtIgnEdge");
    // Five boxes, headed 500 to 900 RPM in steps of 100, so index 2 is the 700 column.
    txtIdleAdv = many<QLineEdit>(*this, "txtIdleAdv");

    frameAccel = one<QGroupBox>(*this, "frameAccel");
    // Ten boxes whose headings start at 0: index i stands under i * 10, so index 9 is 90. The
    // lambda arrays further down start at 10 instead.
    txtAccel = many<QLineEdit>(*this, "txtAccel");
    txtAccelDelay = one<QLineEdit>(*this, "txtAccelDelay");
    // Holds all four boxes, including the three that buildPages hides, so its size does not tell
    // how many the user sees.
    txtVolt = many<QLineEdit>(*this, "txtVolt");
    txtStart = one<QLineEdit>(*this, "txtStart");
    txtRyyppy = one<QLineEdit>(*this, "txtRyyppy");
    txtStartHelpLen = one<QLineEdit>(*this, "txtStartHelpLen");
    txtChokeEnd = one<QLineEdit>(*this, "txtChokeEnd");
    // Sixteen boxes, headed 1.0 to 8.5 in steps of 0.5. Index i stands under 1.0 + i * 0.5, so
    // index 4 is 3.0. txtBoostTav uses the same columns.
    txtInjAdv = many<QLineEdit>(*this, "txtInjAdv");
    txtInjMode = one<QLineEdit>(*this, "txtInjMode");
    txtInjMultiplier = one<QLineEdit>(*this, "txtInjMultiplier");

    // The index of the checked button is the choice, in caption order: 0 is the idle valve, 1
    // extra injection, 2 the shift light and 3 not used.
    OptionPWM1 = many<QRadioButton>(*this, "OptionPWM1");
    // Same layout as the first group but with other meanings for 0 and 2: boost valve and VTC. The
    // two groups cannot share one table of meanings.
    OptionPWM2 = many<QRadioButton>(*this, "OptionPWM2");
    txtBoostTav = many<QLineEdit>(*this, "txtBoostTav");
    txtIdleValveSetpoint = one<QLineEdit>(*this, "txtIdleValveSetpoint");
    txtIdleValveMin = one<QLineEdit>(*this, "txtIdleValveMin");
    txtIdleValveMax = one<QLineEdit>(*this, "txtIdleValveMax");

    // Ten boxes under load headings 10 to 100, so index i is (i + 1) * 10 and index 0 is 10, not
    // 0. txtLambdaVaik lies directly below with the same positions, and equal indexes in the two
    // arrays belong to the same load column.
    txtLambdaTav = many<QLineEdit>(*this, "txtLambdaTav");
    txtLambdaVaik = many<QLineEdit>(*this, "txtLambdaVaik");
    frameLambdaType = one<QGroupBox>(*this, "frameLambdaType");
    // Index 0 is the wide band sensor (0-5v), index 1 the narrow band one (0-1v).
    optLambdaType = many<QRadioButton>(*this, "optLambdaType");
    // Sixteen boxes like txtInjAdv, but on a finer scale: the headings run from 0.5 to 2.0 in
    // steps of 0.1, so index 5 is 1.0 here and 3.5 there.
    txtInjIdleMap = many<QLineEdit>(*this, "txtInjIdleMap");

    // This label and the next have no caption in the table, so they stay blank until code sets
    // their text.
    lblMINTHR = one<QLabel>(*this, "lblMINTHR");
    lblMAXTHR = one<QLabel>(*this, "lblMAXTHR");
    btn0thr = one<QPushButton>(*this, "btn0thr");
    btn100thr = one<QPushButton>(*this, "btn100thr");
    // Index 0 selects MAP and index 1 the throttle as the source for the load calculation.
    optLoadMode = many<QRadioButton>(*this, "optLoadMode");
    txtLoadOffset = one<QLineEdit>(*this, "txtLoadOffset");
    // The tool tip describes the number as tenfold: 10 means a factor of 1, so 15 would mean 1.5.
    txtLoadGain = one<QLineEdit>(*this, "txtLoadGain");
    // The instruction beside these four boxes asks for the sensor's value at 25 C times ten, so
    // 2.2 kOhm is entered as 22.
    txtNTC1 = one<QLineEdit>(*this, "txtNTC1");
    txtNTC2 = one<QLineEdit>(*this, "txtNTC2");
    txtNTC3 = one<QLineEdit>(*this, "txtNTC3");
    txtNTC4 = one<QLineEdit>(*this, "txtNTC4");
    txtNTCMultiplier = one<QLineEdit>(*this, "txtNTCMultiplier");
    ComboMapSensorType = one<QComboBox>(*this, "ComboMapSensorType");
    lblMAPtypeInfo = one<QLabel>(*this, "lblMAPtypeInfo");
    btnSaveMapType = one<QPushButton>(*this, "btnSaveMapType");

    // Eight boxes in caption order, from the RPM limit choice at index 0 to the one captioned
    // "---" at index 7. Inserting a caption would shift the index of the boxes after it.
    chkMisc2 = many<QCheckBox>(*this, "chkMisc2");

    // The bold note at the top of this page tells the user that 0 turns a warning off. The boxes
    // themselves hold plain text, so that meaning has to be applied where the values are used.
    txtBoostIgnCut = one<QLineEdit>(*this, "txtBoostIgnCut");
    txtWaterWarning = one<QLineEdit>(*this, "txtWaterWarning");
    txtOilWarning = one<QLineEdit>(*this, "txtOilWarning");
    txtAirWarning = one<QLineEdit>(*this, "txtAirWarning");
    txtTemp4Warning = one<QLineEdit>(*this, "txtTemp4Warning");
    txtColdRPMlimit = one<QLineEdit>(*this, "txtColdRPMlimit");
    txtVolt1Warning = one<QLineEdit>(*this, "txtVolt1Warning");
    txtVolt2Warning = one<QLineEdit>(*this, "txtVolt2Warning");
    txtVolt3Warning = one<QLineEdit>(*this, "txtVolt3Warning");
    txtVolt4Warning = one<QLineEdit>(*this, "txtVolt4Warning");

    txtLaunchcontrol = one<QLineEdit>(*this, "txtLaunchcontrol");
    // The lower-case spelling matches the table. Lookup is case-sensitive, so writing it in the
    // style of txtLaunchcontrol would make one throw.
    txtlaunchdelay = one<QLineEdit>(*this, "txtlaunchdelay");
    ComboLaunchMode = one<QComboBox>(*this, "ComboLaunchMode");
    txtAccelLimiterValue = one<QLineEdit>(*this, "txtAccelLimiterValue");
    txtAccelLimiterMode = one<QLineEdit>(*this, "txtAccelLimiterMode");
    txtALS_ign_retard = one<QLineEdit>(*this, "txtALS_ign_retard");
    txtALS_fuel = one<QLineEdit>(*this, "txtALS_fuel");
    txtflatshiftstartdelay = one<QLineEdit>(*this, "txtflatshiftstartdelay");
    txtflatshiftstopdelay = one<QLineEdit>(*this, "txtflatshiftstopdelay");
    btnLaunchHelp = one<QPushButton>(*this, "btnLaunchHelp");

    // Index 0 is "Inj offset" and index 1 "Inj opening offset".
    opt_injofftype = many<QRadioButton>(*this, "opt_injofftype");
    Command3 = one<QPushButton>(*this, "Command3");
    // The captions step by 3.5 ms, so index i stands for (i + 1) * 3.5: 0 is 3.5 ms and 3 is 14
    // ms.
    optInj8ms = many<QRadioButton>(*this, "optInj8ms");
    // The only control of its own class; the cast succeeds because its row has the kind EEList.
    ListView1 = one<EEListView>(*this, "ListView1");
    // Groups the address and value boxes with the four EE buttons, so hiding or disabling this
    // frame affects them all at once.
    FrameMisc2 = one<QGroupBox>(*this, "FrameMisc2");
    TextOs = one<QLineEdit>(*this, "TextOs");
    TextArvo = one<QLineEdit>(*this, "TextArvo");
    // Captioned "EE Read". The numbering does not follow the layout: the button that writes is
    // Command1.
    Command2 = one<QPushButton>(*this, "Command2");
    btnEEread16bit = one<QPushButton>(*this, "btnEEread16bit");
    // Captioned "EE Write" and placed with the 16-bit write button under a label that tells the
    // user not to use them. Take care not to swap it with Command2 when connecting handlers.
    Command1 = one<QPushButton>(*this, "Command1");
    btnWriteEE16bit = one<QPushButton>(*this, "btnWriteEE16bit");
    // This list and the boxes bound after it share one frame without a caption, together with the
    // button that saves them.
    Combo1 = one<QComboBox>(*this, "Combo1");
    txtParName = one<QLineEdit>(*this, "txtParName");
    txtParDesc = one<QLineEdit>(*this, "txtParDesc");
    txtParOffset = one<QLineEdit>(*this, "txtParOffset");
    txtParScale = one<QLineEdit>(*this, "txtParScale");
    txtParWarning = one<QLineEdit>(*this, "txtParWarning");
    btnSaveParam = one<QPushButton>(*this, "btnSaveParam");
}
