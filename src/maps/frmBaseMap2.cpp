/*
 * Builds one map editor window in code, lays it out from tables and joins its grid to the map data
 * it holds. The constructor only makes and connects the controls; the first setMapParameters names
 * the map, runs Form_Load and then sets the identity, in that order. Cell values live in map_, and
 * the grid reads and writes them through the binding made by bindGrid. The axis breakpoints have
 * no such binding: they are texts in the grid's fixed row and column, read back from there as
 * numbers. Blocks from the ECU enter through the Map...ItemValue methods, which also tick off what
 * arrived in the read marks.
 */
#include "frmBaseMap2.h"

#include "basic/numbers.h"
#include "link/cellwrites.h"
#include "link/notices.h"
#include "link/sequence.h"
#include "mapcoll.h"
#include "mapeditorparts.h"
#include "mappictures.h"
#include "platform/controls.h"
#include "platform/errors.h"
#include "platform/flexgrid.h"

#include <QFont>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPalette>
#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>

using namespace controls;

namespace {

// Window and frame at design time, in twips.
constexpr double designWidth = 14640;
constexpr double designHeight = 9195;
// The controls below the frame start this far above the window's bottom.
constexpr double belowFrame = 2000;
// The frame's caption line above the grid.
constexpr double frameCaptionHeight = 240;
constexpr double markerSize = 135;

const QColor black(0, 0, 0);

// A typed text the editor does not take (the refusal has been said).
struct TypingRefused : std::exception {};

// Chooses the widget class the constructor makes: check box, push button, combo box or line edit.
enum class Kind { Check, Button, List, Text };

// The controls below the grid: name, kind, caption, tooltip, design size.
struct Design {
    // Becomes the widget's object name, by which the constructor's find and layOutControls look
    // the control up, so it must be spelled alike in all three places.
    const char* name;
    Kind kind;
    // Used by check boxes and buttons only; null gives an empty caption.
    const char* caption;
    const char* toolTip;
    double width, height;
};

// Where a control goes: its top below the frame's bottom (no reference) or below another
// control's top; its left absolute (no reference), or from the reference's left or right edge.
struct Placement {
    // The control to place, by object name. It must exist, since layOutControls uses the looked-up
    // widget without testing it.
    const char* name;
    const char* topRef;
    double top;
    const char* leftRef;
    // True adds the reference's width to left, so that left is the gap between the two controls.
    // It has no effect without a leftRef.
    bool fromRightEdge;
    double left;
};

// The order matters: a row is placed from where its references already stand, so each reference
// must come in an earlier row. Offsets add up along the chain: chkTrace lies 300 + 300 = 600 twips
// below the frame, ComboCopyFrom 350 further at 950, and ComboYSourceItem at 1300. Across,
// btnCopyFrom starts at 250 + 1815 + 200 = 2265.
const Placement placements[] = {
    {"chkOnlineChanges", nullptr, 300, nullptr, false, 250},
    {"btnInjScale", "chkOnlineChanges", 0, "chkOnlineChanges", true, 200},
    {"chkTrace", "chkOnlineChanges", 300, nullptr, false, 250},
    {"chkTraceLine", "chkTrace", 0, "chkTrace", true, 0},
    {"chkInjAnalyzer", "chkTrace", 0, "chkTraceLine", true, 200},
    {"ComboCopyFrom", "chkTrace", 350, nullptr, false, 250},
    {"btnCopyFrom", "ComboCopyFrom", 0, "ComboCopyFrom", true, 200},
    {"ComboYSourceItem", "ComboCopyFrom", 350, "ComboCopyFrom", false, 0},
    {"btnYItemSave", "ComboYSourceItem", 0, "ComboYSourceItem", true, 200},
    {"btnSectors", "btnYItemSave", 0, "btnYItemSave", true, 20},
    {"imgHae", nullptr, 400, nullptr, false, 4000},
    {"imgHaepressed", nullptr, 400, nullptr, false, 4000},
    {"imgVie", nullptr, 400, "imgHae", false, 2000},
    {"imgViepressed", nullptr, 400, "imgHae", false, 2000},
    {"imgLoad", nullptr, 500, "imgVie", false, 4000},
    {"imgSave", nullptr, 500, "imgLoad", false, 1500},
    {"chkVEInfo", "imgVie", 0, "imgVie", false, 1000},
    {"txtInjSize", "chkVEInfo", 400, "chkVEInfo", false, 0},
    {"txtEngSize", "txtInjSize", 400, "chkVEInfo", false, 0},
};

} // namespace

