#include "frmMaps_V4.h"

#include "basic/datetext.h"
#include "basic/numbers.h"
#include "data/globals.h"
#include "frmBaseMap2.h"
#include "link/host.h"
#include "link/notices.h"
#include "link/sequence.h"
#include "mapcoll.h"
#include "mapeditorparts.h"
#include "platform/controls.h"
#include "platform/errors.h"
#include "platform/flexgrid.h"
#include "platform/repaintpacer.h"
#include "platform/screenfit.h"

#include <QCloseEvent>
#include <QLabel>
#include <QLayout>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTabBar>
#include <algorithm>

QPointer<frmMaps_V4> fMaps;

using namespace controls;

namespace {

constexpr double designWidth = 15510;
constexpr double designHeight = 11085;
constexpr double tabStripHeight = 375;
constexpr double editorLeft = 50;
constexpr double editorTop = 450;
constexpr double statusBarHeight = 375;

// The eight editors in tab order: member, map name, tab text, map number, bytes per cell,
// scaling, and the edit step where it is not the scaling.
struct EditorDesign {
    QPointer<frmBaseMap2> frmMaps_V4::*member;
    const char* name;
    const char* tab;
    int16_t number;
    int16_t bytes;
    double scaling;
    float resolution; // 0: the scaling
};
const EditorDesign editorDesigns[] = {
    {&frmMaps_V4::fInjMap, "Fuel1 map", "Injection", 0, 2, 0.001, 0.01f},
    {&frmMaps_V4::fIgnMap, "Ignition1 map", "Ignition", 1, 2, 0.1, 0},
    {&frmMaps_V4::fInjMap2, "Fuel2 map", "Injection2", 4, 2, 0.001, 0.01f},
    {&frmMaps_V4::fIgnMap2, "Ignition2 map", "Ignition2", 5, 2, 0.1, 0},
    {&frmMaps_V4::f8bitMap1, "xMap0", "xMap0", 0, 1, 1.0, 0},
    {&frmMaps_V4::f8bitMap2, "xMap1", "xMap1", 1, 1, 1.0, 0},
    {&frmMaps_V4::f8bitMap3, "pwm map3", "map_8bit_2", 2, 1, 0.1, 0},
    {&frmMaps_V4::f8bitMap4, "pwm map4", "map_8bit_3", 3, 1, 0.1, 0},
};

// The order in which the editors get the operating point.
QPointer<frmBaseMap2> frmMaps_V4::*const pointOrder[] = {
    &frmMaps_V4::fInjMap,   &frmMaps_V4::fInjMap2,  &frmMaps_V4::fIgnMap,   &frmMaps_V4::fIgnMap2,
    &frmMaps_V4::f8bitMap1, &frmMaps_V4::f8bitMap2, &frmMaps_V4::f8bitMap3, &frmMaps_V4::f8bitMap4,
};

// The maps read-all and write-all go through, in order: all but "pwm map4".
QPointer<frmBaseMap2> frmMaps_V4::*const transferOrder[] = {
    &frmMaps_V4::fInjMap,   &frmMaps_V4::fIgnMap,   &frmMaps_V4::fInjMap2,  &frmMaps_V4::fIgnMap2,
    &frmMaps_V4::f8bitMap1, &frmMaps_V4::f8bitMap2, &frmMaps_V4::f8bitMap3,
};

QString designName(QPointer<frmBaseMap2> frmMaps_V4::*member) {
    for (const EditorDesign& d : editorDesigns)
        if (d.member == member) return QString::fromLatin1(d.name);
    return QString();
}

QString liveCaption(int i) {
    LinkHost* host = linkHost();
    return host ? host->liveValueText(i) : QString();
}

} // namespace

LivePoint readLivePoint(const LivePoint& previous) {
    LivePoint point = previous;
    skipOnError([&] { point.rpm = parseLocaleSingle(liveCaption(0)); });
    skipOnError([&] { point.load = parseLocaleNumber(liveCaption(4)) * 1000; });
    skipOnError([&] { point.throttle = parseLocaleSingle(liveCaption(5)); });
    return point;
}

