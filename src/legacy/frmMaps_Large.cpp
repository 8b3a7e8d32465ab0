/*
 * Builds and runs the window that shows the fuel, ignition, PWM and injection analyser maps as
 * grids of cells on four tab pages. The constructor creates the controls and connects them;
 * Form_Load then sizes them for the screen, multiplies the designed cells and labels into full
 * grids and puts everything in place. Edits go to the working maps fuelMapOut and ignMapOut, and
 * with "Realtime changes" ticked sendCell also writes the cell to the ECU. The paint methods draw
 * either the In or the Out copy of a map. Form_Load yields to the event loop several times, so
 * handlers can run while the window is half built.
 */
#include "frmMaps_Large.h"

#include "basic/numbers.h"
#include "data/globals.h"
#include "legacy/eeoffsets.h"
#include "legacy/largemapwidgets.h"
#include "legacy/largetransfer.h"
#include "legacy/mapdisplay.h"
#include "link/host.h"
#include "platform/controls.h"
#include "platform/pacer.h"
#include "platform/prompts.h"
#include "platform/serialport.h"
#include "platform/textboxgrid.h"
#include "platform/windowteardown.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPixmap>
#include <QScreen>
#include <QTabBar>
#include <algorithm>

// A QPointer turns null by itself when the window is destroyed, so test it before each use.
QPointer<frmMaps_Large> fMapsLarge;
// This hook and the next may be empty; the window tests them before calling and does without the
// dialog or the analyser switch.
std::function<QWidget*()> openInjScaleDialog;
std::function<void(bool)> largeMapAnalyserSwitch;

using namespace controls;

namespace {

const QColor white(255, 255, 255);

} // namespace

const QString frmMaps_Large::helpText = QStringLiteral(
    "Ohje \r\n"
    "Valitse haluamasi 'laatikko', josta lähtien haluat vaihtaa arvoja.\r\n"
    "Paina Ctrl-painike pohjaan ja valitse toinen laatikko, johon asti haluat muuttaa arvoja.\r\n"
    "Valittu alue muuttui vihreäksi.\r\n"
    "Seuraavaksi voit käyttää seuraavia nappeja muuttaaksesi valitsemiasi arvoja: \r\n"
    "+ : kasvata kaikkia arvoja  \r\n"
    "- : pienennä kaikkia arvoja \r\n"
    "a : muuta kaikki arvot ensimmäsenä olevaksi arvoksi \r\n"
    "l : linearisoi alue, linearisoidaan ensimmöisen ja viimisen arvon väli suoraksi\r\n"
    " \r\n"
    "Injection Analyzer: Laskee lambdan keskiarvoa kussakin karttan paikassa (AFR).\r\n"
    "Tuning Agent:       Aktiivisesti korjaa kartan arvoja analysoinnin perusteella.\r\n"
    "Modify lambda setpoints: Muutetaan lambdan tavoitearvoja. max teho ~12.0. \r\n"
    " \r\n");

// buildDesign has to come first, since the steps after it use the controls it creates;
// setUpEditors, for one, stores txtFuel and txtIgn. Nothing gets its final place here: that is
// left to Form_Load.
frmMaps_Large::frmMaps_Large(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("frmMaps_Large"));
    setWindowTitle(QStringLiteral("Velkora Tuner, Maps, Large "));
    setWindowFlags(Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                   Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFont(largeMapFont(8.25));
    buildDesign();
    setUpEditors();
    setUpMisc();
    setUpLiveCursor();
    setUpPwmPage();
    connectAnalyserPage();
    connectTransfers();
}

