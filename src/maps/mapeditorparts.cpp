#include "mapeditorparts.h"

#include "basic/numbers.h"
#include "data/filedialogs.h"
#include "data/globals.h"
#include "frmMaps_V4.h"
#include "link/binding.h"
#include "link/compacket.h"
#include "link/host.h"
#include "link/params.h"
#include "link/protocol.h"
#include "mapcoll.h"
#include "mapdata.h"
#include "mapeditor.h"
#include "mapfile.h"
#include "platform/controls.h"
#include "platform/errors.h"
#include "platform/pacer.h"
#include "platform/programfolder.h"
#include "platform/prompts.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <algorithm>
#include <cmath>

namespace {

const char* const loadSources[] = {"KTYPE1",     "KTYPE2",   "VOLT 5V",  "KNOCK1", "KNOCK2", "Throttle",
                                   "Pressure 2", "VOLT 12V", "Toil",     "AD9",    "MAP",    "AD11",
                                   "LAMBDA",     "Tair2",    "Twater",   "Tair",   " - ",    " input 1",
                                   " input 2",   " input 3", " input 4", "RPM ",   " - ",    " - ",
                                   " - ",        " PID1 ",   " PID2 ",   " PID3 ", " PID4 "};

// What the load-source list shows until the ECU answers.
const QString notReadText = QStringLiteral("not read");

// EEPROM offsets of the injector size and the engine displacement.
constexpr int eeInjectorSize = 5052;
constexpr int eeEngineSize = 5060;

// Fills box from the EEPROM value at offset while the box holds no size yet.
void fillSizeBox(QLineEdit* box, int offset) {
    const Value& known = eeImage[size_t(offset)].value;
    if (known.toDouble() != 0 && leadingNumber(box->text()) == 0) box->setText(known.toText());
}

} // namespace

namespace {

// The map whose transfer the maps window's caption tells (none: a text of no one map), and the
// editor whose transfer runs now.
struct MapsCaption {
    QPointer<QWidget> owner;
    QString ownerName;
    QString text;
    QString shown;              // the caption as put in the window
    bool typingRefused = false; // text is a refusal of typing (sayTypingRefused)
    QPointer<QWidget> running;
    QString runningName;
};

MapsCaption& mapsCaption() {
    static MapsCaption caption;
    return caption;
}

// Whether text begins with the map's name ("Fuel2 map not sent, ...", "Fuel2 map: the cell ...").
bool namesMap(const QString& text, const QString& name) {
    return text.startsWith(name) && text.size() > name.size() &&
           (text[name.size()] == QLatin1Char(' ') || text[name.size()] == QLatin1Char(':'));
}

void putMapsCaption() {
    MapsCaption& c = mapsCaption();
    const bool named = !c.owner || fMaps->shows(c.owner) || namesMap(c.text, c.ownerName);
    c.shown = named ? c.text : c.ownerName + QStringLiteral(": ") + c.text;
    fMaps->setWindowTitle(c.shown);
}

void putMapsCaption(const QPointer<QWidget>& owner, const QString& ownerName, const QString& text) {
    if (!fMaps) return;
    MapsCaption& c = mapsCaption();
    c.owner = owner;
    c.ownerName = ownerName;
    c.text = text;
    c.typingRefused = false;
    putMapsCaption();
}

} // namespace

void showMapsCaption(const QString& text) {
    putMapsCaption(mapsCaption().running, mapsCaption().runningName, text);
}

void showMapsTransferStop() {
    showMapsCaption(transferStoppedText());
    if (fMaps) noteTransferStopShown(fMaps);
}

void showNamedMapsCaption(const QString& text) {
    putMapsCaption(nullptr, QString(), text);
}

void refreshMapsCaption() {
    if (fMaps && fMaps->windowTitle() == mapsCaption().shown) putMapsCaption();
}

MapCaptionOwner::MapCaptionOwner(MapEditor& editor)
    : outer_(mapsCaption().running), outerName_(mapsCaption().runningName) {
    // Every transfer owns its captions, whichever tab shows as it starts (the maps window's
    // read-all and write-all go through maps whose tabs are not shown): while the window shows
    // another map's tab they name the map.
    mapsCaption().running = editor.editorWindow();
    mapsCaption().runningName = editor.MapName();
}

MapCaptionOwner::~MapCaptionOwner() {
    mapsCaption().running = outer_;
    mapsCaption().runningName = outerName_;
}

void raiseMapsWindow() {
    if (fMaps) fMaps->raise();
}

