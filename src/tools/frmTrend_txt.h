#pragma once
// The data-log viewer ("Datalog & Simulation"), one instance, created on first use; closing it
// destroys it. It shows a data-log file as up to five trend lines, a page of rows at a time, and
// replays a loaded log into the main window's live display as if the ECU sent it. It also shows
// the ECU's crank and cam scope samples: the link pushes each decoded sample into its scope
// table, and a 500 ms timer draws that table into the same picture.
#include "basic/value.h"
#include "tools/cTrendline_New.h"
#include "tools/clsTXTdata.h"
#include "widgets/trendtrace.h"

#include "platform/singlewindow.h"

#include <QString>
#include <QWidget>
#include <array>
#include <cstdint>

class PictureBox;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

// The rows of the log a page shows: viewFrom to viewTo (both drawn, so neighbouring pages share
// their boundary row), and the page size last settled.
struct LogPage {
    int32_t viewFrom = 0;
    int32_t viewTo = 0;
    int32_t pagePoints = 0;
    bool operator==(const LogPage&) const = default;
};

// The page rules, with rows the rows loaded and size the page size asked for. A page never starts
// below row 0 and never ends past the last loaded row.
// A new page size: the page keeps its start unless it would then end past the last row.
LogPage pageForSize(LogPage page, int32_t rows, int32_t size);
// "Next": the following page; near the end the page ends at the last row instead (starting at
// row 2 when the log is shorter than the page size).
LogPage nextPage(LogPage page, int32_t rows, int32_t size);
// "Prev": the page before; near the start rows 0 to size, cut at the last row.
LogPage previousPage(LogPage page, int32_t rows, int32_t size);
// A page size as a box's text gives it: its leading number, whole, held to 0..100,000.
int32_t pageSizeOf(const QString& text);

// The replay's next tick interval in milliseconds for the speed factor S and the log's rows a
// second R: 100 / (S + 1) * (1000 / R / 1.33), whole, held to 1..65535. Where that has no
// value (R <= 0, S = -1, a result that is not finite) the previous interval stays.
int replayInterval(double speedFactor, double rowsPerSecond, int previous);

// The window's caption after a load: the plain caption when the file loaded whole, else why not.
QString loadCaption(const clsTXTdata::LoadOutcome& outcome);

class frmTrend_txt : public QWidget, public SingleWindow<frmTrend_txt> {
    Q_OBJECT
    friend class SingleWindow<frmTrend_txt>;

  public:
    static inline const QString caption = QStringLiteral("Datalog & Simulation");

    // The scope table, laid out as the trend plots read their tables: traces 0..4; position 0
    // the trace's name (an empty name hides it), 1 its unit, 2..2000 the samples with the newest
    // at 2. Trace 0 is "CAM", trace 1 "CRANK", both in "v".
    static constexpr int scopeTraceCount = 5;
    static constexpr int scopeLastPosition = 2000;
    trendArray scopeTrendData;

    // The loaded log and the plot that draws it (and the scope table) into Picture1.
    clsTXTdata source;
    cTrendline_New trend;
    // The page shown.
    int32_t viewFrom = 0;
    int32_t viewTo = 0;
    int32_t pagePoints = 0;
    // The log column each trace slot draws; 0 draws nothing.
    std::array<int32_t, 5> traceColumns{};

    QGroupBox* Frame1 = nullptr;
    QComboBox* Combo1 = nullptr;
    QComboBox* Combo2 = nullptr;
    QComboBox* Combo3 = nullptr;
    QComboBox* Combo4 = nullptr;
    QComboBox* Combo5 = nullptr;
    QLabel* Label2 = nullptr;
    QComboBox* Combopoints = nullptr;
    QLabel* lblMaxpoints = nullptr;
    QLabel* Label1 = nullptr;
    QComboBox* Combo6 = nullptr;
    QCheckBox* chkAutoSetpoint = nullptr;
    QLineEdit* Textsim = nullptr;
    QPushButton* btnSimulate = nullptr;
    QPushButton* btnLoad = nullptr;
    QPushButton* btnNext = nullptr;
    QPushButton* btnPrev = nullptr;
    QCheckBox* CheckWithLimits = nullptr;
    PictureBox* Picture1 = nullptr;

    // The replay's tick (50 ms at first, then as each row asks).
    QTimer* TimerSim = nullptr;
    // Redraws the scope table every 500 ms once the first scope sample has arrived.
    QTimer* TimerScope = nullptr;
    // Never started; its handler is the redraw the controls call.
    QTimer* Timer1 = nullptr;

    // The trace selectors Combo1..Combo5 in slot order.
    std::array<QComboBox*, 5> traceSelectors() const { return {Combo1, Combo2, Combo3, Combo4, Combo5}; }

    // One scope sample: moves the samples of trace indx one place older (the oldest drops out),
    // stores value as the newest, switches TimerScope on and sets the plot to 1890 drawn
    // points, resolution 10 and no automatic scaling. trendID is not used. A trace outside
    // 0..4 raises error 9.
    void updateScopeTrendData(const Value& value, int16_t indx, int16_t trendID);

    // The window's size rule: at least 10500 x 3900 twips, the frame along the top and the
    // picture below it; then the redraw. A failure goes to the system event log.
    void Form_Resize();

  public slots:
    // The redraw: trace columns and plot settings from the controls, then the page's rows when
    // a log is loaded. A failure ends it silently.
    void Timer1_Timer();
    void TimerScope_Timer();
    // One replay step: the next row into the live values, the next interval, the main window's
    // live refresh and its received-byte label showing the next row.
    void TimerSim_Timer();
    void Combopoints_Click();
    void btnNext_Click();
    void btnPrev_Click();
    void btnLoad_Click();
    void btnSimulate_Click();
    void chkAutoSetpoint_Click();

    // Shown the first time, the window is placed where it lies whole on its screen.
    void setVisible(bool visible) override;

  protected:
    void resizeEvent(QResizeEvent* event) override;

  public:
    // Unloading stops the replay.
    ~frmTrend_txt() override;

  private:
    frmTrend_txt();
    void buildControls();
    void fillLists();
    LogPage page() const { return {viewFrom, viewTo, pagePoints}; }
    void showPage(const LogPage& page);
    int32_t rowsLoaded() const;
    bool placedOnScreen_ = false;
};
