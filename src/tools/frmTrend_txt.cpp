/*
 * Shows a loaded data log as trend lines one page at a time, replays it row by row on a timer, and
 * draws incoming scope samples into the same picture. Controls hold part of the state: the row
 * count is read back from a label, and the page size, trace choices and top of scale are read from
 * the lists when needed. Page changes pass through free functions that compute a new LogPage, then
 * through showPage, which stores it and redraws. The log view and the scope table share one plot
 * object, so each sets the plot values it depends on before drawing.
 */
#include "frmTrend_txt.h"

#include "basic/numbers.h"
#include "data/filedialogs.h"
#include "link/host.h"
#include "link/messagewindows.h"
#include "platform/controls.h"
#include "platform/errors.h"
#include "platform/eventlog.h"
#include "platform/picturebox.h"
#include "platform/programfolder.h"
#include "platform/prompts.h"
#include "platform/screenfit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QTimer>
#include <algorithm>
#include <cmath>

namespace {
// The order carries meaning: a trace's log column is its place in this list less one, so "RPM" at
// index 2 reads column 1 and "MAP" at index 6 reads column 5. Inserting or moving an entry shifts
// the columns of those after it.
const QStringList traceItems{"none",     "Time",   "RPM",     "Twater",   "Tair",       "Voltage", "MAP",
                             "Throttle", "Lambda", "InjTime", "idlePID1", "BoostPID2",  "K-type",  "IgnAdv",
                             "T1",       "T2",     "T3",      "T4",       "V1",         "V2",      "V3",
                             "V4",       "Accel",  "Kartta",  "Debug",    "updateSpeed"};
const QStringList pageSizeItems{"500", "1000", "2000", "5000", "10000", "25000", "50000", "250", "100"};
const QStringList maxValueItems{"50",  "100", "150", "200", "300",  "400",  "500",
                                "600", "700", "800", "900", "1000", "1200", "1500"};
// Each default is looked up by text in traceItems. A name missing there would give index -1, which
// leaves that selector without a choice and its slot at column 0.
const std::array<const char*, 5> traceDefaults{"RPM", "MAP", "Throttle", "Lambda", "InjTime"};

constexpr double leastWidthTwips = 10500;
constexpr double leastHeightTwips = 3900;

// A number a control's text starts with; 0 where it has none or is beyond range.
double leadingNumberOr0(const QString& text) {
    try {
        return leadingNumber(text);
    } catch (const std::exception&) {
        return 0;
    }
}

// Clamping comes before the cast, so a huge number cannot overflow int32_t: "-5" gives 0, and
// "250000" gives the last row the log table can hold.
int32_t wholeRows(double rows) {
    return int32_t(std::clamp(roundHalfEven(rows), 0.0, double(clsTXTdata::lastRow)));
}
} // namespace

// With 6000 rows, a page starting at 3000 and a new size of 5000, the end would be 8000, so the
// page becomes 1000 to 6000. With no rows loaded it collapses to 0 to 0.
LogPage pageForSize(LogPage page, int32_t rows, int32_t size) {
    page.pagePoints = std::min(size, rows);
    if (rows < page.viewFrom + page.pagePoints) {
        page.viewTo = rows;
        page.viewFrom = std::max(0, page.viewTo - page.pagePoints);
    } else {
        page.viewTo = page.viewFrom + page.pagePoints;
    }
    return page;
}

// The current page's length decides whether a full step still fits, while the asked size sets the
// length of the last page. With 2500 rows and size 1000, page 1000 to 2000 would reach 3000, so it
// becomes 1500 to 2500 and overlaps the page before.
LogPage nextPage(LogPage page, int32_t rows, int32_t size) {
    if (rows < page.viewTo + page.pagePoints) {
        page.viewTo = rows;
        page.viewFrom = page.viewTo - size;
        // The minimum with viewTo keeps the start from passing the end when the log has fewer than
        // two rows; an empty log gives 0 to 0.
        if (page.viewFrom < 0) page.viewFrom = std::min(2, page.viewTo);
    } else {
        page.viewFrom = page.viewTo;
        page.viewTo += page.pagePoints;
    }
    // The length is taken again from the ends because a page cut by the log's size is shorter than
    // asked, and the next step is measured with it.
    page.pagePoints = page.viewTo - page.viewFrom;
    return page;
}