QString cellPlaceText(const QString& load, const QString& rpm) {
    return QStringLiteral("the cell at load %1, %2 rpm").arg(load.trimmed(), rpm.trimmed());
}

QString cellsNotAcknowledgedText(const QString& mapName, const QStringList& places, int count) {
    QString text = QStringLiteral("%1: %2 value(s) sent not acknowledged, the ECU may not hold them: %3")
                       .arg(mapName)
                       .arg(count)
                       .arg(places.join(QStringLiteral("; ")));
    if (count > places.size()) text += QStringLiteral("; and %1 more").arg(count - places.size());
    return text;
}

namespace {
// "Fuel1 map: the cell at load 200, 1700 rpm"
QString mapCellText(const QString& mapName, const QString& load, const QString& rpm) {
    return mapName + QStringLiteral(": ") + cellPlaceText(load, rpm);
}
} // namespace

QString mapCellNotSentText(const std::exception& error, UnsentCells unsent, const QString& mapName,
                           const QString& load, const QString& rpm) {
    const QString cell = cellPlaceText(load, rpm);
    const QString why = QStringLiteral(" (") + errorDescription(error) + QStringLiteral(")");
    if (unsent == UnsentCells::theCell)
        return mapCellText(mapName, load, rpm) + QStringLiteral(" not sent") + why;
    if (unsent == UnsentCells::theRest)
        return mapName + QStringLiteral(" not stored, the rest of it not sent: ") + cell + why;
    return mapName + QStringLiteral(" not sent, no cell of it: ") + cell + why;
}

QString mapCellSentText(const QString& mapName, const QString& load, const QString& rpm) {
    return mapCellText(mapName, load, rpm) + QStringLiteral(" sent");
}

void showMapCellSent(const QString& mapName, const QString& load, const QString& rpm) {
    const MapsCaption& c = mapsCaption();
    const QString refused = mapCellText(mapName, load, rpm) + QStringLiteral(" not sent (");
    if (fMaps && fMaps->windowTitle() == c.shown && (c.typingRefused || c.text.startsWith(refused)))
        showNamedMapsCaption(mapCellSentText(mapName, load, rpm));
}

QString mapBlocksReceivedText(int blocks) {
    return QStringLiteral("%1 of %2 blocks received").arg(blocks).arg(mapReadBlocks);
}

namespace {
const QString readInPartTail = QStringLiteral(", map not read whole");
}

QString mapReadInPartText(int blocks) {
    return QStringLiteral("Downloading data: ") + mapBlocksReceivedText(blocks) + readInPartTail;
}

void mapWholeAgain(MapEditor& editor) {
    const MapsCaption& c = mapsCaption();
    if (!fMaps || fMaps->windowTitle() != c.shown) return; // something else is said since
    const bool ownTransfer = c.owner && c.owner == editor.editorWindow();
    if (c.text == realtimeNotSentText(editor.MapName()) ||
        (ownTransfer && (c.text == mapNotReadWholeText || c.text.endsWith(readInPartTail))))
        showNamedMapsCaption(mapsWindowCaption);
}

void sayMapNotSent(const QString& mapName) {
    Prompts::message(mapName + QStringLiteral(" not sent: ") + mapNotReadWholeText, MsgButtons::OK,
                     MsgIcon::Exclamation);
}

namespace {
const QString transferRunningText =
    QStringLiteral("read or send with the ECU is running; try again when it has ended");
const QString transferEndedText =
    QStringLiteral("read or send with the ECU was running; it has ended, try again");
} // namespace

QString refusedDuringTransferText(const MapEditor& editor, const QString& refused) {
    return editor.MapName() + QLatin1Char(' ') + refused + QStringLiteral(": its ") + transferRunningText;
}

QString refusedAfterTransferText(const MapEditor& editor, const QString& refused) {
    return editor.MapName() + QLatin1Char(' ') + refused + QStringLiteral(": its ") + transferEndedText;
}

bool refusedDuringTransfer(const MapEditor& editor, const QString& refused) {
    if (!editor.transferRunning()) return false;
    Prompts::message(refusedDuringTransferText(editor, refused), MsgButtons::OK, MsgIcon::Exclamation);
    return true;
}

void sayTypingRefused(const QString& mapName, const QRect& cells, const QString& text,
                      const QString& onceEnded) {
    showNamedMapsCaption(text);
    mapsCaption().typingRefused = true;
    if (fMaps) fMaps->showTypingRefused(mapName, cells, text, onceEnded);
}

void typingRefusalEnds(const QString& mapName) {
    if (fMaps) fMaps->typingRefusalEnds(mapName);
}

