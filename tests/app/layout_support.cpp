#include "layout_support.h"

#include "app/InfoDialog.h"
#include "app/frmBigText.h"
#include "app/frmMeter.h"
#include "app/frmZorv2.h"
#include "basic/numbers.h"
#include "data/globals.h"
#include "data/regstrings.h"
#include "flasher/frmProg.h"
#include "legacy/frmMaps_Large.h"
#include "legacy/frmMaps_LargeV4.h"
#include "legacy/frmMisc.h"
#include "legacy/frmVlk4MeasPar.h"
#include "link/binding.h"
#include "link/messages.h"
#include "link/messagewindows.h"
#include "link/params.h"
#include "maps/clsInjAnalyser.h"
#include "maps/frmBaseMap.h"
#include "maps/frmBaseMap2.h"
#include "maps/frmInjScale.h"
#include "maps/frmMaps_V4.h"
#include "maps/frmSectorChange.h"
#include "maps/mapcoll.h"
#include "params/frmScalingCalc.h"
#include "params/frmVlk4Ign2.h"
#include "params/frmVlk4parameters.h"
#include "platform/clock.h"
#include "platform/flexgrid.h"
#include "platform/locale.h"
#include "platform/pacer.h"
#include "platform/programlook.h"
#include "platform/prompts.h"
#include "platform/serialport.h"
#include "platform/textboxgrid.h"
#include "platform/textcodec.h"
#include "support/fake_host.h"
#include "support/memory_line.h"
#include "support/program_state.h"
#include "support/user_input.h"
#include "support/windows.h"
#include "tools/frmIGNDebug.h"
#include "tools/frmPowerCalc.h"
#include "tools/frmTrend_txt.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFontInfo>
#include <QGroupBox>
#include <QHash>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>
#include <QStyleOptionGroupBox>
#include <QTabBar>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

