#pragma once
// A map editor: one of the ECU's 32 x 32 maps in a grid whose fixed row and column are the RPM
// and load axes, with the controls that edit, trace, read, write, save and load it. The maps
// window makes eight of them, gives each its identity with setMapParameters and registers it in
// mapColl, through which the map blocks from the ECU reach it.
#include "maps/mapdata.h"
#include "maps/mapeditor.h"
#include "maps/mapeditorparts.h"

#include <QColor>
#include <QPointF>
#include <QPointer>
#include <QRect>
#include <QRectF>
#include <QString>
#include <QWidget>
#include <algorithm>
#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

class FlexGrid;
class SequenceRun;
class frmSectorChange;
class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLineEdit;
class QPainter;
class QPushButton;
class QTimer;

class frmBaseMap2 : public QWidget, public MapEditor {
    Q_OBJECT
  public:
    explicit frmBaseMap2(QWidget* parent = nullptr);
    ~frmBaseMap2() override;

    // ---- Public interface ----------------------------------------------------------------------
    int16_t m_MAPRPMCount() const override { return map_.m_MAPRPMCount; }
    int16_t m_MAPLOADCount() const { return map_.m_MAPLOADCount; }
    // Gives the editor its identity. The name comes first: the first call then runs the load
    // handler, which decides the name's controls and sets defaults that the rest overwrites.
    void setMapParameters(const QString& name, int16_t mapNro, int16_t bytecount, int16_t xCount,
                          int16_t yCount, double scaling);
    // The amount the step keys change a cell by.
    void updateResolution(float step) { map_.editStep = step; }
    QString MapName() const override { return map_.MapName; }

    bool MapIdentifier(int Number, int size) override;
    void MapItemValue(int index, int value) override;
    void MapYItemValue(int index, int value) override;
    void MapXItemValue(int index, int value) override;

    // Raw value of cell indx (read), or a raw value put into it (write) without touching its
    // colours or the display. A bad index reads 0 and writes nothing.
    int32_t Data(int16_t indx) const override;
    void setData(int16_t indx, int32_t value) override;
    int32_t sentValueOf(int32_t value) const override { return map_.writeRawOfStored(value); }
    QString cellPlace(int indx) const override;
    int32_t getMapItemValue(double index) const override;
    bool SectorXDataRead() const override { return map_.xAxisReceived; }
    bool SectorYDataRead() const override { return map_.yAxisReceived; }
    // Axis breakpoint i as a whole number, as the ECU's unsigned word holds it (up to 65535); 0 for
    // a text that is no number or does not fit 32 bits.
    int32_t getSectorXItemValue(int16_t i) const override;
    int32_t getSectorYItemValue(int16_t i) const override;
    int16_t getMapSize() const override { return map_.getMapSize(); }
    void updateMap() override;