void frmMaps_Large::setUpEditors() {
    auto caption = [this](const QString& text) { setWindowTitle(text); };
    // Each editor works on the Out map and redraws from it, so the In map keeps its values while
    // the user edits.
    fuelEditor_.grid = txtFuel;
    fuelEditor_.values = &fuelMapOut;
    // The ceiling is a function, not a stored number, because the "Inj offset" box and injOffType
    // can change while the window is open. Ignition has a fixed limit of 255.
    fuelEditor_.policy.ceiling = [this] { return fuelCeiling(); };
    fuelEditor_.policy.send = [this](int index, int32_t value) { sendCell('g', index, value); };
    fuelEditor_.redraw = [this] { populateFuelOUT(); };
    ignEditor_.grid = txtIgn;
    ignEditor_.values = &ignMapOut;
    ignEditor_.policy.ceiling = [] { return int32_t(255); };
    ignEditor_.policy.send = [this](int index, int32_t value) { sendCell('i', index, value); };
    ignEditor_.redraw = [this] { populateIGNOUT(); };
    for (GridEditor* e : {&fuelEditor_, &ignEditor_}) {
        e->policy.columns = mapCols;
        e->policy.rows = mapRows;
        e->setCaption = caption;
        // The editors are members and are passed by reference, so the connections work on the same
        // objects that the key handlers below use.
        connectGridEditor(*e, this);
    }
}

// 255, or with an injection offset in use 255 less the "Inj offset" box, kept within a byte so
// that a cell always fits its one-byte frame.
int32_t frmMaps_Large::fuelCeiling() const {
    // With an offset in use, 20 in the box gives 235. An offset of -10 would give 265 and is held
    // at 255, and one of 300 would give -45 and is held at 0.
    if (injOffType == 0) return 255;
    return int32_t(std::clamp(roundHalfEven(255 - leadingNumber(txtMisc[2]->text())), 0.0, 255.0));
}

// A single cell's frame of the older protocol, byte by byte: the letter, the cell twice, the
// value twice and the letter's complement. Only cells below 240 have such a frame. The older
// protocol is only spoken to an ECU that does not use the framed one. A value that is no byte
// (a settings file can bring one) would reach the ECU as another value: nothing goes.
void frmMaps_Large::sendCell(char letter, int index, int32_t value) {
    // These cases send nothing and show no message: the edit stays in the working map only. The
    // refusals below do tell the user, in the window title.
    if (!chkOnlineChanges->isChecked() || !hostPortOpen() || index >= 240) return;
    if (newCommunication == 1) {
        setWindowTitle(framedProtocolRefusal);
        return;
    }
    // This test must come before the casts below, which would cut the value to its low byte: 256
    // would go out as 0.
    if (const QString refusal = cellRangeRefusal(index, value, 255); !refusal.isEmpty()) {
        setWindowTitle(refusal);
        return;
    }
    const auto l = uint8_t(letter);
    // For 'g', cell 5 and value 100 the bytes are 67 05 05 64 64 98 in hex. The mask is needed
    // because ~ widens the letter to an int before inverting it.
    for (uint8_t b : {l, uint8_t(index), uint8_t(index), uint8_t(value), uint8_t(value), uint8_t(~l & 0xFF)})
        hostPort()->writeByte(b);
}

void frmMaps_Large::txtFuel_Keydown(int index, int keyCode, int shift) {
    gridKeyDown(fuelEditor_, index, keyCode, shift);
}

void frmMaps_Large::txtIgn_KeyDown(int index, int keyCode, int shift) {
    gridKeyDown(ignEditor_, index, keyCode, shift);
}

frmMaps_Large::~frmMaps_Large() {
    // Both calls must happen here, while the members still exist: the child widgets are deleted
    // later, in QWidget's destructor, and a focus change at that point could reach handlers that
    // use members already gone. Form_Unload may have run before, from closeEvent.
    dropFocusForTeardown(this);
    Form_Unload();
}