namespace layouttest {

QString describe(const QWidget* w) {
    QString name = w->objectName();
    const QVariant index = w->property("index");
    if (index.isValid()) name += QStringLiteral("(%1)").arg(index.toInt());
    if (name.isEmpty()) name = QString::fromLatin1(w->metaObject()->className());
    return name;
}

// Texts the windows' own design cuts or covers, kept as designed. Each names exactly the window,
// its page, the control (or the elements first..last of a control array) and the one problem it
// excuses, as the messages say them; a control without a name is named by its class and its text.
constexpr char everyPage[] = "*"; // each page shows its own copy of the same design
struct DesignedException {
    const char* window;
    const char* page; // the tab's text; "" for a window without tabs
    const char* control;
    int first;
    int last;
    const char* text; // only for a control without a name
    const char* problem;
    const char* reason;
};
constexpr int single = -1;
const DesignedException designedExceptions[] = {
    {"main window", "", "Commandtes", single, single, nullptr, "is cut",
     "a 495 x 495 twips button captioned \"Command1\""},
    {"maps window", everyPage, "btnSectors", single, single, nullptr, "is covered by imgHae",
     "the read picture's place overlaps the button's right end"},
    {"maps window", everyPage, "btnSectors", single, single, nullptr, "is covered by imgHaepressed",
     "the pressed read picture's place overlaps the button's right end"},
    {"parameters", "Outputs", "lblMeas", 2, 2, nullptr, "is cut",
     "its blanks put the dot of \"hyster.\" past the label column"},
    {"meter", "", "Combo1", single, single, nullptr, "is covered by ZorvMeter1",
     "the meter is placed at top 300, over the list's lower edge"},
    // clang-format off
    {"older settings", "Lambda", "QLabel", single, single,
     "Load             10          20         30          40         50          60         70         80        90        100",
     "is cut", "its blanks and numbers run past the label, to the frame's edge"},
    // clang-format on
    {"large map window V4", "PWM Map", "lblRpmP", 24, 24, nullptr, "reaches outside FramePWM",
     "the PWM grid shows a sliver of its 25th column, cut by its frame"},
    {"large map window V4", "PWM Map", "lblRpmP", 24, 24, nullptr, "is covered by VScroll1",
     "the PWM grid's 25th column label lies under the row scroll bar"},
    {"large map window V4", "PWM Map", "lblMapP", 26, 26, nullptr, "reaches outside FramePWM",
     "the PWM grid shows a sliver of its 27th row, cut by its frame"},
    {"large map window V4", "PWM Map", "lblMapP", 26, 26, nullptr, "is covered by HScroll1",
     "the PWM grid's 27th row label lies under the column scroll bar"},
    {"large map window V4", "Injection analyzer", "lblRpmIA", 24, 24, nullptr,
     "reaches outside FrameInjAnalys",
     "the analyser grid shows a sliver of its next column, cut by its frame"},
    {"large map window V4", "Injection analyzer", "lblRpmIA", 24, 24, nullptr, "is covered by VScroll1",
     "the analyser grid's next column label lies under the row scroll bar"},
    {"large map window V4", "Injection analyzer", "lblMapIA", 26, 26, nullptr,
     "reaches outside FrameInjAnalys", "the analyser grid shows a sliver of its next row, cut by its frame"},
    {"large map window V4", "Injection analyzer", "lblMapIA", 26, 26, nullptr, "is covered by HScroll1",
     "the analyser grid's next row label lies under the column scroll bar"},
};

QString Problem::message() const {
    const QString where = page.isEmpty() ? window : window + QStringLiteral(", page ") + page;
    const QString what = text.isNull() ? QString() : QStringLiteral(" \"%1\"").arg(text);
    return QStringLiteral("%1: %2%3 %4%5").arg(where, describe(control), what, problem, detail);
}

bool excuses(const DesignedException& e, const Problem& p) {
    if (p.window != QLatin1String(e.window) || p.problem != QLatin1String(e.problem)) return false;
    if (qstrcmp(e.page, everyPage) != 0 && p.page != QLatin1String(e.page)) return false;
    if (e.text && p.text != QLatin1String(e.text)) return false;
    const QString name = p.control->objectName().isEmpty()
                             ? QString::fromLatin1(p.control->metaObject()->className())
                             : p.control->objectName();
    if (name != QLatin1String(e.control)) return false;
    const QVariant index = p.control->property("index");
    if (e.first == single) return !index.isValid();
    return index.isValid() && index.toInt() >= e.first && index.toInt() <= e.last;
}

bool excepted(const Problem& p) {
    return std::any_of(std::begin(designedExceptions), std::end(designedExceptions),
                       [&](const DesignedException& e) { return excuses(e, p); });
}

// The parts of a single line of text drawn at `box` that are separated by two or more blanks.
QList<QRect> wordsOf(const QFontMetrics& fm, const QString& text, const QRect& box) {
    if (text.contains(QLatin1Char('\n'))) return {box};
    QList<QRect> words;
    static const QRegularExpression word(QStringLiteral("\\S+( \\S+)*"));
    for (auto it = word.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const int left = fm.horizontalAdvance(text.left(m.capturedStart()));
        words << QRect(box.left() + left, box.top(), fm.horizontalAdvance(m.captured()), box.height());
    }
    return words;
}

// Where a text of `size` is drawn in `room` with `alignment`. A single line counts from its
// first to its last ink row, so a tall font's empty leading may reach past a short control.
QRect aligned(const QFontMetrics& fm, const QString& text, Qt::Alignment alignment, QSize size,
              const QRect& room, bool singleLine = true) {
    QRect box = QStyle::alignedRect(Qt::LeftToRight, alignment, size, room);
    if (singleLine && !text.contains(QLatin1Char('\n'))) {
        const QRect ink = fm.tightBoundingRect(text);
        box.setTop(box.top() + fm.ascent() + ink.top());
        box.setHeight(ink.height());
    }
    return box;
}

std::optional<DrawnText> labelText(const QLabel* l) {
    if (l->text().isEmpty() || l->textFormat() == Qt::RichText) return std::nullopt;
    const QFontMetrics fm(l->font());
    QRect room = l->contentsRect().adjusted(l->margin(), l->margin(), -l->margin(), -l->margin());
    const Qt::Alignment align = QStyle::visualAlignment(Qt::LeftToRight, l->alignment());
    int indent = l->indent();
    if (indent < 0 && l->frameWidth() > 0) indent = fm.horizontalAdvance(QLatin1Char('x')) / 2;
    if (indent > 0) {
        if (align & Qt::AlignLeft) room.setLeft(room.left() + indent);
        if (align & Qt::AlignRight) room.setRight(room.right() - indent);
        if (align & Qt::AlignTop) room.setTop(room.top() + indent);
        if (align & Qt::AlignBottom) room.setBottom(room.bottom() - indent);
    }
    int flags = int(align) | Qt::TextShowMnemonic;
    if (l->wordWrap()) flags |= Qt::TextWordWrap;
    const QSize size = l->wordWrap() ? fm.boundingRect(room, flags, l->text()).size()
                                     : fm.size(Qt::TextShowMnemonic, l->text());
    const QRect needed = aligned(fm, l->text(), align, size, room, !l->wordWrap());
    return DrawnText{l->text(), needed, room,
                     l->wordWrap() ? QList<QRect>{needed} : wordsOf(fm, l->text(), needed)};
}

std::optional<DrawnText> buttonText(const QAbstractButton* b) {
    if (b->text().isEmpty()) return std::nullopt;
    QStyleOptionButton option;
    option.initFrom(b);
    option.text = b->text();
    option.icon = b->icon();
    option.iconSize = b->iconSize();
    const QFontMetrics fm(b->font());
    QSize size = fm.size(Qt::TextShowMnemonic, b->text());
    QRect room;
    Qt::Alignment align = Qt::AlignCenter;
    if (qobject_cast<const QPushButton*>(b)) {
        room = b->style()->subElementRect(QStyle::SE_PushButtonContents, &option, b);
    } else if (qobject_cast<const QCheckBox*>(b)) {
        room = b->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, b);
        align = Qt::AlignLeft | Qt::AlignVCenter;
    } else {
        room = b->style()->subElementRect(QStyle::SE_RadioButtonContents, &option, b);
        align = Qt::AlignLeft | Qt::AlignVCenter;
    }
    if (!b->icon().isNull()) size.rwidth() += b->iconSize().width() + 4;
    const QRect needed = aligned(fm, b->text(), align, size, room);
    return DrawnText{b->text(), needed, room, {needed}};
}

