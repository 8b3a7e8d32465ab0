#pragma once
// Pieces both map editors (the grid editor and the one-map text-box editor) share: their status
// line in the maps window's caption, the one-transfer slot of their transfers, the load-source
// list, the map file buttons, the pressed pictures of the read and send buttons and the VE
// estimate of the fuel maps.
#include "link/sequence.h"

#include <QPointer>
#include <QRect>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <exception>
#include <optional>
#include <stdexcept>

class MapEditor;
class MapReadMarks;
class QComboBox;
class QLineEdit;
class QWidget;

// Status texts go to the maps window's caption; nothing while there is no maps window. A text
// of an editor's transfer (see MapCaptionOwner) names its map ("Fuel1 map: " before it, unless
// it begins with the map's name) while the maps window shows another map's tab, so that no
// map's outcome stands over another.
void showMapsCaption(const QString& text);
// The same with how the running transfer stopped (transferStoppedText): a caption that the next
// "Connect" takes back.
void showMapsTransferStop();
// A text that names its map itself (a realtime change's): it stands as it is, whatever
// transfer runs.
void showNamedMapsCaption(const QString& text);
// The maps window shows another tab: the caption a transfer left names its map, or no longer
// does (unless something else has been put in the caption since).
void refreshMapsCaption();
// While one lives, the maps window's captions tell the transfer of editor's map, whichever tab
// is shown.
class MapCaptionOwner {
  public:
    explicit MapCaptionOwner(MapEditor& editor);
    ~MapCaptionOwner();
    MapCaptionOwner(const MapCaptionOwner&) = delete;
    MapCaptionOwner& operator=(const MapCaptionOwner&) = delete;

  private:
    QPointer<QWidget> outer_;
    QString outerName_;
};
// Brings the maps window to the front; nothing while there is none.
void raiseMapsWindow();
// A cell whose value does not convert is not sent: what was left out (the cell alone, the whole
// map, or the rest of a map edited into such a value while it went out), the map, the cell by its
// load and RPM breakpoints as the editor's axes show them, and the error's description (the cell
// conversions describe theirs in the user's words):
// "Fuel1 map: the cell at load 200, 1700 rpm not sent (70 is above 65.535, the most the cell holds)",
// "Fuel1 map not sent, no cell of it: the cell at load 200, 1700 rpm (-1 is below 0, ...)",
// "Fuel1 map not stored, the rest of it not sent: the cell at load 200, 1700 rpm (...)".
enum class UnsentCells { theCell, theMap, theRest };
// A cell by its breakpoints as an editor's axes show them: "the cell at load 200, 1700 rpm".
QString cellPlaceText(const QString& load, const QString& rpm);
QString mapCellNotSentText(const std::exception& error, UnsentCells unsent, const QString& mapName,
                           const QString& load, const QString& rpm);
// A realtime frame of a cell went out: "Fuel1 map: the cell at load 200, 1700 rpm sent".
QString mapCellSentText(const QString& mapName, const QString& load, const QString& rpm);
// That text in the maps window's caption, in place of a refusal the caption still shows: the
// refusal of the same cell (mapCellNotSentText, UnsentCells::theCell), or a refusal of typing
// (sayTypingRefused), which the status line goes on telling; nothing else.
void showMapCellSent(const QString& mapName, const QString& load, const QString& rpm);

// The notice of a map's cells whose last value sent the ECU did not acknowledge, each named by
// its place (cellPlaceText), the first few of them:
// "Fuel1 map: 2 value(s) sent not acknowledged, the ECU may not hold them: the cell at load 200,
// 1700 rpm; the cell at load 450, 1700 rpm", with "; and 3 more" after the last one named.
QString cellsNotAcknowledgedText(const QString& mapName, const QStringList& places, int count);
// How many cells that notice names at most.
inline constexpr int cellsNamedNotAcknowledged = 4;

// A map whose last read did not bring it whole is not written, and says so.
inline const QString mapNotReadWholeText =
    QStringLiteral("map not read whole from the ECU; read it again (or load it from a map file) first");