// Creates every control once, with one designed cell for each grid and the designed labels for
// each axis. createCells and createLabels make the rest from these, and placeControls gives the
// final positions.
void frmMaps_Large::buildDesign() {
    // The tab pages in picOptions are the parents of the frames, buttons and boxes below, so they
    // have to exist first.
    TabStrip1 = buildLargeMapTabs(this, picOptions, [this] { TabStrip1_Click(); });

    // A map page: its frame, the grid's designed cell and the two axes' designed labels.
    auto mapPage = [this](int page, const char* frameName, const char* caption, TextBoxGrid*& grid,
                          const char* gridName, QSizeF cell, std::vector<QLabel*>& rpm, const char* rpmName,
                          std::vector<QLabel*>& load, const char* loadName) {
        // grid, rpm and load are references to the window's members, so one call sets up a whole
        // page and fills its pointers.
        auto* frame = named(new QGroupBox(QString::fromLatin1(caption), picOptions[size_t(page)]), frameName);
        grid = designedCellGrid(frame, gridName, cell);
        rpm = designedAxisLabels(frame, rpmName, "RPM");
        load = designedAxisLabels(frame, loadName, "kuorma");
        return frame;
    };
    // The cell size given for each page is only the designed one: applyScreenWidth later gives all
    // four grids the same size from the layout.
    FrameFuel = mapPage(0, "FrameFuel", "Fuel injection MAP", txtFuel, "txtFuel", {645, 285}, lblRpmF,
                        "lblRpmF", lblMapF, "lblMapF");
    btnReadFuel = button(picOptions[0], "btnReadFuel", "Read Fuel Values");
    btnWriteFuel = button(picOptions[0], "btnWriteFuel", "Send Fuel Values");
    btnWriteFuel->setToolTip(QStringLiteral("Lähetä ja talleta tiedot autoon"));
    btnInjScale = button(picOptions[0], "btnInjScale", "InjScale");
    btnInjScale->setToolTip(QStringLiteral("Skaalaa bensakartta uudelleen eri suuttimille, paineelle..."));
    connect(btnInjScale, &QPushButton::clicked, this, [this] { btnInjScale_Click(); });

    FrameIgn = mapPage(1, "FrameIgn", "Ignition MAP", txtIgn, "txtIgn", {675, 285}, lblRpmI, "lblRpmI",
                       lblMapI, "lblMapI");
    btnReadIgn = button(picOptions[1], "btnReadIgn", "Read Ign Values");
    btnWriteIgn = button(picOptions[1], "btnWriteIgn", "Send Ign Values");

    FramePWM = mapPage(2, "FramePWM", "PWM MAP", txtPWM, "txtPWM", {645, 315}, lblRpmP, "lblRpmP", lblMapP,
                       "lblMapP");
    btnReadPWM = button(picOptions[2], "btnReadPWM", "Read PWM values");
    btnSavePWM = button(picOptions[2], "btnSavePWM", "Save PWM values");

    FrameInjAnalys = mapPage(3, "FrameInjAnalys", "Injection Analyser", txtInjAnalys, "txtInjAnalys",
                             {675, 285}, lblRpmIA, "lblRpmIA", lblMapIA, "lblMapIA");
    txtInjAnalys->setToolTip(0, QStringLiteral("12.5"));
    chkInjAnal = checkBox(picOptions[3], "chkInjAnal", "Show Injection analyser");
    // clicked comes only from the user; setChecked does not emit it. Code that changes one of
    // these boxes therefore calls the handler itself, as Form_Load and chkInjAnal_Click do.
    connect(chkInjAnal, &QCheckBox::clicked, this, [this] { chkInjAnal_Click(); });
    chkUseTuningAgent = checkBox(picOptions[3], "chkUseTuningAgent", "Tuning Agent");
    connect(chkUseTuningAgent, &QCheckBox::clicked, this, [this] { chkUseTuningAgent_Click(); });
    chkSimplemode = checkBox(picOptions[3], "chkSimplemode", "simple mode");
    chkModifyInjSetpoint = checkBox(picOptions[3], "chkModifyInjSetpoint", "Modify lambda setpoints");
    btnloadLambdaSetpoint = button(picOptions[3], "btnloadLambdaSetpoint", "Load Lambda");
    btnSaveLambdaSetpoint = button(picOptions[3], "btnSaveLambdaSetpoint", "Save Lambda");

    frameMisc = named(new QGroupBox(QStringLiteral("Misc"), this), "frameMisc");
    // The order fixes the indexes used elsewhere: txtMisc[2] is the injection offset that
    // fuelCeiling and paintFuel read, and enableByFeatures addresses all four boxes by number.
    const char* miscLabels[] = {"RPM Limit", "RPM Shift", "Inj offset", "Ign offset"};
    for (int i = 0; i < 4; ++i) {
        place(label(frameMisc, "lblMisc", QString::fromLatin1(miscLabels[i])), 120, 240 + 330 * i, 1000, 285);
        auto* box = element(new QLineEdit(QStringLiteral("0"), frameMisc), "txtMisc", i);
        box->setAlignment(Qt::AlignRight);
        place(box, 1200, 240 + 330 * i, 855, 285);
        txtMisc.push_back(box);
    }
    // The position in this list is the feature bit: placeControls enables box i by
    // ecuFeatureBit(i). The empty captions keep their places so that the later ones stay on their
    // bits, such as 14 for the shift light and 15 for the RPM limit.
    const char* miscChecks[] = {"Enable PWM",
                                "Enable Choke",
                                "Enable StartHelp",
                                "Enable Injection",
                                "Enable Accel pump",
                                "Enable Ignition",
                                "",
                                "",
                                "Enable Voltage",
                                "Enable Lambda",
                                "Enable motor brake",
                                "Enable Launch/ALS",
                                "",
                                "",
                                "Enable SHift light",
                                "Enable RPM limit"};
    for (int i = 0; i < 16; ++i)
        CheckMisc.push_back(
            element(checkBox(frameMisc, "CheckMisc", QString::fromLatin1(miscChecks[i])), "CheckMisc", i));
    btnReadMisc = button(frameMisc, "btnReadMisc", "Read Misc");
    btnSaveMisc = button(frameMisc, "btnSaveMisc", "Send Misc");

    btnLoad = button(this, "btnLoad", QStringLiteral("Hae arvot tiedostosta"));
    btnSave = button(this, "btnSave", QStringLiteral("Talleta arvot tiedostoon"));
    btnHelp = button(this, "btnHelp", "Help");
    connect(btnHelp, &QPushButton::clicked, this, [this] { btnHelp_Click(); });
    btnShow3D = button(this, "btnShow3D", "Show 3D map");
    connect(btnShow3D, &QPushButton::clicked, this, [this] { btnShow3D_Click(); });
    chkShowPwm = checkBox(this, "chkShowPwm", "Show PWM table");
    connect(chkShowPwm, &QCheckBox::clicked, this, [this] { chkShowPwm_Click(); });
    chkOnlineChanges = checkBox(this, "chkOnlineChanges", "Realtime changes");
    chkTrace = checkBox(this, "chkTrace", "Trace map");
    chkFocusOnMAP = checkBox(this, "chkFocusOnMAP", "Lock focus");
    imgAgentLed = label(this, "imgAgentLed", QString());

    // The three timers are only set up here; Form_Load starts them. TimerInitialGetData fires once
    // for each start.
    Timer1 = timer(this, "Timer1", 333);
    TimerInitialGetData = timer(this, "TimerInitialGetData", 100);
    TimerInitialGetData->setSingleShot(true);
    TimeOutTimer = timer(this, "TimeOutTimer", 1000);
}

