#include "fittedtext.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QStyle>
#include <QStyleOptionFrame>

void drawFittedText(QPainter* painter, const QRect& room, const QString& text, Qt::Alignment alignment) {
    const QFont font = painter->font();
    QFont fitted = font;
    QString shown = text;
    for (int pixels = QFontInfo(font).pixelSize();; --pixels) {
        fitted.setPixelSize(pixels);
        const QFontMetrics fm(fitted);
        if (fm.horizontalAdvance(text) <= room.width()) break;
        if (pixels <= smallestFittedTextPixels) {
            shown = fm.elidedText(text, Qt::ElideRight, room.width());
            break;
        }
    }
    painter->setFont(fitted);
    painter->drawText(room, int(alignment), shown);
    painter->setFont(font);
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

// A text box not being edited whose text is wider than its room: its panel as the box paints it,
// and its text fitted. A box that holds its text, or has the focus, paints itself.
bool paintBox(QLineEdit* box) {
    if (box->hasFocus() || box->echoMode() != QLineEdit::Normal) return false;
    // The edit field of a list or a spin box belongs to that control's drawing.
    if (qobject_cast<QComboBox*>(box->parentWidget()) || qobject_cast<QAbstractSpinBox*>(box->parentWidget()))
        return false;
    const QString text = box->text();
    if (text.isEmpty()) return false;
    QStyle* style = box->style();
    QStyleOptionFrame panel;
    panel.initFrom(box);
    panel.lineWidth = box->hasFrame() ? style->pixelMetric(QStyle::PM_DefaultFrameWidth, &panel, box) : 0;
    panel.midLineWidth = 0;
    panel.state |= QStyle::State_Sunken;
    if (box->isReadOnly()) panel.state |= QStyle::State_ReadOnly;
    const QRect contents =
        style->subElementRect(QStyle::SE_LineEditContents, &panel, box).marginsRemoved(box->textMargins());
    const QRect room = contents.adjusted(lineEditMargin, 0, -lineEditMargin, 0);
    // The box's own test: its text and a pixel for the cursor.
    if (box->fontMetrics().horizontalAdvance(text) + 1 <= room.width()) return false;
    QPainter painter(box);
    style->drawPrimitive(QStyle::PE_PanelLineEdit, &panel, &painter, box);
    painter.setClipRect(contents);
    painter.setPen(box->palette().color(QPalette::Text));
    drawFittedText(&painter, room, text, visualOf(box->alignment()));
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
// painted here instead.
class WideNumberFitter : public QObject {
  public:
    using QObject::QObject;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Paint) return false;
        if (auto* box = qobject_cast<QLineEdit*>(watched)) return paintBox(box);
        if (auto* label = qobject_cast<QLabel*>(watched)) return paintLabel(label);
        return false;
    }
};

} // namespace

void fitWideNumbers() {
    static QPointer<WideNumberFitter> fitter;
    if (fitter || !qApp) return;
    fitter = new WideNumberFitter(qApp);
    qApp->installEventFilter(fitter);
}
