// Every window of the program, opened offscreen in the program's font: each visible label,
// button, check box, option button, group title, tab, text box, selector and status bar message
// shows its whole text inside its control, inside the controls that hold it and under no other
// visible control, and no tab strip needs scroll arrows. Text boxes and selectors are measured
// with the widest value they are made to hold (a selector with its widest entry). A failure
// names the window, the control, the text and the problem. Grid cells, text boxes and labels
// showing numbers are also judged from the pixels they paint: each reads as its whole value or
// as its start and an ellipsis, never as another number.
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

namespace {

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

// One thing wrong with a text: where, and what.
struct Problem {
    QString window;
    QString page;
    const QWidget* control;
    QString text;
    QString problem; // "is cut", "reaches outside X", "is covered by X", "needs scroll arrows" ...
    QString detail;  // the sizes behind it, for the message only
    QString message() const;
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

// A control's text as drawn: the rectangle it takes in the control's coordinates and the
// rectangle the control gives it.
struct DrawnText {
    QString text;
    QRect needed;       // where the text is drawn (may reach outside `room`)
    QRect room;         // the area the control draws its text in
    QList<QRect> words; // the parts of `needed` with glyphs: a run of blanks may lie under a box
    // The control's own children are drawn over the text (a status bar's message under its
    // panels); for other controls a child is part of the text's place.
    bool childrenCover = false;
};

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
QStringList unexcusedProblems(QWidget* window, const QString& name, const QString& page = QString()) {
    QApplication::processEvents();
    QStringList messages;
    for (const Problem& p : LayoutCheck(window, name, page).problems())
        if (!excepted(p)) messages << p.message();
    return messages;
}

void expectFits(QWidget* window, const QString& name, const QString& page = QString()) {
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

class Layout : public ::testing::Test {
  protected:
    Layout() { host.port.setPortOpen(false); }
    ~Layout() override {
        unloadInjScale();
        unloadEveryWindow();
        mapColl.clear();
    }

    ProgramStateGuard programState;
    FakeHost host;
    ScriptedPrompts prompts;
    FastPacer pacer;
};

TEST_F(Layout, TheProgramDrawsInItsOwnFont) {
    const QFontInfo used(QApplication::font());
    EXPECT_EQ(used.family(), QString::fromLatin1(programFontFamily))
        << "install the font's package (scripts/deps.sh)";
    EXPECT_EQ(used.pixelSize(), programFontPixels);
    EXPECT_EQ(QFontInfo(QFont(QStringLiteral("MS Sans Serif"))).family(),
              QString::fromLatin1(programFontFamily));
    EXPECT_EQ(QFontInfo(QFont(QStringLiteral("MS Serif"))).family(), QString::fromLatin1(programSerifFamily));
    // "Arial", bold too, has no metric twin installed: the condensed sans, not the wide fallback.
    QFont arial(QStringLiteral("Arial"));
    arial.setBold(true);
    EXPECT_EQ(QFontInfo(arial).family(), QString::fromLatin1(programFontFamily));
}

TEST_F(Layout, ADesignedExceptionExcusesOneProblemOfOneControlInOneWindow) {
    QWidget window;
    auto* rowLabel = new QLabel(&window);
    rowLabel->setObjectName(QStringLiteral("lblMapP"));
    rowLabel->setProperty("index", 26);
    auto* caption = new QLabel(&window);
    caption->setObjectName(QStringLiteral("FrameFuelCaption"));
    const auto excused = [](const char* windowName, const char* page, const QWidget* control,
                            const char* problem) {
        return excepted(Problem{QString::fromLatin1(windowName), QString::fromLatin1(page), control,
                                QString(), QString::fromLatin1(problem), QString()});
    };
    EXPECT_TRUE(excused("large map window V4", "PWM Map", rowLabel, "is covered by HScroll1"));
    // Not the same label under another problem, in another window or on another page.
    EXPECT_FALSE(excused("large map window V4", "PWM Map", rowLabel, "is covered by VScroll1"));
    EXPECT_FALSE(excused("large map window", "PWM Map", rowLabel, "is covered by HScroll1"));
    EXPECT_FALSE(excused("large map window V4", "Injection MAP", rowLabel, "is covered by HScroll1"));
    // The older window's load labels hold their bands whole: none of them is excused.
    for (const int index : {26, 15}) {
        rowLabel->setProperty("index", index);
        EXPECT_FALSE(excused("large map window", "PWM Map", rowLabel, "is cut"));
    }
    // The one-map editor's caption holds its text: nothing of it is excused.
    EXPECT_FALSE(excused("one-map editor", "", caption, "is cut"));
}

TEST_F(Layout, MainWindow) {
    frmZorv2 w;
    w.show();
    expectFits(&w, QStringLiteral("main window"));
}

// The widest of the texts text(0) .. text(last) in font.
template <class Text> int widestOf(const QFont& font, int last, Text text) {
    const QFontMetrics fm(font);
    int widest = 0;
    for (int k = 1; k <= last; ++k)
        if (fm.horizontalAdvance(text(k)) > fm.horizontalAdvance(text(widest))) widest = k;
    return widest;
}

// The main window with the longest texts the ECU and the program put into its version label and
// its log-name box.
TEST_F(Layout, MainWindowWithTheLongestVersionsAndLogName) {
    frmZorv2 w;
    const QFont font = w.lblHwver->font();
    // The ECU's start message: software and hardware versions in thousandths, the hardware letter
    // and number; each part at its widest.
    const int software = widestOf(font, 65535, [](int raw) { return numberText(float(raw / 1000.0)); });
    const int hardware = widestOf(font, 32767, [](int raw) { return numberText(raw / 1000.0); });
    const int letter = widestOf(font, 255, [](int b) {
        const QString c = decodeAnsi(QByteArray(1, char(b)));
        return c.at(0).isPrint() ? c : QString();
    });
    const int number = widestOf(font, 255, [](int n) { return QString::number(n); });
    messageWindows().showVersions = [&](const QString& caption) {
        w.lblHwver->setText(caption);
        w.lblHwver->setVisible(true);
    };
    handleDeviceStarted(10, {0, 0, uint8_t(software >> 8), uint8_t(software), 0, 1, uint8_t(hardware >> 8),
                             uint8_t(hardware), uint8_t(letter), uint8_t(number)});
    messageWindows().showVersions = nullptr;
    ASSERT_TRUE(w.lblHwver->text().startsWith("SW: ")) << w.lblHwver->text().toStdString();
    // The log name the program gives: "DATA_", the date as yymmdd and the time as "_hhmm".
    setClock([] { return QDateTime(QDate(2026, 12, 28), QTime(20, 58)); });
    w.chkDatalog->click();
    setClock(nullptr);
    ASSERT_EQ(w.txtDatalogFile->text(), "DATA_261228_2058");
    w.chkDatalog->click();
    w.show();
    expectFits(&w, QStringLiteral("main window"));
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

TEST_F(Layout, MapsWindowAndEveryMapEditor) {
    fMaps = new frmMaps_V4;
    fMaps->show();
    tickStatusBar(*fMaps);
    expectEveryPageFits(*fMaps, fMaps->TabStrip1, QStringLiteral("maps window"));
}

TEST_F(Layout, ParameterWindowOnEveryPage) {
    // The pages as they show the simulated demo car's values after "Read All ECU params".
    ecusim::EcuModel ecu;
    host.port.setPortOpen(true);
    pacer.beforeEvents = [&] { answerFromModel(ecu, host.port); };
    frmVlk4parameters& w = frmVlk4parameters::load();
    ASSERT_EQ(w.ReadAll(), 100);
    pacer.beforeEvents = nullptr;
    expectEveryPageFits(w, w.TabStrip1, QStringLiteral("parameters"));
}

TEST_F(Layout, ToolWindows) {
    frmTrend_txt::load().show();
    expectFits(frmTrend_txt::loaded(), QStringLiteral("data-log viewer"));
    frmPowerCalc::load().show();
    expectFits(frmPowerCalc::loaded(), QStringLiteral("tuning helper"));
    frmIGNDebug::load().show();
    expectFits(frmIGNDebug::loaded(), QStringLiteral("ignition debug"));
    frmScalingCalc::load().show();
    expectFits(frmScalingCalc::loaded(), QStringLiteral("scaling calculator"));
}

TEST_F(Layout, SmallWindows) {
    auto* big = new frmBigText;
    big->show();
    expectFits(big, QStringLiteral("big value"));
    InfoDialog notice;
    notice.show();
    expectFits(&notice, QStringLiteral("notice"));
    frmMeter meter;
    meter.show();
    expectFits(&meter, QStringLiteral("meter"));
}

TEST_F(Layout, Flasher) {
    frmProg w;
    w.show();
    expectFits(&w, QStringLiteral("flasher"));
}

TEST_F(Layout, OlderGenerationWindows) {
    frmMisc& settings = frmMisc::load();
    expectEveryPageFits(settings, settings.tbsOptions, QStringLiteral("older settings"));
    frmVlk4MeasPar page;
    page.show();
    expectFits(&page, QStringLiteral("older measurement page"));
    // The designed look, between the small screens' and the wide screens' looks.
    const double screenWidthTwips = 15375;
    frmMaps_Large large;
    large.Form_Load(screenWidthTwips);
    expectEveryPageFits(large, large.TabStrip1, QStringLiteral("large map window"));
    frmMaps_LargeV4 largeV4;
    largeV4.Form_Load(screenWidthTwips);
    expectEveryPageFits(largeV4, largeV4.TabStrip1, QStringLiteral("large map window V4"));
}

// The older large map window as screens 1280 and 1366 pixels wide show it: bold cells and axis
// labels, the load bands "100-110" to "150-160" whole.
TEST_F(Layout, OlderLargeMapWindowOnWideScreens) {
    for (const int pixels : {1280, 1366}) {
        SCOPED_TRACE(pixels);
        frmMaps_Large large;
        large.Form_Load(pixels * 15.0);
        ASSERT_TRUE(large.lblMapF[15]->font().bold());
        expectEveryPageFits(large, large.TabStrip1, QStringLiteral("large map window"));
    }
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

TEST_F(Layout, MapDialogs) {
    fMaps = new frmMaps_V4;
    frmBaseMap oneMap;
    oneMap.setMapParameters(QStringLiteral("FuelMap"), 0, 2, 32, 32, 0.001);
    oneMap.show();
    expectFits(&oneMap, QStringLiteral("one-map editor"));
    const std::unique_ptr<frmSectorChange> axes = axisEditorAtItsWidest();
    expectFits(axes.get(), QStringLiteral("axis editor"));
    frmInjScale& rescale = injScaleDialog();
    rescale.show();
    expectFits(&rescale, QStringLiteral("rescaling"));
}

// The axis editor as designed on a screen 1366 pixels wide, and on one 1280 pixels wide with
// its narrower boxes: there a screenshot of the screen, the window at its left edge in a frame of
// 8 pixels a side, shows the 32nd breakpoint box whole.
TEST_F(Layout, AxisEditorOnScreens1366And1280PixelsWide) {
    fMaps = new frmMaps_V4;
    const std::unique_ptr<frmSectorChange> axes = axisEditorAtItsWidest();
    constexpr int frame = 8;
    for (const int screenWidth : {1366, 1280}) {
        SCOPED_TRACE(screenWidth);
        axes->fitScreenWidth(screenWidth);
        expectFits(axes.get(), QStringLiteral("axis editor"));
        const QImage window = axes->grab().toImage();
        QImage screen(screenWidth, window.height(), QImage::Format_RGB32);
        screen.fill(Qt::black);
        QPainter(&screen).drawImage(frame, 0, window);
        const QRect last = axes->txtXSectors[31]->geometry().translated(frame, 0);
        ASSERT_TRUE(screen.rect().contains(last)) << "box 32 ends at " << last.right();
        EXPECT_LE(frame + axes->width() + frame, screenWidth);
        // On the screen: the box's frame at its right edge, and the five digits' ink inside it.
        const int middle = last.center().y();
        EXPECT_LT(QColor(screen.pixel(last.right(), middle)).lightness(), 240);
        int inkColumns = 0;
        for (int x = last.left() + 2; x < last.right() - 1; ++x)
            for (int y = last.top() + 2; y < last.bottom() - 1; ++y)
                if (QColor(screen.pixel(x, y)).lightness() < 128) {
                    ++inkColumns;
                    break;
                }
        EXPECT_GE(inkColumns, 5 * 4) << "five digits";
    }
}

// The ink of a picture: its pixels that differ from its background (its commonest colour) by more
// than half the most any pixel differs. Dark text on a light cell and light text on a selected
// one give the same ink.
struct Ink {
    int width = 0, height = 0;
    std::vector<bool> bits;
};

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

// A window as a screen `screenWidth` pixels wide shows it: at the screen's left edge in a frame of
// 8 pixels a side, scrolled so that `target` shows, and where `target` lies on that screen.
struct OnScreen {
    QImage screen;
    QRect target;
    QRect visible; // the part of the screen the window shows its controls in
};
constexpr int screenFrame = 8;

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
// sideways, and every box that "Write" sends can be brought into view whole.
TEST_F(Layout, AxisEditorOnAScreen1024PixelsWideScrollsToEveryBox) {
    fMaps = new frmMaps_V4;
    const std::unique_ptr<frmSectorChange> axes = axisEditorAtItsWidest();
    constexpr int screenWidth = 1024;
    axes->fitScreenWidth(screenWidth);
    axes->show();
    EXPECT_LE(screenFrame + axes->width() + screenFrame, screenWidth);
    expectFits(axes.get(), QStringLiteral("axis editor"));
    for (const auto* row : {&axes->txtXSectors, &axes->txtYSectors})
        for (int i = 0; i < 32; ++i) {
            SCOPED_TRACE(i + 1);
            const OnScreen shown = showOnScreen(*axes, screenWidth, (*row)[size_t(i)], QString());
            EXPECT_TRUE(shown.visible.contains(shown.target))
                << "box " << i + 1 << " at " << shown.target.left() << ".." << shown.target.right()
                << ", the window shows " << shown.visible.left() << ".." << shown.visible.right();
        }
    // Box 32 of the RPM row, on the screen: its frame at its right edge and the five digits' ink.
    const OnScreen shown =
        showOnScreen(*axes, screenWidth, axes->txtXSectors[31], QStringLiteral("axis_editor_1024"));
    const QRect last = shown.target;
    EXPECT_LT(QColor(shown.screen.pixel(last.right(), last.center().y())).lightness(), 240);
    const Ink digits = inkOf(shown.screen.copy(last.adjusted(2, 2, -2, -2)));
    int inkColumns = 0;
    for (int x = 0; x < digits.width; ++x)
        for (int y = 0; y < digits.height; ++y)
            if (digits.bits[size_t(y * digits.width + x)]) {
                ++inkColumns;
                break;
            }
    EXPECT_GE(inkColumns, 5 * 4) << "five digits";
}

// The maps window on a screen 1024 pixels wide scrolls sideways to the grid's vertical scroll
// bar and the last tab; on screens 1280 and 1366 pixels wide it is as laid out, not scrolling.
TEST_F(Layout, MapsWindowOnAScreen1024PixelsWideScrollsToTheGridsScrollBarAndLastTab) {
    fMaps = new frmMaps_V4;
    const QSize laidOut(fMaps->fInjMap->width() + 7, fMaps->fInjMap->height() + 100);
    for (const int screenWidth : {1366, 1280}) {
        fMaps->fitScreenWidth(screenWidth);
        EXPECT_EQ(fMaps->size(), laidOut);
        EXPECT_EQ(fMaps->findChild<QScrollArea*>(), nullptr);
        EXPECT_EQ(fMaps->TabStrip1->parentWidget(), fMaps.data());
    }
    constexpr int screenWidth = 1024;
    fMaps->fitScreenWidth(screenWidth);
    fMaps->show();
    tickStatusBar(*fMaps);
    EXPECT_LE(screenFrame + fMaps->width() + screenFrame, screenWidth);
    expectEveryPageFits(*fMaps, fMaps->TabStrip1, QStringLiteral("maps window"));
    fMaps->TabStrip1->setCurrentIndex(0);
    QScrollBar* rows = fMaps->fInjMap->fg->verticalScrollBar();
    const OnScreen bar = showOnScreen(*fMaps, screenWidth, rows, QStringLiteral("maps_window_1024"));
    EXPECT_TRUE(bar.visible.contains(bar.target))
        << "the grid's scroll bar at " << bar.target.left() << ".." << bar.target.right()
        << ", the window shows " << bar.visible.left() << ".." << bar.visible.right();
    const QRect lastTab =
        fMaps->TabStrip1->tabRect(fMaps->TabStrip1->count() - 1)
            .translated(fMaps->TabStrip1->mapTo(fMaps, QPoint(0, 0)) + QPoint(screenFrame, 0));
    EXPECT_TRUE(bar.visible.contains(lastTab))
        << "the last tab at " << lastTab.left() << ".." << lastTab.right();
    // Back on a wide screen the window is as laid out again, its controls on it.
    fMaps->fitScreenWidth(1366);
    EXPECT_EQ(fMaps->size(), laidOut);
    EXPECT_EQ(fMaps->findChild<QScrollArea*>(), nullptr);
    EXPECT_TRUE(fMaps->TabStrip1->isVisible());
    EXPECT_EQ(fMaps->StatusBar1->y(), fMaps->height() - 50);
}

// ---- Map grids -------------------------------------------------------------------------------

// Cells of the map grids that their design lets cut, each named by its window, grid, the grid
// cell (row, column) and the text; none so far.
struct DesignedGridException {
    const char* window;
    const char* grid;
    int row, col;
    const char* text;
    const char* reason;
};
const std::vector<DesignedGridException> designedGridExceptions = {};

bool gridCellExcused(const QString& window, const QString& grid, int row, int col, const QString& text) {
    return std::any_of(designedGridExceptions.begin(), designedGridExceptions.end(), [&](const auto& e) {
        return window == QLatin1String(e.window) && grid == QLatin1String(e.grid) && row == e.row &&
               col == e.col && text == QLatin1String(e.text);
    });
}

// The value of 0..last whose text, as `show` gives it, is the widest.
int widestValue(const QFontMetrics& fm, int last, const std::function<QString(int)>& show) {
    int widest = 0, width = -1;
    for (int v = 0; v <= last; ++v)
        if (const int w = fm.horizontalAdvance(show(v)); w > width) {
            widest = v;
            width = w;
        }
    return widest;
}

// Every cell of a map grid, the fixed row and column included, against the room its text gets.
QStringList cutGridCells(const QString& window, FlexGrid& fg) {
    QStringList cut;
    const QFontMetrics fm(fg.font());
    for (int row = 0; row < fg.Rows(); ++row)
        for (int col = 0; col < fg.Cols(); ++col) {
            if (row == 0 && col == 0) continue;
            // A cell less its grid lines, as the grid draws it.
            const QRect cell(0, 0, int(fg.cellWidth(row, col) / 15) - 1,
                             int(fg.cellHeight(row, col) / 15) - 1);
            const QRect room = FlexGrid::textRoom(cell);
            const QString text = fg.TextMatrix(row, col);
            const QSize needed(fm.horizontalAdvance(text), fm.tightBoundingRect(text).height());
            if (needed.width() <= room.width() && needed.height() <= room.height()) continue;
            if (gridCellExcused(window, fg.objectName(), row, col, text)) continue;
            cut << QStringLiteral(
                       "%1: %2(%3, %4) \"%5\" is cut: it needs %6 x %7 pixels, its cell gives %8 x %9")
                       .arg(window, fg.objectName())
                       .arg(row)
                       .arg(col)
                       .arg(text)
                       .arg(needed.width())
                       .arg(needed.height())
                       .arg(room.width())
                       .arg(room.height());
        }
    return cut;
}

TEST_F(Layout, EveryMapGridShowsTheWidestValuesOfItsFormatWhole) {
    fMaps = new frmMaps_V4;
    fMaps->show();
    for (frmBaseMap2* editor : fMaps->parColl) {
        ASSERT_NE(editor, nullptr);
        FlexGrid& fg = *editor->fg;
        const QFontMetrics fm(fg.font());
        const MapData& map = editor->mapData();
        // Every raw value the map's cells can hold, as the grid shows it; breakpoints of 16 bits.
        const int cell = widestValue(fm, map.maxRawValue, [&](int raw) {
            editor->setData(0, raw);
            return fg.TextMatrix(1, 1);
        });
        const int breakpoint = widestValue(fm, 65535, [](int v) { return numberText(v); });
        for (int k = 0; k < 32; ++k) {
            editor->MapXItemValue(k, breakpoint);
            editor->MapYItemValue(k, breakpoint);
        }
        for (int16_t i = 0; i < 1024; ++i)
            editor->setData(i, cell);
        ASSERT_EQ(fg.TextMatrix(32, 32), fg.TextMatrix(1, 1));
        const QStringList cut = cutGridCells(QStringLiteral("maps window, ") + editor->MapName(), fg);
        EXPECT_TRUE(cut.isEmpty()) << cut.mid(0, 5).join(QLatin1Char('\n')).toStdString() << "\n... "
                                   << cut.size() << " cells";
    }
}

// ---- What the map grids paint -------------------------------------------------------------------

// Two inks are the same glyphs when they differ in a few edge pixels at most.
bool sameGlyphs(const Ink& a, const Ink& b) {
    if (a.width != b.width || a.height != b.height) return false;
    size_t differ = 0, set = 0;
    for (size_t i = 0; i < a.bits.size(); ++i) {
        differ += a.bits[i] != b.bits[i];
        set += a.bits[i];
    }
    return differ <= std::max<size_t>(2, set / 20);
}

// A cell's picture less the pixel along its sides, where a focus frame may lie.
QImage insideOf(const QImage& cell) {
    return cell.copy(cell.rect().adjusted(1, 1, -1, -1));
}

// The ink of text drawn alone in a cell of `size`, in font at pixel size `pixels`, against the
// cell's right side less `margin` pixels and in the middle of its height, as a right-aligned
// cell text is drawn; nothing (an ink no cell matches) when the text reaches past the cell's
// left side. Glyphs stand at fractions of a pixel: the text is placed by the same arithmetic as
// the grid's, so its ink can be compared pixel by pixel.
Ink inkOfText(QSize size, const QFont& font, int pixels, int margin, const QString& text) {
    QFont f = font;
    f.setPixelSize(pixels);
    const int overflow = QFontMetrics(f).horizontalAdvance(text) + 2;
    QImage image(size + QSize(overflow, 0), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setFont(f);
    painter.setPen(Qt::black);
    painter.drawText(QRect(overflow, 0, size.width() - margin, size.height()),
                     Qt::AlignRight | Qt::AlignVCenter | Qt::TextDontClip, text);
    painter.end();
    const Ink whole = inkOf(image);
    for (int y = 0; y < whole.height; ++y)
        for (int x = 0; x <= overflow; ++x)
            if (whole.bits[size_t(y * whole.width + x)]) return {};
    return inkOf(insideOf(image.copy(QRect(QPoint(overflow, 0), size))));
}

// The room a cell leaves between its text and its right side, in pixels, at most.
constexpr int widestMargin = 4;

// How a cell that holds `text` may read: the text whole, in the cell's font or a smaller one
// still legible, or its start followed by an ellipsis, which no digit can be taken for.
constexpr int smallestLegiblePixels = 7;
QString ellipsis() {
    return QString(QChar(0x2026));
}

QString reading(QSize size, const QFont& font, const QString& text, const Ink& painted) {
    static QHash<QString, QList<std::pair<QString, Ink>>> readings;
    const QString key = QStringLiteral("%1x%2|").arg(size.width()).arg(size.height()) + font.toString() +
                        QLatin1Char('|') + text;
    if (!readings.contains(key)) {
        QList<std::pair<QString, Ink>> list;
        for (int pixels = QFontInfo(font).pixelSize(); pixels >= smallestLegiblePixels; --pixels)
            for (int margin = 0; margin <= widestMargin; ++margin) {
                list.append({text, inkOfText(size, font, pixels, margin, text)});
                for (int kept = 1; kept < text.size(); ++kept) {
                    const QString cut = text.left(kept) + ellipsis();
                    list.append({cut, inkOfText(size, font, pixels, margin, cut)});
                }
            }
        readings.insert(key, list);
    }
    for (const auto& [shown, ink] : readings[key])
        if (sameGlyphs(ink, painted)) return shown;
    return {};
}

// What a cell of text reads as when it is neither the text nor its marked start: the end of the
// text it shows in the cell's font, if that is what it shows.
QString readsAsItsEnd(QSize size, const QFont& font, const QString& text, const Ink& painted) {
    for (int from = 1; from < text.size(); ++from)
        for (int margin = 0; margin <= widestMargin; ++margin)
            if (sameGlyphs(inkOfText(size, font, QFontInfo(font).pixelSize(), margin, text.mid(from)),
                           painted))
                return text.mid(from);
    return {};
}

// Where cell (row, col) lies in the grid's own picture (grab), less its grid lines.
QRect cellInPicture(const FlexGrid& fg, int row, int col) {
    const QPoint corner = fg.viewport()->geometry().topLeft() -
                          QPoint(fg.verticalHeader()->width(), fg.horizontalHeader()->height());
    return QRect(corner.x() + int(std::lround(fg.cellLeft(row, col) / 15)),
                 corner.y() + int(std::lround(fg.cellTop(row, col) / 15)),
                 int(std::lround(fg.cellWidth(row, col) / 15)) - 1,
                 int(std::lround(fg.cellHeight(row, col) / 15)) - 1);
}

// Every cell of the grid in view, the fixed row and column included, as painted: each that does
// not read as its text or as its marked start, with what it reads as.
QStringList misreadGridCells(const QString& where, FlexGrid& fg) {
    QApplication::processEvents();
    const QImage picture = fg.grab().toImage();
    const QRect cells = fg.viewport()->geometry();
    QStringList misread;
    for (int row = 0; row < fg.Rows(); ++row)
        for (int col = 0; col < fg.Cols(); ++col) {
            if ((row == 0 && col == 0) || !fg.rowInView(row) || !fg.colInView(col)) continue;
            const QRect place = cellInPicture(fg, row, col);
            // Only cells shown whole: the fixed ones always, the others inside the viewport.
            if (row > 0 && place.bottom() >= cells.bottom()) continue;
            if (col > 0 && place.right() >= cells.right()) continue;
            const QString text = fg.TextMatrix(row, col);
            if (text.isEmpty()) continue;
            const Ink painted = inkOf(insideOf(picture.copy(place)));
            if (!reading(place.size(), fg.font(), text, painted).isEmpty()) continue;
            const QString end = readsAsItsEnd(place.size(), fg.font(), text, painted);
            misread << QStringLiteral("%1: %2(%3, %4) \"%5\" reads as %6")
                           .arg(where, fg.objectName())
                           .arg(row)
                           .arg(col)
                           .arg(text, end.isEmpty()
                                          ? QStringLiteral("neither itself nor its start and a mark")
                                          : QLatin1Char('"') + end + QLatin1Char('"'));
        }
    return misread;
}

void expectGridReadsRight(const QString& where, FlexGrid& fg) {
    const QStringList misread = misreadGridCells(where, fg);
    EXPECT_TRUE(misread.isEmpty()) << misread.mid(0, 8).join(QLatin1Char('\n')).toStdString() << "\n... "
                                   << misread.size() << " cells";
}

QString local(QString text) {
    return text.replace(QLatin1Char('.'), systemDecimalPoint());
}

// Types text into the grid's cell editor at (row, col) and ends it with Return, as the user does.
void typeIntoCell(FlexGrid& fg, int row, int col, const QString& text) {
    fg.setCurrentCell(row, col);
    fg.setFocus();
    QKeyEvent first(QEvent::KeyPress, 0, Qt::NoModifier, text.left(1));
    QApplication::sendEvent(&fg, &first);
    QLineEdit* editor = nullptr;
    for (QLineEdit* open : fg.viewport()->findChildren<QLineEdit*>())
        if (open->isVisible()) editor = open;
    ASSERT_NE(editor, nullptr) << "no cell editor opened";
    typeInto(editor, text.mid(1));
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(editor, &enter);
    QApplication::processEvents();
    ASSERT_EQ(fg.TextMatrix(row, col), text);
}

TEST_F(Layout, TheGridPaintsTypedValuesWiderThanTheirCellsAsNoOtherNumber) {
    fMaps = new frmMaps_V4;
    fMaps->show();
    frmBaseMap2& fuel = *fMaps->fInjMap;
    FlexGrid& fg = *fuel.fg;
    for (int16_t i = 0; i < 1024; ++i)
        fuel.setData(i, 12345);
    // Typed values the map cells take in, from one digit more than a fuel cell shows to a raw
    // value with decimals to spare, a negative one and one no cell could hold.
    const QStringList typed = {QStringLiteral("12.3456"), QStringLiteral("-12.3456"),
                               QStringLiteral("0.0001234"), QStringLiteral("65000.001"),
                               QStringLiteral("123456789012")};
    for (int k = 0; k < typed.size(); ++k)
        typeIntoCell(fg, 2, 2 + 2 * k, local(typed[k]));
    // Breakpoints at their widest, and wider than any the ECU sends.
    fuel.MapXItemValue(0, 65535);
    fuel.MapXItemValue(1, -2147483647);
    fuel.MapYItemValue(0, 65535);
    fuel.MapYItemValue(1, -2147483647);
    fg.setCurrentCell(20, 20);
    keepScreenshot(fg, QStringLiteral("grid_typed_values"));
    expectGridReadsRight(QStringLiteral("maps window, typed values"), fg);
}

TEST_F(Layout, TheGridPaintsTheVeAndAnalyserViewsWidestValuesAsNoOtherNumber) {
    fMaps = new frmMaps_V4;
    fMaps->show();
    frmBaseMap2& fuel = *fMaps->fInjMap;
    FlexGrid& fg = *fuel.fg;
    // Injectors of 550 and an engine of 2000; the first load breakpoint 0, where the air mass is
    // taken as its smallest and the VE is at its largest.
    fuel.txtInjSize->setText(QStringLiteral("550"));
    fuel.txtEngSize->setText(QStringLiteral("2000"));
    fuel.MapYItemValue(0, 0);
    // Every raw value tried at that breakpoint: the one of the widest VE text goes into the first
    // column of every row.
    const QFontMetrics fm(fg.font());
    const int widest = widestValue(fm, 65000, [&](int raw) {
        fuel.setData(0, raw);
        return fuel.CalculateVEfromMS(0);
    });
    for (int16_t i = 0; i < 1024; ++i)
        fuel.setData(i, i % 32 == 0 ? widest : int32_t(i) * 63);
    // 5 ms at breakpoint 0, seven characters.
    fuel.setData(1, 5000);
    fuel.chkVEInfo->click();
    ASSERT_EQ(fg.TextMatrix(1, 2), local("19362.2"));
    fg.setCurrentCell(20, 20);
    keepScreenshot(fg, QStringLiteral("grid_ve_view"));
    expectGridReadsRight(QStringLiteral("maps window, VE view"), fg);

    // The analyser's means: a lambda mean cut to two decimals, at its widest.
    const auto statisticsGo = qScopeGuard([] { resetInjAnalyser(); });
    fuel.chkInjAnalyzer->click();
    const float means[] = {0.99f, 14.7f, -327.68f, 655.35f, 1023.99f, -99999.99f};
    for (int k = 0; k < 1024; ++k)
        injAnalyser().addValuesNew(means[k % std::size(means)], float(k), 1000, 0, 32);
    fuel.Timer1_Timer();
    keepScreenshot(fg, QStringLiteral("grid_analyser_view"));
    expectGridReadsRight(QStringLiteral("maps window, analyser view"), fg);
}

} // namespace

namespace {

// Every cell of the map windows' text-box grids against the widest six-character values of
// the map formats they show (fuel "12.345", the widest "64.999").
QStringList cutTextBoxCells(const QString& window, const QWidget& root) {
    QStringList cut;
    for (const TextBoxGrid* grid : root.findChildren<TextBoxGrid*>()) {
        const QFontMetrics fm(grid->cellFont());
        for (const QString text : {QStringLiteral("12.345"), QStringLiteral("64.999")})
            for (int i = 0; i < grid->count(); ++i) {
                const QRect room = TextBoxGrid::textRoom(grid->cellPixels(i));
                const int needed = fm.horizontalAdvance(text);
                if (needed <= room.width()) continue;
                cut << QStringLiteral("%1: %2[%3] \"%4\" is cut: it needs %5 pixels, its cell gives %6")
                           .arg(window, grid->objectName())
                           .arg(i)
                           .arg(text)
                           .arg(needed)
                           .arg(room.width());
                break;
            }
    }
    return cut;
}

TEST_F(Layout, TextBoxGridsShowSixCharacterValuesWhole) {
    QStringList cut;
    const QString storedSize = getRegString(regSettingsKey(), QStringLiteral("ScreenSize")).toText();
    const auto restore =
        qScopeGuard([&] { saveRegString(regSettingsKey(), QStringLiteral("ScreenSize"), storedSize); });
    for (const int screenSize : {0, 1, 2}) {
        saveRegString(regSettingsKey(), QStringLiteral("ScreenSize"), QString::number(screenSize));
        frmBaseMap oneMap;
        oneMap.setMapParameters(QStringLiteral("FuelMap"), 0, 2, 32, 32, 0.001);
        cut << cutTextBoxCells(QStringLiteral("one-map editor, screen size %1").arg(screenSize), oneMap);
    }
    for (const int pixels : {800, 1024, 1280, 1366}) {
        frmMaps_Large large;
        large.Form_Load(pixels * 15.0);
        cut << cutTextBoxCells(QStringLiteral("large map window at %1 px").arg(pixels), large);
        frmMaps_LargeV4 largeV4;
        largeV4.Form_Load(pixels * 15.0);
        cut << cutTextBoxCells(QStringLiteral("large map window V4 at %1 px").arg(pixels), largeV4);
    }
    EXPECT_TRUE(cut.isEmpty()) << cut.join(QLatin1Char('\n')).toStdString();
}

} // namespace

// ---- What text boxes and number labels paint ----------------------------------------------------

namespace {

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
    const Ink painted = glyphsIn(inkOf(control->grab(shown).toImage()));
    if (!readingOfGlyphs(control->font(), text, place, painted).isEmpty()) return {};
    const QString end = endOfTextIn(control->font(), text, painted);
    return QStringLiteral("\"%1\" reads as %2")
        .arg(text, end.isEmpty() ? QStringLiteral("neither itself nor its start and a mark")
                                 : QLatin1Char('"') + end + QLatin1Char('"'));
}

// Misread text boxes and number labels, each once however often it was judged.
class Misreadings {
  public:
    // Judges every text box of the window in view (no box has the focus) and every label in
    // view that shows a number.
    void judge(QWidget& window, const QString& where) {
        if (QWidget* focus = QApplication::focusWidget()) focus->clearFocus();
        QApplication::processEvents();
        for (QLineEdit* box : window.findChildren<QLineEdit*>())
            if (box->isVisible() && !ownEditField(box)) judgeOne(box, where);
        for (QLabel* label : window.findChildren<QLabel*>())
            if (label->isVisible() && looksLikeNumber(label->text())) judgeOne(label, where);
    }
    void judgeOne(QWidget* control, const QString& where) {
        if (seen_.contains(control)) return;
        const QString wrong = misreadControl(control);
        if (wrong.isEmpty()) return;
        seen_.insert(control);
        messages_ << QStringLiteral("%1: %2 %3").arg(where, describe(control), wrong);
    }
    void expectNone() const {
        EXPECT_TRUE(messages_.isEmpty()) << messages_.mid(0, 12).join(QLatin1Char('\n')).toStdString()
                                         << "\n... " << messages_.size() << " controls";
    }
    const QStringList& messages() const { return messages_; }

  private:
    QSet<const QWidget*> seen_;
    QStringList messages_;
};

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
void everyPageAndInnerTab(QWidget& window, QTabBar* tabs, const std::function<void(const QString&)>& visit) {
    window.show();
    for (int k = 0; k < tabs->count(); ++k) {
        tabs->setCurrentIndex(k);
        emit tabs->tabBarClicked(k);
        QApplication::processEvents();
        visit(tabs->tabText(k));
        for (QTabBar* inner : window.findChildren<QTabBar*>()) {
            if (inner == tabs || !inner->isVisible()) continue;
            for (int i = 0; i < inner->count(); ++i) {
                inner->setCurrentIndex(i);
                emit inner->tabBarClicked(i);
                QApplication::processEvents();
                visit(tabs->tabText(k) + QStringLiteral(", ") + inner->tabText(i));
            }
            inner->setCurrentIndex(0);
        }
    }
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
Value widestAnswer(int16_t type, const QString& tag, const QFont& font) {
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

// An ECU whose every parameter holds, when it is first read, the value its box shows widest.
class WidestParameters {
  public:
    // The simulated answers to what went out since the last call (a test pacer's event pump).
    void answer(MemorySerialPort& port) {
        for (const clsEEdata& read : pendingEEReads) {
            if (!read.obj || filled_.contains(read.offset)) continue;
            Value value(qint64(0));
            if (auto* box = qobject_cast<QLineEdit*>(read.obj.data())) {
                const QString key = QString::number(read.parType) + QLatin1Char('|') + controlTag(box);
                if (!widest_.contains(key))
                    widest_.insert(key, widestAnswer(read.parType, controlTag(box), box->font()));
                value = widest_[key];
            }
            ecu_.setEeprom(size_t(read.offset), encodeParamValue(value, read.parType, 0));
            filled_.insert(read.offset);
        }
        answerFromModel(ecu_, port);
    }

  private:
    ecusim::EcuModel ecu_;
    QHash<QString, Value> widest_;
    QSet<int> filled_;
};

// Every box of the parameter window after "Read All ECU params" with each parameter at its
// widest, and every box no read fills with wide numbers, on every page and inner tab. The window
// is as wide on screens of 1024, 1280 and 1366 pixels.
TEST_F(Layout, EveryParameterBoxShowsItsWidestValueAsNoOtherNumber) {
    WidestParameters ecu;
    host.port.setPortOpen(true);
    pacer.beforeEvents = [&] { ecu.answer(host.port); };
    const auto stopAnswering = qScopeGuard([&] { pacer.beforeEvents = nullptr; });
    frmVlk4parameters& w = frmVlk4parameters::load();
    ASSERT_EQ(w.ReadAll(), 100);
    EXPECT_LE(screenFrame + w.width() + screenFrame, 1024) << "laid out alike on every screen";
    Misreadings misread;
    everyPageAndInnerTab(w, w.TabStrip1, [&](const QString& page) {
        misread.judge(w, QStringLiteral("parameters, ") + page);
        for (const QString& text : wideNumbers) {
            fillUnboundBoxes(w, text);
            misread.judge(w, QStringLiteral("parameters, ") + page);
        }
    });
    keepScreenshot(*w.fIgnPar2(), QStringLiteral("ign2_widest"));
    misread.expectNone();
}

// A value the user types that is wider than its box: shown as typed while the box has the focus,
// and whole or as its marked start once Tab has moved the focus on.
TEST_F(Layout, AValueTypedWiderThanItsBoxShowsAsNoOtherNumberAfterTab) {
    frmVlk4parameters& w = frmVlk4parameters::load();
    w.show();
    w.TabStrip1->setCurrentIndex(2);
    emit w.TabStrip1->tabBarClicked(2);
    w.activateWindow();
    QApplication::processEvents();
    QLineEdit* box = nullptr;
    for (QLineEdit* b : w.fIgnPar2()->findChildren<QLineEdit*>())
        if (b->isVisible() && editsTracked(b) && !box) box = b;
    ASSERT_NE(box, nullptr);
    box->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    ASSERT_TRUE(box->hasFocus());
    const QString typed = local(QStringLiteral("-1234.5"));
    for (const QChar c : typed)
        QCoreApplication::postEvent(box, new QKeyEvent(QEvent::KeyPress, 0, Qt::NoModifier, QString(c)));
    QApplication::processEvents();
    ASSERT_EQ(box->text(), typed);
    ASSERT_GT(QFontMetrics(box->font()).horizontalAdvance(typed), lineEditText(box)->room.width())
        << "the box is wide enough for the value";
    QCoreApplication::postEvent(box, new QKeyEvent(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier));
    QCoreApplication::postEvent(box, new QKeyEvent(QEvent::KeyRelease, Qt::Key_Tab, Qt::NoModifier));
    QApplication::processEvents();
    ASSERT_FALSE(box->hasFocus());
    EXPECT_EQ(box->text(), typed);
    EXPECT_EQ(misreadControl(box), QString());
}

TEST_F(Layout, TheAxisEditorsBoxesShowWholeNumbersAsNoOtherNumber) {
    fMaps = new frmMaps_V4;
    const std::unique_ptr<frmSectorChange> axes = axisEditorAtItsWidest();
    for (const auto* row : {&axes->txtXSectors, &axes->txtYSectors})
        for (QLineEdit* box : *row)
            box->setText(numberText(qint64(INT32_MIN)));
    Misreadings misread;
    for (const int screenWidth : {1366, 1280, 1024}) {
        axes->fitScreenWidth(screenWidth);
        axes->show();
        for (const auto* row : {&axes->txtXSectors, &axes->txtYSectors})
            for (QLineEdit* box : *row)
                misread.judgeOne(box, QStringLiteral("axis editor at %1 px").arg(screenWidth));
    }
    misread.expectNone();
}

TEST_F(Layout, OlderWindowsBoxesShowWideNumbersAsNoOtherNumber) {
    Misreadings misread;
    frmMisc& settings = frmMisc::load();
    everyPageAndInnerTab(settings, settings.tbsOptions, [&](const QString& page) {
        for (const QString& text : wideNumbers) {
            fillUnboundBoxes(settings, text);
            misread.judge(settings, QStringLiteral("older settings, ") + page);
        }
    });
    frmVlk4MeasPar page;
    page.show();
    for (const QString& text : wideNumbers) {
        fillUnboundBoxes(page, text);
        misread.judge(page, QStringLiteral("older measurement page"));
    }
    misread.expectNone();
}

// The main window's live values and its boxes, at their widest.
TEST_F(Layout, MainWindowsLiveValuesShowAsNoOtherNumber) {
    frmZorv2 w;
    w.show();
    Misreadings misread;
    for (const QString& text : wideNumbers) {
        for (QLabel* value : w.lblValue)
            value->setText(local(text));
        for (QLabel* value : w.lblValueMux)
            value->setText(local(text));
        w.lblPackets->setText(local(text));
        fillUnboundBoxes(w, text);
        misread.judge(w, QStringLiteral("main window"));
    }
    misread.expectNone();
}

} // namespace