std::optional<DrawnText> groupTitle(const QGroupBox* g) {
    if (g->title().isEmpty()) return std::nullopt;
    QStyleOptionGroupBox option;
    option.initFrom(g);
    option.text = g->title();
    option.lineWidth = 1;
    option.midLineWidth = 0;
    option.textAlignment = Qt::Alignment(g->alignment());
    option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
    if (g->isCheckable()) option.subControls |= QStyle::SC_GroupBoxCheckBox;
    if (g->isFlat()) option.features |= QStyleOptionFrame::Flat;
    const QRect label = g->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, g);
    return DrawnText{g->title(), label, g->rect(), {label}};
}

// A text box's text: drawn in its contents less its text margins and two pixels each side, one
// line centred in its height; wider than that room it scrolls, and its start or end is cut.
std::optional<DrawnText> lineEditText(const QLineEdit* e) {
    const QString text = e->displayText();
    if (text.isEmpty()) return std::nullopt;
    QStyleOptionFrame panel;
    panel.initFrom(e);
    panel.lineWidth = e->hasFrame() ? e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &panel, e) : 0;
    panel.midLineWidth = 0;
    panel.state |= QStyle::State_Sunken;
    if (e->isReadOnly()) panel.state |= QStyle::State_ReadOnly;
    const QRect contents =
        e->style()->subElementRect(QStyle::SE_LineEditContents, &panel, e).marginsRemoved(e->textMargins());
    constexpr int horizontalMargin = 2; // QLineEdit's own, inside its contents
    const QRect room = contents.adjusted(horizontalMargin, 0, -horizontalMargin, 0);
    const QFontMetrics fm(e->font());
    // The line takes its natural width and a pixel for the cursor.
    const QSize size(fm.horizontalAdvance(text) + 1, fm.height());
    const Qt::Alignment align = QStyle::visualAlignment(Qt::LeftToRight, e->alignment());
    const QRect needed = aligned(fm, text, align, size, room);
    return DrawnText{text, needed, room, wordsOf(fm, text, needed)};
}

// The widest of a selector's entries and its shown text: the list shows any of them.
QString widestEntry(const QComboBox* c) {
    const QFontMetrics fm(c->font());
    QString widest = c->currentText();
    for (int i = 0; i < c->count(); ++i)
        if (fm.horizontalAdvance(c->itemText(i)) > fm.horizontalAdvance(widest)) widest = c->itemText(i);
    return widest;
}

// A selector's shown text, measured with its widest entry: an editable one shows it in its text
// box, any other in its edit field less a pixel each side.
std::optional<DrawnText> selectorText(const QComboBox* c) {
    const QString text = widestEntry(c);
    if (text.isEmpty()) return std::nullopt;
    const QFontMetrics fm(c->font());
    QRect room;
    QRect needed;
    if (const QLineEdit* edit = c->lineEdit()) {
        QLineEdit measured(text);
        measured.setFont(edit->font());
        measured.setFrame(edit->hasFrame());
        measured.setTextMargins(edit->textMargins());
        measured.setAlignment(edit->alignment());
        measured.setGeometry(edit->geometry());
        const auto inEdit = lineEditText(&measured);
        room = inEdit->room.translated(edit->pos());
        needed = inEdit->needed.translated(edit->pos());
    } else {
        QStyleOptionComboBox option;
        option.initFrom(c);
        option.editable = false;
        option.frame = c->hasFrame();
        option.currentText = text;
        room = c->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, c);
        room.adjust(1, 0, -1, 0);
        needed = aligned(fm, text, Qt::AlignLeft | Qt::AlignVCenter, fm.size(Qt::TextSingleLine, text), room);
    }
    // A list shows itself over all of its place: it is covered wherever another control lies on it.
    return DrawnText{text, needed, room, {c->rect()}};
}

// A status bar's message: one line from 6 pixels in to 12 pixels short of its right end. The
// panels it holds are drawn over it unless the message hides them.
std::optional<DrawnText> statusMessage(const QStatusBar* bar) {
    const QString text = bar->currentMessage();
    if (text.isEmpty()) return std::nullopt;
    const QFontMetrics fm(bar->font());
    const QRect room(6, 0, bar->width() - 18, bar->height());
    const QRect needed =
        aligned(fm, text, Qt::AlignLeft | Qt::AlignVCenter, fm.size(Qt::TextSingleLine, text), room);
    return DrawnText{text, needed, room, wordsOf(fm, text, needed), true};
}

std::optional<DrawnText> drawnText(const QWidget* w) {
    if (const auto* l = qobject_cast<const QLabel*>(w)) return labelText(l);
    if (const auto* g = qobject_cast<const QGroupBox*>(w)) return groupTitle(g);
    if (const auto* c = qobject_cast<const QComboBox*>(w)) return selectorText(c);
    if (const auto* e = qobject_cast<const QLineEdit*>(w)) {
        // A selector's text box is measured with the selector.
        if (qobject_cast<const QComboBox*>(e->parentWidget())) return std::nullopt;
        return lineEditText(e);
    }
    if (const auto* bar = qobject_cast<const QStatusBar*>(w)) return statusMessage(bar);
    if (qobject_cast<const QPushButton*>(w) || qobject_cast<const QCheckBox*>(w) ||
        qobject_cast<const QRadioButton*>(w))
        return buttonText(static_cast<const QAbstractButton*>(w));
    return std::nullopt;
}