frmMaps_V4::frmMaps_V4(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("frmMaps_V4"));
    setOwnCaption(this, mapsWindowCaption);
    setWindowFlags(windowFlags() & ~(Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    resize(twipsToPixels(designWidth), twipsToPixels(designHeight));
    // The live marker moves with every record: its repaints are gathered to one a frame.
    new RepaintPacer(this, liveRepaintFrameMs);

    TabStrip1 = named(new QTabBar(this), "TabStrip1");
    for (const EditorDesign& d : editorDesigns)
        TabStrip1->addTab(QString::fromLatin1(d.tab));
    place(TabStrip1, 0, 0, designWidth, tabStripHeight);
    editorStack_ = named(new QStackedWidget(this), "editorStack");
    StatusBar1 = named(new QStatusBar(this), "StatusBar1");
    StatusBar1->setSizeGripEnabled(false);
    // The panels as wide as their texts, the rest of the bar the refusal's, which is as long as
    // a sentence, or longer with what the user typed: it goes on to more lines rather than be cut.
    for (const char* name : {"Panel1", "Panel2"}) {
        panels_.push_back(label(StatusBar1, name, QString()));
        StatusBar1->addWidget(panels_.back());
    }
    lblRefused = label(StatusBar1, "lblRefused", QString());
    lblRefused->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    lblRefused->setWordWrap(true);
    StatusBar1->addWidget(lblRefused, 1);
    // The notices share no line with the refusal: side by side, the longer would cut the other.
    lblNotice = label(this, "lblNotice", QString());
    lblNotice->setWordWrap(true);
    // Texts from the ECU and what the user typed are shown as they are, never taken as markup.
    for (QLabel* line : {lblRefused, lblNotice})
        line->setTextFormat(Qt::PlainText);
    // Also what was said before the window was made.
    showNotices();
    connect(&NoticeBoard::get(), &NoticeBoard::changed, this, [this] { showNotices(); });
    Timer1 = timer(this, "Timer1", 1000);
    connect(Timer1, &QTimer::timeout, this, [this] { Timer1_Timer(); });
    connect(TabStrip1, &QTabBar::currentChanged, this, [this] {
        if (loaded_) TabStrip1_Click();
    });
    Timer1->start();
    Form_Load();
}

frmMaps_V4::~frmMaps_V4() {
    // Unload: every editor leaves mapColl by its name and is unloaded.
    for (MapEditor* entry : mapColl.editors()) {
        auto* editor = dynamic_cast<frmBaseMap2*>(entry);
        if (std::find(parColl.begin(), parColl.end(), editor) == parColl.end()) continue;
        skipOnError([&] { mapColl.Remove(editor->MapName()); });
        delete editor;
    }
}

void frmMaps_V4::Form_Load() {
    if (LinkHost* host = linkHost())
        if (QWidget* main = host->hostWindow()) setWindowIcon(main->windowIcon());
    for (const EditorDesign& d : editorDesigns) {
        auto* editor = new frmBaseMap2;
        editor->setMapParameters(QString::fromLatin1(d.name), d.number, d.bytes, 32, 32, d.scaling);
        if (d.resolution != 0) editor->updateResolution(d.resolution);
        editor->resize(width(), editor->height());
        mapColl.Add(editor, editor->MapName());
        editorStack_->addWidget(editor);
        this->*d.member = editor;
    }
    for (MapEditor* editor : mapColl.editors())
        editor->initCopyFrom();
    editorStack_->setGeometry(twipsToPixels(editorLeft), twipsToPixels(editorTop), fInjMap->width(),
                              fInjMap->height());
    layout_ = QSize(fInjMap->width() + twipsToPixels(100), fInjMap->height() + twipsToPixels(1500));
    fitScreenWidth(availableScreenWidth(this));
    for (const EditorDesign& d : editorDesigns)
        parColl.push_back(this->*d.member);
    loaded_ = true;
    Form_Resize();
    TabStrip1_Click();
}

void frmMaps_V4::TabStrip1_Click() {
    int position = 1;
    for (frmBaseMap2* editor : parColl) {
        skipOnError([&] {
            if (editor && position == TabStrip1->currentIndex() + 1) editorStack_->setCurrentWidget(editor);
        });
        ++position;
    }
    refreshMapsCaption();
}

bool frmMaps_V4::shows(const QWidget* editor) const {
    return editorStack_->indexOf(const_cast<QWidget*>(editor)) < 0 || editorStack_->currentWidget() == editor;
}

QString frmMaps_V4::sizeText() const {
    return QStringLiteral(" size ") + numberText(float(widthOf(this))) + QStringLiteral(" ") +
           numberText(float(heightOf(this)));
}

void frmMaps_V4::fitScreenWidth(int pixels) {
    screenPixels_ = pixels;
    fitLayout();
    // A hidden window gets its resize event only when it shows.
    if (loaded_) Form_Resize();
}

void frmMaps_V4::fitLayout() {
    fitWindowToScreenWidth(this, layout_ + QSize(0, statusLineGrowth_), screenPixels_);
    // Its tabs share its width: on a narrow screen the last one's name would lie beyond the
    // window's edge.
    if (fInjMap) TabStrip1->resize(std::min(fInjMap->width(), windowShownWidth(this)), TabStrip1->height());
}

void frmMaps_V4::Form_Resize() {
    skipOnError([this] {
        layOutStatusLine();
        // Kept, not shown: the bar shows its panels, and a message would lie over them.
        simpleText_ = sizeText();
    });
    for (MapEditor* entry : mapColl.editors())
        if (auto* editor = dynamic_cast<frmBaseMap2*>(entry))
            skipOnError([editor] { editor->Form_Resize(); });
}

void frmMaps_V4::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (loaded_) Form_Resize();
}