std::vector<TextBoxGrid*> frmMaps_Large::grids() const {
    return {txtFuel, txtIgn, txtPWM, txtInjAnalys};
}

void frmMaps_Large::Form_Load() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Without a primary screen the layout is chosen for a width of 0.
    Form_Load(screen ? pixelsToTwips(screen->geometry().width()) : 0);
}

// Lays out and fills the window for a screen width in twips. The steps depend on each other:
// layout_ before anything that reads it, labels and cells before they are placed, and placement
// before the page handlers run. It is meant to run once per window, because createCells adds to
// the cells already there.
void frmMaps_Large::Form_Load(double screenWidthTwips) {
    // Stays false through all the doEvents calls below. Timer1 and TimeOutTimer are already
    // running by then, so their events can arrive before the cells and labels exist.
    loadComplete_ = false;
    Timer1->start();
    TimeOutTimer->start();

    mapSize = mapRows * mapCols;
    // The opening choice follows a rule of its own, openingInjectionTime; every later fuel repaint
    // uses repaintInjectionTime.
    chooseInjectionTime(true);
    doEvents();

    layout_ = largeMapLayout(screenWidthTwips);
    applyScreenWidth();
    doEvents();

    createLabels(); // yields once between the load and the rpm labels
    // Cell 0 is set before createCells because the other cells are made as copies of it. Fuel goes
    // by bit 3, ignition by bit 5 and PWM by bit 0.
    for (TextBoxGrid* grid : {txtFuel, txtIgn, txtPWM})
        grid->setCellEnabled(0, ecuFeatureBit(grid == txtFuel ? 3 : grid == txtIgn ? 5 : 0));
    createCells();
    doEvents();
    // The first 64 PWM cells are disabled whatever bit 0 says. This has to follow createCells,
    // since only cell 0 exists before it.
    for (int i = 0; i < 64; ++i)
        txtPWM->setCellEnabled(i, false);

    placeControls(); // yields six times

    TabStrip1_Click();
    // The box is ticked and then disabled, so the user cannot untick it. The handler is called by
    // hand because setChecked emits no clicked.
    chkShowPwm->setChecked(true);
    chkShowPwm_Click();
    chkShowPwm->setEnabled(false);
    chkShowPwm_Click();
    chkInjAnal->setChecked(true);
    // The two calls with the box ticked hand true to largeMapAnalyserSwitch twice in a row, so
    // whatever is set there must bear being switched on again.
    chkInjAnal_Click();
    chkInjAnal_Click();
    // Started last, so its 100 ms do not run out during the yields above. It cannot fire before
    // loadComplete_ is set, as nothing yields between the two lines.
    TimerInitialGetData->start();
    loadComplete_ = true;
}