// True when a is painted after (over) b: their branches under the nearest common ancestor are
// compared in that ancestor's stacking order.
bool paintedOver(const QWidget* a, const QWidget* b) {
    for (const QWidget* pa = a; pa->parentWidget(); pa = pa->parentWidget()) {
        for (const QWidget* pb = b; pb->parentWidget(); pb = pb->parentWidget()) {
            if (pa->parentWidget() != pb->parentWidget()) continue;
            const QObjectList& order = pa->parentWidget()->children();
            return order.indexOf(pa) > order.indexOf(pb);
        }
    }
    return false;
}

// The part of the window a control hides what lies under it with: a label (but a picture), check
// box or option button without its own background only where it draws its text; a container without its own
// background nothing (its children count for themselves); any other control all of itself.
QList<QRect> coveringParts(const QWidget* w) {
    const auto* picture = qobject_cast<const QLabel*>(w);
    if (!w->autoFillBackground() && !(picture && !picture->pixmap().isNull())) {
        if (qobject_cast<const QLabel*>(w) || qobject_cast<const QCheckBox*>(w) ||
            qobject_cast<const QRadioButton*>(w)) {
            const auto text = drawnText(w);
            if (!text) return {};
            QList<QRect> parts;
            for (const QRect& word : text->words)
                parts << (word & w->rect());
            return parts;
        }
        const QString kind = QString::fromLatin1(w->metaObject()->className());
        if (qobject_cast<const QGroupBox*>(w) || kind == QLatin1String("QWidget") ||
            kind == QLatin1String("QFrame"))
            return {};
    }
    return {w->rect()};
}

// The content of a window that scrolls on a screen narrower than it: what it holds is measured
// in it, as scrolling shows every part of it.
bool scrolledContent(const QWidget* w) {
    const QWidget* viewport = w->parentWidget();
    const auto* area = viewport ? qobject_cast<const QScrollArea*>(viewport->parentWidget()) : nullptr;
    return area && area->widget() == w;
}

// The part of w not clipped away by the controls holding it, in window coordinates; empty for a
// control placed wholly outside them (a page parked out of sight).
QRect shownPart(const QWidget* w, const QWidget* window) {
    QRect part(w->mapTo(window, QPoint(0, 0)), w->size());
    for (const QWidget* p = w->parentWidget(); p; p = p->parentWidget()) {
        part &= QRect(p->mapTo(window, QPoint(0, 0)), p->size());
        if (p == window || scrolledContent(p)) break;
    }
    return part;
}

bool inside(const QWidget* a, const QWidget* ancestor) {
    for (const QWidget* p = a; p; p = p->parentWidget())
        if (p == ancestor) return true;
    return false;
}

class LayoutCheck {
  public:
    LayoutCheck(QWidget* window, QString name, QString page)
        : window_(window), name_(std::move(name)), page_(std::move(page)) {}

    // Every problem of the window as it is shown now, designed ones included.
    QList<Problem> problems() {
        QList<Problem> found;
        const QList<QWidget*> all = window_->findChildren<QWidget*>();
        for (QWidget* w : all) {
            if (!w->isVisible() || shownPart(w, window_).isEmpty()) continue;
            if (auto* tabs = qobject_cast<QTabBar*>(w)) {
                checkTabs(tabs, found);
                continue;
            }
            const auto text = drawnText(w);
            if (!text) continue;
            const auto problem = [&](const QString& what, const QString& detail = QString()) {
                found << Problem{name_, page_, w, text->text, what, detail};
            };
            if (!text->room.contains(text->needed))
                problem(QStringLiteral("is cut"),
                        QStringLiteral(": it needs %1 x %2 pixels, its control gives %3 x %4")
                            .arg(text->needed.width())
                            .arg(text->needed.height())
                            .arg(text->room.width())
                            .arg(text->room.height()));
            const QRect shown = text->needed & text->room;
            if (const QWidget* holder = cuttingHolder(w, shown))
                problem(QStringLiteral("reaches outside ") + describe(holder));
            for (const QWidget* cover : coveringControls(w, *text, all))
                problem(QStringLiteral("is covered by ") + describe(cover));
        }
        return found;
    }

  private:
    void checkTabs(QTabBar* tabs, QList<Problem>& found) const {
        const QList<QToolButton*> arrows = tabs->findChildren<QToolButton*>();
        if (std::any_of(arrows.begin(), arrows.end(), [](const QToolButton* a) { return a->isVisible(); }))
            found << Problem{name_, page_, tabs, QString(), QStringLiteral("needs scroll arrows"), QString()};
        if (tabs->sizeHint().width() > tabs->width())
            found << Problem{name_,
                             page_,
                             tabs,
                             QString(),
                             QStringLiteral("is too narrow"),
                             QStringLiteral(": it needs %1 pixels, it has %2")
                                 .arg(tabs->sizeHint().width())
                                 .arg(tabs->width())};
        for (int i = 0; i < tabs->count(); ++i) {
            if (!tabs->rect().contains(tabs->tabRect(i)))
                found << Problem{name_, page_, tabs, tabs->tabText(i), QStringLiteral("is cut"), QString()};
        }
    }