void frmMaps_V4::Timer1_Timer() {
    panels_[1]->setText(QStringLiteral("mor"));
    panels_[0]->setText(nowText() + sizeText());
    // The panels' texts take the room the refusal's lines are measured in.
    if (loaded_) layOutStatusLine();
}

void frmMaps_V4::layOutStatusLine() {
    // Laying the window out again resizes it, which comes back here.
    if (layingOutStatusLine_) return;
    layingOutStatusLine_ = true;
    const int bar = twipsToPixels(statusBarHeight);
    const int below = twipsToPixels(750) - bar;
    const int left = twipsToPixels(editorLeft);
    const int top = editorStack_->geometry().bottom() + 1;
    // Between the editors and the bar as designed: one line of notices.
    const int noticeRoom = layout_.height() - twipsToPixels(750) - top;
    // More height may bring a scroll bar, and a narrower line with it: measured again once laid
    // out (narrower only ever takes more lines).
    for (int pass = 0;; ++pass) {
        const QWidget* content = windowContent(this);
        // As wide as the window shows at once: what the line says is read without scrolling
        // sideways.
        const int width = std::min(content->width(), windowShownWidth(this));
        const int notices = lblNotice->isHidden() ? 0 : lblNotice->heightForWidth(width - 2 * left);
        StatusBar1->resize(width, StatusBar1->height());
        if (QLayout* panels = StatusBar1->layout()) {
            // Also while hidden, where a resize waits for the window to show.
            panels->invalidate();
            panels->activate();
        }
        const int refusal =
            lblRefused->text().isEmpty() ? 0 : lblRefused->heightForWidth(lblRefused->width());
        const int barHeight = std::max(bar, refusal + StatusBar1->height() - lblRefused->height());
        const int growth = std::max(0, notices - noticeRoom) + barHeight - bar;
        if (growth != statusLineGrowth_ && pass < 3) {
            statusLineGrowth_ = growth;
            fitLayout();
            continue;
        }
        const int barTop = content->height() - below - barHeight;
        StatusBar1->setGeometry(0, barTop, width, barHeight);
        lblNotice->setGeometry(left, top, width - 2 * left, barTop - top);
        break;
    }
    layingOutStatusLine_ = false;
}

QString frmMaps_V4::simpleText() const {
    return simpleText_;
}

void frmMaps_V4::showTypingRefused(const QString& mapName, const QRect& cells, const QString& text,
                                   const QString& onceEnded) {
    // What an earlier refusal said of these cells is told by this one now.
    typingRefusalCellsTaken(mapName, cells);
    refusals_.push_back({mapName, QRegion(cells), text, onceEnded});
    showRefusal();
}

void frmMaps_V4::typingRefusalEnds(const QString& mapName) {
    std::erase_if(refusals_, [&](const TypingRefusal& r) { return r.map == mapName; });
    showRefusal();
}

void frmMaps_V4::typingRefusalCellsTaken(const QString& mapName, const QRect& cells) {
    for (TypingRefusal& r : refusals_)
        if (r.map == mapName) r.cells -= cells;
    std::erase_if(refusals_, [](const TypingRefusal& r) { return r.cells.isEmpty(); });
    showRefusal();
}

