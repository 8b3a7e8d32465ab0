#pragma once
// The older generation's settings window ("Misc"), one instance. It is never shown while the
// framed protocol is selected, yet live code uses it: every parameter answer passes through its
// UpdateReadEE and every live record moves its acceleration-cell mark. The first such use loads
// it hidden, and its load asks the ECU for the lambda-type byte at offset 518.
//
// Nine tabs of raw EEPROM settings of the older ECU, each control bound to an offset of the
// older offset table; the controls are public members named as in the window's design.
#include "platform/singlewindow.h"

#include <QHash>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

class EEListView;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabBar;
class QTimer;
class QTreeWidgetItem;
struct MiscSaveRow;

// The last value received for the lambda-type setting (non-zero: wideband); read only by the
// older generation's live decoder.
extern int32_t legacyLambdaType;

// What a read-all shows on the window's caption while it runs, and at its end.
inline const QString legacyLoadingText = QStringLiteral("Receiving data from target device!:  Loading.. ");
inline const QString legacyReceivedText =
    QStringLiteral("Receiving data from target device!:  Received 100%");

// What "load from FILE" says after "Error loading data:" for a settings-file status other than 0.
QString settingsFileStatusText(int16_t status);

class frmMisc : public QWidget, public SingleWindow<frmMisc> {
    Q_OBJECT
    friend class SingleWindow<frmMisc>;

  public:
    // Loads it (hidden) on first use; later calls return the same window.
    static frmMisc& load();

    // Routes every EEPROM value handed to the older settings window (parameter answers, the
    // settings-file reader) to UpdateReadEE, loading the window hidden when it is not loaded.
    // Installed at start-up and again by the window's own load.
    static void routeLegacyEEUpdates();

    // One EEPROM value (arvo) received for offset osote; bit16 when it is a 16-bit value. Puts
    // a value of 0..255 into legacyEEImage (offsets 0..3000) and shows it in the window's
    // control for that offset (the first of the window's rows that names the offset; TextArvo
    // for an offset no row names). Every failing step is skipped; nothing reaches the caller.
    void UpdateReadEE(int32_t arvo, int32_t osote, bool bit16);

    // The older misc block (19 bytes): acceleration cells, start help, choke, voltage
    // correction, charge time and the throttle's raw readings at 0 % and 100 % (into tpsMin and
    // tpsMax). Holds the live poll off meanwhile (300 ms before and after). False when the block
    // ends early: what came is shown, the poll runs again.
    bool LoadMisc2(std::span<const uint8_t> indata);
    // The older lambda tables: bytes 0..9 the setpoints, 10..19 the maximum corrections. A short
    // array fills what it holds.
    void loadLambdaTables(std::span<const uint8_t> bytes);

    // Marks the acceleration cell of the current operating point: when accelIndex is 0..9,
    // cell prevAccelIndex turns white, cell accelIndex red, and prevAccelIndex = accelIndex.
    // Any other accelIndex changes nothing; an error ends the call silently. A cell already
    // marked is left alone, so a record that stays in the same cell costs nothing.
    void showAccelCell();
    // The live display's mark after a record: a cell of the scale (accelIndex 0..9) loads the
    // window (hidden) when it is not loaded and marks it; any other accelIndex reaches only a
    // window already loaded.
    static void markAccelCell();

    // "Hae arvot": reads every setting of the window from an ECU of the older protocol, one
    // request every 150 ms, progress on the window's caption, the live poll held off (its
    // interval 500 ms meanwhile, then restored). Returns at once while the framed protocol is
    // selected, and when another transfer runs.
    void btnLoad_Click();
    // Shows the selected tab's page and moves every other page out of sight, disabled.
    void tbsOptions_Click();
    // Ctrl+Tab (key code 9, shift state 2) selects the next tab, after the last the first. An
    // error is written to the event log.
    void Form_KeyDown(int KeyCode, int Shift);
    // A click on a row of the EEPROM list: its offset into TextOs, the focus to TextArvo.
    void ListView1_Click(QTreeWidgetItem* row);
    // The channel editor shows the selected live-value record.
    void Combo1_Click();
    // The selected map sensor's description.
    void ComboMapSensorType_Click();

    // Redraws one of the boxes that keep a raw value in their tool tip: the raw value times the
    // box's scale, to four decimals without trailing zeros. Other boxes are left alone.
    void showRawValue(QLineEdit* box);

