#pragma once
// The framed generation's large map window: the fuel, ignition and PWM maps and the injection
// analyser as four grids of 32 x 32 cells, one page each under a tab strip, with a column of
// sixteen status LEDs beside them. The fuel, ignition and analyser grids show 24 columns by 26
// rows at a time inside a clip frame; two scroll bars page them by moving the inner frame that
// holds the cells. The PWM grid does not page.
#include "basic/value.h"
#include "legacy/largeanalyser.h"
#include "legacy/largegridkeys.h"
#include "legacy/largemaplayout.h"
#include "legacy/largepwm.h"

#include <QPointer>
#include <QWidget>
#include <array>
#include <cstdint>
#include <vector>

class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QScrollBar;
class QTabBar;
class QTimer;
class TextBoxGrid;

inline constexpr int largeV4Columns = 32;
inline constexpr int largeV4Rows = 32;
inline constexpr int largeV4VisibleColumns = 24;
inline constexpr int largeV4VisibleRows = 26;

// Where a 32 x 32 grid's pieces stand, from the cell size w x h (twips): cells 1.1 w and 1.1 h
// apart, the axis labels one pitch out from the cells, a clip frame that shows 24 x 26 cells.
struct LargeV4Geometry {
    QSizeF cell;
    std::array<QRectF, largeV4Rows> loadLabels;   // in the outer frame
    std::array<QRectF, largeV4Columns> rpmLabels; // in the outer frame
    QRectF outerFrame;                            // fuel and ignition; PWM and analyser take its size
    QRectF clip;                                  // fuel and ignition
    QRectF analyserClip;                          // 200 taller
    QRectF inner;                                 // the frame the cells stand in
    QPointF cellPitch;
    QRectF cellRect(int index) const; // in the inner frame
};
LargeV4Geometry largeV4Geometry(QSizeF cell);

class frmMaps_LargeV4 : public QWidget {
    Q_OBJECT
  public:
    explicit frmMaps_LargeV4(QWidget* parent = nullptr);
    ~frmMaps_LargeV4() override;

    int16_t injDelta = 10; // the fuel editor's step
    int16_t ignDelta = 10;
    int16_t pwmDelta = 100;
    float InjectionJakaja = 0;
    int16_t m_MAPRPMCount = largeV4Columns;
    int16_t m_MAPLOADCount = largeV4Rows;

    // The load: grids, labels, the axis arrays, the LED column and the layout for the primary
    // screen's width (or the given width in twips), then the first page. Lets pending events
    // run at ten points while it builds.
    void Form_Load();
    void Form_Load(double screenWidthTwips);
    bool loadComplete() const { return loadComplete_; }
    const LargeV4Geometry& geometry() const { return geometry_; }
    const LargeMapLayout& layout() const { return layout_; }

    void populateFuel();
    void populateFuelOUT();
    void populateIGN();
    void populateIGNOUT();
    void populateWBOLOG();
    void populatePWM();
    void populatePWMOUT();
    void updateMapPlace();
    void UpdateReadEE(int32_t arvo, int32_t osote, bool bit16) {}
    Value CalcPower(float injTime, float rpmTime) const;

    // Event handlers.
    void TabStrip1_Click();
    void HScroll1_Change();
    void VScroll1_Change();
    void chkShowPwm_Click();
    void chkInjAnal_Click();
    void btnHelp_Click();
    void btnInjScale_Click();
    void btnShow3D_Click() {}
    void btnParams_Click() {}
    void Form_Unload();
    void txtFuel_KeyDown(int index, int keyCode, int shift);
    void txtIgn_KeyDown(int index, int keyCode, int shift);
    const GridEditor& fuelEditor() const { return fuelEditor_; }
    const GridEditor& ignEditor() const { return ignEditor_; }

    // Window
    QTabBar* TabStrip1 = nullptr;
    std::vector<QWidget*> picOptions;
    QScrollBar* HScroll1 = nullptr;
    QScrollBar* VScroll1 = nullptr;
    QCheckBox* chkShowPwm = nullptr;
    QCheckBox* chkOnlineChanges = nullptr;
    QCheckBox* chkTrace = nullptr;
    QCheckBox* chkFocusOnMAP = nullptr;
    QPushButton* btnHelp = nullptr;
    QPushButton* btnShow3D = nullptr;
    QPushButton* btnParams = nullptr;
    QPushButton* btnLoad = nullptr;
    QPushButton* btnSave = nullptr;
    QLabel* imgAgentLed = nullptr;
    QGroupBox* frameMisc = nullptr;
    std::vector<QLabel*> lblStatus2, imgStatus2Led;
    QTimer* Timer1 = nullptr;
    QTimer* TimeOutTimer = nullptr;
    QTimer* TimerInitialGetData = nullptr;