void typingRefusalCellsTaken(const QString& mapName, const QRect& cells) {
    if (fMaps) fMaps->typingRefusalCellsTaken(mapName, cells);
}

void typingRefusalTransferEnded(const QString& mapName) {
    if (fMaps) fMaps->typingRefusalTransferEnded(mapName);
}

void takeMapsTyping() {
    if (fMaps) fMaps->takeTyping();
}

double typedCellNumber(const QString& mapName, const QString& typed, const QString& load,
                       const QString& rpm) {
    const QString problem = numberTextProblem(typed);
    if (problem.isEmpty()) return parseLocaleNumber(typed);
    throw TypedTextRefused(
        QStringLiteral("%1 not changed at load %2, %3 rpm: %4")
            .arg(mapName, load.trimmed(), rpm.trimmed(),
                 problem == QStringLiteral("no number") ? QStringLiteral("no number was typed") : problem));
}

const MapEditor* copySource(const MapEditor& target, const QString& name) {
    try {
        return mapColl.Item(name);
    } catch (const std::exception&) {
        showNamedMapsCaption(
            QStringLiteral("Nothing copied into %1: \"%2\" is no map's name").arg(target.MapName(), name));
        return nullptr;
    }
}

bool copyRefused(const MapEditor& target, const MapEditor& source) {
    const QString head =
        source.MapName() + QStringLiteral(" not copied into ") + target.MapName() + QStringLiteral(": ");
    for (const MapEditor* map : {&source, &target})
        if (map->transferRunning()) {
            Prompts::message(head + map->MapName() + QStringLiteral("'s ") + transferRunningText,
                             MsgButtons::OK, MsgIcon::Exclamation);
            return true;
        }
    if (source.readWhole()) return false;
    Prompts::message(head + mapNotReadWholeText, MsgButtons::OK, MsgIcon::Exclamation);
    return true;
}

QString realtimeNotSentText(const QString& mapName) {
    return mapName + QStringLiteral(" realtime changes not sent: ") + mapNotReadWholeText;
}

bool realtimeRefused(bool readWhole, const QString& mapName) {
    if (readWhole) return false;
    showNamedMapsCaption(realtimeNotSentText(mapName));
    return true;
}

QString mapReadWithoutLoadSourceText() {
    return QStringLiteral("Downloading data: ") + mapBlocksReceivedText(mapReadBlocks) +
           QStringLiteral(", ") + loadSourceNotArrivedText;
}

bool loadSourceArrived(const QComboBox* list) {
    return controlBackColor(list) != waitingColor;
}

bool awaitMapBlocks(const QPointer<QObject>& editor, MapReadMarks& marks, const QComboBox* loadSource) {
    // The load source's answer is as much a part of the read as the blocks.
    auto loadSourcePending = [&] {
        return std::any_of(pendingEEReads.begin(), pendingEEReads.end(),
                           [&](const clsEEdata& read) { return read.obj == loadSource; });
    };
    awaitAnswers(
        [&] {
            return !editor || transferStopped() ||
                   (marks.blocksArrived() == mapReadBlocks && !loadSourcePending());
        },
        mapAnswerWaitMs);
    if (!editor) return false;
    marks.endRead();
    return true;
}

bool requestMapRows(uint8_t number, uint8_t bytesPerCell, const QPointer<QObject>& editor,
                    MapReadMarks& marks) {
    // From here the map counts as not read whole until its 34 blocks are in: a read that stops
    // part-way leaves it so.
    marks.startRead();
    auto pump = [&] { return pumpTransfer(editor); };
    auto request = [&](const QString& caption, uint8_t kind, uint8_t block, uint8_t tail, int pauseMs) {
        showMapsCaption(caption);
        sendComPacket(reqMapRead, {number, kind, block, tail});
        if (!pump()) return false;
        sleepMs(pauseMs);
        return pump();
    };
    auto lost = [&] {
        // The marks are the editor's: gone with it.
        if (editor) {
            marks.endRead();
            showMapsTransferStop();
        }
        return false;
    };
    constexpr uint8_t rowRequestTail = 100;
    constexpr int axisPauseMs = 50;
    constexpr int rowPauseMs = 15;
    if (!request(QStringLiteral("Downloading data: 0 %"), loadAxisKind, 0, 0, axisPauseMs)) return lost();
    if (!request(QStringLiteral("Downloading data: 1 %"), rpmAxisKind, 0, 0, axisPauseMs)) return lost();
    for (int row = 0; row < 32; ++row) {
        const int percent = int(std::floor(row / 31.0 * 100));
        if (!request(QStringLiteral("Downloading data: ") + numberText(percent) + QStringLiteral("%"),
                     bytesPerCell, uint8_t(row), rowRequestTail, rowPauseMs))
            return lost();
    }
    return true;
}