// Going back from 1500 to 2500 at size 1000 gives 500 to 1500; once more would start at -500, so
// the first page, 0 to 1000, is shown.
LogPage previousPage(LogPage page, int32_t rows, int32_t size) {
    if (page.viewFrom - page.pagePoints < 0) {
        page.viewFrom = 0;
        page.viewTo = std::min(size, rows);
    } else {
        page.viewTo = page.viewFrom;
        // The test above used the old page length, but the step uses the size now asked for. A
        // larger size typed since then could pass row 0, hence the limit.
        page.viewFrom = std::max(0, page.viewFrom - size);
    }
    page.pagePoints = page.viewTo - page.viewFrom;
    return page;
}

int32_t pageSizeOf(const QString& text) {
    return wholeRows(leadingNumberOr0(text));
}

int replayInterval(double speedFactor, double rowsPerSecond, int previous) {
    // Written as a negated comparison so that a rate that is not a number is refused along with
    // zero and negative ones.
    if (!(rowsPerSecond > 0) || speedFactor + 1 == 0) return previous;
    // For factor 100 and 20 rows a second this is 100 / 101 * (50 / 1.33), about 37.2, so the tick
    // is 37 ms. A larger factor shortens the interval.
    const double interval = roundHalfEven(100 / (speedFactor + 1) * (1000 / rowsPerSecond / 1.33));
    if (!std::isfinite(interval)) return previous;
    // A factor below -1 makes the result negative, and a very fast log rounds it to 0; both become
    // 1 ms, so the timer does not fire on every pass of the event loop.
    return int(std::clamp(interval, 1.0, 65535.0));
}

QString loadCaption(const clsTXTdata::LoadOutcome& outcome) {
    using End = clsTXTdata::LoadOutcome::End;
    switch (outcome.end) {
    case End::Complete:
        return frmTrend_txt::caption;
    case End::Cut:
        return frmTrend_txt::caption +
               QStringLiteral(" - first %1 rows of a longer log").arg(clsTXTdata::lastRow);
    case End::Stopped:
        return frmTrend_txt::caption +
               QStringLiteral(" - stopped at line %1: %2").arg(outcome.line).arg(outcome.reason);
    case End::NotOpened:
        return frmTrend_txt::caption + QStringLiteral(" - cannot open: ") + outcome.reason;
    }
    return frmTrend_txt::caption;
}

frmTrend_txt::frmTrend_txt() : scopeTrendData(newTrendArray(scopeTraceCount - 1, scopeLastPosition)) {
    setObjectName(QStringLiteral("frmTrend_txt"));
    setWindowTitle(caption);
    // Closed by the user, the window is destroyed and created again on next use.
    setAttribute(Qt::WA_DeleteOnClose);
    resize(twipsToPixels(10305), twipsToPixels(7410));
    if (LinkHost* host = linkHost())
        if (QWidget* main = host->hostWindow()) setWindowIcon(main->windowIcon());

    // The controls must exist before fillLists, which selects entries in them and reads the row
    // label.
    buildControls();
    // Choosing the defaults settles the page before the plot draws anything.
    fillLists();

    trend.maxX = 1720;
    trend.maxY = 200;
    trend.minY = 0;
    trend.Resolution = 5;
    trend.PicBox = Picture1;

    // The layout is done here by hand because Qt holds back the resize event of a window not yet
    // shown. The 10305 twips set above are below the least width, so this call widens the window
    // to 10500.
    Form_Resize();
    Timer1->stop();
    Timer1_Timer();
}

frmTrend_txt::~frmTrend_txt() {
    TimerSim->stop();
    Timer1->stop();
}