    // ---- Transfers with the ECU ----------------------------------------------------------------
    // Status texts go to the maps window's caption (fMaps). Each transfer takes the program's one
    // transfer slot; while another transfer runs it is refused with sequenceBusyText. With the
    // port closed it does nothing and says notConnectedText; stopped part-way (the line lost,
    // Disconnect pressed) it sends and queues nothing more and says why (transferStoppedText).
    // True when it ran to its end.
    //
    // Asks the ECU for the load and RPM axes (50 ms after each) and the 32 rows (15 ms after
    // each) with the live poll running, then for the load-source byte into ComboYSourceItem(0).
    // It does not wait for each answer (the dispatcher takes them in as they arrive), but at the
    // end waits a bounded time for the blocks and the load source still missing: when some
    // blocks did not come, the caption says how many of the 34 did (mapBlocksReceivedText), the
    // map is not read whole (readWhole) and the result is false; when only the load source did
    // not, the caption says so (mapReadWithoutLoadSourceText) and the result is false.
    bool readMapFromEcu();
    // A map not read whole is refused: mapNotReadWholeText in the caption, and from the editor's
    // own send (this one, not the maps window's write-all) in a message too; nothing sent.
    // Checks every cell first: one that does not convert refuses the whole map with its error
    // and its cell in the caption, nothing sent. Otherwise, with the live poll paused, sends the
    // cells 4 ms apart and waits 500 ms. When the ECU has acknowledged fewer cells than were
    // sent by then, the map is not stored: the caption says how many of how many it confirmed
    // and no group completion follows. Otherwise the write counts as acknowledged
    // (writeAckState 11), and 100 ms later the group completion [1, bytes per cell] goes out.
    // Each cell is converted as it goes out, so an edit made meanwhile goes as edited; cells
    // edited after they went out go again (and are waited for again) before the group
    // completion, which follows only when the grid shows what the ECU last got for every cell.
    // A map still changing after three such rounds is not stored:
    // "Map changed while it was sent, not stored: send it again".
    bool sendMapToEcu();
    // The same two inside a transfer the caller already holds (the maps window's read-all and
    // write-all).
    bool readMapFromEcu(const SequenceRun& run);
    bool sendMapToEcu(const SequenceRun& run);
    // readMapFromEcu; always 100.
    int16_t ReadAll();
    // sendMapToEcu when some cell is not 0; an empty map gets the message "Dataa ei löytynyt.
    // Kartta:" and its name instead, nothing sent. Always 100.
    int16_t WriteAll();
    int16_t WriteAll(const SequenceRun& run);
    // Why the last write stopped before its end, as its caption said (a cell that does not
    // convert, the cells the ECU did not confirm, a map not read whole, the line); empty when
    // it ran to its end or the map was empty.
    QString transferFault() const { return transferFault_; }
    // How many of the map's cells the last write sent, each once however often it went (all of
    // them after a write that ran to its end; fewer when it stopped part-way). Handed to the
    // port, not necessarily arrived: a line that goes loses what it had not carried yet.
    int sentCells() const { return sentCells_; }
    // How many of the map's cells the last write sent whose value the ECU acknowledged by the time
    // it ended (its own cell writes, CellWriteBatch; a realtime edit sent meanwhile is none of
    // them): what the ECU is known to hold. A cell sent more than once (edited after it went out)
    // counts once, by its last value sent.
    int confirmedCells() const { return confirmedCells_; }
    // How many of the map's cells the last write sent whose value went to the port without the
    // ECU's acknowledgement by the time it ended, each once however often it went: the ECU may
    // have taken it (an acknowledgement still on its way when the line went is lost with it), or
    // not got it at all. With confirmedCells, sentCells.
    int unconfirmedCells() const { return unconfirmedCells_; }
    // False once a read from the ECU ended without every one of the map's 34 blocks (it
    // stopped part-way, or the ECU left blocks unanswered), or a map file or a copy of another
    // map gave the cells in part, until a read, a file or a copy brings them whole. Such a map
    // is not sent, in whole or by realtime changes: its other cells are not the ECU's.
    bool readWhole() const override { return map_.readMarks.readWhole(); }
    // The blocks the last read brought, of mapReadBlocks.
    int blocksArrived() const { return map_.readMarks.blocksArrived(); }
    // Whether the answer to the last read of the load source arrived.
    bool loadSourceArrived() const { return ::loadSourceArrived(ComboYSourceItem[0]); }
    // The cells were all given at once (a map file, a copy): no refusal of their typing holds
    // any more, and a caption that says the map is not read whole no longer does once it is.
    void setReadWhole(bool whole) override;
    bool transferRunning() const override { return map_.readMarks.transferRunning(); }
    bool axisKnown(uint8_t kind) const override { return map_.readMarks.axisKnown(kind); }
    void axisFromFile(uint8_t kind, bool known) override { map_.readMarks.axisFromFile(kind, known); }
    // The axis editor asks the ECU for both axes again: until they come, what the grid shows of
    // them is not known to be the ECU's (mapData().readMarks says which axes are).
    void axesReadStarts() { map_.readMarks.startAxesRead(); }
    // The EEPROM offset of the map's load-source byte.
    int32_t loadSourceOffset() const { return map_.loadSourceOffset(); }

    // The live cell (red, leaving a trail while "Trace" is ticked) and the operating-point marker
    // (drawing lines behind it while "line" is ticked), after each live record.
    void updateMapPlace(int32_t pos);
    void NewMapPoint(float rpm, double load, float throttle);

    // Lists every map of mapColl in "copy from", the first chosen.
    void initCopyFrom() override;
    // The frame and the grid take the window's width.
    void Form_Resize();
    // On the two fuel maps recomputes every cell's VE; then redisplays the grid from the bound
    // array.
    void populateFuelOUT() override;
    QWidget* editorWindow() override { return this; }