    // "Injection MAP"
    QGroupBox* FrameFuel = nullptr;
    QWidget* FrameFuel3 = nullptr;
    QWidget* FrameFuel2 = nullptr;
    TextBoxGrid* txtFuel = nullptr;
    std::vector<QLabel*> lblRpmF, lblMapF;
    QPushButton* btnReadFuel = nullptr;
    QPushButton* btnWriteFuel = nullptr;
    QPushButton* btnInjScale = nullptr;

    // "Ignition MAP"
    QGroupBox* FrameIgn = nullptr;
    QWidget* FrameIgn3 = nullptr;
    QWidget* FrameIgn2 = nullptr;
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
    QWidget* FrameIA3 = nullptr;
    QWidget* FrameIA2 = nullptr;
    TextBoxGrid* txtInjAnalys = nullptr;
    std::vector<QLabel*> lblRpmIA, lblMapIA;
    QCheckBox* chkInjAnal = nullptr;
    QCheckBox* chkUseTuningAgent = nullptr;
    QCheckBox* chkSimplemode = nullptr;
    QCheckBox* chkModifyInjSetpoint = nullptr;
    QPushButton* btnSaveLambdaSetpoint = nullptr;
    QPushButton* btnloadLambdaSetpoint = nullptr;
    QPushButton* btnReadWBOLog = nullptr;

    std::vector<TextBoxGrid*> grids() const;

    // ---- Settings files ----
    void btnSave_Click();
    void btnLoad_Click();
    // ---- Live cursor and PWM page: trace, the 333 ms tick, PWM keys, the PWM table send ----
    void chkTrace_Click();
    void Timer1_Timer();
    void txtPWM_KeyDown(int index, int keyCode, int shift);
    void btnSavePWM_Click();
    const PwmPage& pwmPage() const { return pwmPage_; }
    // Analyser page. Its tooltips start from the stored setpoints and follow "Load Lambda".
    LargeAnalyserPage analyserPage() const;
    void txtInjAnalys_KeyDown(int Index, int KeyCode, int Shift);
    void chkUseTuningAgent_Click();
    // ---- Map transfers in framed packets (largev4transfer.cpp)
    // Seconds counted by TimeOutTimer since it was last cleared; stops at 30000.
    int16_t timeOutCount = 0;
    // The reads request a map's axes and rows; the answers go to the registered map editors
    // (and one-byte PWM rows to pwmMapOut), never to this window.
    void btnReadFuel_Click();
    void btnReadIgn_Click();
    void btnReadPWM_Click();
    void btnReadWBOLog_Click();
    // The writes send every cell of the working copy and, once acknowledged, the store request.
    void btnWriteFuel_Click();
    void btnWriteIgn_Click();
    void TimerInitialGetData_Timer();
    void TimeOutTimer_Timer();
    // Stops the time-out count and switches the live poll back on; returns 0.
    int16_t LoadMisc(bool FromFile);

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    void buildDesign();
    void setUpEditors();
    void applyScreenWidth();
    void createLabels();
    void createCells();
    void placeLabels();
    void buildLeds();
    void placeControls();
    void sendCell(uint8_t map, int index, int32_t value);
    std::array<double, 32> columnRpm() const;

    bool loadComplete_ = false;
    int16_t pwmCols = 32, pwmRows = 32;
    LargeMapLayout layout_;
    LargeV4Geometry geometry_;
    QPointer<QWidget> frmInjScale;
    GridEditor fuelEditor_, ignEditor_;

    // ---- Settings files ----
    void setUpSettingsFiles();
    // ---- Live cursor and PWM page ----
    void setUpLiveCursor();
    void setUpPwmPage();
    PwmPage pwmPage_;
    // Analyser page.
    void connectAnalyserPage();
    // ---- Map transfers in framed packets (largev4transfer.cpp)
    struct FramedRead;
    struct FramedWrite;
    void connectTransfers();
    void readFramedMap(const FramedRead& read);
    void writeFramedMap(const FramedWrite& write);
    // Kept for the older ECUs, which answer on the line itself; nothing calls them.
    bool readFuelSync();
    bool readIgnSync(bool p);
};
