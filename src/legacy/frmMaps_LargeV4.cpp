/*
 * Runs a 32 by 32 map window that shows fuel, ignition, PWM and analyser values as cell grids on
 * tabbed pages. The constructor creates one design cell per grid and wires the handlers. Form_Load
 * then computes a geometry in twips from the screen width, multiplies labels and cells, and places
 * the controls. The fuel, ignition and analyser cells sit on an inner frame behind a smaller clip
 * frame, so scrolling moves that frame and rewrites captions from the shared axis arrays. Key
 * edits change the working copies and may also go to the ECU as single-cell packets.
 */
#include "legacy/frmMaps_LargeV4.h"

#include "basic/numbers.h"
#include "data/globals.h"
#include "legacy/eeoffsets.h"
#include "legacy/frmMaps_Large.h"
#include "legacy/largemapwidgets.h"
#include "legacy/largetransfer.h"
#include "legacy/mapdisplay.h"
#include "legacy/mapmarks.h"
#include "link/compacket.h"
#include "link/host.h"
#include "link/protocol.h"
#include "platform/controls.h"
#include "platform/pacer.h"
#include "platform/prompts.h"
#include "platform/textboxgrid.h"
#include "platform/twips.h"
#include "platform/windowteardown.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStringList>
#include <QTabBar>
#include <QTimer>

using namespace controls;

namespace {

const QColor white(255, 255, 255);

// buildLeds splits this at the semicolons and reads entries 0 to 15 by index, so the list must
// keep at least sixteen entries, in the order of the lamps.
const char* const statusCaptions = "Warn Active;Warn LED;RPM lim;Ign Cut;Fuel Cut;Shut DOWN;6;7;8;9;10;11;"
                                   "Inj Start Err;Inj Stop Err;Ign Start Err;Ign Stop Err";

} // namespace

// Cells are numbered row by row, and the rectangle is relative to the inner frame, without the
// label margins. Index 33 is row 1, column 1, and so starts at 1.1 cell widths and 1.1 cell
// heights.
QRectF LargeV4Geometry::cellRect(int index) const {
    const int r = index / largeV4Columns, c = index % largeV4Columns;
    return {c * cellPitch.x(), r * cellPitch.y(), cell.width(), cell.height()};
}

// Derives the frame and label rectangles from one cell size, in twips. The pitch of 1.1 cells
// leaves a gap of a tenth: a 645 by 285 cell gives a pitch of 709.5 by 313.5, and the first rpm
// label starts at 809.5.
LargeV4Geometry largeV4Geometry(QSizeF cell) {
    LargeV4Geometry g;
    const double w = cell.width(), h = cell.height();
    g.cell = cell;
    g.cellPitch = QPointF(1.1 * w, 1.1 * h);
    for (int r = 0; r < largeV4Rows; ++r)
        g.loadLabels[size_t(r)] = QRectF(100, (r + 1) * 1.1 * h + 200, w, h);
    for (int c = 0; c < largeV4Columns; ++c)
        g.rpmLabels[size_t(c)] = QRectF((c + 1) * 1.1 * w + 100, 200, w, h);
    const double labelTop24 = g.loadLabels[24].top();
    g.outerFrame = QRectF(0, 0, 25 * 1.1 * w + 200, g.loadLabels[25].top() + h + 100);
    // The clip starts at the first labels' left and top edges, so inner cell 0 lines up with them.
    // Its width is 24 pitches. Its height works out at 25 pitches plus one cell, 28.5 cell
    // heights, which ends exactly at the bottom of the 26th row.
    g.clip = QRectF(g.rpmLabels[0].left(), g.loadLabels[0].top(), 24 * 1.1 * w, labelTop24 + h - 200);
    // The analyser's clip has the same origin and width but is 200 twips taller.
    g.analyserClip = QRectF(g.clip.topLeft(), QSizeF(g.clip.width(), labelTop24 + h));
    // The inner frame spans the full 32 by 32 cells, so there is still content behind the clip
    // when it is shifted to the last page.
    g.inner = QRectF(0, 0, 32 * 1.1 * w + 200, g.loadLabels[31].top() + h + 100);
    return g;
}

// buildDesign must come first, because the later steps work on the controls it creates. The
// constructor does not call Form_Load; until that has run, the grids and label rows hold only
// their design elements.
frmMaps_LargeV4::frmMaps_LargeV4(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("frmMaps_LargeV4"));
    setWindowTitle(QStringLiteral("Velkora Tuner, Maps, Large V4"));
    setWindowFlags(Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                   Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFont(largeMapFont(8.25));
    buildDesign();
    setUpEditors();
    setUpSettingsFiles();
    setUpLiveCursor();
    setUpPwmPage();
    connectAnalyserPage();
    connectTransfers();
}

// Form_Unload is called here as well as from closeEvent, because a window destroyed without being
// closed would otherwise leave the injector rescaling dialog open. A window that is closed and
// then destroyed passes through it twice.
frmMaps_LargeV4::~frmMaps_LargeV4() {
    dropFocusForTeardown(this);
    Form_Unload();
}