void frmMaps_V4::typingRefusalTransferEnded(const QString& mapName) {
    for (TypingRefusal& r : refusals_)
        if (r.map == mapName) r.transferEnded = true;
    showRefusal();
}

void frmMaps_V4::showRefusal() {
    if (refusals_.empty()) {
        lblRefused->clear();
    } else {
        const TypingRefusal& newest = refusals_.back();
        lblRefused->setText(newest.transferEnded && !newest.onceEnded.isEmpty() ? newest.onceEnded
                                                                                : newest.text);
    }
    if (loaded_) layOutStatusLine();
}

void frmMaps_V4::showNotices() {
    const QStringList notices = standingNotices();
    lblNotice->setText(notices.join(noticeSeparator));
    lblNotice->setVisible(!notices.isEmpty());
    if (loaded_) layOutStatusLine();
}

void frmMaps_V4::takeTyping() {
    for (frmBaseMap2* editor : parColl)
        if (editor) editor->fg->takeTyping();
}

QString frmMaps_V4::panelText(int panel) const {
    checkSubscript(panel - 1, int(panels_.size()) - 1);
    return panels_[size_t(panel - 1)]->text();
}

void frmMaps_V4::updateMapPlace() {
    for (const EditorDesign& d : editorDesigns)
        if (frmBaseMap2* editor = this->*d.member) skipOnError([&] { editor->updateMapPlace(mapPlace); });
    LivePoint point;
    for (QPointer<frmBaseMap2> frmMaps_V4::*member : pointOrder) {
        point = readLivePoint(point);
        if (frmBaseMap2* editor = this->*member)
            skipOnError([&] { editor->NewMapPoint(point.rpm, point.load, point.throttle); });
    }
}

void frmMaps_V4::closeEvent(QCloseEvent* event) {
    // The user's close hides the window; unloading from code destroys it.
    event->ignore();
    hide();
}

int16_t frmMaps_V4::transferAll(bool writing, const QString& endText) {
    ranToTheEnd_ = false;
    if (writing) lastWrite_.clear();
    const SequenceRun run(writing ? SequenceRun::Kind::writes : SequenceRun::Kind::reads);
    if (!run) {
        setHostCaption(sequenceBusyText);
        return 0;
    }
    if (!hostPortOpen()) {
        setHostCaption(notConnectedText);
        return 0;
    }
    const QPointer<frmMaps_V4> self(this);
    const QString done = writing ? QStringLiteral(" Write DONE ") : QStringLiteral(" Read DONE ");
    if (writing) {
        for (QPointer<frmBaseMap2> frmMaps_V4::*member : transferOrder)
            lastWrite_.push_back({designName(member)});
    }
    int k = 0;
    for (QPointer<frmBaseMap2> frmMaps_V4::*member : transferOrder) {
        ++k;
        const QString at = QStringLiteral("MAP %1/%2").arg(k).arg(std::size(transferOrder));
        QPointer<frmBaseMap2> editor = this->*member;
        if (editor) {
            // The map's captions name it while another map's tab is shown.
            const MapCaptionOwner owner(*editor);
            if (writing)
                editor->WriteAll(run);
            else
                editor->readMapFromEcu(run);
        }
        if (!self) return 0; // the program is closing
        if (writing && editor) {
            MapWrite& map = lastWrite_[size_t(k - 1)];
            if (editor->transferFault().isEmpty()) {
                map.how = editor->mapData().hasData() ? MapWritten::written : MapWritten::noData;
            } else if (editor->sentCells() > 0) {
                // Cells of a map whose write stopped part-way went out: the ECU may have some of
                // them, not stored. Those it acknowledged are what it is known to have; it may
                // have taken more, whose acknowledgements had not come when the line went, or
                // the rest may not have left the port: both are said.
                map.how = MapWritten::partlySent;
                map.cells = editor->getMapSize();
                map.cellsConfirmed = std::min(editor->confirmedCells(), map.cells);
                map.cellsUnconfirmed = editor->unconfirmedCells();
            }
        }
        // The line lost or Disconnect pressed: the main window's caption says so already.
        if (transferStopped()) {
            showTransferStop(this,
                             transferStoppedAtText(at + ' ' + (editor ? editor->MapName() : QString())));
            return 0;
        }
        // A map the ECU did not take stops the run there: the later maps stay as they were.
        if (writing && editor && !editor->transferFault().isEmpty()) {
            const QString fault = editor->transferFault();
            const QString why = fault.startsWith(editor->MapName() + ' ')
                                    ? fault
                                    : editor->MapName() + QStringLiteral(" not written: ") + fault;
            setHostCaption(at + ' ' + why + QStringLiteral(" - ") + mapsLeftOutText());
            return 0;
        }
        // So does a map whose blocks did not all come: the ECU is not answering as it should.
        if (!writing && editor && !editor->readWhole()) {
            setHostCaption(at + ' ' + editor->MapName() + QStringLiteral(" not read whole: ") +
                           mapBlocksReceivedText(editor->blocksArrived()));
            return 0;
        }
        if (!writing && editor && !editor->loadSourceArrived()) {
            setHostCaption(at + ' ' + editor->MapName() + QStringLiteral(": ") +
                           mapBlocksReceivedText(editor->blocksArrived()) + QStringLiteral(", ") +
                           loadSourceNotArrivedText);
            return 0;
        }
        setHostCaption(at + done + nowText());
    }
    if (!endText.isEmpty())
        setHostCaption(endText + nowText());
    else if (!writing)
        setHostCaption(QStringLiteral("ALL Parameters and MAPS READ DONE!     ") + nowText());
    else if (const QString leftOut = mapsLeftOutText(); !leftOut.isEmpty())
        setHostCaption(notAllMapsWrittenText + leftOut + QStringLiteral("     ") + nowText());
    else
        setHostCaption(allMapsWrittenText + nowText());
    ranToTheEnd_ = true;
    return 0;
}