    // The "Save" buttons. Each converts and checks every field before it sends anything (a bad
    // field is named in a message and nothing goes out); with the port closed the host caption
    // shows the "not connected" text instead. 16-bit settings go out low byte first, except the
    // cold-RPM limit, which goes through the word writer as the read-all reads it back. Those
    // marked "poll" hold the live poll off meanwhile and then put it back as it was.
    void btnSaveChargeTime_Click();
    void btnSaveMotorbrake_Click(); // poll
    void btnIgnEdge_Click();
    void btnSaveIdleAdv_Click();
    void btnAccel_Click(); // poll
    void btnSaveVolt_Click();
    void btnStartHelp_Click();
    void btnSaveInjAdv_Click();
    void btnInjMode_Click();
    void btnPWMmode_Click();
    void btnSaveBoost_Click(); // poll
    void btnSaveIdleValve_Click();
    void btnSaveLambda_Click(); // poll
    void btnSaveLambdaType_Click();
    void btnSaveIdlemap_Click();
    void btnLoadCalc_Click();
    void btnSaveNTCCal_Click();
    void btnSaveMisc3_Click();
    void btnSaveWarnings_Click();
    void btnSaveALSsettings_Click();

    // The raw EEPROM tools on the offset in TextOs (a system number; the reads and "EE Write"
    // round it down). "EE Read" and "EE Read 16bit" ask for one byte or a word (the answer
    // reaches UpdateReadEE); "EE Write" writes the number of TextArvo as one byte; "EE Write
    // 16bit" writes it as a word, high byte at the offset. A bad box is named and nothing goes out.
    void Command2_Click();
    void btnEEread16bit_Click();
    void Command1_Click();
    void btnWriteEE16bit_Click();

    // "Save Param": the channel editor's fields into the selected record (numbers with either
    // decimal separator), then its section of the channel definitions file. A field that is no
    // number, or a scale of 0, is refused and nothing is saved.
    void btnSaveParam_Click();
    // "Save program settings": the injector offset type, at once and for the next start.
    void Command3_Click();
    // The launch and anti-lag help in a message box.
    void btnLaunchHelp_Click();
    // Throttle calibration: asks the ECU to store the present throttle signal as 0 % / 100 %.
    void btn0thr_Click();
    void btn100thr_Click();
    // "load from FILE": a settings file into the map tables and this window's boxes; a status
    // other than a complete read is shown.
    void btnReadFromFile_Click();

    // A key on one of the value editors (txtAccel, txtVolt, txtStart, txtRyyppy, txtChargeTime,
    // txtALS_fuel, txtALS_ign_retard), as the older key codes: 187 plus, 189 minus, 37..40 the
    // arrows, 0 any other key. Plus and minus step the raw value within its limits and leave
    // the box read-only; the arrows of the two arrays move the focus along them (up and down
    // step). Any other key redraws the box from its raw value.
    void valueEditorKey(QLineEdit* box, int keyCode);

    // The time-out count that TimeOutTimer advances and LoadMisc2 clears.
    int32_t timeOutCount() const { return timeOutCount_; }

    // Window
    QTabBar* tbsOptions = nullptr;
    std::vector<QWidget*> picOptions; // 0..8, one page per tab
    QPushButton* btnLoad = nullptr;
    QPushButton* btnReadFromFile = nullptr;
    QTimer* TimerInitialGetData = nullptr; // 100 ms after load: the read-all, once
    QTimer* TimeOutTimer = nullptr;        // 1000 ms

    // "Ignition"
    QLineEdit* txtChargeTime = nullptr;
    QLineEdit* txtMotorBrakeHigh = nullptr;
    QLineEdit* txtMotorBrakeLow = nullptr;
    QLineEdit* txtIgnEdge = nullptr;
    std::vector<QLineEdit*> txtIdleAdv; // 0..4

    // "Injection"
    QGroupBox* frameAccel = nullptr;
    std::vector<QLineEdit*> txtAccel; // 0..9, one per 10 % of throttle
    QLineEdit* txtAccelDelay = nullptr;
    std::vector<QLineEdit*> txtVolt; // 0..3, 1..3 hidden
    QLineEdit* txtStart = nullptr;
    QLineEdit* txtRyyppy = nullptr;
    QLineEdit* txtStartHelpLen = nullptr;
    QLineEdit* txtChokeEnd = nullptr;
    std::vector<QLineEdit*> txtInjAdv; // 0..15
    QLineEdit* txtInjMode = nullptr;
    QLineEdit* txtInjMultiplier = nullptr;

    // "PWM, Boost, idle"
    std::vector<QRadioButton*> OptionPWM1; // 0..3
    std::vector<QRadioButton*> OptionPWM2; // 0..3
    std::vector<QLineEdit*> txtBoostTav;   // 0..15
    QLineEdit* txtIdleValveSetpoint = nullptr;
    QLineEdit* txtIdleValveMin = nullptr;
    QLineEdit* txtIdleValveMax = nullptr;

    // "Lambda"
    std::vector<QLineEdit*> txtLambdaTav;  // 0..9
    std::vector<QLineEdit*> txtLambdaVaik; // 0..9
    QGroupBox* frameLambdaType = nullptr;
    std::vector<QRadioButton*> optLambdaType; // 0 "WideBand (0-5v)", 1 "NarrowBand (0-1v)"
    std::vector<QLineEdit*> txtInjIdleMap;    // 0..15