// Creates the controls with their designed sizes and almost no positions; applyScreenWidth and
// placeControls settle those later from the screen width.
void frmMaps_LargeV4::buildDesign() {
    TabStrip1 = buildLargeMapTabs(this, picOptions, [this] { TabStrip1_Click(); });

    // A paged grid: outer frame with the axis labels, a clip frame and the inner frame of cells.
    auto pagedGrid = [](QWidget* page, const char* frameName, const char* caption, const char* clipName,
                        const char* innerName, QWidget*& clip, QWidget*& inner, TextBoxGrid*& grid,
                        const char* gridName, std::vector<QLabel*>& rpm, const char* rpmName,
                        std::vector<QLabel*>& load, const char* loadName) {
        auto* frame = named(new QGroupBox(QString::fromLatin1(caption), page), frameName);
        rpm = designedAxisLabels(frame, rpmName, "RPM");
        load = designedAxisLabels(frame, loadName, "kuorma");
        // Qt cuts a child off at its parent's edges. With the cells in a frame inside this one,
        // paging only has to move the inner frame, while the axis labels, children of the outer
        // frame, stay where they are.
        clip = named(new QWidget(frame), clipName);
        inner = named(new QWidget(clip), innerName);
        inner->setAutoFillBackground(true);
        grid = designedCellGrid(inner, gridName, {645, 285});
        return frame;
    };
    FrameFuel = pagedGrid(picOptions[0], "FrameFuel", "Fuel injection MAP", "FrameFuel3", "FrameFuel2",
                          FrameFuel3, FrameFuel2, txtFuel, "txtFuel", lblRpmF, "lblRpmF", lblMapF, "lblMapF");
    btnReadFuel = button(picOptions[0], "btnReadFuel", "Read Fuel Values");
    btnWriteFuel = button(picOptions[0], "btnWriteFuel", "Send Fuel Values");
    btnWriteFuel->setToolTip(QString::fromUtf8("Lähetä ja talleta tiedot autoon"));
    btnInjScale = button(picOptions[0], "btnInjScale", "InjScale");
    btnInjScale->setToolTip(QString::fromUtf8("Skaalaa bensakartta uudelleen eri suuttimille, paineelle..."));
    connect(btnInjScale, &QPushButton::clicked, this, [this] { btnInjScale_Click(); });

    FrameIgn = pagedGrid(picOptions[1], "FrameIgn", "Ignition MAP", "FrameIgn3", "FrameIgn2", FrameIgn3,
                         FrameIgn2, txtIgn, "txtIgn", lblRpmI, "lblRpmI", lblMapI, "lblMapI");
    btnReadIgn = button(picOptions[1], "btnReadIgn", "Read Ign Values");
    btnWriteIgn = button(picOptions[1], "btnWriteIgn", "Send Ign Values");

    // The PWM page has no clip or inner frame: its cells are direct children of the group box. It
    // therefore does not scroll, and Form_Load positions its cells from the label rectangles
    // instead of cellRect.
    FramePWM = named(new QGroupBox(QStringLiteral("PWM MAP"), picOptions[2]), "FramePWM");
    lblRpmP = designedAxisLabels(FramePWM, "lblRpmP", "RPM");
    lblMapP = designedAxisLabels(FramePWM, "lblMapP", "kuorma");
    txtPWM = designedCellGrid(FramePWM, "txtPWM", {645, 285});
    btnReadPWM = button(picOptions[2], "btnReadPWM", "Read PWM values");
    btnSavePWM = button(picOptions[2], "btnSavePWM", "Save PWM values");

    FrameInjAnalys =
        pagedGrid(picOptions[3], "FrameInjAnalys", "Injection Analyser", "FrameIA3", "FrameIA2", FrameIA3,
                  FrameIA2, txtInjAnalys, "txtInjAnalys", lblRpmIA, "lblRpmIA", lblMapIA, "lblMapIA");
    txtInjAnalys->setToolTip(0, numberText(12.5f));
    chkInjAnal = checkBox(picOptions[3], "chkInjAnal", "Show Injection analyser");
    connect(chkInjAnal, &QCheckBox::clicked, this, [this] { chkInjAnal_Click(); });
    chkUseTuningAgent = checkBox(picOptions[3], "chkUseTuningAgent", "Tuning Agent");
    chkSimplemode = checkBox(picOptions[3], "chkSimplemode", "simple mode");
    chkModifyInjSetpoint = checkBox(picOptions[3], "chkModifyInjSetpoint", "Modify lambda setpoints");
    btnSaveLambdaSetpoint = button(picOptions[3], "btnSaveLambdaSetpoint", "Save Lambda");
    btnloadLambdaSetpoint = button(picOptions[3], "btnloadLambdaSetpoint", "Load Lambda");
    btnReadWBOLog = button(picOptions[3], "btnReadWBOLog", "Read LOG from ECU");

    frameMisc = named(new QGroupBox(QStringLiteral("Misc"), this), "frameMisc");
    // Lamp and caption 0 are the pattern: buildLeds reads their left edge, the caption's size and
    // the lamp's top to lay out the other fifteen.
    lblStatus2.push_back(element(label(frameMisc, "lblStatus2", QString()), "lblStatus2", 0));
    imgStatus2Led.push_back(element(label(frameMisc, "imgStatus2Led", QString()), "imgStatus2Led", 0));
    place(lblStatus2[0], 120, 360, 1605, 255);
    place(imgStatus2Led[0], 1800, 360, 255, 255);
    imgStatus2Led[0]->setScaledContents(true);

    HScroll1 = named(new QScrollBar(Qt::Horizontal, this), "HScroll1");
    VScroll1 = named(new QScrollBar(Qt::Vertical, this), "VScroll1");
    connect(HScroll1, &QScrollBar::valueChanged, this, [this] { HScroll1_Change(); });
    connect(VScroll1, &QScrollBar::valueChanged, this, [this] { VScroll1_Change(); });
    chkShowPwm = checkBox(this, "chkShowPwm", "Show PWM table");
    // The clicked signal comes from the user and not from setChecked, so code that ticks this box
    // or chkInjAnal has to call the handler itself, as Form_Load does.
    connect(chkShowPwm, &QCheckBox::clicked, this, [this] { chkShowPwm_Click(); });
    chkOnlineChanges = checkBox(this, "chkOnlineChanges", "Realtime changes");
    chkTrace = checkBox(this, "chkTrace", "Trace map");
    chkFocusOnMAP = checkBox(this, "chkFocusOnMAP", "Lock focus");
    btnHelp = button(this, "btnHelp", "Help");
    connect(btnHelp, &QPushButton::clicked, this, [this] { btnHelp_Click(); });
    btnShow3D = button(this, "btnShow3D", "Show 3D map");
    btnParams = button(this, "btnParams", "Asetukset");
    btnLoad = button(this, "btnLoad", "Hae arvot tiedostosta");
    btnSave = button(this, "btnSave", "Talleta arvot tiedostoon");
    imgAgentLed = label(this, "imgAgentLed", QString());
    // Their designed sizes, most of them shared with the older large window; the load places them.
    const LargeMapDesign design;
    const struct {
        QWidget* control;
        QSizeF size;
    } designedSizes[] = {{chkShowPwm, design.showPwmBox},
                         {chkOnlineChanges, design.onlineChangesBox},
                         {chkTrace, design.traceBox},
                         {chkFocusOnMAP, design.traceBox},
                         {btnHelp, design.helpButton},
                         {btnShow3D, design.readButton},
                         {btnParams, {1455, 375}},
                         {btnLoad, design.loadButton},
                         {btnSave, design.saveButton},
                         {chkInjAnal, design.injAnalBox},
                         {chkUseTuningAgent, design.tuningAgentBox},
                         {chkSimplemode, design.simpleModeBox},
                         {chkModifyInjSetpoint, design.modifySetpointBox},
                         {btnReadWBOLog, {1875, 375}},
                         {btnSaveLambdaSetpoint, design.lambdaButton},
                         {btnloadLambdaSetpoint, design.lambdaButton}};
    // placeControls moves these controls with whatever width and height they have at that moment,
    // so their sizes must be set before it runs.
    for (const auto& d : designedSizes)
        place(d.control, 0, 0, d.size.width(), d.size.height());

    Timer1 = timer(this, "Timer1", 333);
    TimeOutTimer = timer(this, "TimeOutTimer", 1000);
    TimerInitialGetData = timer(this, "TimerInitialGetData", 100);
    TimerInitialGetData->setSingleShot(true);
    // These two timers run from construction, so they can already fire while Form_Load yields to
    // pending events. TimerInitialGetData is left stopped until the load has finished.
    Timer1->start();
    TimeOutTimer->start();
}