int16_t frmMaps_V4::ReadAll(const QString& endText) {
    return transferAll(false, endText);
}

int16_t frmMaps_V4::WriteAll() {
    return transferAll(true);
}

QString frmMaps_V4::mapsLeftOutText() const {
    if (std::all_of(lastWrite_.begin(), lastWrite_.end(),
                    [](const MapWrite& map) { return map.how == MapWritten::written; }))
        return QString();
    auto names = [this](MapWritten how) {
        QStringList out;
        for (const MapWrite& map : lastWrite_)
            if (map.how == how) out << map.name;
        return out;
    };
    const QStringList written = names(MapWritten::written);
    QString text = QStringLiteral("Maps written: ") +
                   (written.isEmpty() ? QStringLiteral("none") : written.join(QStringLiteral(", "))) +
                   QStringLiteral(".");
    if (const QStringList empty = names(MapWritten::noData); !empty.isEmpty())
        text +=
            QStringLiteral(" No data to write: ") + empty.join(QStringLiteral(", ")) + QStringLiteral(".");
    for (const MapWrite& map : lastWrite_)
        if (map.how == MapWritten::partlySent)
            text +=
                QStringLiteral(" %1 not stored (%2).")
                    .arg(map.name, cellsConfirmedText(map.cellsConfirmed, map.cells, map.cellsUnconfirmed));
    if (const QStringList left = names(MapWritten::notWritten); !left.isEmpty())
        text += QStringLiteral(" Not written: ") + left.join(QStringLiteral(", ")) + QStringLiteral(".");
    return text;
}

QString frmMaps_V4::noMapWrittenText() {
    QStringList names;
    for (QPointer<frmBaseMap2> frmMaps_V4::*member : transferOrder)
        names << designName(member);
    return QStringLiteral("Maps written: none. Not written: ") + names.join(QStringLiteral(", ")) +
           QStringLiteral(".");
}

QString frmMaps_V4::notReadByReadAllText(const QStringList& maps) {
    QStringList notes;
    for (const EditorDesign& d : editorDesigns) {
        const QString name = QString::fromLatin1(d.name);
        if (std::find(std::begin(transferOrder), std::end(transferOrder), d.member) !=
                std::end(transferOrder) ||
            !maps.contains(name, Qt::CaseInsensitive))
            continue;
        notes << QStringLiteral("\"Read ALL\" does not read \"%1\"; the read button of its tab \"%2\" does.")
                     .arg(name, QString::fromLatin1(d.tab));
    }
    return notes.join(QLatin1Char(' '));
}
