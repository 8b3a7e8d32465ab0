#pragma once
// The older generation's large map window: the fuel, ignition and PWM maps and the injection
// analyser as four grids of 20 rpm columns by 16 load rows, one page each under a tab strip,
// with the Misc frame and the settings-file buttons beside them. The maps live in the shared
// arrays (ECU copy and working copy); the grids show them.
//
// Nothing in the running program creates one, so the slot fMapsLarge stays empty; the main
// window's unload destroys what it holds and clears it, and destroying the window clears the
// slot by itself.
#include "basic/value.h"
#include "legacy/largeanalyser.h"
#include "legacy/largegridkeys.h"
#include "legacy/largemaplayout.h"
#include "legacy/largepwm.h"

#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabBar;
class QTimer;
class TextBoxGrid;

// Opens the injector rescaling dialog modeless without a map editor and returns it. It lives
// with the map views, which install it; while none is installed "InjScale" does nothing.
extern std::function<QWidget*()> openInjScaleDialog;

// Switches the injection analyser's statistics for the window's "Show Injection analyser" box:
// on clears the statistics and starts collecting, off stops the tuning agent and the
// collection. The analyser lives with the map views, which install it; while none is installed
// the box only shows and hides the page's switches.
extern std::function<void(bool on)> largeMapAnalyserSwitch;

class frmMaps_Large : public QWidget, public TuningAgentTarget {
    Q_OBJECT
  public:
    // Builds the designed controls: one template cell per grid and one label per axis.
    explicit frmMaps_Large(QWidget* parent = nullptr);
    ~frmMaps_Large() override;

    // Milliseconds of injection per raw fuel unit; chosen at load and by every fuel repaint.
    float InjectionJakaja = 0;

    // The load: grids, labels and layout for the primary screen's width (or the given width in
    // twips), then the first page, "Show PWM table" ticked for good, the analyser collecting.
    // Lets pending events run at ten points while it builds.
    void Form_Load();
    void Form_Load(double screenWidthTwips);
    bool loadComplete() const { return loadComplete_; }
    const LargeMapLayout& layout() const { return layout_; }

    // Repaints of the grids from the shared map arrays (ECU copy, or working copy for OUT).
    void populateFuel();
    void populateFuelOUT();
    void populateIGN();
    void populateIGNOUT();
    void populatePWM();
    void populatePWMOUT();

    // Moves the live cursor of the window's grids to the engine's operating point (mapPlace).
    void updateMapPlace();

    // An EEPROM value of the older generation; this window keeps none, so it does nothing.
    void UpdateReadEE(int32_t arvo, int32_t osote, bool bit16) {}

    // The power estimate of a fuel cell for the injector size in use; empty when it cannot be
    // formed (rpmTime 0).
    Value CalcPower(float injTime, float rpmTime) const;

    // The injection mode the fuel display goes by: the stored one, except that a stored mode
    // other than 1, 2 and 4 counts as 2 once a choice has replaced it. The window never writes
    // the replacement back into the EEPROM image, where it would reach settings and map files.
    double injectionMode() const;

    // Event handlers.
    void TabStrip1_Click();
    void btnHelp_Click();
    void btnInjScale_Click();
    void btnShow3D_Click() {}
    void chkShowPwm_Click();
    void chkInjAnal_Click();
    void chkUseTuningAgent_Click();
    void Form_Unload();

    // The fuel and ignition grids' cell editors (keys, ranges, realtime send). The tuning agent
    // steps fuel cells through txtFuel_Keydown(cell, 187 or 189, 0).
    void txtFuel_Keydown(int index, int keyCode, int shift);
    void txtIgn_KeyDown(int index, int keyCode, int shift);
    const GridEditor& fuelEditor() const { return fuelEditor_; }
    const GridEditor& ignEditor() const { return ignEditor_; }

    // Window
    QTabBar* TabStrip1 = nullptr;
    std::vector<QWidget*> picOptions; // 0..3, one page per tab
    QPushButton* btnHelp = nullptr;
    QPushButton* btnShow3D = nullptr;
    QCheckBox* chkShowPwm = nullptr;
    QCheckBox* chkOnlineChanges = nullptr;
    QCheckBox* chkTrace = nullptr;
    QCheckBox* chkFocusOnMAP = nullptr;
    QLabel* imgAgentLed = nullptr;
    QPushButton* btnLoad = nullptr;
    QPushButton* btnSave = nullptr;
    QTimer* Timer1 = nullptr;              // 333 ms from the load on
    QTimer* TimerInitialGetData = nullptr; // 100 ms, once, started at the end of the load
    QTimer* TimeOutTimer = nullptr;        // 1000 ms from the load on

    // "Injection MAP"
    QGroupBox* FrameFuel = nullptr;
    TextBoxGrid* txtFuel = nullptr;
    std::vector<QLabel*> lblRpmF, lblMapF;
    QPushButton* btnReadFuel = nullptr;
    QPushButton* btnWriteFuel = nullptr;
    QPushButton* btnInjScale = nullptr;

    // "Ignition MAP"
    QGroupBox* FrameIgn = nullptr;
    TextBoxGrid* txtIgn = nullptr;
    std::vector<QLabel*> lblRpmI, lblMapI;
    QPushButton* btnReadIgn = nullptr;
    QPushButton* btnWriteIgn = nullptr;

    // "PWM Map"
    QGroupBox* FramePWM = nullptr;
    TextBoxGrid* txtPWM = nullptr;
    std::vector<QLabel*> lblRpmP, lblMapP;
    QPushButton* btnReadPWM = nullptr;
    QPushButton* btnSavePWM = nullptr;