// Creates every control with its design size at position 0, 0; the real positions come later from
// layOutControls, which needs the frame's height. The map's name is not known yet, so nothing here
// may depend on it.
frmBaseMap2::frmBaseMap2(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("frmBaseMap2"));
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint | Qt::Tool);
    setAutoFillBackground(true);
    setSizeTwips(this, designWidth, designHeight);
    // With these two limits the window can be resized freely, and the design size is just where it
    // starts.
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);

    FrameFuel = named(new QGroupBox(QStringLiteral("Fuel injection MAP"), this), "FrameFuel");
    FrameFuel->setFlat(true);
    FrameFuel->setAutoFillBackground(true);
    QPalette white = FrameFuel->palette();
    white.setColor(QPalette::Window, Qt::white);
    FrameFuel->setPalette(white);
    fg = named(new FlexGrid(FrameFuel), "fg");
    // 32 cells each way plus one fixed row and one fixed column for the axes, which is why cell
    // numbers are shifted by one wherever the grid is addressed.
    fg->setShape(33, 33);
    // As a child of the viewport it is clipped to the grid's visible area and positioned from that
    // area's corner.
    p = named(new QFrame(fg->viewport()), "p");
    p->setFrameShape(QFrame::NoFrame);
    p->setAutoFillBackground(true);
    QPalette marker = p->palette();
    marker.setColor(QPalette::Window, QColor(0, 0, 192));
    p->setPalette(marker);
    place(p, 0, 0, markerSize, markerSize);

    // The rows are created in this order, and a later sibling stacks above an earlier one. The
    // pressed pictures therefore come before the normal ones that share their place and start out
    // covered by them.
    static const Design designs[] = {
        {"chkOnlineChanges", Kind::Check, "Realtime changes", nullptr, 2295, 315},
        {"chkTrace", Kind::Check, "Trace", nullptr, 885, 345},
        {"chkTraceLine", Kind::Check, "line", nullptr, 975, 345},
        {"chkInjAnalyzer", Kind::Check, "Inj Analyzer", nullptr, 1695, 255},
        {"btnInjScale", Kind::Button, "InjScale",
         "Skaalaa bensakartta uudelleen eri suuttimille, paineelle...", 945, 315},
        {"ComboCopyFrom", Kind::List, nullptr, nullptr, 1815, 315},
        {"btnCopyFrom", Kind::Button, "copy from", nullptr, 1215, 255},
        {"ComboYSourceItem", Kind::List, nullptr, nullptr, 1815, 315},
        {"btnYItemSave", Kind::Button, "Change", nullptr, 975, 255},
        {"btnSectors", Kind::Button, "Sectors", nullptr, 975, 255},
        {"imgHaepressed", Kind::Button, nullptr, nullptr, 950, 1050},
        {"imgHae", Kind::Button, nullptr, nullptr, 950, 1050},
        {"imgViepressed", Kind::Button, nullptr, nullptr, 950, 1050},
        {"imgVie", Kind::Button, nullptr, nullptr, 950, 1050},
        {"imgLoad", Kind::Button, nullptr, "Hae arvot tiedostosta", 950, 1050},
        {"imgSave", Kind::Button, nullptr, "Tallenna arvot tiedostoon", 950, 1050},
        {"chkVEInfo", Kind::Check, "Show VE info", nullptr, 1695, 255},
        {"txtInjSize", Kind::Text, nullptr, "Injector size", 1215, 375},
        {"txtEngSize", Kind::Text, nullptr, "Engine size", 1215, 375},
    };
    for (const Design& d : designs) {
        const QString caption = d.caption ? QString::fromUtf8(d.caption) : QString();
        QWidget* w = nullptr;
        switch (d.kind) {
        case Kind::Check:
            w = checkBox(this, d.name, caption);
            break;
        case Kind::Button:
            w = button(this, d.name, caption);
            break;
        case Kind::List:
            w = list(this, d.name);
            break;
        case Kind::Text:
            w = named(new QLineEdit(this), d.name);
            break;
        }
        if (d.toolTip) w->setToolTip(QString::fromUtf8(d.toolTip));
        place(w, 0, 0, d.width, d.height);
    }
    // The type of the pointer passed in selects the widget class searched for, so a name that
    // belongs to another class of control leaves the pointer null.
    auto find = [this]<class W>(W*& slot, const char* name) {
        slot = findChild<W*>(QString::fromLatin1(name));
    };
    find(chkOnlineChanges, "chkOnlineChanges");
    find(chkTrace, "chkTrace");
    find(chkTraceLine, "chkTraceLine");
    find(chkInjAnalyzer, "chkInjAnalyzer");
    find(btnInjScale, "btnInjScale");
    find(ComboCopyFrom, "ComboCopyFrom");
    find(btnCopyFrom, "btnCopyFrom");
    // Kept as a vector with one element; the index property set below carries the same number, 0.
    ComboYSourceItem.push_back(findChild<QComboBox*>(QStringLiteral("ComboYSourceItem")));
    ComboYSourceItem[0]->setProperty(controlIndexProperty, 0);
    find(btnYItemSave, "btnYItemSave");
    find(btnSectors, "btnSectors");
    find(imgHae, "imgHae");
    find(imgHaepressed, "imgHaepressed");
    find(imgVie, "imgVie");
    find(imgViepressed, "imgViepressed");
    find(imgLoad, "imgLoad");
    find(imgSave, "imgSave");
    find(chkVEInfo, "chkVEInfo");
    find(txtInjSize, "txtInjSize");
    find(txtEngSize, "txtEngSize");
    showMapPictures({imgHae, imgHaepressed, imgVie, imgViepressed, imgLoad, imgSave});
    // One transfer at a time: while any runs, no map's read or send can be pressed.
    registerSequenceStarter(imgHae);
    registerSequenceStarter(imgVie);
    QFont serif(QStringLiteral("MS Serif"));
    serif.setPointSizeF(9.75);
    chkOnlineChanges->setFont(serif);
    chkTrace->setFont(serif);

    Timer1 = timer(this, "Timer1", 200);
    TimerHae = timer(this, "TimerHae", 300);
    TimerVie = timer(this, "TimerVie", 300);
    Timer1->start();
    TimerHae->start();

    // A true result tells the grid that the key has been dealt with, so that it does not also act
    // on it itself.
    fg->setKeyFilter([this](QKeyEvent* e) {
        return fg_KeyDown(e->key(), e->modifiers(), e->nativeScanCode(), e->nativeVirtualKey());
    });
    fg->installEventFilter(this);
    connect(fg, &FlexGrid::cellTyped, this, [this](int row, int col) { fg_CellTyped(row, col); });
    connect(fg, &FlexGrid::editorClosedByKey, this, [this] { editorKey_ = true; });
    connect(btnCopyFrom, &QPushButton::clicked, this, [this] { btnCopyFrom_Click(); });
    connect(btnYItemSave, &QPushButton::clicked, this, [this] { btnYItemSave_Click(); });
    connect(btnSectors, &QPushButton::clicked, this, [this] { btnSectors_Click(); });
    connect(imgHae, &QPushButton::clicked, this, [this] { imgHae_Click(); });
    connect(imgVie, &QPushButton::clicked, this, [this] { imgVie_Click(); });
    connect(imgLoad, &QPushButton::clicked, this, [this] { imgLoad_Click(); });
    connect(imgSave, &QPushButton::clicked, this, [this] { imgSave_Click(); });
    connect(TimerHae, &QTimer::timeout, this, [this] { TimerHae_Timer(); });
    connect(TimerVie, &QTimer::timeout, this, [this] { TimerVie_Timer(); });
    // The watch serves the whole program and outlives this window. Giving this as the context
    // makes Qt drop the connection when the editor is destroyed.
    connect(&cellWriteWatch(), &CellWriteWatch::changed, this, [this] { showNotAcknowledged(); });
    connectViews();
}