std::vector<TextBoxGrid*> frmMaps_LargeV4::grids() const {
    return {txtFuel, txtIgn, txtPWM, txtInjAnalys};
}

// Binds each editor to its grid and to the working copy it changes. After an edit the OUT repaint
// shows the result, and sendCell gets map number 0 for fuel or 1 for ignition.
void frmMaps_LargeV4::setUpEditors() {
    auto caption = [this](const QString& text) { setWindowTitle(text); };
    fuelEditor_.grid = txtFuel;
    fuelEditor_.values = &fuelMapOut;
    // This takes the step as it stands at construction; Form_Load assigns it again once it has set
    // injDelta to 10.
    fuelEditor_.policy.step = injDelta;
    // In raw fuel units, and below the 65535 that sendCell accepts for one cell.
    fuelEditor_.policy.ceiling = [] { return int32_t(65000); };
    fuelEditor_.policy.send = [this](int index, int32_t value) { sendCell(0, index, value); };
    fuelEditor_.redraw = [this] { populateFuelOUT(); };
    ignEditor_.grid = txtIgn;
    ignEditor_.values = &ignMapOut;
    ignEditor_.policy.ceiling = [] { return int32_t(500); };
    ignEditor_.policy.send = [this](int index, int32_t value) { sendCell(1, index, value); };
    ignEditor_.redraw = [this] { populateIGNOUT(); };
    for (GridEditor* e : {&fuelEditor_, &ignEditor_}) {
        e->policy.columns = largeV4Columns;
        e->policy.rows = largeV4Rows;
        e->policy.rectangle = true;
        e->setCaption = caption;
        connectGridEditor(*e, this);
    }
}