    // "Injection analyzer"
    QGroupBox* FrameInjAnalys = nullptr;
    TextBoxGrid* txtInjAnalys = nullptr;
    std::vector<QLabel*> lblRpmIA, lblMapIA;
    QCheckBox* chkInjAnal = nullptr;
    QCheckBox* chkUseTuningAgent = nullptr;
    QCheckBox* chkSimplemode = nullptr;
    QCheckBox* chkModifyInjSetpoint = nullptr;
    QPushButton* btnloadLambdaSetpoint = nullptr;
    QPushButton* btnSaveLambdaSetpoint = nullptr;

    // "Misc"
    QGroupBox* frameMisc = nullptr;
    std::vector<QCheckBox*> CheckMisc; // 0..15, bit i of the enable word
    std::vector<QLineEdit*> txtMisc;   // 0 "RPM Limit", 1 "RPM Shift", 2 "Inj offset", 3 "Ign offset"
    QPushButton* btnReadMisc = nullptr;
    QPushButton* btnSaveMisc = nullptr;

    // The window's grids (fuel, ignition, PWM, analyser) and their axis labels, in that order.
    std::vector<TextBoxGrid*> grids() const;

    // The help box's text.
    static const QString helpText;

    // ---- Misc frame and settings files ----
    // The injector's longest opening, in a frame that is never shown: 0 "4.4ms", 1 "2.2ms".
    QGroupBox* frameINJMaxOpen = nullptr;
    std::vector<QRadioButton*> optINJMaxOpen;
    // Fills the frame from miscBytes. Unless the values come from a file, the live poll is held
    // off meanwhile and the caption tells that data is being fetched. True when it finished.
    bool LoadMisc(bool FromFile);
    // miscBytes[1..9] as the frame holds them. A value that does not fit its field raises an
    // overflow error whose source is the field's label.
    std::array<uint8_t, 9> miscBlock() const;
    void btnSaveMisc_Click();
    void txtMisc_KeyUp(int index);
    void txtMisc_LostFocus(int index);
    void btnSave_Click();
    void btnLoad_Click();
    // ---- Live cursor and PWM page: trace, the 333 ms tick, PWM keys, the PWM table send ----
    void chkTrace_Click();
    void Timer1_Timer();
    void txtPWM_KeyDown(int index, int keyCode, int shift);
    void btnSavePWM_Click();
    const PwmPage& pwmPage() const { return pwmPage_; }
    // Analyser page and tuning agent target.
    LargeAnalyserPage analyserPage() const;
    void txtInjAnalys_KeyDown(int Index, int KeyCode, int Shift);
    int agentColumns() const override;
    int agentCells() const override;
    void agentPressFuelKey(int index, int keyCode) override;
    bool agentRealtimeChanges() const override;
    void setAgentRealtimeChanges(bool on) override;
    void showAgentLed(const QImage& picture) override;
    void agentRedrawFuel() override;
    // ---- Map transfers in the older single-byte protocol (largetransfer.cpp)
    // Seconds counted by TimeOutTimer since it was last cleared; stops at 30000.
    int16_t timeOutCount = 0;
    // The reads ask the ECU for a map or the misc block; the answers reach DoCommand.
    void btnReadFuel_Click();
    void btnReadIgn_Click();
    void btnReadMisc_Click();
    void btnReadPWM_Click();
    // The writes send the working copy in two halves and, once both are acknowledged, the store.
    void btnWriteFuel_Click();
    void btnWriteIgn_Click();
    void TimerInitialGetData_Timer();
    void TimeOutTimer_Timer();

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    void buildDesign();
    void applyScreenWidth();
    void createLabels();
    void createCells();
    void enableByFeatures();
    void placeControls();
    void chooseInjectionTime(bool opening);
    void paintFuel(bool workingCopy);
    void paintIgnition(bool workingCopy);
    void paintPwm(bool workingCopy);
    void setUpEditors();
    int32_t fuelCeiling() const;
    void sendCell(char letter, int index, int32_t value);

    int16_t mapCols = 20, mapRows = 16, pwmCols = 20, pwmRows = 16;
    bool loadComplete_ = false;
    LargeMapLayout layout_;
    // The stored mode a choice replaced by 2; the window counts as mode 2 while the EEPROM
    // image still holds it.
    std::optional<Value> replacedMode_;
    QPointer<QWidget> frmInjScale;
    GridEditor fuelEditor_, ignEditor_;

    // ---- Misc frame ----
    void setUpMisc();
    void fillMisc();
    void showMisc();
    void sendMisc();
    // ---- Live cursor and PWM page ----
    void setUpLiveCursor();
    void setUpPwmPage();
    PwmPage pwmPage_;
    // Analyser page.
    void connectAnalyserPage();
    // ---- Map transfers in the older single-byte protocol (largetransfer.cpp)
    struct OlderMapWrite;
    void connectTransfers();
    bool olderLineRefused(bool runStarted);
    void readRequest(uint8_t letter);
    void writeOlderMap(const OlderMapWrite& map);
    bool writeOlderHalf(const OlderMapWrite& map, int first, bool second);
    void waitFirstAcknowledgement(const int32_t& counter);
    // Kept for the older ECUs, which answer on the line itself; nothing calls them.
    bool readFuelSync();
    bool readIgnSync(bool skip);
};

extern QPointer<frmMaps_Large> fMapsLarge;
