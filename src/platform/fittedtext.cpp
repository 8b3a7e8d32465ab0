#include "fittedtext.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QFontInfo>
#include <QFontMetrics>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QStyle>
#include <QStyleOptionFrame>
#include <algorithm>
#include <cmath>
#include <optional>

namespace {

// A text fitted to a width: the font it is drawn in, what of it shows, and how many of its
// characters show before the ellipsis (all of them when it shows whole).
struct Fitted {
    QFont font;
    QString shown;
    int kept = 0;
};

Fitted fitText(const QFont& font, int width, const QString& text) {
    Fitted fitted{font, text, int(text.size())};
    for (int pixels = QFontInfo(font).pixelSize();; --pixels) {
        fitted.font.setPixelSize(pixels);
        const QFontMetrics fm(fitted.font);
        if (fm.horizontalAdvance(text) <= width) break;
        if (pixels <= smallestFittedTextPixels) {
            fitted.shown = fm.elidedText(text, Qt::ElideRight, width);
            if (fitted.shown != text) fitted.kept = std::max(int(fitted.shown.size()) - 1, 0);
            break;
        }
    }
    return fitted;
}

void drawFitted(QPainter* painter, const QRect& room, const Fitted& fitted, Qt::Alignment alignment) {
    const QFont font = painter->font();
    painter->setFont(fitted.font);
    painter->drawText(room, int(alignment), fitted.shown);
    painter->setFont(font);
}

} // namespace

void drawFittedText(QPainter* painter, const QRect& room, const QString& text, Qt::Alignment alignment) {
    drawFitted(painter, room, fitText(painter->font(), room.width(), text), alignment);
}

namespace {

// QLineEdit's own room between its contents and its text, left and right.
constexpr int lineEditMargin = 2;

// A label's text that reads as a number: digits with signs, decimal points and an exponent.
bool isNumber(const QString& text) {
    bool digit = false;
    for (const QChar c : text) {
        if (c.isDigit())
            digit = true;
        else if (c != u'-' && c != u'+' && c != u'.' && c != u',' && c != u'E' && c != u'e' && c != u' ')
            return false;
    }
    return digit;
}

// An alignment as drawn, left to right, in the middle of the height unless it says otherwise.
Qt::Alignment visualOf(Qt::Alignment alignment) {
    const Qt::Alignment visual = QStyle::visualAlignment(Qt::LeftToRight, alignment);
    return (visual & Qt::AlignVertical_Mask) ? visual : visual | Qt::AlignVCenter;
}

// Set on a text box from its first change by the user since it took the focus; cleared when it
// takes the focus again.
constexpr char editedSinceFocus[] = "fittedTextEditedSinceFocus";
// Set on a text box while the user composes text in it (an input method's preedit).
constexpr char composing[] = "fittedTextComposing";

// The user's typing shows as typed: the box has the focus, the user has changed its text since it
// took it, and the program has not set its text since (a read's answer, a value put back in the
// format it is kept in, a page read again): a text the program sets is the value, untouched by
// the user until the next change. Setting a text clears the box's modified flag, which the
// user's every change sets, whether the text set differs or not.
bool showsTyping(const QLineEdit* box) {
    return box->hasFocus() && box->property(editedSinceFocus).toBool() &&
           (box->isModified() || box->property(composing).toBool());
}

// A text box painted fitted: its panel, the room its text gets, the text as fitted there, and
// the line the box's cursor and selection stand on.
struct FittedBox {
    QStyleOptionFrame panel;
    QRect contents;
    QRect room;
    QRect line;
    Qt::Alignment alignment;
    Fitted fitted;
    qreal left = 0; // where the shown text starts