    // The first control holding w (up to the window) that cuts the text's rectangle.
    const QWidget* cuttingHolder(const QWidget* w, const QRect& text) const {
        for (const QWidget* p = w->parentWidget(); p; p = p->parentWidget()) {
            if (!p->rect().contains(QRect(w->mapTo(p, text.topLeft()), text.size()))) return p;
            if (p == window_ || scrolledContent(p)) break;
        }
        return nullptr;
    }

    // The controls painted over one of the text's words.
    QList<const QWidget*> coveringControls(const QWidget* w, const DrawnText& text,
                                           const QList<QWidget*>& all) const {
        QList<const QWidget*> covers;
        const auto onWindow = [this](const QWidget* c, const QRect& r) {
            return QRect(c->mapTo(window_, r.topLeft()), r.size());
        };
        // The scroll bars of a window that scrolls lie beside its content, not over it.
        const QWidget* content = w;
        while (content && !scrolledContent(content))
            content = content->parentWidget();
        const QWidget* area = content ? content->parentWidget()->parentWidget() : nullptr;
        for (const QWidget* other : all) {
            if (other == w || !other->isVisible() || inside(w, other)) continue;
            if (area && inside(other, area) && !inside(other, content)) continue;
            const bool child = inside(other, w);
            if (child ? !text.childrenCover : !paintedOver(other, w)) continue;
            if (shownPart(other, window_).isEmpty()) continue;
            const auto covers_ = [&] {
                for (const QRect& part : coveringParts(other))
                    for (const QRect& word : text.words)
                        if (!part.isEmpty() &&
                            onWindow(other, part).intersects(onWindow(w, word & text.room)))
                            return true;
                return false;
            };
            if (covers_()) covers << other;
        }
        return covers;
    }

    QWidget* window_;
    QString name_;
    QString page_;
};

// The problems of the window that no designed exception excuses, one message a line.
QStringList unexcusedProblems(QWidget* window, const QString& name, const QString& page) {
    QApplication::processEvents();
    QStringList messages;
    for (const Problem& p : LayoutCheck(window, name, page).problems())
        if (!excepted(p)) messages << p.message();
    return messages;
}

void expectFits(QWidget* window, const QString& name, const QString& page) {
    const QStringList problems = unexcusedProblems(window, name, page);
    EXPECT_TRUE(problems.isEmpty()) << problems.join(QLatin1Char('\n')).toStdString();
}

// Shows the window and checks it on each page of its tab strip, chosen as a click chooses it.
void expectEveryPageFits(QWidget& window, QTabBar* tabs, const QString& name) {
    window.show();
    for (int k = 0; k < tabs->count(); ++k) {
        tabs->setCurrentIndex(k);
        emit tabs->tabBarClicked(k);
        expectFits(&window, name, tabs->tabText(k));
    }
}

// The maps window as it is a second after it opened: its timer has filled the status bar's panels.
void tickStatusBar(frmMaps_V4& maps) {
    maps.Timer1->setInterval(1);
    QElapsedTimer waited;
    waited.start();
    while (maps.panelText(1).isEmpty() && waited.elapsed() < 5000)
        QApplication::processEvents();
    ASSERT_FALSE(maps.panelText(1).isEmpty());
}

// The fuel map's axis editor with every box at its widest: each holds a breakpoint 0..65535,
// five digits at most.
std::unique_ptr<frmSectorChange> axisEditorAtItsWidest() {
    std::unique_ptr<frmSectorChange> axes(fMaps->fInjMap->btnSectors_Click());
    for (const auto* row : {&axes->txtXSectors, &axes->txtYSectors})
        for (QLineEdit* box : *row)
            box->setText(QStringLiteral("65535"));
    return axes;
}

// The ink of a picture: its pixels that differ from its background (its commonest colour) by more
// than half the most any pixel differs. Dark text on a light cell and light text on a selected
// one give the same ink.

Ink inkOf(const QImage& picture) {
    const QImage image = picture.convertToFormat(QImage::Format_RGB32);
    QHash<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ++counts[image.pixel(x, y)];
    QRgb background = 0;
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > most) {
            most = it.value();
            background = it.key();
        }
    const auto difference = [&](QRgb c) {
        return std::abs(qRed(c) - qRed(background)) + std::abs(qGreen(c) - qGreen(background)) +
               std::abs(qBlue(c) - qBlue(background));
    };
    int strongest = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            strongest = std::max(strongest, difference(image.pixel(x, y)));
    Ink ink{image.width(), image.height(), {}};
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ink.bits.push_back(strongest > 0 && difference(image.pixel(x, y)) * 2 > strongest);
    return ink;
}

// A picture for people to look at, saved when VELKORA_SCREENSHOTS names a folder (and the picture
// has a name).
void keepScreenshot(const QImage& picture, const QString& name) {
    const QString folder = qEnvironmentVariable("VELKORA_SCREENSHOTS");
    if (!folder.isEmpty() && !name.isEmpty())
        picture.save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}
void keepScreenshot(QWidget& w, const QString& name) {
    keepScreenshot(w.grab().toImage(), name);
}

