// The one-map editor's window: its controls, the layout for the screen size, scrolling, the
// cells' data, refresh and live cursor, and the editing keys.
#include "frmBaseMap.h"

#include "basic/numbers.h"
#include "data/globals.h"
#include "data/regstrings.h"
#include "link/sequence.h"
#include "mapcoll.h"
#include "mapdata.h"
#include "mapeditorparts.h"
#include "mappictures.h"
#include "platform/controls.h"
#include "platform/errors.h"
#include "platform/textboxgrid.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <algorithm>
#include <cmath>

using namespace controls;

namespace {

const QColor white(255, 255, 255);
// Red is both the background of the live cursor and the text colour of an over-long injection.
// chkTrace_Click finds the trail by comparing backgrounds with this same value.
const QColor red(255, 0, 0);
const QColor black(0, 0, 0);
const QColor blue(0, 0, 255);
const QColor labelBlue(192, 192, 255);
const QColor viewportGreen(192, 255, 192);

// Tied to the scroll ranges in layOutControls: 24 labels plus 8 steps and 26 labels plus 6 steps
// both make 32, so a label index plus the scroll value stays inside the axis arrays.
constexpr int visibleRpmLabels = 24;
constexpr int visibleLoadLabels = 26;

QFont arial(double points, bool bold = false) {
    QFont f(QStringLiteral("Arial"));
    f.setPointSizeF(points);
    f.setBold(bold);
    return f;
}

void fillBackground(QWidget* w, const QColor& colour) {
    // Without this a child widget does not paint its own Window colour and its parent shows
    // through.
    w->setAutoFillBackground(true);
    QPalette p = w->palette();
    p.setColor(QPalette::Window, colour);
    w->setPalette(p);
}

QFrame* plainFrame(QWidget* parent, const char* name, const QColor& colour) {
    auto* f = named(new QFrame(parent), name);
    f->setFrameShape(QFrame::NoFrame);
    fillBackground(f, colour);
    return f;
}

QLabel* axisLabel(QWidget* parent, const char* name, int index, const QString& caption) {
    QLabel* l = element(label(parent, name, caption), name, index);
    l->setFrameShape(QFrame::Box);
    fillBackground(l, labelBlue);
    return l;
}

// The cell size and fonts of a screen-size list entry (0 small, 2 large, any other medium).
struct CellLook {
    // In twips, like the other lengths handed to place in this window.
    double width, height;
    QFont cellFont, labelFont;
};
CellLook cellLook(int screenSize) {
    if (screenSize == 0) return {440, 160, arial(6), arial(7)};
    if (screenSize == 2) return {645, 315, arial(8, true), arial(8, true)};
    return {645, 285, arial(7), arial(7)};
}

// The main window keeps its screen-size choice in the registry.
int storedScreenSize() {
    const Value stored = getRegString(regSettingsKey(), QStringLiteral("ScreenSize"));
    // A stored value that is not numeric gives 1, which cellLook treats as medium.
    return stored.isNumeric() ? int(stored.toDouble()) : 1;
}

double bottomOf(const QWidget* w) {
    return topOf(w) + heightOf(w);
}

double rightOf(const QWidget* w) {
    return leftOf(w) + widthOf(w);
}

} // namespace

// Turns the size of a proposal into a colour; its sign is ignored. Below 0.75 the colour runs from
// green towards yellow, 0 giving (23, 255, 0). From 0.75 it runs from orange to red: 1 gives (255,
// 185, 0), and from about 3.7 the green part is 0.
QColor proposalColour(float proposal) {
    const double a = std::fabs(double(proposal));
    // Clamped before the conversion to int, since 255 - 70 x a turns negative for larger proposals
    // and QColor accepts only 0 to 255.
    auto level = [](double v) { return int(std::clamp(roundHalfEven(v), 0.0, 255.0)); };
    if (a >= 0.75) return QColor(255, level(255 - 70 * a), 0);
    return QColor(level(250 * a + 23), 255, 0);
}

frmBaseMap::frmBaseMap(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("frmBaseMap"));
    setWindowTitle(QStringLiteral("Form1"));
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint | Qt::Tool);
    // setUpKeys hands txtFuel to the grid editor, so the controls must exist first. The full grid
    // and the layout wait for the first setMapParameters.
    buildDesign();
    setUpKeys();
}