void frmMaps_LargeV4::Form_Load() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Without a primary screen the layout is computed for width 0.
    Form_Load(screen ? pixelsToTwips(screen->geometry().width()) : 0);
}

// Meant to run once per window: createCells and buildLeds append to what exists, so a second run
// would add another 1023 cells per grid and fifteen more lamps. The doEvents calls let timers and
// input in while the window is half built, and loadComplete_ stays false until the last line for
// code that needs to know.
void frmMaps_LargeV4::Form_Load(double screenWidthTwips) {
    loadComplete_ = false;
    m_MAPLOADCount = largeV4Rows;
    m_MAPRPMCount = largeV4Columns;
    pwmCols = largeV4Columns;
    pwmRows = largeV4Rows;
    injDelta = 10;
    ignDelta = 10;
    pwmDelta = 100;
    fuelEditor_.policy.step = injDelta;
    mapSize = m_MAPLOADCount * m_MAPRPMCount;

    const Value& multiplier = eeImage[size_t(eeOffset(eeInjMultiplier))].value;
    // This factor from the stored injection mode and multiplier holds only until the first fuel
    // repaint, which sets InjectionJakaja to 0.001.
    InjectionJakaja =
        openingInjectionTime(leadingNumber(eeImage[size_t(eeOffset(eeInjMode))].value.toText()), multiplier)
            .perUnit;
    doEvents();

    layout_ = largeMapLayout(screenWidthTwips);
    // Must precede createLabels and createCells, since it sets the fonts and the size of the
    // design elements they copy, and fills geometry_, which the placing steps read.
    applyScreenWidth();
    doEvents();

    createLabels(); // yields once between the load and the rpm labels
    // Cell 0 is the pattern for createCells, so enabling or disabling it before the copies are
    // made decides for the whole grid. The feature bits are 3 for fuel, 5 for ignition and 0 for
    // PWM; the analyser grid does not depend on one.
    txtFuel->setCellEnabled(0, ecuFeatureBit(3));
    txtIgn->setCellEnabled(0, ecuFeatureBit(5));
    txtPWM->setCellEnabled(0, ecuFeatureBit(0));
    createCells();
    doEvents();

    placeLabels(); // yields twice
    for (int k = 0; k < largeV4Columns * largeV4Rows; ++k) {
        for (TextBoxGrid* grid : {txtFuel, txtIgn, txtInjAnalys})
            grid->setCellRect(k, geometry_.cellRect(k));
        const QRectF& col = geometry_.rpmLabels[size_t(k % largeV4Columns)];
        const QRectF& row = geometry_.loadLabels[size_t(k / largeV4Columns)];
        // PWM cells are placed in the group box's own coordinates, so they take their left edge
        // from the column label and their top from the row label. Cell 33 starts at 2.2 cell
        // widths plus 100 and 2.2 cell heights plus 200.
        txtPWM->setCellRect(k, QRectF(col.left(), row.top(), col.width(), col.height()));
    }
    doEvents();
    buildLeds();
    doEvents();
    placeControls(); // yields three times

    TabStrip1_Click();
    chkShowPwm->setChecked(true);
    // The box stays ticked for good, because the user can no longer change it.
    chkShowPwm->setEnabled(false);
    chkShowPwm_Click();
    analyserPage().showStoredSetpoints();
    chkInjAnal->setChecked(true);
    chkInjAnal_Click();
    // The timer can fire only when control is back in the event loop, so its handler finds
    // loadComplete_ already true.
    TimerInitialGetData->start();
    loadComplete_ = true;
}

void frmMaps_LargeV4::applyScreenWidth() {
    const LargeMapLayout& l = layout_;
    applyLargeMapFonts(l, grids(), txtInjAnalys,
                       {&lblRpmF, &lblRpmI, &lblRpmIA, &lblRpmP, &lblMapF, &lblMapI, &lblMapP, &lblMapIA});
    // On a compact layout the buttons shrink here, before placeControls reads their sizes and
    // derives the positions of their neighbours from them.
    if (l.compact) {
        for (QPushButton* b : {btnLoad, btnParams, btnSave})
            setSizeTwips(b, 1600, 300);
        for (QPushButton* b :
             {btnReadFuel, btnReadIgn, btnReadPWM, btnSavePWM, btnShow3D, btnWriteFuel, btnWriteIgn})
            setSizeTwips(b, 1300, 300);
        for (QPushButton* b : {btnLoad, btnSave, btnReadFuel, btnReadIgn, btnReadPWM, btnSavePWM, btnShow3D,
                               btnWriteFuel, btnWriteIgn})
            b->setFont(largeMapFont(l.buttonFontSize));
    }
    geometry_ = largeV4Geometry(l.cell);
    // Resizes the design cell without moving it; the final rectangles follow in Form_Load once all
    // the cells exist.
    for (TextBoxGrid* grid : grids())
        grid->setCellRect(0, QRectF(grid->cellRect(0).topLeft(), l.cell));
    for (QGroupBox* f : {FrameFuel, FrameIgn})
        f->move(0, 0);
    for (QGroupBox* f : {FramePWM, FrameInjAnalys})
        f->move(0, f->y());
}