    // "Misc"
    QLabel* lblMINTHR = nullptr;
    QLabel* lblMAXTHR = nullptr;
    QPushButton* btn0thr = nullptr;
    QPushButton* btn100thr = nullptr;
    std::vector<QRadioButton*> optLoadMode; // 0 "MAP", 1 "Throttle"
    QLineEdit* txtLoadOffset = nullptr;
    QLineEdit* txtLoadGain = nullptr;
    QLineEdit* txtNTC1 = nullptr;
    QLineEdit* txtNTC2 = nullptr;
    QLineEdit* txtNTC3 = nullptr;
    QLineEdit* txtNTC4 = nullptr;
    QLineEdit* txtNTCMultiplier = nullptr;
    QComboBox* ComboMapSensorType = nullptr;
    QLabel* lblMAPtypeInfo = nullptr;
    QPushButton* btnSaveMapType = nullptr; // disabled

    // "Misc2"
    std::vector<QCheckBox*> chkMisc2; // 0..7

    // "Warnings"
    QLineEdit* txtBoostIgnCut = nullptr;
    QLineEdit* txtWaterWarning = nullptr;
    QLineEdit* txtOilWarning = nullptr;
    QLineEdit* txtAirWarning = nullptr;
    QLineEdit* txtTemp4Warning = nullptr;
    QLineEdit* txtColdRPMlimit = nullptr;
    QLineEdit* txtVolt1Warning = nullptr;
    QLineEdit* txtVolt2Warning = nullptr;
    QLineEdit* txtVolt3Warning = nullptr;
    QLineEdit* txtVolt4Warning = nullptr;

    // "Launch/ALS"
    QLineEdit* txtLaunchcontrol = nullptr;
    QLineEdit* txtlaunchdelay = nullptr;
    QComboBox* ComboLaunchMode = nullptr;
    QLineEdit* txtAccelLimiterValue = nullptr;
    QLineEdit* txtAccelLimiterMode = nullptr;
    QLineEdit* txtALS_ign_retard = nullptr;
    QLineEdit* txtALS_fuel = nullptr;
    QLineEdit* txtflatshiftstartdelay = nullptr;
    QLineEdit* txtflatshiftstopdelay = nullptr;
    QPushButton* btnLaunchHelp = nullptr;

    // "Settings"
    std::vector<QRadioButton*> opt_injofftype; // 0 "Inj offset", 1 "Inj opening offset"
    QPushButton* Command3 = nullptr;           // "Save program settings"
    std::vector<QRadioButton*> optInj8ms;      // 0..3, information only; nothing sets them
    EEListView* ListView1 = nullptr;
    QGroupBox* FrameMisc2 = nullptr;
    QLineEdit* TextOs = nullptr;
    QLineEdit* TextArvo = nullptr;
    QPushButton* Command2 = nullptr;
    QPushButton* btnEEread16bit = nullptr;
    QPushButton* Command1 = nullptr;
    QPushButton* btnWriteEE16bit = nullptr;
    QComboBox* Combo1 = nullptr;
    QLineEdit* txtParName = nullptr;
    QLineEdit* txtParDesc = nullptr;
    QLineEdit* txtParOffset = nullptr;
    QLineEdit* txtParScale = nullptr;
    QLineEdit* txtParWarning = nullptr;
    QPushButton* btnSaveParam = nullptr;

    // The elements of a control array (or the one control) of the window by design name, in
    // index order; empty for a name the window lacks.
    std::vector<QWidget*> controlArray(const QString& name) const;

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    frmMisc();
    // Creates the pages and their controls from the window's design tables.
    void buildPages();
    // Points the public members at the controls built.
    void bindMembers();
    // The load steps after the controls exist.
    void loadWindow();
    // The acceleration cell's text for a raw value.
    void showAccelValue(size_t cell, int32_t raw);
    // A tool-tip box's raw value and its redraw.
    void putRawValue(QLineEdit* box, int32_t raw);

    // The writes of one "Save", planned before the first goes out.
    struct SavePlan {
        struct Step {
            enum Kind { Byte, Word, Pause } kind;
            int32_t offset;
            int32_t value;
            int pauseMs;
            bool events;
        };
        std::vector<Step> writes;
        void byte(int32_t offset, uint8_t value);
        void littleEndianWord(int32_t offset, int16_t value);
        void word(int32_t offset, int16_t value); // through the word writer
        void pause(int ms, bool events);
    };
    // Plans through build, then sends; false when the port is closed or a field is bad.
    bool runSave(const std::function<void(SavePlan&)>& build, bool holdPoll = false);
    // The same for a group written as a table of fields.
    bool saveRows(std::span<const MiscSaveRow> rows, bool holdPoll = false);
    void planRows(SavePlan& plan, std::span<const MiscSaveRow> rows) const;
    // Hooks the buttons of the writing side to their handlers.
    void connectSaveButtons();

    QHash<QString, std::vector<QWidget*>> controls_; // by design name, elements in index order
    int16_t markedCell_ = -1;                        // the cell this window last marked red
    int32_t timeOutCount_ = 0;
};