    // ---- Editing ------------------------------------------------------------------------------
    // A key pressed on the grid, on every selected cell: the main keyboard's plus and minus step
    // mapValues by editStep (stopping at 0 and at maxRawValue x scaling), A copies the current
    // cell, L interpolates between the selection's corners; each result snapped to a whole
    // number of edit steps. True for those four keys (the grid then does nothing more with it).
    // Shift does not count: the native scan code tells a shifted plus or minus key.
    bool fg_KeyDown(int key, Qt::KeyboardModifiers modifiers, quint32 nativeScanCode = 0, quint32 keysym = 0);
    // A key released on the grid: with no Shift, the port open and "Realtime changes" ticked,
    // every selected cell goes to the ECU, row by row, 15 ms apart when there is more than one.
    // A cell that does not convert is skipped and named in the maps window's caption. A map not
    // read whole sends nothing (realtimeRefused says why).
    void fg_KeyUp(int key, Qt::KeyboardModifiers modifiers);
    // A value typed into grid cell (row, col) was taken when its cell editor closed: with the
    // port open and "Realtime changes" ticked it goes to the ECU at once, as a key release
    // sends it. A text that reads as no number is not taken (a message says why): the cell keeps
    // the number it holds, and the release of the key that closed its editor sends nothing.
    void fg_CellTyped(int row, int col);
    // The raw values of the editor named in "copy from", scaled by this editor's scaling, and
    // the source's read mark with them; a name that names no editor copies nothing.
    void btnCopyFrom_Click();
    // Writes the chosen load source to the EEPROM; nothing while none is chosen.
    void btnYItemSave_Click();
    // Opens the axis editor on this editor, modal; it deletes itself when closed.
    frmSectorChange* btnSectors_Click();
    void imgHae_Click();
    void imgVie_Click();
    void imgLoad_Click();
    void imgSave_Click();
    void TimerHae_Timer();
    void TimerVie_Timer();

    // ---- For the other parts of the editor and for tests ---------------------------------------
    const MapData& mapData() const { return map_; }
    // The map's cells whose last value sent (typed, a step key, a send) the ECU did not
    // acknowledge and may not hold, by cell index ascending (CellWriteWatch::unacknowledged):
    // marked in the grid (notAcknowledgedMark in the cell's top right corner) and said in a
    // notice naming the map and the cells, until each is sent again and acknowledged or read back.
    const std::vector<int>& cellsNotAcknowledged() const { return notAcknowledged_; }
    static QColor notAcknowledgedMark() { return {255, 140, 0}; }
    // The side of that mark, a right triangle, in pixels.
    static constexpr int notAcknowledgedMarkSize = 7;

    // ---- Controls ------------------------------------------------------------------------------
    QGroupBox* FrameFuel = nullptr;
    FlexGrid* fg = nullptr;
    QFrame* p = nullptr;
    QCheckBox* chkOnlineChanges = nullptr;
    QCheckBox* chkTrace = nullptr;
    QCheckBox* chkTraceLine = nullptr;
    QCheckBox* chkInjAnalyzer = nullptr;
    QPushButton* btnInjScale = nullptr;
    QComboBox* ComboCopyFrom = nullptr;
    QPushButton* btnCopyFrom = nullptr;
    std::vector<QComboBox*> ComboYSourceItem;
    QPushButton* btnYItemSave = nullptr;
    QPushButton* btnSectors = nullptr;
    QPushButton* imgHae = nullptr;
    QPushButton* imgHaepressed = nullptr;
    QPushButton* imgVie = nullptr;
    QPushButton* imgViepressed = nullptr;
    QPushButton* imgLoad = nullptr;
    QPushButton* imgSave = nullptr;
    QCheckBox* chkVEInfo = nullptr;
    QLineEdit* txtInjSize = nullptr;
    QLineEdit* txtEngSize = nullptr;
    QTimer* Timer1 = nullptr;
    QTimer* TimerHae = nullptr;
    QTimer* TimerVie = nullptr;

  protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // A transfer stopping before its end: why, in the maps window's caption and transferFault().
    static bool endTransfer(const QPointer<frmBaseMap2>& editor, const QString& why);
    static bool lineLost(const QPointer<frmBaseMap2>& editor);
    // True when every cell converts to what a send last wrote of it (sent, by cell index).
    bool holdsAsSent(const std::vector<std::optional<int32_t>>& sent);
    // The selected range in grid coordinates, corners in any order.
    struct Selection {
        int r1, r2, c1, c2;
    };
    Selection selection() const;
    // The cells of s to the ECU when "Realtime changes" sends (showChange either way).
    void realtimeChange(const Selection& s);
    void sendCells(const Selection& s);
    // The fuel maps' VE of the cells of s, and the grid redisplayed.
    void showChange(const Selection& s);
    // The cells not acknowledged as the watch now tells them: kept, said and marked.
    void showNotAcknowledged();
    void Form_Load();
    void bindGrid(CellArray MapData::*array);
    void layOutControls();
    int32_t axisValue(int row, int col) const;