// Brings the axis label lists up to 32 entries, which placeLabels relies on when it indexes them
// by row and column.
void frmMaps_LargeV4::createLabels() {
    copyAxisLabels({&lblMapF, &lblMapI, &lblMapP, &lblMapIA}, largeV4Rows);
    doEvents();
    copyAxisLabels({&lblRpmF, &lblRpmI, &lblRpmP, &lblRpmIA}, largeV4Columns);
}

void frmMaps_LargeV4::createCells() {
    for (TextBoxGrid* grid : grids()) {
        // The copies inherit the properties of cell 0. The map grids get a white background, while
        // the analyser keeps the design colour and carries 12.5 as its tool tip. Counting from 1
        // brings each grid to 1024 cells.
        TextBoxCell copy = grid->cell(0);
        if (grid == txtInjAnalys)
            copy.toolTip = numberText(12.5f);
        else
            copy.backColor = white;
        for (int i = 1; i < largeV4Columns * largeV4Rows; ++i)
            grid->addCell(copy);
    }
}

// The labels and the shared axis arrays: rows 100 to 3200, columns 250 to 8000; the PWM and
// analyser rows marked ">". The fuel and ignition labels beyond the 24 x 26 window are hidden.
void frmMaps_LargeV4::placeLabels() {
    for (int r = 0; r < largeV4Rows; ++r) {
        const int load = (r + 1) * 100;
        for (auto* axis : {&lblMapF, &lblMapI, &lblMapP, &lblMapIA}) {
            QLabel* l = (*axis)[size_t(r)];
            placeRectTwips(l, geometry_.loadLabels[size_t(r)]);
            const bool marked = axis == &lblMapP || axis == &lblMapIA;
            l->setText((marked ? QStringLiteral(">") : QString()) + QString::number(load));
            // Paging reuses the first 26 fuel and ignition row labels by changing their text, so
            // the ones beyond them are never needed on screen.
            if (!marked) l->setVisible(r < largeV4VisibleRows);
        }
        // The arrays hold the complete axis whatever page is showing: index 0 is 100 and index 31
        // is 3200. The scroll handlers take their captions from here, not from the labels.
        fuelLoadAxis[size_t(r)] = load;
        ignLoadAxis[size_t(r)] = load;
    }
    doEvents();
    for (int c = 0; c < largeV4Columns; ++c) {
        const int rpm = (c + 1) * 250;
        for (auto* axis : {&lblRpmF, &lblRpmI, &lblRpmP, &lblRpmIA}) {
            QLabel* l = (*axis)[size_t(c)];
            placeRectTwips(l, geometry_.rpmLabels[size_t(c)]);
            l->setText(QString::number(rpm));
            if (axis == &lblRpmF || axis == &lblRpmI) l->setVisible(c < largeV4VisibleColumns);
        }
        // Index 0 is 250 rpm and index 31 is 8000. columnRpm passes these values on to the fuel
        // repaint.
        fuelRpmAxis[size_t(c)] = rpm;
        ignRpmAxis[size_t(c)] = rpm;
    }
    doEvents();
}

// Adds lamps 1 to 15 after the designed pair and stacks them 300 twips apart. With lamp 0 at 360,
// lamp 5, "Shut DOWN", comes to 1860. They start grey.
void frmMaps_LargeV4::buildLeds() {
    const QStringList captions = QString::fromLatin1(statusCaptions).split(QLatin1Char(';'));
    const double top0 = topOf(imgStatus2Led[0]);
    for (int i = 0; i < 16; ++i) {
        if (i > 0) {
            lblStatus2.push_back(element(label(frameMisc, "lblStatus2", QString()), "lblStatus2", i));
            imgStatus2Led.push_back(
                element(label(frameMisc, "imgStatus2Led", QString()), "imgStatus2Led", i));
            // The top of 0 is provisional; the common part below sets it for lamp and caption
            // together.
            place(lblStatus2[size_t(i)], leftOf(lblStatus2[0]), 0, widthOf(lblStatus2[0]),
                  heightOf(lblStatus2[0]));
            place(imgStatus2Led[size_t(i)], leftOf(imgStatus2Led[0]), 0, 255, 255);
            imgStatus2Led[size_t(i)]->setScaledContents(true);
        }
        QLabel* led = imgStatus2Led[size_t(i)];
        QLabel* caption = lblStatus2[size_t(i)];
        caption->setText(captions[i]);
        caption->show();
        placeTop(led, top0 + 300 * i);
        placeTop(caption, topOf(led));
        led->setPixmap(QPixmap::fromImage(ledGrey));
        led->show();
    }
}