frmBaseMap::~frmBaseMap() {
    // The list holds base class pointers, whose address can differ from this, hence the cast. Both
    // registrations end here so that neither is left pointing at a destroyed window.
    std::erase(mapBlockTargets(), static_cast<MapBlockTarget*>(this));
    mapColl.forget(this);
}

void frmBaseMap::buildDesign() {
    FrameFuel = plainFrame(this, "FrameFuel", white);
    FrameFuelCaption = label(FrameFuel, "FrameFuelCaption", QStringLiteral("Fuel injection MAP"));
    // FrameFuel3 is a fixed viewport and FrameFuel2, its child, carries the whole grid. Scrolling
    // moves FrameFuel2, and the parent clips what falls outside.
    FrameFuel3 = plainFrame(FrameFuel, "FrameFuel3", viewportGreen);
    FrameFuel2 = plainFrame(FrameFuel3, "FrameFuel2", palette().color(QPalette::Window));
    txtFuel = named(new TextBoxGrid(FrameFuel2), "txtFuel");
    txtFuel->setCellFont(arial(8.25));
    // This one cell is the pattern that Form_Load copies until the grid has all its cells.
    TextBoxCell first;
    first.text = QStringLiteral("0");
    first.rect = QRectF(0, 0, 645, 285);
    txtFuel->addCell(first);
    // Only label 0 of each axis is made here; Form_Load adds labels 1 to 31.
    lblRpmF.push_back(axisLabel(FrameFuel, "lblRpmF", 0, QStringLiteral("RPM")));
    lblMapF.push_back(axisLabel(FrameFuel, "lblMapF", 0, QStringLiteral("kuorma")));
    for (QLabel* l : {lblRpmF[0], lblMapF[0]})
        l->setFont(arial(8.25));

    HScroll1 = named(new QScrollBar(Qt::Horizontal, this), "HScroll1");
    VScroll1 = named(new QScrollBar(Qt::Vertical, this), "VScroll1");
    QFont serif(QStringLiteral("MS Serif"));
    serif.setPointSizeF(9.75);
    chkOnlineChanges = checkBox(this, "chkOnlineChanges", QStringLiteral("Realtime changes"));
    chkOnlineChanges->setFont(serif);
    // The position 0, 0 given here and below is provisional. layOutControls moves the controls
    // later and keeps the width and height set now.
    place(chkOnlineChanges, 0, 0, 2295, 315);
    chkTrace = checkBox(this, "chkTrace", QStringLiteral("Trace map"));
    chkTrace->setFont(serif);
    place(chkTrace, 0, 0, 1725, 315);
    chkInjAnalyzer = checkBox(this, "chkInjAnalyzer", QStringLiteral("chkInjAnalyzer"));
    place(chkInjAnalyzer, 0, 0, 1695, 315);
    chkVEInfo = checkBox(this, "chkVEInfo", QStringLiteral("Show VE info"));
    place(chkVEInfo, 0, 0, 1695, 315);
    for (auto [box, name] : {std::pair{&txtInjSize, "txtInjSize"}, std::pair{&txtEngSize, "txtEngSize"}}) {
        *box = named(new QLineEdit(QStringLiteral("Text1"), this), name);
        place(*box, 0, 0, 1215, 375);
    }
    btnInjScale = button(this, "btnInjScale", QStringLiteral("InjScale"));
    btnInjScale->setToolTip(QStringLiteral("Skaalaa bensakartta uudelleen eri suuttimille, paineelle..."));
    place(btnInjScale, 0, 0, 945, 315);
    ComboCopyFrom = list(this, "ComboCopyFrom");
    place(ComboCopyFrom, 0, 0, 1815, 315);
    btnCopyFrom = button(this, "btnCopyFrom", QStringLiteral("copy from"));
    place(btnCopyFrom, 0, 0, 1215, 315);
    ComboYSourceItem.push_back(element(list(this, "ComboYSourceItem"), "ComboYSourceItem", 0));
    place(ComboYSourceItem[0], 0, 0, 1815, 315);
    btnYItemSave = button(this, "btnYItemSave", QStringLiteral("Change"));
    place(btnYItemSave, 0, 0, 975, 315);
    for (auto [slot, name] : {std::pair{&imgHaepressed, "imgHaepressed"}, std::pair{&imgHae, "imgHae"},
                              std::pair{&imgViepressed, "imgViepressed"}, std::pair{&imgVie, "imgVie"},
                              std::pair{&imgLoad, "imgLoad"}, std::pair{&imgSave, "imgSave"}}) {
        *slot = button(this, name, QString());
        place(*slot, 0, 0, 945, 1050);
    }
    imgLoad->setToolTip(QStringLiteral("Hae arvot tiedostosta"));
    imgSave->setToolTip(QStringLiteral("Tallenna arvot tiedostoon"));
    showMapPictures({imgHae, imgHaepressed, imgVie, imgViepressed, imgLoad, imgSave});
    // One transfer at a time: while any runs, no map's read or send can be pressed.
    registerSequenceStarter(imgHae);
    registerSequenceStarter(imgVie);

    Timer1 = timer(this, "Timer1", 1000);
    TimerHae = timer(this, "TimerHae", 300);
    TimerVie = timer(this, "TimerVie", 300);
    // Timer1 and TimerHae run from construction on; TimerVie is left stopped here.
    Timer1->start();
    TimerHae->start();

    connect(HScroll1, &QScrollBar::valueChanged, this, [this] { HScroll1_Change(); });
    connect(VScroll1, &QScrollBar::valueChanged, this, [this] { VScroll1_Change(); });
    // The clicked signal comes from the user's action, not from setChecked, so code that ticks or
    // unticks a box does not run its handler.
    connect(chkTrace, &QCheckBox::clicked, this, [this] { chkTrace_Click(); });
    connect(imgHae, &QPushButton::clicked, this, [this] { imgHae_Click(); });
    connect(imgVie, &QPushButton::clicked, this, [this] { imgVie_Click(); });
    connect(imgLoad, &QPushButton::clicked, this, [this] { imgLoad_Click(); });
    connect(imgSave, &QPushButton::clicked, this, [this] { imgSave_Click(); });
    connect(btnYItemSave, &QPushButton::clicked, this, [this] { btnYItemSave_Click(); });
    connect(btnCopyFrom, &QPushButton::clicked, this, [this] { btnCopyFrom_Click(); });
    connect(btnInjScale, &QPushButton::clicked, this, [this] { btnInjScale_Click(); });
    connect(chkVEInfo, &QCheckBox::clicked, this, [this] { chkVEInfo_Click(); });
    connect(chkInjAnalyzer, &QCheckBox::clicked, this, [this] { chkInjAnalyzer_Click(); });
    connect(Timer1, &QTimer::timeout, this, [this] { Timer1_Timer(); });
    connect(TimerHae, &QTimer::timeout, this, [this] { TimerHae_Timer(); });
    connect(TimerVie, &QTimer::timeout, this, [this] { TimerVie_Timer(); });
    FrameFuel->installEventFilter(this);
    FrameFuel2->installEventFilter(this);
}