// Applies the fonts and cell size of the chosen layout to the designed controls. It runs before
// createLabels and createCells, so the copies are made from controls already adjusted.
void frmMaps_Large::applyScreenWidth() {
    const LargeMapLayout& l = layout_;
    const std::vector<TextBoxGrid*> all = grids();
    applyLargeMapFonts(l, all, txtInjAnalys,
                       {&lblRpmF, &lblRpmI, &lblRpmIA, &lblRpmP, &lblMapF, &lblMapI, &lblMapP, &lblMapIA});
    // The first load label of each page has a font size of its own, set after the common fonts so
    // that it is the one that stays.
    for (const std::vector<QLabel*>* bands : {&lblMapF, &lblMapI, &lblMapP, &lblMapIA})
        bands->front()->setFont(largeMapFont(l.loadBandFontSize, l.bold));
    // Only a compact layout changes the button font. placeControls later takes the size for the
    // Misc check boxes from btnLoad, so they follow this choice.
    if (l.compact) {
        for (QPushButton* b : {btnLoad, btnSave, btnReadFuel, btnReadIgn, btnReadMisc, btnReadPWM,
                               btnSaveMisc, btnSavePWM, btnShow3D, btnWriteFuel, btnWriteIgn})
            b->setFont(largeMapFont(l.buttonFontSize));
    }
    // Every grid's template takes the fuel cell's size.
    for (TextBoxGrid* grid : all)
        grid->setCellRect(0, QRectF(grid->cellRect(0).topLeft(), l.cell));
    // All four frames move to the left edge, but only the fuel frame also to the top.
    // placeControls later gives them one common rectangle.
    for (QGroupBox* f : {FrameFuel, FrameIgn, FramePWM, FrameInjAnalys})
        f->move(0, f == FrameFuel ? 0 : f->y());
}

// Brings each load axis to mapRows labels and each rpm axis to mapCols. placeControls indexes the
// lists up to those counts, so it must not run earlier.
void frmMaps_Large::createLabels() {
    copyAxisLabels({&lblMapF, &lblMapI, &lblMapP, &lblMapIA}, mapRows);
    doEvents();
    copyAxisLabels({&lblRpmF, &lblRpmI, &lblRpmP, &lblRpmIA}, mapCols);
}

void frmMaps_Large::createCells() {
    for (TextBoxGrid* grid : grids()) {
        // The copy is a value of its own, so the white background and the tool tip go to the new
        // cells and leave cell 0 unchanged.
        TextBoxCell copy = grid->cell(0);
        copy.backColor = white;
        if (grid == txtInjAnalys) copy.toolTip = numberText(12.5f);
        // Starts at 1 because the designed cell is already number 0. The total must equal
        // largeMapCells, the count that placeControls goes through.
        for (int i = 1; i < mapRows * mapCols; ++i)
            grid->addCell(copy);
    }
}