void fillLoadSourceList(QComboBox* list) {
    for (const char* text : loadSources)
        list->addItem(QString::fromLatin1(text));
    list->setCurrentIndex(0);
    list->setCurrentIndex(-1);
    list->setEditText(notReadText);
    // The list is the load-source byte's control from the start: what "Change" sends is filed as
    // what the ECU holds, before any read as after one.
    trackUserEdits(list);
}

void writeLoadSource(QComboBox* list, int32_t offset, const QString& mapName) {
    const int index = listIndex(list);
    if (index < 0) {
        // A cleared list is text that is none of the sources too; only "not read" (nothing
        // chosen yet, nothing typed) goes without a word.
        const QString typed = list->currentText();
        if (typed == notReadText) return;
        // The list (and the marker with it) shows again what the ECU holds as far as the editor
        // knows it, not an entry picked before the text was typed over it.
        const int held = heldLoadSource(list, offset);
        list->setCurrentIndex(held);
        if (held < 0) list->setEditText(notReadText);
        Prompts::message(QStringLiteral("Nothing was written. %1: the load source \"%2\" is none of the "
                                        "sources in its list.")
                             .arg(mapName, typed),
                         MsgButtons::OK, MsgIcon::Exclamation);
        return;
    }
    // Text that spells an entry chooses it, so the list (and the marker) now hold what is sent.
    if (index != list->currentIndex()) list->setCurrentIndex(index);
    skipOnError([&] { writeParam(int16_t(offset), list, parByte, 0, 0); });
}

int heldLoadSource(const QComboBox* list, int32_t offset) {
    if (offset < 0 || offset >= eeImageSize) return -1;
    // The read's answer and a write sent are both filed in the image.
    const Value& held = eeImage[size_t(offset)].value;
    if (!held.isNumber()) return -1;
    const double entry = held.toDouble();
    return entry >= 0 && entry < list->count() && entry == std::floor(entry) ? int(entry) : -1;
}

QString loadSourceEntry(const QComboBox* list) {
    const int index = list->currentIndex();
    return index < 0 ? QString() : list->itemText(index);
}

void loadMapFileFromDialog() {
    // Pressed during a transfer (or a received frame's handling): the dialog waits until it has
    // ended, so that the transfer never waits on it.
    if (Prompts::askWhenNotHeld(qApp, [] { loadMapFileFromDialog(); })) return;
    const QString path =
        openFileDialog(programFolder(), QStringLiteral("Text Files|*.TXT"), QStringLiteral("*.TXT"));
    openFileName = path;
    if (!path.isEmpty()) loadMapFile();
}

namespace {
void askAndSaveMapFile() {
    if (Prompts::askWhenNotHeld(qApp, [] { askAndSaveMapFile(); })) return;
    const QString path = saveFileDialog(programFolder(), QStringLiteral("EcuMap.txt"),
                                        QStringLiteral("TXT Files|*.txt"), QStringLiteral("*.txt"));
    saveFileName = path;
    if (!path.isEmpty()) saveMapFile();
}
} // namespace

void saveMapFileFromDialog() {
    takeMapsTyping();
    askAndSaveMapFile();
}

void showButtonPressed(QWidget* button, QWidget* pressed) {
    pressed->raise();
    button->lower();
}

void showButtonReleased(QWidget* button, QWidget* pressed) {
    pressed->lower();
    button->raise();
}

void fillVeSizeBoxes(QLineEdit* injectorSize, QLineEdit* engineSize) {
    skipOnError([&] { fillSizeBox(injectorSize, eeInjectorSize); });
    skipOnError([&] { fillSizeBox(engineSize, eeEngineSize); });
}

VeEstimate estimateVe(double injectorSize, double engineSize, double afrTarget, float injectionMs,
                      float load) {
    VeEstimate e;
    const float prod = toSingle(afrTarget / 14.7 * double(injectionMs));
    skipOnError([&] { e.fuel = toSingle(injectorSize / 60 * 0.9 * (double(prod) / 1000) * 1000 * 6); });
    skipOnError([&] {
        e.air = toSingle(double(load) * 28.9 / 10 * engineSize / (double(8.31441f) * double(298.0f)) /
                         double(11.5f));
    });
    if (e.air < 1) e.air = 1;
    e.veTenths = roundHalfEven(double(e.fuel) / double(e.air) * 1000);
    return e;
}