void frmBaseMap::setUpKeys() {
    editor_.grid = txtFuel;
    editor_.values = &working_;
    // Must stay at 32 whatever the map's real size, because the cells are laid out and indexed as
    // row x 32 + column.
    editor_.policy.columns = 32;
    editor_.policy.rows = 32;
    editor_.policy.step = 10;
    editor_.policy.rectangle = true;
    // Asked for through a function because setMapParameters changes the limit after this set-up
    // has run.
    editor_.policy.ceiling = [this] { return maxRawValue_; };
    editor_.policy.marked = [this](const GridRangeRect& r) {
        showMapsCaption(QStringLiteral("X= ") + numberText(r.firstCol) + QStringLiteral(" - ") +
                        numberText(r.lastCol) + QStringLiteral(" Y = ") + numberText(r.firstRow) +
                        QStringLiteral(" - ") + numberText(r.lastRow) + QStringLiteral(" h:") +
                        numberText(cellH_));
    };
    // With a marked range this redraws the range; the index 0 counts only when nothing is marked.
    editor_.redraw = [this] {
        changed_ = true;
        populateFuelOUT(true, 0);
    };
    // The index is used only while no range is marked; otherwise populateFuelOUT goes by the
    // range.
    editor_.redrawCell = [this](int index) {
        changed_ = true;
        populateFuelOUT(true, index);
    };
    editor_.setCaption = showMapsCaption;
    connectGridEditor(editor_, this);
    // After the selection part that connectGridEditor runs on a release.
    connect(txtFuel, &TextBoxGrid::KeyUp, this,
            [this](int index, int code, int shift) { txtFuel_KeyUp(index, code, shift); });
    connect(txtFuel, &TextBoxGrid::MouseDown, this, [] { raiseMapsWindow(); });
}