frmBaseMap2::~frmBaseMap2() {
    // The list holds base class pointers, and with QWidget as the first base their address differs
    // from that of the whole object, hence the cast before comparing. Without this removal and the
    // forget below, the block dispatch and mapColl would keep pointers to a destroyed editor.
    std::erase(mapBlockTargets(), static_cast<MapBlockTarget*>(this));
    mapColl.forget(this);
    if (!notAcknowledged_.empty()) endNotice(NoticeCause::cellsNotAcknowledged, MapName());
}

// The title is set before Form_Load because Form_Load takes the name from it. A later call changes
// name, title and identity, but the controls shown for the name stay as the first call chose them.
void frmBaseMap2::setMapParameters(const QString& name, int16_t mapNro, int16_t bytecount, int16_t xCount,
                                   int16_t yCount, double scaling) {
    map_.MapName = name;
    setWindowTitle(name);
    if (!loaded_) {
        // Set before the attempt, so a set-up that fails is not repeated by the next call, and
        // resizing is followed from here on.
        loaded_ = true;
        try {
            Form_Load();
        } catch (const std::exception&) {
            // The set-up stops at its first failing step; the controls keep their design.
        }
    }
    // Must follow Form_Load, which replaces map_ as a whole and would wipe out the identity.
    map_.setIdentity(mapNro, bytecount, xCount, yCount, scaling);
}