// editor's map is whole again (a map file or a copy gave it every cell): a maps window's caption
// that still says it is not (its realtime changes not sent, its transfer's end) no longer holds,
// and the caption goes back to the window's own.
void mapWholeAgain(MapEditor& editor);
// How much of a map read came: "20 of 34 blocks received".
QString mapBlocksReceivedText(int blocks);
// How long a map read waits at its end for the blocks still missing.
inline constexpr int mapAnswerWaitMs = 300;
// The caption of a map read that ended without all its blocks:
// "Downloading data: 20 of 34 blocks received, map not read whole".
QString mapReadInPartText(int blocks);
// An editor's own send button refusing a map not read whole says so in a message naming it.
void sayMapNotSent(const QString& mapName);

// A map whose read or send runs takes nothing but the ECU's answers until it ends (a rescale, a
// copy or a map file would count as the read's answers, or change a map half sent): refused is
// what the user asked for ("not rescaled"), said naming the map:
// "Fuel1 map not rescaled: its read or send with the ECU is running; try again when it has ended".
QString refusedDuringTransferText(const MapEditor& editor, const QString& refused);
// The same refusal once that transfer has ended, which it no longer says runs:
// "Fuel1 map not changed to "2.5" at load 200, 1700 rpm: its read or send with the ECU was
// running; it has ended, try again".
QString refusedAfterTransferText(const MapEditor& editor, const QString& refused);
// A click refused so says it in a message. True when editor's transfer runs.
bool refusedDuringTransfer(const MapEditor& editor, const QString& refused);
// Typing into a map refused (a text or a step key during the map's read, a text that is no
// number) for its grid cells (x the column, y the row): said in the maps window's caption and in
// its status line, which no transfer's progress overwrites, so that a refusal said while a
// transfer runs can still be read once it has ended (in the words of onceEnded, when given, from
// typingRefusalTransferEnded on), until each of the cells is given a value
// (typingRefusalCellsTaken) or mapName's next transfer starts (typingRefusalEnds). Never in a
// box: a box would take the keys the user types on, unseen.
void sayTypingRefused(const QString& mapName, const QRect& cells, const QString& text,
                      const QString& onceEnded = QString());
void typingRefusalEnds(const QString& mapName);
void typingRefusalCellsTaken(const QString& mapName, const QRect& cells);
void typingRefusalTransferEnded(const QString& mapName);
// What is typed into an open cell editor of the maps window, taken as Return would take it, first
// thing in a command of the user's that sends or saves the cells; nothing without a maps window.
void takeMapsTyping();
// A text typed into a cell that reads as no number is refused, with a message naming the map, the
// cell and what is wrong: "Fuel1 map not changed at load 200, 1700 rpm: "+" is not a number".
class TypedTextRefused : public std::runtime_error {
  public:
    explicit TypedTextRefused(const QString& message)
        : std::runtime_error(message.toStdString()), message_(message) {}
    const QString& message() const { return message_; }

  private:
    QString message_;
};
// The number the text reads as; a text refused raises TypedTextRefused with that message.
double typedCellNumber(const QString& mapName, const QString& typed, const QString& load, const QString& rpm);
// The editor "copy from" copies into target from: the one mapColl holds under name; none when
// name is no map's, which the maps window's caption says: "Nothing copied into Fuel2 map: "Fuel3"
// is no map's name".
const MapEditor* copySource(const MapEditor& target, const QString& name);
// "copy from" source into target: refused while either map's transfer runs ("Fuel1 map not
// copied into Fuel2 map: Fuel1 map's read or send with the ECU is running; ..."), and while the
// source is not read whole (its cells are not all the ECU's: "Fuel1 map not copied into Fuel2
// map: " and mapNotReadWholeText), in a message. True when refused.
bool copyRefused(const MapEditor& target, const MapEditor& source);

// "Realtime changes" of a map not read whole are not sent: a cell sent on its own would leave
// the ECU a map of which the rest is not what the editor shows.
// "Ignition1 map realtime changes not sent: map not read whole from the ECU; read it ..."
QString realtimeNotSentText(const QString& mapName);
// A key release that would send while the map is not read whole is refused and says so in the
// maps window's caption, never in a box (the user types on, and the typed values stay in their
// cells). True when the release must send nothing.
bool realtimeRefused(bool readWhole, const QString& mapName);

