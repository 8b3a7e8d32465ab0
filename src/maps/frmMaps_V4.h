#pragma once
// The maps window "Maps", container of the eight map editors, one shown at a time under a tab
// strip. Created on first use into fMaps; the user's close only hides it, so its editors and
// their contents last until the main window unloads it. It forwards the live operating point
// to every editor after each live record, shown or hidden.
#include "maps/frmBaseMap2.h"

#include <QPointer>
#include <QRect>
#include <QRegion>
#include <QSize>
#include <QString>
#include <QWidget>
#include <vector>

class QLabel;
class QStackedWidget;
class QStatusBar;
class QTabBar;
class QTimer;

// The live operating point as the maps window passes it to the editors: RPM, load x 1000 and
// throttle.
struct LivePoint {
    float rpm = 0;
    double load = 0;
    float throttle = 0;
};
// The point read from the live value captions 0 (RPM), 4 (load) and 5 (throttle) in the system's
// number format; a caption that is no number keeps that part of `previous`.
LivePoint readLivePoint(const LivePoint& previous);

// The maps window's own caption.
inline const QString mapsWindowCaption = QStringLiteral("Maps");

// The main window's caption after a maps write-all that wrote every map (before the time).
inline const QString allMapsWrittenText = QStringLiteral("ALL Parameters and MAPS WRITING DONE!     ");
// Its caption after one that went through every map but left some out for want of data: this,
// then what it wrote and what not (mapsLeftOutText), five blanks and the time.
inline const QString notAllMapsWrittenText = QStringLiteral("NOT ALL MAPS WRITTEN! ");

class frmMaps_V4 : public QWidget {
    Q_OBJECT
  public:
    explicit frmMaps_V4(QWidget* parent = nullptr);
    ~frmMaps_V4() override;

    // The eight editors; an editor destroyed on its own leaves its slot empty.
    QPointer<frmBaseMap2> fInjMap;
    QPointer<frmBaseMap2> fIgnMap;
    QPointer<frmBaseMap2> fInjMap2;
    QPointer<frmBaseMap2> fIgnMap2;
    QPointer<frmBaseMap2> f8bitMap1;
    QPointer<frmBaseMap2> f8bitMap2;
    QPointer<frmBaseMap2> f8bitMap3;
    QPointer<frmBaseMap2> f8bitMap4;
    // The same eight editors in tab order.
    std::vector<QPointer<frmBaseMap2>> parColl;

    // The live cell, then the operating point, to every editor; one failing editor does not
    // stop the others.
    void updateMapPlace();

    // Reads (writes) seven maps, all but "pwm map4", one after the other through the editors'
    // transfers, showing "MAP k/7 Read DONE " ("Write DONE ") and the date and time in the main
    // window's caption after each, and finally "ALL Parameters and MAPS READ DONE!     "
    // ("WRITING DONE!     ") with the date and time. The whole run is one transfer: refused
    // with sequenceBusyText while another runs; with the port closed the caption says
    // notConnectedText. Stopped part-way (the line lost, Disconnect pressed) it sends nothing
    // more and leaves the main window's caption as the stop left it; its own caption says at
    // which map it stopped. A write-all stops at a map that was not
    // written (a cell that does not convert, cells the ECU did not confirm): the caption says
    // "MAP k/7 ", the map's name, " not written: " and the editor's reason (or the editor's
    // reason alone where it names the map), then " - " and mapsLeftOutText(); the maps before it
    // stay written. An empty map gets the editor's message and the run goes on, and ends on
    // notAllMapsWrittenText instead of the DONE text. A map not
    // read whole is not written: the run stops there as at a map not written. A read-all stops
    // at a map whose read did not bring all its blocks: the caption says "MAP k/7 ", the map's
    // name, " not read whole: " and how many of the 34 came; so it does at a map whose blocks
    // all came but whose load source did not: "MAP k/7 ", the name, ": 34 of 34 blocks
    // received, the load source did not arrive". Always 0.
    // endText, when given, stands instead of "ALL Parameters and MAPS READ DONE!     " at the
    // end of a read-all that went through every map (what the caller's own part left unread).
    int16_t ReadAll(const QString& endText = QString());
    int16_t WriteAll();
    // True when the last ReadAll or WriteAll went through all seven maps.
    bool ranToTheEnd() const { return ranToTheEnd_; }
    // What the last WriteAll wrote and what it left out, once it left out a map: "Maps written:
    // Fuel1 map, Ignition1 map. No data to write: Fuel2 map. Not written: Ignition2 map, xMap0,
    // xMap1, pwm map3." (each group only when it has a map; "none" for no map written). A map
    // of which some cells went out before the write stopped (its line lost, the ECU not
    // confirming them, a cell that does not convert) is no map written nor one left alone:
    // "Fuel2 map not stored (ECU confirmed 195 of 1024 cells)." stands between the two groups,
    // counting what the ECU acknowledged of the map's cells, never cells only handed to the
    // port. Empty when it wrote all seven, or when it did not start (another transfer, the
    // port closed).
    QString mapsLeftOutText() const;
    // Of the maps named, those that ReadAll does not read, each with the tab whose read button
    // does: "\"Read ALL\" does not read \"pwm map4\"; the read button of its tab \"map_8bit_3\"
    // does." (one sentence per map, joined by a blank); empty when there is none.
    static QString notReadByReadAllText(const QStringList& maps);
    // What mapsLeftOutText says of a write-all that wrote no map: "Maps written: none. Not
    // written: " and the seven maps.
    static QString noMapWrittenText();