OnScreen showOnScreen(QWidget& window, int screenWidth, QWidget* target, const QString& screenshot) {
    auto* area = window.findChild<QScrollArea*>();
    QApplication::processEvents();
    if (area) {
        // As the user moves the scroll bar: just far enough to bring the target wholly in.
        QScrollBar* bar = area->horizontalScrollBar();
        const QRect at(target->mapTo(area->widget(), QPoint(0, 0)), target->size());
        if (at.left() < bar->value())
            bar->setValue(at.left());
        else if (at.right() >= bar->value() + area->viewport()->width())
            bar->setValue(at.right() - area->viewport()->width() + 1);
    }
    QApplication::processEvents();
    const QImage picture = window.grab().toImage();
    OnScreen shown{QImage(screenWidth, picture.height(), QImage::Format_RGB32), {}, {}};
    shown.screen.fill(Qt::black);
    QPainter(&shown.screen).drawImage(screenFrame, 0, picture);
    keepScreenshot(shown.screen, screenshot);
    shown.target = QRect(target->mapTo(&window, QPoint(0, 0)), target->size()).translated(screenFrame, 0);
    const QWidget* holder = area ? area->viewport() : &window;
    shown.visible = QRect(holder->mapTo(&window, QPoint(0, 0)), holder->size()).translated(screenFrame, 0) &
                    shown.screen.rect();
    return shown;
}

// The axis editor on a screen 1024 pixels wide: narrower than even its narrow look, it scrolls
QString ellipsis() {
    return QString(QChar(0x2026));
}

QString local(QString text) {
    return text.replace(QLatin1Char('.'), systemDecimalPoint());
}

// The part of an ink that holds glyphs: where a control placed its text does not matter.
Ink glyphsIn(const Ink& ink) {
    int left = ink.width, right = -1, top = ink.height, bottom = -1;
    for (int y = 0; y < ink.height; ++y)
        for (int x = 0; x < ink.width; ++x)
            if (ink.bits[size_t(y * ink.width + x)]) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    Ink glyphs{std::max(right - left + 1, 0), std::max(bottom - top + 1, 0), {}};
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x)
            glyphs.bits.push_back(ink.bits[size_t(y * ink.width + x)]);
    return glyphs;
}

// Two runs of glyphs are alike when, laid over each other as well as a pixel either way allows,
// they differ in a few edge pixels at most: a text placed at a fraction of a pixel inks its edges
// a little differently.
bool alikeGlyphs(const Ink& a, const Ink& b) {
    if (a.bits.empty() || b.bits.empty()) return false;
    if (std::abs(a.width - b.width) > 1 || std::abs(a.height - b.height) > 1) return false;
    const auto at = [](const Ink& ink, int x, int y) {
        return x >= 0 && y >= 0 && x < ink.width && y < ink.height && ink.bits[size_t(y * ink.width + x)];
    };
    const int set = int(std::count(a.bits.begin(), a.bits.end(), true));
    for (int dx = -1; dx <= 1; ++dx)
        for (int dy = -1; dy <= 1; ++dy) {
            int differ = 0;
            for (int y = -1; y <= std::max(a.height, b.height); ++y)
                for (int x = -1; x <= std::max(a.width, b.width); ++x)
                    differ += at(a, x, y) != at(b, x + dx, y + dy);
            if (differ <= std::max(2, set / 12)) return true;
        }
    return false;
}