    MapData map_;
    std::vector<int> notAcknowledged_;
    QString transferFault_;
    int sentCells_ = 0;
    int confirmedCells_ = 0;
    int unconfirmedCells_ = 0;
    bool loaded_ = false;
    // The key being pressed closed a cell editor by Return or Enter, or its text was refused:
    // that key (pressed in the editor, released on the grid) is no edit of the grid's and its
    // release sends nothing (a text taken went out as it was taken).
    bool editorKey_ = false;

    // ---- Live trace, VE and analyser views -----------------------------------------------------
  public:
    // A red line behind the operating-point marker, in grid twips.
    struct TraceLine {
        QString name;
        QPointF from, to;
    };
    // The most lines kept while "line" stays ticked; the oldest go first.
    static constexpr size_t maxTraceLines = 1000;
    // The width in pixels of the red frame that keeps the live cell seen inside a selection.
    static constexpr int liveCellFrameWidth = 2;

    // The VE of cell i from its injection time, the size boxes and the cell's load breakpoint,
    // into veValues; returns its text. Errors are skipped.
    QString CalculateVEfromMS(int16_t i);
    // The grid's mouse-move handler: the cell's breakpoints, VE and correction as its tooltip,
    // set once for each cell entered. The arguments are not used.
    void fg_MouseMove(int16_t button, int16_t shift, float x, float y);
    void chkTrace_Click();
    void chkTraceLine_Click();
    void chkVEInfo_Click();
    void chkInjAnalyzer_Click();
    void btnInjScale_Click();
    // Every 200 ms: the analyser view's colours and means, while "Inj Analyzer" is ticked.
    void Timer1_Timer();

    int32_t lastMapPlace() const { return lastMapPlace_; }
    // Where the last accepted move put the marker, in grid twips as the grid lay then.
    double markerTop() const { return markerTop_; }
    double markerLeft() const { return markerLeft_; }
    // True once live records have placed the marker along both axes; until then it is not drawn.
    bool markerPlaced() const { return markerDown_.placed && markerAcross_.placed; }
    const std::deque<TraceLine>& traceLines() const { return traceLines_; }
    int32_t traceLineSerial() const { return traceLineSerial_; }

  private:
    void connectViews();
    void paintAnalyserCells();
    void paintTrace(QPainter& painter) const;
    // A red frame inside the live cell, seen over a selection's highlight.
    void paintLiveCellFrame(QPainter& painter) const;
    // The mark of each cell the ECU may not hold (cellsNotAcknowledged) that is in view.
    void paintNotAcknowledged(QPainter& painter) const;
    // The marker's rectangle in grid twips as the grid lies now (scrolled since the record or
    // not); empty while it is not placed.
    QRectF markerRect() const;
    // The part of the grid's overlay the marker and the newest trace line take, in pixels.
    QRect markerPixels() const;

    int32_t lastMapPlace_ = 0;
    uint8_t traceShade_ = 0;
    double markerTop_ = 0;
    double markerLeft_ = 0;
    // Where the live records put the marker along one axis: the grid row (column) of the
    // breakpoint it lies beyond (0: the fixed row or column, below the first breakpoint) and the
    // fraction of the way to the next. The grid's geometry turns it into a place when it paints,
    // so that the marker stays in its cell when the grid scrolls.
    struct MarkerAxis {
        int cell = 0;
        double fraction = 0;
        bool placed = false;
    };
    MarkerAxis markerDown_;
    MarkerAxis markerAcross_;
    // The breakpoints of the fixed column (alongRows) or row as numbers, each read once until
    // the grid's fixed texts or the decimal point change; none where a text is no number.
    struct AxisBreakpoints {
        bool alongRows = false;
        bool read = false;
        quint64 revision = 0;
        QChar point{};
        std::array<std::optional<double>, 33> values{};
    };
    const AxisBreakpoints& breakpoints(AxisBreakpoints& axis) const;
    AxisBreakpoints rowBreakpoints_{true};
    AxisBreakpoints colBreakpoints_{false};
    double lastMarkerTop_ = 0;
    int16_t lastMarkerLeft_ = 0;
    std::deque<TraceLine> traceLines_;
    int32_t traceLineSerial_ = 0;
    int tipRow_ = -1;
    int tipCol_ = -1;
};

// The analyser view's background for a cell whose correction proposal is `proposal` percent.
QColor analyserColour(float proposal);