void frmTrend_txt::buildControls() {
    using namespace controls;
    Frame1 = named(new QGroupBox(QStringLiteral("Select trendlines"), this), "Frame1");
    const std::array<const char*, 5> selectorNames{"Combo1", "Combo2", "Combo3", "Combo4", "Combo5"};
    std::array<QComboBox*, 5> selectors{};
    // 1500 apart as designed; 50 wider than the design's 1400, so "updateSpeed" shows whole.
    for (size_t k = 0; k < selectors.size(); ++k) {
        selectors[k] = list(Frame1, selectorNames[k]);
        // The fifth selector starts at 6120 and ends at 7570, just short of the "Points:" label at
        // 7680.
        place(selectors[k], 120 + double(k) * 1500, 240, 1450, 315);
    }
    Combo1 = selectors[0];
    Combo2 = selectors[1];
    Combo3 = selectors[2];
    Combo4 = selectors[3];
    Combo5 = selectors[4];

    Label2 = label(Frame1, "Label2", QStringLiteral("Points:"));
    place(Label2, 7680, 270, 600, 255);
    Combopoints = list(Frame1, "Combopoints");
    Combopoints->setEditable(true);
    place(Combopoints, 8300, 240, 1000, 315);
    lblMaxpoints = label(Frame1, "lblMaxpoints", QString());
    place(lblMaxpoints, 8300, 620, 1000, 255);

    Label1 = label(Frame1, "Label1", QStringLiteral("Max value"));
    place(Label1, 120, 640, 800, 255);
    Combo6 = list(Frame1, "Combo6");
    place(Combo6, 960, 600, 900, 315);
    chkAutoSetpoint = checkBox(Frame1, "chkAutoSetpoint", QStringLiteral("Auto"));
    place(chkAutoSetpoint, 1960, 620, 800, 255);
    Textsim = named(new QLineEdit(QStringLiteral("100"), Frame1), "Textsim");
    place(Textsim, 2880, 600, 600, 315);
    btnSimulate = button(Frame1, "btnSimulate", QStringLiteral("Simulate"));
    btnSimulate->setEnabled(false);
    place(btnSimulate, 3560, 590, 1100, 340);
    btnLoad = button(Frame1, "btnLoad", QStringLiteral("Load  file"));
    place(btnLoad, 4760, 590, 1100, 340);
    btnPrev = button(Frame1, "btnPrev", QStringLiteral("Prev"));
    place(btnPrev, 5960, 590, 800, 340);
    btnNext = button(Frame1, "btnNext", QStringLiteral("Next"));
    place(btnNext, 6860, 590, 800, 340);
    CheckWithLimits = checkBox(Frame1, "CheckWithLimits", QStringLiteral("Show with limits"));
    CheckWithLimits->setVisible(false);
    place(CheckWithLimits, 9400, 620, 1500, 255);

    Picture1 = named(new PictureBox(this), "Picture1");

    TimerSim = timer(this, "TimerSim", 50);
    TimerScope = timer(this, "TimerScope", 500);
    Timer1 = timer(this, "Timer1", 3000);
    connect(TimerSim, &QTimer::timeout, this, &frmTrend_txt::TimerSim_Timer);
    connect(TimerScope, &QTimer::timeout, this, &frmTrend_txt::TimerScope_Timer);
    connect(Timer1, &QTimer::timeout, this, &frmTrend_txt::Timer1_Timer);

    // The selector members must be assigned by now, since traceSelectors copies their pointers.
    // The activated signal comes from a user's choice and not from setCurrentIndex, so filling the
    // lists does not trigger these handlers.
    for (QComboBox* selector : traceSelectors())
        connect(selector, &QComboBox::activated, this, [this](int) { Timer1_Timer(); });
    connect(Combo6, &QComboBox::activated, this, [this](int) { Timer1_Timer(); });
    connect(Combopoints, &QComboBox::activated, this, [this](int) { Combopoints_Click(); });
    connect(chkAutoSetpoint, &QCheckBox::clicked, this, [this] { chkAutoSetpoint_Click(); });
    connect(btnNext, &QPushButton::clicked, this, [this] { btnNext_Click(); });
    connect(btnPrev, &QPushButton::clicked, this, [this] { btnPrev_Click(); });
    connect(btnLoad, &QPushButton::clicked, this, [this] { btnLoad_Click(); });
    connect(btnSimulate, &QPushButton::clicked, this, [this] { btnSimulate_Click(); });
}

