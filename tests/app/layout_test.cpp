// Every window of the program, opened offscreen in the program's font: each visible label,
// button, check box, option button, group title and tab shows its whole text inside its control,
// inside the controls that hold it and under no other visible control, and no tab strip needs
// scroll arrows. A failure names the window, the control and the text.
#include "app/InfoDialog.h"
#include "app/frmBigText.h"
#include "app/frmMeter.h"
#include "app/frmZorv2.h"
#include "flasher/frmProg.h"
#include "legacy/frmMaps_Large.h"
#include "legacy/frmMaps_LargeV4.h"
#include "legacy/frmMisc.h"
#include "legacy/frmVlk4MeasPar.h"
#include "maps/frmBaseMap.h"
#include "maps/frmBaseMap2.h"
#include "maps/frmInjScale.h"
#include "maps/frmMaps_V4.h"
#include "maps/frmSectorChange.h"
#include "maps/mapcoll.h"
#include "params/frmScalingCalc.h"
#include "params/frmVlk4parameters.h"
#include "platform/pacer.h"
#include "platform/programlook.h"
#include "platform/prompts.h"
#include "support/fake_host.h"
#include "support/program_state.h"
#include "support/windows.h"
#include "tools/frmIGNDebug.h"
#include "tools/frmPowerCalc.h"
#include "tools/frmTrend_txt.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontInfo>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionGroupBox>
#include <QTabBar>
#include <QToolButton>
#include <algorithm>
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

// Texts the windows' own design cuts or covers, kept as designed.
struct DesignedException {
    const char* window; // the start of the window's name in the messages
    const char* what;   // the start of the control's name in the messages, or of its text
    const char* reason;
};
const DesignedException designedExceptions[] = {
    {"main window", "Commandtes", "a 495 x 495 twips button captioned \"Command1\""},
    {"maps window", "btnSectors", "the read picture's place overlaps the button's right end"},
    {"parameters, page Outputs", "lblMeas(2)", "its blanks put the dot of \"hyster.\" past the label column"},
    {"meter", "Combo1", "the meter is placed at top 300, over the list's lower edge"},
    {"older settings, page Lambda", "Load  ",
     "its blanks and numbers run past the label, to the frame's edge"},
    {"large map window", "lblMap",
     "a cell wide; \"100-110\" and after need a narrower serif than is installed"},
    {"large map window V4", "lblRpm", "the scrolled grid's next column label lies under the scroll bar"},
};

bool excepted(const QString& window, const QString& control, const QString& text) {
    for (const DesignedException& e : designedExceptions)
        if (window.startsWith(QLatin1String(e.window)) &&
            (control.startsWith(QLatin1String(e.what)) || text.startsWith(QLatin1String(e.what))))
            return true;
    return false;
}