// The glyphs of text alone, in font at pixel size `pixels`, placed `shift` pixels right of and
// below a whole pixel: glyphs are drawn at fractions of a pixel, and ink their edges by where
// they stand.
Ink glyphsOfText(const QFont& font, int pixels, const QString& text, QPointF shift = {}) {
    QFont f = font;
    f.setPixelSize(pixels);
    const QFontMetrics fm(f);
    QImage image(fm.horizontalAdvance(text) + 8, fm.height() + 8, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setFont(f);
    painter.setPen(Qt::black);
    painter.drawText(QPointF(4, 4 + fm.ascent()) + shift, text);
    painter.end();
    return glyphsIn(inkOf(image));
}

// The places a text may stand at between whole pixels.
const QPointF glyphShifts[] = {{0, 0},   {0.25, 0},   {0.5, 0},   {0.75, 0},
                               {0, 0.5}, {0.25, 0.5}, {0.5, 0.5}, {0.75, 0.5}};

// Where a control draws its text: in `room` of a picture of `size`, with `alignment`.
struct TextPlace {
    QSize size;
    QRect room;
    Qt::Alignment alignment;
};

// The glyphs of text drawn in its place, in font at pixel size `pixels`, by the arithmetic the
// controls' fitted text is drawn with; nothing (an ink no control matches) when the text is wider
// than its room, which would cut it.
Ink glyphsPlaced(const QFont& font, int pixels, const QString& text, const TextPlace& place) {
    QFont f = font;
    f.setPixelSize(pixels);
    if (QFontMetrics(f).horizontalAdvance(text) > place.room.width()) return {};
    QImage image(place.size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setFont(f);
    painter.setPen(Qt::black);
    painter.drawText(place.room, int(place.alignment), text);
    painter.end();
    return glyphsIn(inkOf(image));
}

// How a control that holds text may read: the text whole, in the control's font or a smaller one
// still legible, or its start followed by an ellipsis; drawn in its place or wherever the
// control's own drawing puts it. Empty when it reads as neither.
QString readingOfGlyphs(const QFont& font, const QString& text, const TextPlace& place, const Ink& painted) {
    static QHash<QString, QList<std::pair<QString, Ink>>> readings;
    const QString key = QStringLiteral("%1x%2|%3,%4,%5x%6|%7|")
                            .arg(place.size.width())
                            .arg(place.size.height())
                            .arg(place.room.x())
                            .arg(place.room.y())
                            .arg(place.room.width())
                            .arg(place.room.height())
                            .arg(int(place.alignment)) +
                        font.toString() + QLatin1Char('|') + text;
    if (!readings.contains(key)) {
        QList<std::pair<QString, Ink>> list;
        for (int pixels = QFontInfo(font).pixelSize(); pixels >= smallestLegiblePixels; --pixels) {
            QStringList shown = {text};
            for (int kept = 1; kept < text.size(); ++kept)
                shown << text.left(kept) + ellipsis();
            for (const QString& candidate : shown) {
                list.append({candidate, glyphsPlaced(font, pixels, candidate, place)});
                for (const QPointF& shift : glyphShifts)
                    list.append({candidate, glyphsOfText(font, pixels, candidate, shift)});
            }
        }
        readings.insert(key, list);
    }
    for (const auto& [shown, ink] : readings[key])
        if (alikeGlyphs(ink, painted)) return shown;
    return {};
}

// The end of text a control shows in its own font, if that is what it shows.
QString endOfTextIn(const QFont& font, const QString& text, const Ink& painted) {
    for (int from = 1; from < text.size(); ++from)
        for (const QPointF& shift : glyphShifts)
            if (alikeGlyphs(glyphsOfText(font, QFontInfo(font).pixelSize(), text.mid(from), shift), painted))
                return text.mid(from);
    return {};
}

bool looksLikeNumber(const QString& text) {
    static const QRegularExpression number(QStringLiteral("^[-+]?[0-9]*[.,]?[0-9]+(E[-+][0-9]+)?$"));
    return number.match(text).hasMatch();
}

// The edit field of a list or a spin box is part of that control.
bool ownEditField(const QLineEdit* box) {
    return qobject_cast<const QComboBox*>(box->parentWidget()) ||
           qobject_cast<const QAbstractSpinBox*>(box->parentWidget());
}

// The ink of a text box's text as painted: under a selection's highlight the text against the
// highlight, elsewhere against the box's own background; a cursor (a line as tall as the box's
// line of text, taller than any character) is no ink.
Ink boxInk(const QLineEdit* box, const QImage& picture) {
    const QImage image = picture.convertToFormat(QImage::Format_RGB32);
    const QColor highlight = box->palette().color(QPalette::Highlight);
    QRect selected;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb c = image.pixel(x, y);
            if (std::abs(qRed(c) - highlight.red()) + std::abs(qGreen(c) - highlight.green()) +
                    std::abs(qBlue(c) - highlight.blue()) <=
                24)
                selected |= QRect(x, y, 1, 1);
        }
    Ink ink;
    if (selected.isEmpty()) {
        ink = inkOf(image);
    } else {
        QImage outside = image;
        QPainter(&outside).fillRect(selected, box->palette().color(QPalette::Base));
        ink = inkOf(outside);
        const Ink inside = inkOf(image.copy(selected));
        for (int y = 0; y < inside.height; ++y)
            for (int x = 0; x < inside.width; ++x)
                ink.bits[size_t((selected.top() + y) * ink.width + selected.left() + x)] =
                    inside.bits[size_t(y * inside.width + x)];
    }
    const int line = QFontMetrics(box->font()).height();
    for (int x = 0; x < ink.width; ++x) {
        int run = 0, longest = 0;
        for (int y = 0; y < ink.height; ++y) {
            run = ink.bits[size_t(y * ink.width + x)] ? run + 1 : 0;
            longest = std::max(longest, run);
        }
        if (longest >= line - 1)
            for (int y = 0; y < ink.height; ++y)
                ink.bits[size_t(y * ink.width + x)] = false;
    }
    return ink;
}

// What a text box or a label paints of its text, as its room inside its frame shows it; empty
// when it reads as its text or its marked start, else what is wrong.
QString misreadControl(QWidget* control) {
    QString text;
    QRect shown;
    TextPlace place;
    const auto visual = [](Qt::Alignment alignment) {
        const Qt::Alignment v = QStyle::visualAlignment(Qt::LeftToRight, alignment);
        return (v & Qt::AlignVertical_Mask) ? v : v | Qt::AlignVCenter;
    };
    if (auto* box = qobject_cast<QLineEdit*>(control)) {
        text = box->text();
        const auto drawn = lineEditText(box);
        if (!drawn) return {};
        // Inside its contents less their corners, which a rounded frame reaches into.
        shown = drawn->room.adjusted(-1, 1, 1, -1);
        place = {shown.size(), drawn->room.translated(-shown.topLeft()), visual(box->alignment())};
    } else if (auto* label = qobject_cast<QLabel*>(control)) {
        text = label->text();
        const auto drawn = labelText(label);
        if (!drawn) return {};
        shown = label->contentsRect();
        place = {shown.size(), drawn->room.translated(-shown.topLeft()), visual(label->alignment())};
    }
    if (text.isEmpty()) return {};
    const QImage picture = control->grab(shown).toImage();
    const auto* box = qobject_cast<const QLineEdit*>(control);
    const Ink painted = glyphsIn(box ? boxInk(box, picture) : inkOf(picture));
    if (!readingOfGlyphs(control->font(), text, place, painted).isEmpty()) return {};
    const QString end = endOfTextIn(control->font(), text, painted);
    return QStringLiteral("\"%1\" reads as %2")
        .arg(text, end.isEmpty() ? QStringLiteral("neither itself nor its start and a mark")
                                 : QLatin1Char('"') + end + QLatin1Char('"'));
}

// Texts wider than most boxes: a 32-bit whole number at its widest, a channel's scale, a single
// in exponent form.
const QStringList wideNumbers = {QStringLiteral("-2147483648"), QStringLiteral("0.001220703125"),
                                 QStringLiteral("-3.402823E+38")};

// Puts text into every text box of the window in view that no read fills.
void fillUnboundBoxes(QWidget& window, const QString& text) {
    for (QLineEdit* box : window.findChildren<QLineEdit*>())
        if (box->isVisible() && !ownEditField(box) && !editsTracked(box)) box->setText(local(text));
}

// Every page of a window's tab strip, and on it each page of every inner tab strip, as clicks
// choose them; `visit` runs on each.
void pageAndInnerTabs(QWidget& window, QTabBar* tabs, int page,
                      const std::function<void(const QString&)>& visit) {
    window.show();
    tabs->setCurrentIndex(page);
    emit tabs->tabBarClicked(page);
    QApplication::processEvents();
    visit(tabs->tabText(page));
    for (QTabBar* inner : window.findChildren<QTabBar*>()) {
        if (inner == tabs || !inner->isVisible()) continue;
        for (int i = 0; i < inner->count(); ++i) {
            inner->setCurrentIndex(i);
            emit inner->tabBarClicked(i);
            QApplication::processEvents();
            visit(tabs->tabText(page) + QStringLiteral(", ") + inner->tabText(i));
        }
        inner->setCurrentIndex(0);
    }
}

void everyPageAndInnerTab(QWidget& window, QTabBar* tabs, const std::function<void(const QString&)>& visit) {
    for (int k = 0; k < tabs->count(); ++k)
        pageAndInnerTabs(window, tabs, k, visit);
}

// The width of a text as the sum of its characters' (fast enough to try every value of a type).
int charsWidth(const QFont& font, const QString& text) {
    static QHash<QString, QHash<QChar, int>> widths;
    QHash<QChar, int>& of = widths[font.toString()];
    const QFontMetrics fm(font);
    int width = 0;
    for (const QChar c : text) {
        auto it = of.find(c);
        if (it == of.end()) it = of.insert(c, fm.horizontalAdvance(c));
        width += *it;
    }
    return width;
}

// The answer to a read of `type` whose text is the widest a box with `tag` shows: the raw value
// times the scale in the tag, cut down to a multiple of the scale squared; without a tag the
// value's own text.
namespace {

Value widestAnswerTried(int16_t type, const QString& tag, const QFont& font) {
    std::vector<Value> tried;
    const auto wholes = [&](qint64 from, qint64 to) {
        for (qint64 v = from; v <= to; ++v)
            tried.emplace_back(v);
    };
    switch (type) {
    case parByte:
        wholes(0, 255);
        break;
    case parWord:
        wholes(0, 65535);
        break;
    case parInt:
        wholes(-32768, 32767);
        break;
    case parLong:
    case parLongAlt:
        wholes(-100000, 100000);
        wholes(INT32_MIN, INT32_MIN + 100000);
        wholes(INT32_MAX - 100000, INT32_MAX);
        break;
    case parSingle:
        for (const float f : {-3.4028235e38f, -1.1754944e-38f, -9.999999e-5f, -1234567.9f, -0.12345678f,
                              -16777215.f, -0.00012345678f})
            tried.emplace_back(f);
        break;
    default:
        return Value(qint64(0));
    }
    const double scale = tag.isEmpty() ? 1 : leadingNumber(toDotDecimal(tag));
    const auto shown = [&](const Value& v) {
        if (tag.isEmpty() || scale == 0) return v.toText();
        const double r = 1.0 / scale;
        return numberText(std::floor(r * v.toDouble()) / (r * r));
    };
    const Value* widest = &tried.front();
    int width = -1;
    for (const Value& v : tried)
        if (const int w = charsWidth(font, shown(v)); w > width) {
            widest = &v;
            width = w;
        }
    return *widest;
}

} // namespace

Value widestAnswer(int16_t type, const QString& tag, const QFont& font) {
    // Trying every value takes a while; the pages of the parameter window ask alike many times.
    static QHash<QString, Value> answers;
    const QString key = QString::number(type) + QLatin1Char('|') + tag + QLatin1Char('|') + font.toString();
    auto it = answers.find(key);
    if (it == answers.end()) it = answers.insert(key, widestAnswerTried(type, tag, font));
    return *it;
}

} // namespace layouttest