// Positions depend on those set before them, so the order matters: frames first, then the controls
// below them, then the Misc column, and the window's size last.
void frmMaps_LargeV4::placeControls() {
    const LargeV4Geometry& g = geometry_;
    for (QGroupBox* f : {FrameFuel, FrameIgn, FramePWM, FrameInjAnalys})
        place(f, 0, topOf(f), g.outerFrame.width(), g.outerFrame.height());
    placeRectTwips(FrameFuel3, g.clip);
    placeRectTwips(FrameIgn3, g.clip);
    placeRectTwips(FrameIA3, g.analyserClip);
    for (QWidget* inner : {FrameFuel2, FrameIgn2, FrameIA2})
        placeRectTwips(inner, g.inner);

    // Read only after the frames have their final size, since the page, button and scroll bar
    // positions below are derived from these two rectangles.
    const QRectF F(leftOf(FrameFuel), topOf(FrameFuel), widthOf(FrameFuel), heightOf(FrameFuel));
    const QRectF I(leftOf(FrameIgn), topOf(FrameIgn), widthOf(FrameIgn), heightOf(FrameIgn));
    const double below = F.top() + F.height();
    const double tabWidth = F.width() + 300;
    const double pageHeight = F.height() + 1200;
    for (QWidget* page : picOptions)
        place(page, leftOf(page), topOf(page), tabWidth - 100, pageHeight);
    place(TabStrip1, 0, 0, tabWidth, pageHeight + 1500);
    // The tab strip covers the whole page area and more, so it goes to the bottom of the stacking
    // order; otherwise it would lie over the sibling controls placed on the same area.
    TabStrip1->lower();

    place(chkShowPwm, 500, below + 700, widthOf(chkShowPwm), heightOf(chkShowPwm));
    place(chkOnlineChanges, 500, topOf(chkShowPwm) + heightOf(chkShowPwm), widthOf(chkOnlineChanges),
          heightOf(chkOnlineChanges));
    place(chkFocusOnMAP, 500 + 1800, topOf(chkShowPwm), widthOf(chkFocusOnMAP), heightOf(chkFocusOnMAP));
    place(chkTrace, leftOf(chkFocusOnMAP), topOf(chkOnlineChanges), widthOf(chkTrace), heightOf(chkTrace));
    place(btnReadFuel, 4000, below + 400, widthOf(btnReadFuel), heightOf(btnReadFuel));
    place(btnWriteFuel, 6000, topOf(btnReadFuel), widthOf(btnWriteFuel), heightOf(btnWriteFuel));
    place(HScroll1, 100, below + 275, F.width(), 255);
    // The range is the number of hidden columns, 32 - 24 = 8, and for the rows below 32 - 26 = 6.
    // The scroll handlers add the value to a label index, so a larger range would read past the
    // axis arrays: 23 + 8 is already 31, the last entry.
    HScroll1->setRange(0, largeV4Columns - largeV4VisibleColumns);
    place(VScroll1, F.width(), 300, 255, F.height());
    VScroll1->setRange(0, largeV4Rows - largeV4VisibleRows);
    for (QScrollBar* s : {HScroll1, VScroll1}) {
        s->setSingleStep(1);
        s->setPageStep(1);
    }
    place(btnHelp, 8000, below + 1400, widthOf(btnHelp), heightOf(btnHelp));
    place(btnInjScale, 8000, topOf(btnReadFuel) + 100, widthOf(btnInjScale), heightOf(btnInjScale));
    place(btnReadIgn, 4000, I.top() + I.height() + 400, widthOf(btnReadIgn), heightOf(btnReadIgn));
    place(btnWriteIgn, 6000, topOf(btnReadIgn), widthOf(btnWriteIgn), heightOf(btnWriteIgn));
    // The PWM buttons can share the ignition buttons' coordinates because they belong to different
    // pages.
    place(btnReadPWM, 4000, topOf(btnReadIgn), widthOf(btnReadPWM), heightOf(btnReadPWM));
    place(btnSavePWM, 6000, topOf(btnReadIgn), widthOf(btnSavePWM), heightOf(btnSavePWM));
    place(btnShow3D, F.width() - 2000, below + 1400, widthOf(btnShow3D), heightOf(btnShow3D));
    doEvents();
    for (QGroupBox* f : {FramePWM, FrameInjAnalys})
        place(f, leftOf(f), F.top(), F.width(), F.height());
    place(chkInjAnal, 500 + 9000, below + 100, widthOf(chkInjAnal), heightOf(chkInjAnal));
    place(chkUseTuningAgent, leftOf(chkInjAnal), topOf(chkInjAnal) + 275, widthOf(chkUseTuningAgent),
          heightOf(chkUseTuningAgent));
    place(chkSimplemode, leftOf(chkUseTuningAgent) + 1500, topOf(chkUseTuningAgent), widthOf(chkSimplemode),
          heightOf(chkSimplemode));
    place(chkModifyInjSetpoint, leftOf(chkInjAnal), topOf(chkUseTuningAgent) + 275,
          widthOf(chkModifyInjSetpoint), heightOf(chkModifyInjSetpoint));
    place(imgAgentLed, leftOf(chkUseTuningAgent) - 300, topOf(chkUseTuningAgent) + 50, 255, 255);
    // These stay hidden until chkInjAnal_Click shows them, which Form_Load triggers after ticking
    // the box.
    for (QWidget* w :
         std::initializer_list<QWidget*>{chkUseTuningAgent, chkSimplemode, chkModifyInjSetpoint, imgAgentLed})
        w->hide();
    for (QWidget* w : std::initializer_list<QWidget*>{btnReadIgn, btnWriteIgn})
        w->setEnabled(ecuFeatureBit(5));
    for (QWidget* w : std::initializer_list<QWidget*>{chkFocusOnMAP, btnReadFuel, btnWriteFuel})
        w->setEnabled(ecuFeatureBit(3));
    place(frameMisc, tabWidth + 100, 0, 2295, 8200);
    // The lambda buttons take the places of the fuel page's send and read buttons, but on the
    // analyser page, so the two pairs are not shown together.
    place(btnSaveLambdaSetpoint, leftOf(btnWriteFuel), topOf(btnReadFuel), widthOf(btnSaveLambdaSetpoint),
          heightOf(btnSaveLambdaSetpoint));
    place(btnloadLambdaSetpoint, leftOf(btnReadFuel), topOf(btnSaveLambdaSetpoint),
          widthOf(btnloadLambdaSetpoint), heightOf(btnloadLambdaSetpoint));
    place(btnReadWBOLog, leftOf(btnloadLambdaSetpoint), topOf(btnSaveLambdaSetpoint) + 300,
          widthOf(btnReadWBOLog), heightOf(btnReadWBOLog));
    btnSaveLambdaSetpoint->show();
    btnloadLambdaSetpoint->show();
    doEvents();
    place(btnLoad, leftOf(frameMisc) + 150, std::round(topOf(frameMisc) + heightOf(frameMisc) + 200),
          widthOf(btnLoad), heightOf(btnLoad));
    place(btnSave, leftOf(frameMisc) + 150, topOf(btnLoad) + heightOf(btnLoad) + 100, widthOf(btnSave),
          heightOf(btnSave));
    // With the Misc frame 8200 high, btnLoad comes to about 8400 and this button to about 6900, on
    // top of the frame but below the last lamp, which ends near 5115. It is visible there because
    // it was created after the frame and so stacks above it.
    place(btnParams, leftOf(btnLoad), topOf(btnLoad) - 1500, widthOf(btnLoad), heightOf(btnLoad));
    // The window is fixed to the right edge of the Misc frame and the bottom of btnSave plus
    // margins, so both must already be in place.
    setFixedSize(twipsToPixels(leftOf(frameMisc) + widthOf(frameMisc) + 200),
                 twipsToPixels(topOf(btnSave) + heightOf(btnSave) + 3600));
}