void frmBaseMap::setMapParameters(const QString& name, int16_t mapNro, int16_t bytecount, int16_t xCount,
                                  int16_t yCount, double scaling) {
    // Stored before Form_Load, because layOutControls decides from the name which fuel controls
    // are shown.
    name_ = name;
    setWindowTitle(name);
    // Form_Load adds labels to the lists, so it may run only once; later calls just replace the
    // map's parameters.
    if (!loaded_) {
        loaded_ = true;
        try {
            Form_Load();
        } catch (const std::exception&) {
            // The layout stops at its first failing step.
        }
    }
    // Set after Form_Load, which writes its own defaults into these same fields and would
    // otherwise overwrite them.
    mapNumber_ = mapNro;
    bytesPerCell_ = bytecount;
    // Raw limits: two-byte cells stop at 65000, not at the 65535 the type could hold; any other
    // width gets the one-byte limit of 255.
    maxRawValue_ = bytecount == 2 ? 65000 : 255;
    rpmCount_ = xCount;
    loadCount_ = yCount;
    scaling_ = scaling;
    // A resolution equal to the scaling makes the key step one raw unit, in place of the 10 from
    // Form_Load.
    updateResolution(toSingle(scaling));
    for (int i = 0; i < cellCount; ++i)
        afr_[size_t(i)] = i <= 224 ? 14.7f : i <= 384 ? 13.0f : 11.5f;
}

void frmBaseMap::updateResolution(float valr) {
    // Converts a change in displayed units to raw units: 0.01 at a scaling of 0.001 gives 10.
    // Rounding removes the single-precision error of valr. When the conversion raises an error the
    // old step stays.
    skipOnError([&] { editor_.policy.step = toInt32(roundHalfEven(double(valr) / scaling_)); });
}

bool frmBaseMap::fuelMap() const {
    // The whole name must match, case included. The InjScale button uses a looser test, so it can
    // show on maps that get no VE controls.
    return name_ == QStringLiteral("Fuel1 map") || name_ == QStringLiteral("Fuel2 map");
}

void frmBaseMap::Form_Load() {
    // Working defaults until setMapParameters stores the real map's values.
    loadCount_ = 32;
    rpmCount_ = 32;
    mapNumber_ = 0;
    bytesPerCell_ = 2;
    scaling_ = 0.001;
    editor_.policy.step = 10;
    mapSize = cellCount;

    const CellLook look = cellLook(storedScreenSize());
    cellW_ = look.width;
    cellH_ = look.height;
    txtFuel->setCellFont(look.cellFont);
    // Starts at 1 because buildDesign has already made label 0 of both axes.
    for (int i = 1; i < 32; ++i) {
        lblMapF.push_back(axisLabel(FrameFuel, "lblMapF", i, QString()));
        lblRpmF.push_back(axisLabel(FrameFuel, "lblRpmF", i, QString()));
    }
    for (QLabel* l : lblMapF)
        l->setFont(look.labelFont);
    for (QLabel* l : lblRpmF)
        l->setFont(look.labelFont);
    // The copies all have the rectangle of cell 0 and lie on top of each other until layOutCells
    // places them.
    while (txtFuel->count() < cellCount)
        txtFuel->addCell(txtFuel->cell(0));
    for (int i = 0; i < cellCount; ++i)
        txtFuel->setBackColor(i, white);
    // The cells come first: the scroll bars, the controls and the window size are all measured
    // from FrameFuel, which layOutCells sizes.
    layOutCells();
    layOutControls();
}