// Runs a transfer of editor's map (of kind: a read or a write) in its own slot, its captions
// telling that map, or says in the maps window's caption why it cannot.
template <class Transfer> bool runMapTransfer(MapEditor& editor, SequenceRun::Kind kind, Transfer transfer) {
    const SequenceRun run(kind);
    if (!run) {
        showMapsCaption(sequenceBusyText);
        return false;
    }
    const MapCaptionOwner owner(editor);
    return transfer(run);
}

// The request part of a map read, the port being open: the load and RPM axes, 50 ms after
// each, then the 32 rows [number, bytesPerCell, row, 100], 15 ms after each, with the progress
// in the maps window's caption and pending events let run around each pause. Stops and returns
// false when editor goes away meanwhile or the transfer is stopped (the line lost, Disconnect
// pressed: then saying why). marks (the editor's) start a read here, and a read that stops
// ends on them.
bool requestMapRows(uint8_t number, uint8_t bytesPerCell, const QPointer<QObject>& editor,
                    MapReadMarks& marks);
// The end of a map read whose requests went out (marks started with the read, the load
// source asked for into loadSource): the answers are not waited for one by one, the blocks
// marks still lacks and the load source's answer get up to mapAnswerWaitMs to come, then the
// read ends on marks. False when editor went away meanwhile (and marks with it).
bool awaitMapBlocks(const QPointer<QObject>& editor, MapReadMarks& marks, const QComboBox* loadSource);
// Whether the answer to the last read of the load source into list arrived.
bool loadSourceArrived(const QComboBox* list);
// The caption of a map read whose 34 blocks came but whose load-source answer did not:
// "Downloading data: 34 of 34 blocks received, the load source did not arrive".
inline const QString loadSourceNotArrivedText = QStringLiteral("the load source did not arrive");
QString mapReadWithoutLoadSourceText();

// The 29 load sources in the order of the ECU's load-source byte, into list, which then shows
// "not read" with no item chosen until the ECU answers.
void fillLoadSourceList(QComboBox* list);

// "Change": writes the load source chosen in list (its entry's position) as the byte at offset.
// Text typed over the list that spells none of its entries (the list cleared included) is
// refused: a message names the map, the load source and the text, nothing is sent, and the list
// (and so the live marker) shows again the entry the ECU holds (heldLoadSource; "not read"
// without one), not an entry picked before the text was typed. Text that spells an entry chooses
// it. Nothing is sent, and nothing said, while the list still shows "not read".
void writeLoadSource(QComboBox* list, int32_t offset, const QString& mapName);
// The entry of list that the ECU holds at offset, as last read from it or written to it; -1 while
// neither has been, or when it holds a value the list has no entry for.
int heldLoadSource(const QComboBox* list, int32_t offset);
// The load source the editor works with: the entry last read, chosen or sent, never text typed
// over the list; empty while none is.
QString loadSourceEntry(const QComboBox* list);

// "Hae arvot tiedostosta" and "Tallenna arvot tiedostoon": the file chosen in the program's
// folder is loaded into (saved from) every editor of mapColl and the parameter list; a
// cancelled dialog clears the stored name and does nothing more. The save takes what is typed
// into an open cell editor as it is clicked (takeMapsTyping), not when a dialog that waited for a
// transfer's end opens: what the user types after the click is the user's to end.
void loadMapFileFromDialog();
void saveMapFileFromDialog();

// A read or send button pressed (its pressed picture in front) and released again.
void showButtonPressed(QWidget* button, QWidget* pressed);
void showButtonReleased(QWidget* button, QWidget* pressed);

// The injector and engine size boxes take the EEPROM's sizes while they hold no size.
void fillVeSizeBoxes(QLineEdit* injectorSize, QLineEdit* engineSize);

// The volumetric efficiency of a fuel map cell from its injection time (ms), the cell's AFR
// target, its load breakpoint and the injector (cc/min) and engine (cc) sizes, in single
// precision: the fuel and air masses and the VE in tenths of a percent (rounded halves to
// even). A step that overflows keeps the value it had (fuel 0, air at least 1, VE 0).
struct VeEstimate {
    float fuel = 0;
    float air = 1;
    double veTenths = 0;
};
VeEstimate estimateVe(double injectorSize, double engineSize, double afrTarget, float injectionMs,
                      float load);