void frmMaps_LargeV4::TabStrip1_Click() {
    showLargeMapPage(picOptions, TabStrip1->currentIndex());
}

// Paging moves the inner frames, never a value between cells, and writes the visible column
// captions back from the axis arrays.
void frmMaps_LargeV4::HScroll1_Change() {
    // At value 3 the inner frames move left by 3.3 cell widths, which brings column 3 under label
    // 0, whose caption becomes 1000. The factor 1.1 must match the pitch in largeV4Geometry, or
    // cells and captions drift apart. The frames' top is kept, so vertical paging is not lost.
    const int v = HScroll1->value();
    for (QWidget* inner : {FrameFuel2, FrameIgn2, FrameIA2})
        place(inner, -v * geometry_.cell.width() * 1.1, topOf(inner), widthOf(inner), heightOf(inner));
    for (int i = 0; i < largeV4VisibleColumns; ++i) {
        lblRpmF[size_t(i)]->setText(QString::number(fuelRpmAxis[size_t(i + v)]));
        lblRpmI[size_t(i)]->setText(QString::number(ignRpmAxis[size_t(i + v)]));
        lblRpmIA[size_t(i)]->setText(QString::number(fuelRpmAxis[size_t(i + v)]));
    }
}

// The vertical counterpart, which keeps the frames' left edge. At the last value, 6, label 25
// shows entry 31, a load of 3200. The analyser follows the fuel axis.
void frmMaps_LargeV4::VScroll1_Change() {
    const int v = VScroll1->value();
    for (QWidget* inner : {FrameFuel2, FrameIgn2, FrameIA2})
        place(inner, leftOf(inner), -v * geometry_.cell.height() * 1.1, widthOf(inner), heightOf(inner));
    for (int i = 0; i < largeV4VisibleRows; ++i) {
        lblMapF[size_t(i)]->setText(QString::number(fuelLoadAxis[size_t(i + v)]));
        lblMapI[size_t(i)]->setText(QString::number(ignLoadAxis[size_t(i + v)]));
        lblMapIA[size_t(i)]->setText(QString::number(fuelLoadAxis[size_t(i + v)]));
    }
}

void frmMaps_LargeV4::chkShowPwm_Click() {
    // Only a ticked box has an effect: it lays out the PWM page. Clearing it would not hide
    // anything.
    if (chkShowPwm->isChecked()) placePwmPage(FramePWM, btnReadPWM, btnSavePWM);
}

void frmMaps_LargeV4::chkInjAnal_Click() {
    const bool on = chkInjAnal->isChecked();
    // Calling an empty std::function throws, so the switch is tested first; without one the box
    // only shows or hides the controls below.
    if (largeMapAnalyserSwitch) largeMapAnalyserSwitch(on);
    // Switching on puts the agent lamp back to grey and shrinks it from its placed 255 twips to
    // 200.
    if (on) {
        imgAgentLed->setScaledContents(true);
        imgAgentLed->setPixmap(QPixmap::fromImage(ledGrey));
        place(imgAgentLed, leftOf(imgAgentLed), topOf(imgAgentLed), 200, 200);
    }
    for (QWidget* w :
         std::initializer_list<QWidget*>{chkModifyInjSetpoint, chkUseTuningAgent, chkSimplemode, imgAgentLed})
        w->setVisible(on);
}