    // Gives the window its layout's size on a screen `pixels` wide (the width it leaves to
    // windows): as laid out where it fits, else as wide as the screen leaves it, scrolling
    // sideways to the grid's scroll bar, its tab strip as wide as the window shows so that every
    // tab's name is in view. The window is laid out for its screen when it is made.
    void fitScreenWidth(int pixels);

    // False when editor is one of the window's editors and another one is shown.
    bool shows(const QWidget* editor) const;

    // Text of status bar panel 1 or 2.
    QString panelText(int panel) const;
    // The status bar's line tells the newest refusal of typing into a map that still holds. A
    // refusal of mapName's grid cells (x the grid column, y the grid row) holds, whatever the
    // captions of transfers say after it, until each of those cells has been given a value
    // (typingRefusalCellsTaken; a later refusal of a cell tells it in place of an earlier one) or
    // the map's next transfer starts (typingRefusalEnds). It says text while the transfer it was
    // refused for runs, and onceEnded (when given) once that transfer has ended
    // (typingRefusalTransferEnded), so that it never says a transfer runs when none does.
    void showTypingRefused(const QString& mapName, const QRect& cells, const QString& text,
                           const QString& onceEnded = QString());
    // mapName's transfer starts, or all its cells were given at once: no refusal of its typing
    // holds any longer.
    void typingRefusalEnds(const QString& mapName);
    // mapName's cells were given values (typed, stepped): a refusal of them no longer holds.
    void typingRefusalCellsTaken(const QString& mapName, const QRect& cells);
    // mapName's transfer has ended: its refusals say so.
    void typingRefusalTransferEnded(const QString& mapName);
    // A command of the user's that sends or saves the maps' cells (a map's send, "Save All",
    // saving a map file) first takes what is typed into an open cell editor of any map, as Return
    // would: stored, and sent at once where "Realtime changes" sends a typed value. Nothing the
    // program starts by itself calls it: typing is the user's to end.
    void takeTyping();
    // The status bar's simple-mode text, " size " and the window's inner width and height in
    // twips, set by each resize. The bar shows its two panels, one text each, never this text
    // over them.
    QString simpleText() const;

    QTabBar* TabStrip1 = nullptr;
    QStatusBar* StatusBar1 = nullptr;
    QTimer* Timer1 = nullptr;
    // On the status bar after its two panels: the newest refusal of typing (showTypingRefused),
    // on as many lines as it takes; the bar grows to hold them.
    QLabel* lblRefused = nullptr;
    // On a line of its own right over the status bar, shown while a notice stands: the notices
    // standing (standingNotices), apart from the refusal line, so that no refusal or typed value
    // takes them away, and beside nothing that they could cut or be cut by. As wide as the
    // window shows at once, word-wrapped onto more lines where they need them; the window's
    // layout grows by what the status line needs beyond its design.
    QLabel* lblNotice = nullptr;

  protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void Form_Load();
    void Form_Resize();
    void TabStrip1_Click();
    void Timer1_Timer();
    void showNotices();
    void showRefusal();
    // Places the notices' line and the status bar at the bottom of the layout, each as high as
    // its texts need at the width the window shows, and lays the window out again for its screen
    // when that changes the height they take.
    void layOutStatusLine();
    // Lays the window out for the screen it was fitted to, with what the status line needs.
    void fitLayout();
    int16_t transferAll(bool writing, const QString& endText = QString());
    QString sizeText() const;

    QStackedWidget* editorStack_ = nullptr;
    // The layout's size as designed, and what the status line needs beyond it (its texts on more
    // lines than the design gives them); the screen width the window is laid out for.
    QSize layout_;
    int statusLineGrowth_ = 0;
    int screenPixels_ = 0;
    bool layingOutStatusLine_ = false;
    std::vector<QLabel*> panels_;
    QString simpleText_;
    // The refusals of typing that hold, oldest first: the map, its cells not given a value since,
    // what the refusal says while its transfer runs and once it has ended.
    struct TypingRefusal {
        QString map;
        QRegion cells;
        QString text;
        QString onceEnded;
        bool transferEnded = false;
    };
    std::vector<TypingRefusal> refusals_;
    bool loaded_ = false;
    bool ranToTheEnd_ = false;
    // How each map of the last write-all ended, in its order, with the cells the ECU confirmed
    // of a map partly sent.
    enum class MapWritten { written, noData, notWritten, partlySent };
    struct MapWrite {
        QString name;
        MapWritten how = MapWritten::notWritten;
        int cellsConfirmed = 0;
        int cellsUnconfirmed = 0;
        int cells = 0;
    };
    std::vector<MapWrite> lastWrite_;
};

// The one maps window, empty until "Kartat" or "Read ALL" creates it.
extern QPointer<frmMaps_V4> fMaps;
