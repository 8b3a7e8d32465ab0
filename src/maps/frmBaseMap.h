#pragma once
// The one-map text-box editor: one ECU map of 32 x 32 cells shown as read-only text boxes on a
// scrolled sheet, with RPM labels above and load labels beside it, edited from the keyboard and
// exchanged with the ECU. A host makes one per map, names it with setMapParameters, adds it to
// mapColl under its name (through which the map blocks, the map file, "copy from" and the
// injector rescaling reach it) and shows it inside the maps window. Every status text goes to
// the maps window's caption; with no maps window the texts and the raising go nowhere.
#include "legacy/largegridkeys.h"
#include "maps/mapdata.h"
#include "maps/mapeditor.h"
#include "maps/mapeditorparts.h"

#include <QColor>
#include <QString>
#include <QWidget>
#include <array>
#include <cstdint>
#include <vector>

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollBar;
class QTimer;
class TextBoxGrid;

// The analyser view's background for a sampled cell whose correction proposal is proposal:
// green on target, through yellow to red as the proposal grows either way.
QColor proposalColour(float proposal);

class frmBaseMap : public QWidget, public MapEditor {
    Q_OBJECT
  public:
    static constexpr int cellCount = 1024;

    explicit frmBaseMap(QWidget* parent = nullptr);
    ~frmBaseMap() override;

    // ---- Public interface ----------------------------------------------------------------------
    int16_t m_MAPRPMCount() const override { return rpmCount_; }
    int16_t m_MAPLOADCount() const { return loadCount_; }
    // The name first (the first call then lays the window out for it), then the identity; the
    // largest raw value is 65000 for 2 bytes per cell, else 255; the edit step becomes 1.
    void setMapParameters(const QString& name, int16_t mapNro, int16_t bytecount, int16_t xCount,
                          int16_t yCount, double scaling);
    // The edit step in raw units: valr / scaling rounded halves to even.
    void updateResolution(float valr);
    QString MapName() const override { return name_; }

    // True for this map's number with its own bytes per cell or an axis kind. The axis values
    // are not taken (the editor shows the shared axes); a read only counts that they came.
    bool MapIdentifier(int Number, int size) override;
    // Stores value as both the received and the working value of cell indx (no cell: nothing).
    void MapItemValue(int indx, int value) override;
    void MapXItemValue(int index, int value) override;
    void MapYItemValue(int index, int value) override;
    // The working value of cell indx (0 without a cell), and storing one.
    int32_t Data(int16_t indx) const override;
    void setData(int16_t indx, int32_t value) override;
    int32_t sentValueOf(int32_t value) const override { return cellWriteValue(value, bytesPerCell_); }
    // By the labels beside and above the sheet, as the send's refusal names a cell.
    QString cellPlace(int indx) const override;
    int32_t getMapItemValue(double index) const override;
    int16_t getMapSize() const override;
    void updateMap() override;
    // The live cursor: the last cursor cell back to white (unless "Trace map" is ticked), cell
    // karttapaikka red.
    void updateMapPlace(int32_t karttapaikka);
    // Adds every editor of mapColl to "copy from" (without clearing it) and chooses the first.
    void initCopyFrom() override;
    // Refreshes all cells (NotAll false), or the marked run of cells, or cell indx alone when
    // nothing is marked (nothing while only a start is marked).
    void populateFuelOUT(bool NotAll, int indx = 0);
    void populateFuelOUT() override { populateFuelOUT(false, 0); }
    // The VE of cell i into its VE value; returns the cell's description.
    QString CalculateVEfromMS(int16_t i);
    QWidget* editorWindow() override { return this; }

    // ---- Transfers -----------------------------------------------------------------------------
    // Asks the ECU for the axes (50 ms apart) and the 32 rows (15 ms apart), then reads the
    // load-source byte into ComboYSourceItem(0). It does not wait for each answer, but at the
    // end waits a bounded time for the blocks and the load source still missing: when some
    // blocks did not come, the caption says how many of the 34 did (mapBlocksReceivedText), the
    // map is not read whole and the result is false; when only the load source did not, the
    // caption says so (mapReadWithoutLoadSourceText) and the result is false. With the port
    // closed only the load source is asked for (the link queues it), the map is left as it was
    // and the caption says so (notConnectedText). False when another transfer is running.
    bool readMapFromEcu();
    // A map not read whole is refused before anything else: mapNotReadWholeText in the caption
    // and, naming the map, in a message; nothing sent.
    // With the port open and every cell fitting its width: the 1024 cells 4 ms apart with the
    // poll paused, then up to 151 waits of 500 ms for the acknowledgement, then the group
    // completion [1, bytes per cell]. A closed port or a misfit cell refuses it before the first
    // packet, with the poll untouched. When the ECU acknowledged fewer cells than were sent,
    // nothing is stored and the caption says how many of how many it confirmed. True when the
    // ECU acknowledged the map.
    bool sendMapToEcu();