void frmBaseMap::layOutCells() {
    const double w = cellW_, h = cellH_;
    // The frame's caption takes the height its text needs; the axes start below it.
    const double captionHeight = pixelsToTwips(FrameFuelCaption->sizeHint().height());
    const double top = captionHeight + 50;
    for (int i = 0; i < 32; ++i) {
        // Labels and cells share a pitch of 1.1 times the cell size, which leaves a gap of a
        // tenth. Both axes must use the same factor as the cells to stay in line with them.
        place(lblMapF[size_t(i)], 100, (i + 1) * 1.1 * h + top, w, h);
        lblMapF[size_t(i)]->setText(numberText(100 * (i + 1)));
        fuelLoadAxis[size_t(i)] = 100 * (i + 1);
        // The labels past the visible ones exist but stay hidden; scrolling rewrites the texts of
        // the visible ones instead of moving them.
        lblMapF[size_t(i)]->setVisible(i < visibleLoadLabels);
    }
    for (int i = 0; i < 32; ++i) {
        // Uses the left edge of load label 0, so the load labels must already be placed.
        place(lblRpmF[size_t(i)], leftOf(lblMapF[0]) + (i + 1) * 1.1 * w, top, w, h);
        lblRpmF[size_t(i)]->setText(numberText(250 * (i + 1)));
        fuelRpmAxis[size_t(i)] = 250 * (i + 1);
        lblRpmF[size_t(i)]->setVisible(i < visibleRpmLabels);
    }
    // Cell 35 is column 3, row 1; at the medium size it lands at 2128.5, 313.5 inside FrameFuel2.
    for (int i = 0; i < cellCount; ++i)
        txtFuel->setCellRect(i, QRectF((i % 32) * 1.1 * w, (i / 32) * 1.1 * h, w, h));
    // Twenty-five columns wide: one for the load labels and 24 for cells. The height ends at the
    // last visible load label.
    place(FrameFuel, 0, 0, 25 * 1.1 * w + 200, bottomOf(lblMapF[25]));
    place(FrameFuelCaption, 0, 0, widthOf(FrameFuel), captionHeight);
    place(FrameFuel3, leftOf(lblRpmF[0]), topOf(lblMapF[0]), 24 * 1.1 * w, bottomOf(lblMapF[24]));
    // Large enough for all 32 columns and rows, since cells outside their parent would be cut off
    // and could not be scrolled into view.
    place(FrameFuel2, 0, 0, 32 * 1.1 * w + 200, bottomOf(lblMapF[31]) + 200);
}

void frmBaseMap::layOutControls() {
    place(HScroll1, 100, bottomOf(FrameFuel), widthOf(FrameFuel) - 200, 255);
    // Eight steps bring the last of the 32 columns into a view of 24.
    HScroll1->setRange(0, 8);
    HScroll1->setPageStep(1);
    place(VScroll1, widthOf(FrameFuel) - 100, 100, 255, heightOf(FrameFuel) - 100);
    // Six steps bring the last of the 32 load values onto the 26 visible labels.
    VScroll1->setRange(0, 6);
    VScroll1->setPageStep(1);
    // The bar begins 100 twips inside the right edge of FrameFuel, so it has to lie above that
    // frame to be fully visible.
    VScroll1->raise();
    const double t = topOf(HScroll1);

    // Moves a control without changing its size. Many positions below are taken from a control
    // placed just before, so the order of these calls matters.
    auto at = [](QWidget* w, double left, double top) { place(w, left, top, widthOf(w), heightOf(w)); };
    auto beside = [&](QWidget* w, const QWidget* ref) { at(w, rightOf(ref) + 200, topOf(ref)); };
    at(chkOnlineChanges, 250, t + 300);
    at(chkTrace, 250, topOf(chkOnlineChanges) + 300);
    beside(chkInjAnalyzer, chkTrace);
    beside(btnInjScale, chkOnlineChanges);
    btnInjScale->setVisible(name_.contains(QStringLiteral("fuel")) || name_.contains(QStringLiteral("Fuel")));
    at(ComboCopyFrom, 250, topOf(chkTrace) + 350);
    beside(btnCopyFrom, ComboCopyFrom);
    fillLoadSourceList(ComboYSourceItem[0]);
    at(ComboYSourceItem[0], leftOf(ComboCopyFrom), topOf(ComboCopyFrom) + 350);
    beside(btnYItemSave, ComboYSourceItem[0]);
    at(imgHae, 4000, t + 400);
    at(imgHaepressed, 4000, t + 400);
    at(imgVie, leftOf(imgHae) + 2000, t + 400);
    at(imgViepressed, leftOf(imgHae) + 2000, t + 400);
    // The two buttons share one place, so the stacking order decides which of them is seen.
    imgViepressed->lower();
    imgVie->raise();
    at(imgLoad, leftOf(imgVie) + 4000, t + 500);
    at(imgSave, leftOf(imgLoad) + 1500, t + 500);
    const bool ve = fuelMap();
    if (ve) {
        at(chkVEInfo, leftOf(imgVie) + 1000, topOf(imgVie));
        at(txtInjSize, leftOf(chkVEInfo), topOf(chkVEInfo) + 400);
        at(txtEngSize, leftOf(chkVEInfo), topOf(txtInjSize) + 400);
    }
    for (QWidget* w : std::initializer_list<QWidget*>{chkVEInfo, txtInjSize, txtEngSize})
        w->setVisible(ve);
    // The extra width takes in VScroll1, which ends 155 twips to the right of FrameFuel; the extra
    // height holds the controls below the map.
    setSizeTwips(this, widthOf(FrameFuel) + 350, heightOf(FrameFuel) + 1700);
}