void frmBaseMap2::Form_Load() {
    // Starts from fresh defaults. This clears the name as well, so the next line fetches it back
    // from the window title.
    map_ = MapData();
    map_.MapName = windowTitle();
    bindGrid(&MapData::mapValues);
    // Placeholder axes until the ECU's arrive: 100 to 3200 rpm across and loads 250 to 8000 down,
    // in even steps.
    for (int k = 0; k < 32; ++k) {
        fg->setTextMatrix(0, k + 1, numberText(100 * k + 100));
        fg->setTextMatrix(k + 1, 0, numberText(250 * k + 250));
    }
    // The frame has to get its height first, since layOutControls measures everything from the
    // frame's bottom.
    Form_Resize();
    layOutControls();

    fillLoadSourceList(ComboYSourceItem[0]);

    const QString& name = map_.MapName;
    // A loose, nearly case-blind match on part of the name, whereas the VE controls below need one
    // of two exact names. A map named "Fuel trim" would show the rescale button but no VE boxes.
    btnInjScale->setVisible(name.contains(QStringLiteral("fuel")) || name.contains(QStringLiteral("Fuel")));
    const bool fuelMap = name == QStringLiteral("Fuel1 map") || name == QStringLiteral("Fuel2 map");
    chkVEInfo->setVisible(fuelMap);
    txtInjSize->setVisible(fuelMap);
    txtEngSize->setVisible(fuelMap);
}

// Takes a member pointer rather than an array, and the callbacks go through map_ at each call.
// They therefore always see the current contents, also after map_ has been assigned anew.
void frmBaseMap2::bindGrid(CellArray MapData::*array) {
    FlexGridBinding b;
    b.columns = (map_.*array).columns();
    b.rows = (map_.*array).rows();
    b.text = [this, array](int column, int row) { return (map_.*array).at(column, row).toText(); };
    // What is typed replaces the element with the number it reads as, so that the cell shows
    // the number it holds. Not while the map's read runs (as a rescale, a copy or a map file are
    // not): an answer still to come would replace it unseen, and a read that ends whole would
    // pass it off as the ECU's. Nor a text that is no number. Either refusal is said in the maps
    // window's caption and status line (sayTypingRefused), not in a box, which would take the
    // keys the user types on, unseen, while the key that ended the typing moves the user on as
    // usual. Refused, the text is not taken and the cell keeps what it holds. (Typed during a
    // send, it goes out in the send's next round.)
    b.store = [this, array](int column, int row, const QString& typed) {
        // The binding counts cells from 0 without the fixed row and column: element (0, 0) is grid
        // cell (1, 1), its load label stands in grid cell (1, 0) and its rpm label in (0, 1).
        const QString load = fg->TextMatrix(row + 1, 0), rpm = fg->TextMatrix(0, column + 1);
        const QRect cell(column + 1, row + 1, 1, 1);
        // Tested before the text is parsed, so during a read even a text that is no number gets
        // the refusal about the transfer.
        if (map_.readMarks.readRunning()) {
            const QString refused = QStringLiteral("not changed to \"%1\" at load %2, %3 rpm")
                                        .arg(typed, load.trimmed(), rpm.trimmed());
            sayTypingRefused(MapName(), cell, refusedDuringTransferText(*this, refused),
                             refusedAfterTransferText(*this, refused));
            editorKey_ = true;
            throw TypingRefused();
        }
        double number = 0;
        try {
            number = typedCellNumber(MapName(), typed, load, rpm);
        } catch (const TypedTextRefused& refused) {
            sayTypingRefused(MapName(), cell, refused.message());
            editorKey_ = true;
            // Passed on to the grid after the message; leaving by exception is what skips the
            // assignment below.
            throw;
        }
        (map_.*array).at(column, row) = number;
    };
    fg->bind(std::move(b));
}

// Sizes are kept and only positions change. The frame's height must be final by now, because every
// chain of references ends at its bottom edge.
void frmBaseMap2::layOutControls() {
    const double frameBottom = heightOf(FrameFuel);
    auto control = [this](const char* name) { return findChild<QWidget*>(QString::fromLatin1(name)); };
    for (const Placement& pl : placements) {
        QWidget* w = control(pl.name);
        const double top = pl.topRef ? topOf(control(pl.topRef)) + pl.top : frameBottom + pl.top;
        double left = pl.left;
        if (pl.leftRef) {
            const QWidget* ref = control(pl.leftRef);
            left += leftOf(ref) + (pl.fromRightEdge ? widthOf(ref) : 0);
        }
        place(w, left, top, widthOf(w), heightOf(w));
    }
    // imgVie and imgViepressed share one place; this puts the normal picture on top.
    imgVie->raise();
}