// Puts every control where layout_ says, in twips, and writes the axis captions. It yields between
// groups, so an event handler can see some controls placed and others not.
void frmMaps_Large::placeControls() {
    const LargeMapLayout& l = layout_;
    for (int r = 0; r < mapRows; ++r)
        for (auto* axis : {&lblMapF, &lblMapI, &lblMapP, &lblMapIA}) {
            placeRectTwips((*axis)[size_t(r)], l.loadLabels[size_t(r)]);
            (*axis)[size_t(r)]->setText(largeMapLoadCaption(r));
        }
    doEvents();
    for (int c = 0; c < mapCols; ++c)
        for (auto* axis : {&lblRpmF, &lblRpmI, &lblRpmP, &lblRpmIA}) {
            placeRectTwips((*axis)[size_t(c)], l.rpmLabels[size_t(c)]);
            (*axis)[size_t(c)]->setText(largeMapRpmCaption(c));
        }
    doEvents();
    // The four grids share one set of cell rectangles, so a cell with the same index sits at the
    // same spot on every page.
    for (TextBoxGrid* grid : grids())
        for (int i = 0; i < largeMapCells; ++i)
            grid->setCellRect(i, l.cells[size_t(i)]);
    doEvents();

    // Check box i shows feature bit i of the ECU, so a box whose feature is missing is disabled.
    for (int i = 0; i < 16; ++i) {
        placeRectTwips(CheckMisc[size_t(i)], l.checkMisc[size_t(i)]);
        CheckMisc[size_t(i)]->setFont(largeMapFont(btnLoad->font().pointSizeF()));
        CheckMisc[size_t(i)]->setEnabled(ecuFeatureBit(i));
    }
    doEvents();
    placeRectTwips(btnReadMisc, l.btnReadMisc);
    placeRectTwips(btnSaveMisc, l.btnSaveMisc);

    // The frames can share one rectangle because each lies on its own tab page.
    for (QGroupBox* f : {FrameFuel, FrameIgn, FramePWM, FrameInjAnalys})
        placeRectTwips(f, l.frame);
    place(TabStrip1, 0, 0, l.tabStrip.width(), 350);
    // The pages keep the position they were created with and take only their size from the layout.
    for (QWidget* page : picOptions)
        place(page, leftOf(page), topOf(page), l.page.width(), l.page.height());

    placeRectTwips(chkShowPwm, l.chkShowPwm);
    placeRectTwips(chkOnlineChanges, l.chkOnlineChanges);
    placeRectTwips(chkFocusOnMAP, l.chkFocusOnMAP);
    placeRectTwips(chkTrace, l.chkTrace);
    placeRectTwips(btnReadFuel, l.btnReadFuel);
    placeRectTwips(btnWriteFuel, l.btnWriteFuel);
    placeRectTwips(btnHelp, l.btnHelp);
    placeRectTwips(btnInjScale, l.btnInjScale);
    placeRectTwips(btnReadIgn, l.btnReadIgn);
    placeRectTwips(btnWriteIgn, l.btnWriteIgn);
    placeRectTwips(btnReadPWM, l.btnReadPWM);
    placeRectTwips(btnSavePWM, l.btnSavePWM);
    placeRectTwips(btnShow3D, l.btnShow3D);
    doEvents();

    placeRectTwips(chkInjAnal, l.chkInjAnal);
    placeRectTwips(chkUseTuningAgent, l.chkUseTuningAgent);
    placeRectTwips(chkSimplemode, l.chkSimplemode);
    placeRectTwips(chkModifyInjSetpoint, l.chkModifyInjSetpoint);
    placeRectTwips(imgAgentLed, l.imgAgentLed);
    // The analyser's extra controls start hidden; chkInjAnal_Click shows them when its box is
    // ticked, which Form_Load does at its end.
    for (QWidget* w :
         std::initializer_list<QWidget*>{chkUseTuningAgent, chkSimplemode, chkModifyInjSetpoint, imgAgentLed})
        w->hide();

    enableByFeatures();
    placeRectTwips(frameMisc, l.frameMisc);
    placeRectTwips(btnSaveLambdaSetpoint, l.btnSaveLambdaSetpoint);
    placeRectTwips(btnloadLambdaSetpoint, l.btnloadLambdaSetpoint);
    btnSaveLambdaSetpoint->show();
    btnloadLambdaSetpoint->show();
    doEvents();

    placeRectTwips(btnLoad, l.btnLoad);
    placeRectTwips(btnSave, l.btnSave);
    // The layout is worked out for exactly this window size, so the user cannot resize it.
    // setFixedSize takes pixels, hence the conversion from twips.
    setFixedSize(twipsToPixels(l.window.width()), twipsToPixels(l.window.height()));
}