// A control's text as drawn: the rectangle it takes in the control's coordinates and the
// rectangle the control gives it.
struct DrawnText {
    QString text;
    QRect needed;       // where the text is drawn (may reach outside `room`)
    QRect room;         // the area the control draws its text in
    QList<QRect> words; // the parts of `needed` with glyphs: a run of blanks may lie under a box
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

std::optional<DrawnText> drawnText(const QWidget* w) {
    if (const auto* l = qobject_cast<const QLabel*>(w)) return labelText(l);
    if (const auto* g = qobject_cast<const QGroupBox*>(w)) return groupTitle(g);
    // A list shows its text over all of itself; it is checked for being covered.
    if (const auto* c = qobject_cast<const QComboBox*>(w))
        return DrawnText{c->currentText(), c->rect(), c->rect(), {c->rect()}};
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

// The part of w not clipped away by the controls holding it, in window coordinates; empty for a
// control placed wholly outside them (a page parked out of sight).
QRect shownPart(const QWidget* w, const QWidget* window) {
    QRect part(w->mapTo(window, QPoint(0, 0)), w->size());
    for (const QWidget* p = w->parentWidget(); p; p = p->parentWidget()) {
        part &= QRect(p->mapTo(window, QPoint(0, 0)), p->size());
        if (p == window) break;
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
    LayoutCheck(QWidget* window, QString name) : window_(window), name_(std::move(name)) {}

    // Every problem of the window as it is shown now.
    QStringList problems() {
        QStringList found;
        const QList<QWidget*> all = window_->findChildren<QWidget*>();
        for (QWidget* w : all) {
            if (!w->isVisible() || shownPart(w, window_).isEmpty()) continue;
            if (auto* tabs = qobject_cast<QTabBar*>(w)) {
                checkTabs(tabs, found);
                continue;
            }
            const auto text = drawnText(w);
            if (!text || excepted(name_, describe(w), text->text)) continue;
            const QString what = QStringLiteral("%1: %2 \"%3\"").arg(name_, describe(w), text->text);
            if (!text->room.contains(text->needed))
                found << what + QStringLiteral(" is cut: it needs %1 x %2 pixels, its control gives %3 x %4")
                                    .arg(text->needed.width())
                                    .arg(text->needed.height())
                                    .arg(text->room.width())
                                    .arg(text->room.height());
            const QRect shown = text->needed & text->room;
            if (const QWidget* holder = cuttingHolder(w, shown))
                found << what + QStringLiteral(" reaches outside %1").arg(describe(holder));
            if (const QWidget* cover = coveringControl(w, *text, all))
                found << what + QStringLiteral(" is covered by %1").arg(describe(cover));
        }
        return found;
    }

  private:
    void checkTabs(QTabBar* tabs, QStringList& found) const {
        const QList<QToolButton*> arrows = tabs->findChildren<QToolButton*>();
        if (std::any_of(arrows.begin(), arrows.end(), [](const QToolButton* a) { return a->isVisible(); }))
            found << QStringLiteral("%1: tab strip %2 needs scroll arrows").arg(name_, describe(tabs));
        if (tabs->sizeHint().width() > tabs->width())
            found << QStringLiteral("%1: tab strip %2 needs %3 pixels, it has %4")
                         .arg(name_, describe(tabs))
                         .arg(tabs->sizeHint().width())
                         .arg(tabs->width());
        for (int i = 0; i < tabs->count(); ++i) {
            if (!tabs->rect().contains(tabs->tabRect(i)))
                found << QStringLiteral("%1: %2 tab \"%3\" is cut")
                             .arg(name_, describe(tabs), tabs->tabText(i));
        }
    }

    // The first control holding w (up to the window) that cuts the text's rectangle.
    const QWidget* cuttingHolder(const QWidget* w, const QRect& text) const {
        for (const QWidget* p = w->parentWidget(); p; p = p->parentWidget()) {
            if (!p->rect().contains(QRect(w->mapTo(p, text.topLeft()), text.size()))) return p;
            if (p == window_) break;
        }
        return nullptr;
    }

    // The first control painted over one of the text's words.
    const QWidget* coveringControl(const QWidget* w, const DrawnText& text,
                                   const QList<QWidget*>& all) const {
        const auto onWindow = [this](const QWidget* c, const QRect& r) {
            return QRect(c->mapTo(window_, r.topLeft()), r.size());
        };
        for (const QWidget* other : all) {
            if (other == w || !other->isVisible() || inside(w, other) || inside(other, w)) continue;
            if (shownPart(other, window_).isEmpty() || !paintedOver(other, w)) continue;
            for (const QRect& part : coveringParts(other))
                for (const QRect& word : text.words)
                    if (!part.isEmpty() && onWindow(other, part).intersects(onWindow(w, word & text.room)))
                        return other;
        }
        return nullptr;
    }

    QWidget* window_;
    QString name_;
};

void expectFits(QWidget* window, const QString& name) {
    QApplication::processEvents();
    const QStringList problems = LayoutCheck(window, name).problems();
    EXPECT_TRUE(problems.isEmpty()) << problems.join(QLatin1Char('\n')).toStdString();
}

// Shows the window and checks it on each page of its tab strip, chosen as a click chooses it.
void expectEveryPageFits(QWidget& window, QTabBar* tabs, const QString& name) {
    window.show();
    for (int k = 0; k < tabs->count(); ++k) {
        tabs->setCurrentIndex(k);
        emit tabs->tabBarClicked(k);
        expectFits(&window, name + QStringLiteral(", page ") + tabs->tabText(k));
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
}

TEST_F(Layout, MainWindow) {
    frmZorv2 w;
    w.show();
    expectFits(&w, QStringLiteral("main window"));
}

TEST_F(Layout, MapsWindowAndEveryMapEditor) {
    fMaps = new frmMaps_V4;
    expectEveryPageFits(*fMaps, fMaps->TabStrip1, QStringLiteral("maps window"));
}

TEST_F(Layout, ParameterWindowOnEveryPage) {
    frmVlk4parameters& w = frmVlk4parameters::load();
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

TEST_F(Layout, MapDialogs) {
    fMaps = new frmMaps_V4;
    frmBaseMap oneMap;
    oneMap.setMapParameters(QStringLiteral("FuelMap"), 0, 2, 32, 32, 0.001);
    oneMap.show();
    expectFits(&oneMap, QStringLiteral("one-map editor"));
    const std::unique_ptr<frmSectorChange> axes(fMaps->fInjMap->btnSectors_Click());
    expectFits(axes.get(), QStringLiteral("axis editor"));
    frmInjScale& rescale = injScaleDialog();
    rescale.show();
    expectFits(&rescale, QStringLiteral("rescaling"));
}

} // namespace