void frmMaps_LargeV4::btnHelp_Click() {
    Prompts::message(frmMaps_Large::helpText, MsgButtons::OK);
}

void frmMaps_LargeV4::btnInjScale_Click() {
    // The returned dialog is remembered so that Form_Unload can close it together with this
    // window.
    if (openInjScaleDialog) frmInjScale = openInjScaleDialog();
}

void frmMaps_LargeV4::Form_Unload() {
    if (frmInjScale) frmInjScale->close();
}

void frmMaps_LargeV4::closeEvent(QCloseEvent* event) {
    Form_Unload();
    event->accept();
}

void frmMaps_LargeV4::txtFuel_KeyDown(int index, int keyCode, int shift) {
    gridKeyDown(fuelEditor_, index, keyCode, shift);
}

void frmMaps_LargeV4::txtIgn_KeyDown(int index, int keyCode, int shift) {
    gridKeyDown(ignEditor_, index, keyCode, shift);
}

// One cell to the ECU as a framed map-cell write, the value big-endian, shown in the caption
// first. A map that was never loaded whole is not written cell by cell, nor a value that two
// bytes cannot carry (a settings file can bring one).
void frmMaps_LargeV4::sendCell(uint8_t map, int index, int32_t value) {
    // Without "Realtime changes" ticked or without an open port, the edit stays in the working
    // copy and nothing is reported. The two refusals below do appear in the window caption.
    if (!chkOnlineChanges->isChecked() || !hostPortOpen()) return;
    if (!mapFullyKnown(map)) {
        setWindowTitle(largeCellMapUnknownText);
        return;
    }
    // This has to come before the split into bytes: 65536 would give a high part of 256, which the
    // cast to uint8_t turns into 0.
    if (const QString refusal = cellRangeRefusal(index, value, 65535); !refusal.isEmpty()) {
        setWindowTitle(refusal);
        return;
    }
    // Index 70 gives row 2, column 6. The caption names the column first, as X, while the packet
    // carries the row first.
    const int row = index / largeV4Columns, col = index - row * largeV4Columns;
    // A value of 1000 splits into 3 and 232, since 3 * 256 + 232 = 1000.
    const int hi = value / 256, lo = value - hi * 256;
    setWindowTitle(
        QStringLiteral(" Sending X: %1 Y: %2 val %3 %4 %5").arg(col).arg(row).arg(value).arg(hi).arg(lo));
    sendComPacket(reqMapCellWrite, {map, 2, uint8_t(row), uint8_t(col), uint8_t(hi), uint8_t(lo)});
}

std::array<double, 32> frmMaps_LargeV4::columnRpm() const {
    std::array<double, 32> rpm{};
    for (size_t c = 0; c < rpm.size(); ++c)
        rpm[c] = fuelRpmAxis[c];
    return rpm;
}

// Shows the ECU's copy. The first array in the braces is the one displayed; the ECU copy and the
// working copy follow in the same order in both fuel repaints. With the factor 0.001 a raw 2500
// stands for 2.5.
void frmMaps_LargeV4::populateFuel() {
    InjectionJakaja = 0.001f;
    paintMapCells(*txtFuel, v4FuelCells({fuelMapIn, fuelMapIn, fuelMapOut}, columnRpm(), oldInjectorSize),
                  false);
}
// Shows the working copy; the fuel editor calls this as its redraw after a change.
void frmMaps_LargeV4::populateFuelOUT() {
    InjectionJakaja = 0.001f;
    paintMapCells(*txtFuel, v4FuelCells({fuelMapOut, fuelMapIn, fuelMapOut}, columnRpm(), oldInjectorSize),
                  true);
}
void frmMaps_LargeV4::populateIGN() {
    paintMapCells(*txtIgn, v4IgnitionCells({ignMapIn, ignMapIn, ignMapOut}, false), false);
}
void frmMaps_LargeV4::populateIGNOUT() {
    paintMapCells(*txtIgn, v4IgnitionCells({ignMapOut, ignMapIn, ignMapOut}, true), true);
}
// The wide-band log has no grid of its own: it is painted into the analyser's cells and replaces
// what they showed.
void frmMaps_LargeV4::populateWBOLOG() {
    paintMapCells(*txtInjAnalys, v4WideBandCells(wboLogMap), false);
}
void frmMaps_LargeV4::populatePWM() {
    paintMapCells(*txtPWM, v4PwmCells({pwmMapIn, pwmMapIn, pwmMapOut}, false), false);
}
void frmMaps_LargeV4::populatePWMOUT() {
    paintMapCells(*txtPWM, v4PwmCells({pwmMapOut, pwmMapIn, pwmMapOut}, true), true);
}

// Gives an empty Value, not zero, when calcPower yields no result, so callers must allow for a
// missing estimate.
Value frmMaps_LargeV4::CalcPower(float injTime, float rpmTime) const {
    const std::optional<double> power = calcPower(injTime, rpmTime, oldInjectorSize);
    return power ? Value(*power) : Value();
}