// Disables what the ECU has no feature for: bit 5 governs ignition, 3 injection, 14 the shift
// light and 15 the RPM limit. These are the same bits as the positions of the Misc check boxes.
void frmMaps_Large::enableByFeatures() {
    const bool ignition = ecuFeatureBit(5);
    const bool injection = ecuFeatureBit(3);
    for (QWidget* w : std::initializer_list<QWidget*>{btnReadIgn, btnWriteIgn, txtMisc[3]})
        w->setEnabled(ignition);
    for (QWidget* w : std::initializer_list<QWidget*>{chkFocusOnMAP, btnReadFuel, btnWriteFuel, txtMisc[2]})
        w->setEnabled(injection);
    txtMisc[0]->setEnabled(ecuFeatureBit(15));
    txtMisc[1]->setEnabled(ecuFeatureBit(14));
}

void frmMaps_Large::TabStrip1_Click() {
    // The tab index is the page number in picOptions: 0 fuel, 1 ignition, 2 PWM, 3 injection
    // analyser.
    showLargeMapPage(picOptions, TabStrip1->currentIndex());
}

void frmMaps_Large::btnHelp_Click() {
    Prompts::message(helpText, MsgButtons::OK);
}

void frmMaps_Large::btnInjScale_Click() {
    // The dialog is kept in frmInjScale so that Form_Unload can close it together with this
    // window.
    if (openInjScaleDialog) frmInjScale = openInjScaleDialog();
}

void frmMaps_Large::chkShowPwm_Click() {
    // Only a ticked box does something; unticking leaves the PWM page as it is.
    if (chkShowPwm->isChecked()) placePwmPage(FramePWM, btnReadPWM, btnSavePWM);
}

void frmMaps_Large::chkInjAnal_Click() {
    // Switches the analyser and its extra controls together. The frame moves only sideways, to x
    // 0, and keeps its height on the page and its size.
    if (chkInjAnal->isChecked()) {
        if (largeMapAnalyserSwitch) largeMapAnalyserSwitch(true);
        place(FrameInjAnalys, 0, topOf(FrameInjAnalys), widthOf(FrameInjAnalys), heightOf(FrameInjAnalys));
        chkModifyInjSetpoint->show();
        imgAgentLed->setScaledContents(true);
        imgAgentLed->setPixmap(QPixmap::fromImage(ledGrey));
        place(imgAgentLed, leftOf(imgAgentLed), topOf(imgAgentLed), 200, 200);
        chkUseTuningAgent->show();
        chkSimplemode->show();
        imgAgentLed->show();
    } else {
        for (QWidget* w : std::initializer_list<QWidget*>{chkModifyInjSetpoint, chkUseTuningAgent,
                                                          chkSimplemode, imgAgentLed})
            w->hide();
        // The tuning agent is stopped before the analyser is switched off below. Clearing the box
        // emits no clicked, so the handler has to be called to pass the change on.
        chkUseTuningAgent->setChecked(false);
        chkUseTuningAgent_Click();
        if (largeMapAnalyserSwitch) largeMapAnalyserSwitch(false);
    }
    // The two lambda buttons stay visible whether the analyser is on or off.
    btnloadLambdaSetpoint->show();
    btnSaveLambdaSetpoint->show();
}

void frmMaps_Large::chkUseTuningAgent_Click() {
    switchTuningAgent(chkUseTuningAgent);
    // The box is read after switchTuningAgent, which is given the box itself, so the light also
    // turns grey if that call unticks it.
    if (!chkUseTuningAgent->isChecked()) imgAgentLed->setPixmap(QPixmap::fromImage(ledGrey));
}