// Moves only the frame and the grid. It never touches the row of controls below, which
// layOutControls places once during set-up.
void frmBaseMap2::Form_Resize() {
    place(FrameFuel, 0, 0, widthOf(this), heightOf(this) - belowFrame);
    place(fg, 0, frameCaptionHeight, widthOf(FrameFuel), heightOf(FrameFuel) - frameCaptionHeight);
}

void frmBaseMap2::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Before set-up there is no layout to follow. Errors are held back here because an exception
    // must not travel through Qt's event delivery.
    if (loaded_) skipOnError([this] { Form_Resize(); });
}

bool frmBaseMap2::MapIdentifier(int Number, int size) {
    return map_.MapIdentifier(Number, size);
}

// The arrival is noted first, and storing and colouring are guarded separately, so a value that
// cannot be stored still counts as received and its cell still turns black.
void frmBaseMap2::MapItemValue(int index, int value) {
    map_.readMarks.cellArrived(index);
    skipOnError([&] { map_.storeRaw(index, value); });
    // The grid is repainted by updateMap, once a block is in.
    skipOnError([&] {
        // Cells are numbered row by row: index 70 gives column 6 and (70 - 6) / 32 + 1 = 3, so
        // grid row 3, grid column 7.
        const int column = index % 32;
        fg->setCellForeColor((index - column) / 32 + 1, column + 1, black);
    });
}

// The text goes straight into the fixed column, unlike a cell value, because the grid is where the
// load breakpoints are kept; getSectorYItemValue reads them from there.
void frmBaseMap2::MapYItemValue(int index, int value) {
    map_.yAxisReceived = true;
    map_.readMarks.loadAxisArrived(index);
    fg->setTextMatrix(index + 1, 0, numberText(value));
    fg->setCellForeColor(index + 1, 0, black);
}

void frmBaseMap2::MapXItemValue(int index, int value) {
    map_.xAxisReceived = true;
    map_.readMarks.rpmAxisArrived(index);
    fg->setTextMatrix(0, index + 1, numberText(value));
    fg->setCellForeColor(0, index + 1, black);
}

int32_t frmBaseMap2::Data(int16_t indx) const {
    return map_.rawOf(indx);
}

// Does not report the cell to the read marks, as MapItemValue does, so filling cells this way does
// not by itself count as a read from the ECU.
void frmBaseMap2::setData(int16_t indx, int32_t value) {
    skipOnError([&] { map_.storeRaw(indx, value); });
}

// With the starting axes, cell 70 is grid row 3 and column 7, hence load 750 and 700 rpm.
QString frmBaseMap2::cellPlace(int indx) const {
    return cellPlaceText(fg->TextMatrix(indx / 32 + 1, 0), fg->TextMatrix(0, indx % 32 + 1));
}

int32_t frmBaseMap2::getMapItemValue(double index) const {
    return map_.rawOf(index);
}

// Halves round to the even number, so 1500.5 gives 1500 and 1501.5 gives 1502. The range is tested
// before the cast because converting a double outside int32_t is undefined. Callers cannot tell a
// real breakpoint of 0 from an unreadable text.
int32_t frmBaseMap2::axisValue(int row, int col) const {
    try {
        bool ok = false;
        const double v = roundHalfEven(localeNumber(fg->TextMatrix(row, col), &ok));
        if (!ok || v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max())
            return 0;
        return int32_t(v);
    } catch (const std::exception&) {
        return 0;
    }
}

int32_t frmBaseMap2::getSectorXItemValue(int16_t i) const {
    return axisValue(0, i + 1);
}

int32_t frmBaseMap2::getSectorYItemValue(int16_t i) const {
    return axisValue(i + 1, 0);
}

void frmBaseMap2::updateMap() {
    populateFuelOUT();
}

// Clears the list first, so it can be called again after more editors have been registered without
// doubling names. While mapColl is empty, the last line leaves nothing chosen.
void frmBaseMap2::initCopyFrom() {
    ComboCopyFrom->clear();
    for (const MapEditor* editor : mapColl.editors())
        ComboCopyFrom->addItem(editor->MapName());
    ComboCopyFrom->setCurrentIndex(0);
}