void frmTrend_txt::fillLists() {
    Combo6->addItems(maxValueItems);
    Combo6->setCurrentIndex(int(maxValueItems.indexOf("800")));
    Combopoints->addItems(pageSizeItems);
    Combopoints->setCurrentIndex(int(pageSizeItems.indexOf("10000")));
    // Called directly because setting the index in code does not emit activated. The row label is
    // still empty, so the page settles at 0 to 0.
    Combopoints_Click();
    const auto selectors = traceSelectors();
    for (size_t k = 0; k < selectors.size(); ++k) {
        selectors[k]->addItems(traceItems);
        selectors[k]->setCurrentIndex(int(traceItems.indexOf(traceDefaults[k])));
    }
    scopeTrendData[0][0] = Value("CAM");
    scopeTrendData[0][1] = Value("v");
    scopeTrendData[1][0] = Value("CRANK");
    scopeTrendData[1][1] = Value("v");
}

// The label is the store of the row count as well as its display, so its text must begin with the
// plain number. Before the first load it is empty and counts as 0.
int32_t frmTrend_txt::rowsLoaded() const {
    return wholeRows(leadingNumberOr0(lblMaxpoints->text()));
}

// The three values are stored before the redraw because Timer1_Timer reads them from the members.
void frmTrend_txt::showPage(const LogPage& page) {
    viewFrom = page.viewFrom;
    viewTo = page.viewTo;
    pagePoints = page.pagePoints;
    Timer1_Timer();
}

void frmTrend_txt::Combopoints_Click() {
    showPage(pageForSize(page(), rowsLoaded(), pageSizeOf(Combopoints->currentText())));
}

// The size is read from the box at each press, so a typed value counts here even if no list entry
// was chosen.
void frmTrend_txt::btnNext_Click() {
    showPage(nextPage(page(), rowsLoaded(), pageSizeOf(Combopoints->currentText())));
}

void frmTrend_txt::btnPrev_Click() {
    showPage(previousPage(page(), rowsLoaded(), pageSizeOf(Combopoints->currentText())));
}

void frmTrend_txt::btnLoad_Click() {
    // Its dialog waits until a transfer or a received frame's handling it was pressed in ended.
    if (Prompts::askWhenNotHeld(this, [this] { btnLoad_Click(); })) return;
    const QString file =
        openFileDialog(programFolder(), QStringLiteral("All Files|*.*"), QStringLiteral("*.*"));
    if (file.isEmpty()) return;
    source.LoadFromFile(file);
    setWindowTitle(loadCaption(source.lastLoad()));
    // The label must be set before Combopoints_Click, which limits the page by it. That call keeps
    // the earlier page's start if the new log is long enough, and otherwise moves the page back to
    // end at the last row.
    lblMaxpoints->setText(QString::number(source.ItemCount()));
    Combopoints_Click();
    // The redraw draws nothing without rows: the earlier log's picture goes with its rows.
    if (source.ItemCount() == 0) Picture1->cls();
    btnSimulate->setEnabled(true);
}

void frmTrend_txt::chkAutoSetpoint_Click() {
    // The redraw does not copy this box into the plot as it does the lists, so the setting is
    // passed on here.
    trend.AutoScale = chkAutoSetpoint->isChecked();
    Timer1_Timer();
}

void frmTrend_txt::Timer1_Timer() {
    // The lists choose their defaults before the plot has its picture.
    if (!trend.PicBox) return;
    try {
        const auto selectors = traceSelectors();
        // "none" and "Time" both end as column 0, which draws nothing. The lower limit also covers
        // a selector without a choice, whose index is -1.
        for (size_t k = 0; k < selectors.size(); ++k)
            traceColumns[k] = selectors[k]->currentText() == QLatin1String("none")
                                  ? 0
                                  : std::max(0, selectors[k]->currentIndex() - 1);
        // Unlike leadingNumberOr0, this reading throws when the text has no number, which skips
        // the drawing instead of using a scale top of 0.
        trend.maxY = toInt32(roundHalfEven(leadingNumber(Combo6->currentText())));
        trend.minY = 0;
        trend.Resolution = 10;
        // These are set at every redraw, since the plot object also serves the scope table and
        // keeps no page of its own between calls.
        trend.m_Xfrom = viewFrom;
        trend.m_Xto = viewTo;
        trend.ToRight = true;
        trend.maxX = pagePoints;
        if (leadingNumberOr0(lblMaxpoints->text()) > 0) trend.DrawSQLTrend(&source, traceColumns, false);
    } catch (const std::exception&) {
        // A page that cannot be drawn leaves the picture as it stands.
    }
}