// ---- Scrolling -----------------------------------------------------------------------------------

void frmBaseMap::HScroll1_Change() {
    const int v = HScroll1->value();
    // Moves the grid left by whole columns while the labels stay put and take new texts. At a
    // value of 3 the first label shows fuelRpmAxis[3], which is 1000 after layOutCells.
    place(FrameFuel2, -v * cellW_ * 1.1, topOf(FrameFuel2), widthOf(FrameFuel2), heightOf(FrameFuel2));
    for (int i = 0; i < visibleRpmLabels && i < int(lblRpmF.size()); ++i)
        lblRpmF[size_t(i)]->setText(numberText(fuelRpmAxis[size_t(i + v)]));
    raiseMapsWindow();
}

void frmBaseMap::VScroll1_Change() {
    const int v = VScroll1->value();
    // Only the top changes, so the horizontal scroll position is kept. At a value of 2 the first
    // load label shows 300.
    place(FrameFuel2, leftOf(FrameFuel2), -v * cellH_ * 1.1, widthOf(FrameFuel2), heightOf(FrameFuel2));
    for (int i = 0; i < visibleLoadLabels && i < int(lblMapF.size()); ++i)
        lblMapF[size_t(i)]->setText(numberText(fuelLoadAxis[size_t(i + v)]));
    raiseMapsWindow();
}

void frmBaseMap::mouseReleaseEvent(QMouseEvent* event) {
    QWidget::mouseReleaseEvent(event);
    raiseMapsWindow();
}

bool frmBaseMap::eventFilter(QObject* watched, QEvent* event) {
    if ((watched == FrameFuel || watched == FrameFuel2) && event->type() == QEvent::MouseButtonRelease)
        raiseMapsWindow();
    // The release is passed on after raising the window, so the frames still handle it themselves.
    return QWidget::eventFilter(watched, event);
}

// ---- Cells -------------------------------------------------------------------------------------

bool frmBaseMap::MapIdentifier(int Number, int size) {
    // size is either a byte count or one of the two axis markers. Cell data must match this map's
    // width, while axis data is accepted for the map number alone.
    return Number == mapNumber_ && (size == bytesPerCell_ || size == loadAxisKind || size == rpmAxisKind);
}

void frmBaseMap::MapItemValue(int indx, int value) {
    // The arrival is recorded before the range check, so a cell this window cannot hold is still
    // reported to readMarks_.
    readMarks_.cellArrived(indx);
    if (!hasCell(indx)) return;
    // Both copies are set, so a value just read shows as unchanged. An edit of this cell that was
    // not yet sent is replaced.
    received_[size_t(indx)] = value;
    working_[size_t(indx)] = value;
}

void frmBaseMap::MapXItemValue(int index, int) {
    // Only the arrival is noted; the value is ignored and the axis keeps the figures from
    // layOutCells.
    readMarks_.rpmAxisArrived(index);
}

void frmBaseMap::MapYItemValue(int index, int) {
    readMarks_.loadAxisArrived(index);
}

int32_t frmBaseMap::Data(int16_t indx) const {
    return hasCell(indx) ? working_[size_t(indx)] : 0;
}

void frmBaseMap::setData(int16_t indx, int32_t value) {
    // Changes the working value alone: received_, changed_ and the display stay as they are, so
    // updateMap is needed to show it.
    if (hasCell(indx)) working_[size_t(indx)] = value;
}

QString frmBaseMap::cellPlace(int indx) const {
    if (!hasCell(indx)) return QString();
    return cellPlaceText(lblMapF[size_t(indx / 32)]->text(), lblRpmF[size_t(indx % 32)]->text());
}

int32_t frmBaseMap::getMapItemValue(double index) const {
    if (!std::isfinite(index)) return 0;
    // Halves go to the even cell: 40.5 reads cell 40 and 41.5 reads cell 42. An index that rounds
    // to outside 0 to 1023 gives 0.
    const double whole = roundHalfEven(index);
    return whole >= 0 && whole < cellCount ? working_[size_t(whole)] : 0;
}