    // Where the character boundary `position` of the box's text is painted: a boundary hidden
    // under the ellipsis at the ellipsis' right side.
    qreal xOf(int position) const {
        const int at = position <= fitted.kept ? position : int(fitted.shown.size());
        return left + QFontMetricsF(fitted.font).horizontalAdvance(fitted.shown.left(at));
    }
    // The character boundary of the box's text painted nearest to x: the ellipsis' right side
    // stands for the text's end.
    int positionAt(qreal x, int textSize) const {
        int nearest = 0;
        for (int i = 1; i <= fitted.shown.size(); ++i)
            if (std::abs(xOf(i > fitted.kept ? textSize : i) - x) < std::abs(xOf(nearest) - x)) nearest = i;
        return nearest > fitted.kept ? textSize : nearest;
    }
};

// The fitted painting of a text box whose text is wider than its room, unless the box paints
// itself: a box that holds its text, one that shows the user's typing (showsTyping: as typed,
// scrolled to its cursor), a hidden or masked text, and the edit
// field of a list or a spin box (it belongs to that control's drawing). A box that has the focus
// only because the toolkit gave it (a window opening or coming back, Tab) has nothing of the
// user's to show, and its end alone would read as another number.
std::optional<FittedBox> fittedBox(QLineEdit* box) {
    if (showsTyping(box)) return std::nullopt;
    if (box->echoMode() != QLineEdit::Normal || !box->inputMask().isEmpty()) return std::nullopt;
    if (qobject_cast<QComboBox*>(box->parentWidget()) || qobject_cast<QAbstractSpinBox*>(box->parentWidget()))
        return std::nullopt;
    const QString text = box->text();
    if (text.isEmpty()) return std::nullopt;
    FittedBox f;
    QStyle* style = box->style();
    f.panel.initFrom(box);
    f.panel.lineWidth = box->hasFrame() ? style->pixelMetric(QStyle::PM_DefaultFrameWidth, &f.panel, box) : 0;
    f.panel.midLineWidth = 0;
    f.panel.state |= QStyle::State_Sunken;
    if (box->isReadOnly()) f.panel.state |= QStyle::State_ReadOnly;
    f.contents =
        style->subElementRect(QStyle::SE_LineEditContents, &f.panel, box).marginsRemoved(box->textMargins());
    f.room = f.contents.adjusted(lineEditMargin, 0, -lineEditMargin, 0);
    // The box's own test: its text and a pixel for the cursor.
    if (box->fontMetrics().horizontalAdvance(text) + 1 <= f.room.width()) return std::nullopt;
    f.alignment = visualOf(box->alignment());
    f.fitted = fitText(box->font(), f.room.width(), text);
    // The line as the box places it: its font's height, in the middle of the room unless the
    // box aligns it to the top or the bottom.
    const int height = box->fontMetrics().height();
    int top = f.room.top() + (f.room.height() - height + 1) / 2;
    if (f.alignment & Qt::AlignTop) top = f.room.top() + 1;
    if (f.alignment & Qt::AlignBottom) top = f.room.bottom() + 1 - height - 1;
    f.line = QRect(f.room.left(), top, f.room.width(), height);
    const qreal width = QFontMetricsF(f.fitted.font).horizontalAdvance(f.fitted.shown);
    f.left = f.room.left();
    if (f.alignment & Qt::AlignRight) f.left = f.room.left() + f.room.width() - width;
    if (f.alignment & Qt::AlignHCenter) f.left = f.room.left() + (f.room.width() - width) / 2;
    return f;
}

// A text box fitted (fittedBox): its panel, its text, its selection over the characters it
// covers where they are painted, and with the focus its cursor at its character's place. The
// cursor stands still: the box's blinking belongs to its own painting.
bool paintBox(QLineEdit* box) {
    const auto f = fittedBox(box);
    if (!f) return false;
    const QPalette& palette = box->palette();
    QPainter painter(box);
    box->style()->drawPrimitive(QStyle::PE_PanelLineEdit, &f->panel, &painter, box);
    painter.setClipRect(f->contents);
    painter.setPen(palette.color(QPalette::Text));
    drawFitted(&painter, f->room, f->fitted, f->alignment);
    if (box->hasSelectedText()) {
        const int start = box->selectionStart();
        const QRectF selected(
            QPointF(f->xOf(start), f->line.top()),
            QPointF(f->xOf(start + box->selectionLength()), f->line.top() + f->line.height()));
        painter.fillRect(selected, palette.color(QPalette::Highlight));
        painter.save();
        painter.setClipRect(selected, Qt::IntersectClip);
        painter.setPen(palette.color(QPalette::HighlightedText));
        drawFitted(&painter, f->room, f->fitted, f->alignment);
        painter.restore();
    }
    // The box shows its cursor as its own painting does: with the focus, when it takes typing,
    // over a selection only where the style blinks it there.
    if (box->hasFocus() && !box->isReadOnly() &&
        (!box->hasSelectedText() ||
         box->style()->styleHint(QStyle::SH_BlinkCursorWhenTextSelected, &f->panel, box))) {
        const int width = std::max(box->style()->pixelMetric(QStyle::PM_TextCursorWidth, nullptr, box), 1);
        painter.fillRect(QRectF(f->xOf(box->cursorPosition()), f->line.top(), width, f->line.height()),
                         palette.color(QPalette::Text));
    }
    return true;
}

// A press, double click or drag of the left button on a fitted box: the box handles it (focus,
// selection by word, the clipboard), then its cursor or selection is put where the pointer is on
// the fitted text. The box itself places it by the scroll of its last own painting, which is not
// what is shown.
bool pointBox(QLineEdit* box, QMouseEvent* mouse) {
    const bool drag = mouse->type() == QEvent::MouseMove;
    if (drag ? !(mouse->buttons() & Qt::LeftButton) : mouse->button() != Qt::LeftButton) return false;
    const auto f = fittedBox(box);
    if (!f) return false;
    const int size = int(box->text().size());
    const int at = f->positionAt(mouse->position().x(), size);
    static_cast<QObject*>(box)->event(mouse);
    // Still the box's own text, and its cursor stays with it.
    if (!fittedBox(box)) return true;
    if (mouse->type() == QEvent::MouseButtonDblClick) {
        // The word at the pointer, as the box selects it.
        box->setCursorPosition(std::min(at + 1, size));
        box->cursorWordBackward(false);
        box->cursorWordForward(true);
        while (box->cursorPosition() > at && box->text().at(box->cursorPosition() - 1).isSpace())
            box->cursorBackward(true);
    } else if (drag || (mouse->modifiers() & Qt::ShiftModifier)) {
        box->cursorForward(true, at - box->cursorPosition());
    } else if (!box->hasSelectedText()) {
        // A press that left a selection is a triple click's: the whole text stays selected.
        box->setCursorPosition(at);
    }
    return true;
}

// A label that shows a number wider than its room: its frame as the label draws it, and the
// number fitted. Any other label paints itself.
bool paintLabel(QLabel* label) {
    if (label->wordWrap() || label->textFormat() == Qt::RichText) return false;
    const QString text = label->text();
    if (text.isEmpty()) return false;
    const QFontMetrics fm = label->fontMetrics();
    const int margin = label->margin();
    QRect room = label->contentsRect().adjusted(margin, margin, -margin, -margin);
    const Qt::Alignment alignment = QStyle::visualAlignment(Qt::LeftToRight, label->alignment());
    int indent = label->indent();
    if (indent < 0 && label->frameWidth() > 0) indent = fm.horizontalAdvance(u'x') / 2 - margin;
    if (indent > 0) {
        if (alignment & Qt::AlignLeft) room.setLeft(room.left() + indent);
        if (alignment & Qt::AlignRight) room.setRight(room.right() - indent);
    }
    if (fm.horizontalAdvance(text) <= room.width() || !isNumber(text)) return false;
    QPainter painter(label);
    if (label->frameShape() != QFrame::NoFrame) {
        QStyleOptionFrame frame;
        frame.initFrom(label);
        frame.frameShape = label->frameShape();
        frame.rect = label->frameRect();
        switch (label->frameShape()) {
        case QFrame::Box:
        case QFrame::HLine:
        case QFrame::VLine:
        case QFrame::StyledPanel:
        case QFrame::Panel:
            frame.lineWidth = label->lineWidth();
            frame.midLineWidth = label->midLineWidth();
            break;
        default:
            frame.lineWidth = label->frameWidth();
        }
        if (label->frameShadow() == QFrame::Sunken)
            frame.state |= QStyle::State_Sunken;
        else if (label->frameShadow() == QFrame::Raised)
            frame.state |= QStyle::State_Raised;
        label->style()->drawControl(QStyle::CE_ShapedFrame, &frame, &painter, label);
    }
    painter.setClipRect(label->contentsRect());
    painter.setPen(label->palette().color(label->foregroundRole()));
    drawFittedText(&painter, room, text, visualOf(alignment));
    return true;
}

// Watches every paint event of the application: the boxes and number labels that need it are
// painted here instead. It also follows each text box's focus and the user's changes to it, and
// puts a click into a fitted box where the click is on the fitted text.
class WideNumberFitter : public QObject {
  public:
    using QObject::QObject;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::Paint:
            if (auto* box = qobject_cast<QLineEdit*>(watched)) return paintBox(box);
            if (auto* label = qobject_cast<QLabel*>(watched)) return paintLabel(label);
            return false;
        case QEvent::FocusIn:
            if (auto* box = qobject_cast<QLineEdit*>(watched)) {
                box->setProperty(editedSinceFocus, false);
                connect(box, &QLineEdit::textEdited, this, &WideNumberFitter::userEdited,
                        Qt::UniqueConnection);
            }
            return false;
        case QEvent::InputMethod:
            // Text being composed shows as the box shows it.
            if (qobject_cast<QLineEdit*>(watched)) {
                const bool preedit = !static_cast<QInputMethodEvent*>(event)->preeditString().isEmpty();
                watched->setProperty(composing, preedit);
                if (preedit) watched->setProperty(editedSinceFocus, true);
            }
            return false;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
            if (auto* box = qobject_cast<QLineEdit*>(watched))
                return pointBox(box, static_cast<QMouseEvent*>(event));
            return false;
        default:
            return false;
        }
    }

  private:
    void userEdited() {
        if (QObject* box = sender()) box->setProperty(editedSinceFocus, true);
    }
};

} // namespace

void fitWideNumbers() {
    static QPointer<WideNumberFitter> fitter;
    if (fitter || !qApp) return;
    fitter = new WideNumberFitter(qApp);
    qApp->installEventFilter(fitter);
}