    // ---- Handlers -----------------------------------------------------------------------------
    // The cells' keys, clicks and focus go to the shared key controller (keys()); a key release
    // runs its selection part there, then this: the realtime cell writes (none for a map not
    // read whole: realtimeRefused says why), and the changed flag cleared.
    void txtFuel_KeyUp(int index, int keyCode, int shift);
    void HScroll1_Change();
    void VScroll1_Change();
    void chkTrace_Click();
    void imgHae_Click();
    void imgVie_Click();
    void imgLoad_Click();
    void imgSave_Click();
    void btnYItemSave_Click();
    void btnCopyFrom_Click();
    void btnInjScale_Click();
    void chkVEInfo_Click();
    void chkInjAnalyzer_Click();
    void Timer1_Timer();
    void TimerHae_Timer();
    void TimerVie_Timer();

    // ---- State, for the other parts of the program and for tests -------------------------------
    int16_t mapNumber() const { return mapNumber_; }
    int16_t bytesPerCell() const { return bytesPerCell_; }
    int32_t maxRawValue() const { return maxRawValue_; }
    double scaling() const { return scaling_; }
    int32_t editStep() const { return editor_.policy.step; }
    int32_t receivedValue(int index) const;
    int32_t veValue(int index) const;
    float afrTarget(int index) const;
    bool changed() const { return changed_; }
    const GridEditor& keys() const { return editor_; }
    int32_t loadSourceOffset() const;
    // False once a read from the ECU ended without every one of the map's 34 blocks (it
    // stopped part-way, or the ECU left blocks unanswered), or a map file or a copy of another
    // map gave the cells in part, until a read, a file or a copy brings them whole. Such a map
    // is not sent, in whole or by realtime changes: its other cells are not the ECU's.
    bool readWhole() const override { return readMarks_.readWhole(); }
    // The blocks the last read brought, of mapReadBlocks.
    int blocksArrived() const { return readMarks_.blocksArrived(); }
    // A caption that says the map is not read whole no longer does once it is.
    void setReadWhole(bool whole) override;
    bool transferRunning() const override { return readMarks_.transferRunning(); }
    bool axisKnown(uint8_t kind) const override { return readMarks_.axisKnown(kind); }
    void axisFromFile(uint8_t kind, bool known) override { readMarks_.axisFromFile(kind, known); }
    // Cell width and height in twips.
    double cellWidth() const { return cellW_; }
    double cellHeight() const { return cellH_; }

    // ---- Controls ------------------------------------------------------------------------------
    QFrame* FrameFuel = nullptr;
    QLabel* FrameFuelCaption = nullptr;
    QFrame* FrameFuel3 = nullptr;
    QFrame* FrameFuel2 = nullptr;
    TextBoxGrid* txtFuel = nullptr;
    std::vector<QLabel*> lblRpmF;
    std::vector<QLabel*> lblMapF;
    QScrollBar* HScroll1 = nullptr;
    QScrollBar* VScroll1 = nullptr;
    QCheckBox* chkOnlineChanges = nullptr;
    QCheckBox* chkTrace = nullptr;
    QCheckBox* chkInjAnalyzer = nullptr;
    QCheckBox* chkVEInfo = nullptr;
    QLineEdit* txtInjSize = nullptr;
    QLineEdit* txtEngSize = nullptr;
    QPushButton* btnInjScale = nullptr;
    QComboBox* ComboCopyFrom = nullptr;
    QPushButton* btnCopyFrom = nullptr;
    std::vector<QComboBox*> ComboYSourceItem;
    QPushButton* btnYItemSave = nullptr;
    QPushButton* imgHae = nullptr;
    QPushButton* imgHaepressed = nullptr;
    QPushButton* imgVie = nullptr;
    QPushButton* imgViepressed = nullptr;
    QPushButton* imgLoad = nullptr;
    QPushButton* imgSave = nullptr;
    QTimer* Timer1 = nullptr;
    QTimer* TimerHae = nullptr;
    QTimer* TimerVie = nullptr;

  protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void buildDesign();
    void Form_Load();
    void layOutCells();
    void layOutControls();
    void setUpKeys();
    bool fuelMap() const;
    bool hasCell(int index) const { return index >= 0 && index < cellCount; }
    // The packet of a cell write; raises when the value does not fit the cell's width.
    std::vector<uint8_t> cellPacket(int index, int32_t value) const;
    void sendRealtimeCells(int releasedIndex);
    void paintAnalyserCells();

    QString name_;
    int16_t mapNumber_ = 0;
    int16_t bytesPerCell_ = 2;
    int32_t maxRawValue_ = 65000;
    double scaling_ = 0.001;
    int16_t rpmCount_ = 32;
    int16_t loadCount_ = 32;
    std::array<int32_t, cellCount> received_{};
    std::array<int32_t, cellCount> working_{};
    std::array<int32_t, cellCount> ve_{};
    std::array<float, cellCount> afr_{};
    int32_t lastCursor_ = 0;
    bool changed_ = false;
    bool loaded_ = false;
    MapReadMarks readMarks_;
    double cellW_ = 645;
    double cellH_ = 285;
    GridEditor editor_;
};