int16_t frmBaseMap::getMapSize() const {
    // Multiplied as int and then limited, so large counts end at 32767 instead of wrapping to a
    // negative size.
    return int16_t(std::clamp(int(loadCount_) * int(rpmCount_), -32768, 32767));
}

int32_t frmBaseMap::receivedValue(int index) const {
    return hasCell(index) ? received_[size_t(index)] : 0;
}

int32_t frmBaseMap::veValue(int index) const {
    return hasCell(index) ? ve_[size_t(index)] : 0;
}

float frmBaseMap::afrTarget(int index) const {
    return hasCell(index) ? afr_[size_t(index)] : 0;
}

int32_t frmBaseMap::loadSourceOffset() const {
    return mapLoadSourceOffset(mapNumber_, bytesPerCell_);
}

void frmBaseMap::updateMap() {
    // With NotAll false the whole grid is redrawn, and neither the index nor a marked range has an
    // effect.
    populateFuelOUT(false, 0);
}

void frmBaseMap::populateFuelOUT(bool NotAll, int indx) {
    for (int i = 0; i < visibleRpmLabels && i < int(lblRpmF.size()); ++i)
        lblRpmF[size_t(i)]->setText(numberText(fuelRpmAxis[size_t(i + HScroll1->value())]));
    int first = 0, last = cellCount - 1;
    // The range is counted from 1 and 0 means not set: a start of 5 and an end of 8 redraw cells 4
    // to 7.
    const int16_t start = editor_.rangeStart, end = editor_.rangeEnd;
    if (NotAll) {
        if (start == 0 && end == 0) {
            first = last = indx;
        } else if (end == 0) {
            // A range with a start but no end yet redraws nothing.
            return;
        } else {
            first = start - 1;
            last = end - 1;
        }
    }
    const bool ve = chkVEInfo->isChecked();
    // The limits are cut to the cells that exist, so a range with start 0, which gives first = -1,
    // begins at cell 0.
    for (int i = std::max(first, 0); i <= std::min(last, txtFuel->count() - 1); ++i) {
        txtFuel->setLocked(i, false);
        const auto k = size_t(i);
        // Blue marks a working value that differs from the one last received. The injection time
        // test further down can replace either colour with red.
        txtFuel->setForeColor(i, working_[k] == received_[k] ? black : blue);
        if (ve) {
            // VE figures are kept in tenths: 853 shows as 85.3.
            txtFuel->setText(i, numberText(ve_[k] / 10.0));
        } else {
            // The limit affects only the display; working_ keeps the larger number. The red test
            // below uses this scaled value: its limit is 480 in column 0 and 15 in column 31.
            const double shown = double(std::min(working_[k], maxRawValue_)) * scaling_;
            txtFuel->setText(i, numberText(shown));
            // Longer than two revolutions at the column's nominal rpm: the injector never closes.
            if (shown > 120000.0 / (250.0 * (i % 32 + 1))) txtFuel->setForeColor(i, red);
        }
        if (fuelMap()) txtFuel->setToolTip(i, CalculateVEfromMS(int16_t(i)) + QStringLiteral(" "));
        txtFuel->setLocked(i, true);
    }
}

void frmBaseMap::updateMapPlace(int32_t karttapaikka) {
    // With the trace off the previous cursor cell is cleared first, so a cursor that has not moved
    // ends up red again. With it on, the old cells stay red as a trail. The two colour steps are
    // guarded separately, so a bad old index does not stop the new cell from being marked.
    if (!chkTrace->isChecked()) skipOnError([&] { txtFuel->setBackColor(lastCursor_, white); });
    skipOnError([&] { txtFuel->setBackColor(karttapaikka, red); });
    lastCursor_ = karttapaikka;
}

void frmBaseMap::chkTrace_Click() {
    if (chkTrace->isChecked()) return;
    // Switching the trace off clears each red cell, the current cursor included; the next
    // updateMapPlace marks the cursor again.
    for (int i = 0; i < txtFuel->count(); ++i)
        if (txtFuel->backColor(i) == red) txtFuel->setBackColor(i, white);
}

void frmBaseMap::initCopyFrom() {
    // Names are appended to what the list already holds, and only editors in mapColl at the time
    // of this call are offered.
    for (const MapEditor* editor : mapColl.editors())
        ComboCopyFrom->addItem(editor->MapName());
    ComboCopyFrom->setCurrentIndex(0);
}