void frmMaps_Large::Form_Unload() {
    if (frmInjScale) frmInjScale->close();
}

void frmMaps_Large::closeEvent(QCloseEvent* event) {
    // Closes the injection scaling dialog as well, which would otherwise stay open without its map
    // window.
    Form_Unload();
    QWidget::closeEvent(event);
}

// ---- Display -----------------------------------------------------------------------------------

double frmMaps_Large::injectionMode() const {
    // The stored mode is never overwritten. replacedMode_ remembers which stored value was
    // replaced, and as long as eeImage still holds that value the mode counts as 2. Once the entry
    // changes, for example after new settings are loaded, the stored value counts again.
    const Value& stored = eeImage[size_t(eeOffset(eeInjMode))].value;
    if (replacedMode_ && *replacedMode_ == stored) return 2;
    return leadingNumber(stored.toText());
}

// Sets InjectionJakaja, the time per unit that paintFuel uses, from the injection mode and the
// multiplier. Both are looked up through eeOffset on each call, since the software type may move
// them.
void frmMaps_Large::chooseInjectionTime(bool opening) {
    const Value& stored = eeImage[size_t(eeOffset(eeInjMode))].value;
    const double mode = injectionMode();
    const Value& multiplier = eeImage[size_t(eeOffset(eeInjMultiplier))].value;
    const InjectionTimeChoice choice =
        opening ? openingInjectionTime(mode, multiplier) : repaintInjectionTime(mode, multiplier);
    InjectionJakaja = choice.perUnit;
    // What is remembered is the stored value, not the 2 that stands in for it, because
    // injectionMode compares it with eeImage.
    if (choice.replacesMode) replacedMode_ = stored;
}

void frmMaps_Large::paintFuel(bool workingCopy) {
    // Has to come before the settings are filled: it sets InjectionJakaja and may set
    // replacedMode_, which changes what injectionMode returns three lines on.
    chooseInjectionTime(false);
    LargeFuelSettings s;
    s.injectionTime = InjectionJakaja;
    s.injectionMode = int(injectionMode());
    s.offsetType = injOffType;
    s.offset = leadingNumber(txtMisc[2]->text());
    s.injectorSize = oldInjectorSize;
    // The first entry is the copy to show; the In and Out maps follow in that order, whichever one
    // is shown. Ignition and PWM are passed the same way.
    const MapCopies maps{workingCopy ? fuelMapOut : fuelMapIn, fuelMapIn, fuelMapOut};
    paintMapCells(*txtFuel, largeFuelCells(maps, s), workingCopy);
}

void frmMaps_Large::paintIgnition(bool workingCopy) {
    const MapCopies maps{workingCopy ? ignMapOut : ignMapIn, ignMapIn, ignMapOut};
    paintMapCells(*txtIgn, largeIgnitionCells(maps), workingCopy);
}

// Unlike fuel, PWM and ignition cells need no settings, only the maps, so these two paint without
// choosing an injection time.
void frmMaps_Large::paintPwm(bool workingCopy) {
    const MapCopies maps{workingCopy ? pwmMapOut : pwmMapIn, pwmMapIn, pwmMapOut};
    paintMapCells(*txtPWM, largePwmCells(maps), workingCopy);
}

void frmMaps_Large::populateFuel() {
    paintFuel(false);
}
void frmMaps_Large::populateFuelOUT() {
    paintFuel(true);
}
void frmMaps_Large::populateIGN() {
    paintIgnition(false);
}
void frmMaps_Large::populateIGNOUT() {
    paintIgnition(true);
}
void frmMaps_Large::populatePWM() {
    paintPwm(false);
}
void frmMaps_Large::populatePWMOUT() {
    paintPwm(true);
}

Value frmMaps_Large::CalcPower(float injTime, float rpmTime) const {
    // When calcPower has no result the returned Value is empty, which a caller can tell apart from
    // a power of 0.
    const std::optional<double> power = calcPower(injTime, rpmTime, oldInjectorSize);
    return power ? Value(*power) : Value();
}