void frmTrend_txt::setVisible(bool visible) {
    // Placing happens before the base call so that the window appears in its final spot. The flag
    // limits it to the first showing, so a window hidden and shown again stays where the user
    // moved it.
    if (visible && !placedOnScreen_) {
        placedOnScreen_ = true;
        placeWindowOnScreen(this, availableScreenGeometry(this),
                            QSize(twipsToPixels(leastWidthTwips), twipsToPixels(leastHeightTwips)));
    }
    QWidget::setVisible(visible);
}

void frmTrend_txt::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    Form_Resize();
}

void frmTrend_txt::Form_Resize() {
    // A resize can arrive before buildControls has made the picture, and a minimized window has no
    // useful size to lay out.
    if (isMinimized() || !Picture1) return;
    try {
        const double width = std::max(pixelsToTwips(this->width()), leastWidthTwips);
        const double height = std::max(pixelsToTwips(this->height()), leastHeightTwips);
        // On a visible window this can re-enter through resizeEvent before the lines below run.
        // They use the raised width and height rather than the widget's own, so the layout fits
        // the least size either way.
        if (width > pixelsToTwips(this->width()) || height > pixelsToTwips(this->height()))
            resize(twipsToPixels(width), twipsToPixels(height));
        // At the least size of 10500 x 3900 the picture is 10300 x 2700, starting at 1100 where
        // the frame ends and leaving 100 free at the right and bottom.
        controls::place(Picture1, 100, 1100, width - 200, height - 1200);
        controls::place(Frame1, 100, 100, width - 200, 1000);
        Timer1_Timer();
    } catch (const std::exception& e) {
        writeEventLog(QStringLiteral("Error trend_resize: ") + errorDescription(e) +
                      QString::number(errorNumber(e)));
    }
}

void frmTrend_txt::btnSimulate_Click() {
    // The replay feeds the live display itself: the ECU's records must not mix with it.
    if (LinkHost* host = linkHost(); host && host->connected()) host->toggleConnection();
    // The timer itself records whether a replay runs, so the button's text has to change wherever
    // the timer is stopped: here, when no row follows, and after a failure.
    if (TimerSim->isActive()) {
        TimerSim->stop();
        btnSimulate->setText(QStringLiteral("Simulate"));
    } else {
        TimerSim->start();
        btnSimulate->setText(QStringLiteral("STOP"));
    }
}

void frmTrend_txt::TimerSim_Timer() {
    try {
        // Reaching the end does not leave the handler: the refresh below still runs. Setting the
        // interval of a stopped QTimer does not start it again.
        if (!source.getNextSimDataPacket()) {
            TimerSim->stop();
            btnSimulate->setText(QStringLiteral("Simulate"));
        }
        TimerSim->setInterval(
            replayInterval(leadingNumberOr0(Textsim->text()), source.getSimSpeed(), TimerSim->interval()));
        if (messageWindows().liveRefresh) messageWindows().liveRefresh();
        if (LinkHost* host = linkHost()) host->showReceivedBytes(QString::number(source.currentSimPlace()));
    } catch (const std::exception& e) {
        // A tick runs from the event loop: a failure stops the replay rather than the program.
        TimerSim->stop();
        btnSimulate->setText(QStringLiteral("Simulate"));
        writeEventLog(QStringLiteral("Error TimerSim: ") + errorDescription(e) +
                      QString::number(errorNumber(e)));
    }
}

void frmTrend_txt::updateScopeTrendData(const Value& value, int16_t indx, int16_t) {
    // The check must come before the cast below, which would turn a negative index into a huge
    // one.
    checkSubscript(indx, scopeTraceCount - 1);
    // Positions 2..1999 move to 3..2000; the sample at 2000 drops out.
    scopeTrendData[static_cast<size_t>(indx)].push(value);
    // Starting a running QTimer restarts its wait, so samples arriving faster than every 500 ms
    // would keep putting off the redraw without this test.
    if (!TimerScope->isActive()) TimerScope->start();
    trend.DrawPoints = 1890;
    trend.Resolution = 10;
    trend.AutoScale = false;
}

// Drawing on a timer rather than per sample keeps the cost steady however fast samples arrive;
// those of one interval appear together.
void frmTrend_txt::TimerScope_Timer() {
    trend.DrawTrend(scopeTrendData, false);
}
