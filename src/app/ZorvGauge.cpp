/*
 * Draws a round dial and keeps the hand and the number box in step. A new value passes from
 * setValue to drawHand, which writes the box and asks for a repaint; paintEvent then lays down the
 * kept face and draws the hand over it. Ticks, end lines and hand all take their positions from
 * pointAt, so they cannot drift apart. Resizing and showing go through relayout, which makes the
 * control square and places the labels.
 */
#include "ZorvGauge.h"

#include "platform/twips.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <algorithm>
#include <cmath>

ZorvGauge::ZorvGauge(QWidget* parent) : QWidget(parent) {
    // The face covers the whole control: nothing behind it needs painting when the hand moves.
    setAttribute(Qt::WA_OpaquePaintEvent);
    lblCaption = new QLabel(this);
    lblCaption->setObjectName(QStringLiteral("lblCaption"));
    lblCaption->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    lblValue = new QLabel(this);
    lblValue->setObjectName(QStringLiteral("lblValue"));
    lblValue->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lblValue->setFrameShape(QFrame::Box);
    lblValue->setLineWidth(1);
    // The number's box lies on the face and fills itself in the face's colour, so a new number
    // repaints only the box.
    lblValue->setBackgroundRole(QPalette::Base);
    lblValue->setAutoFillBackground(true);
    setCaption(caption_);
    relayout();
}

// The factors are 2.7 and 135 degrees in radians. Number 50 gives 135 + 135 = 270 degrees, which
// is straight up because y grows downwards on the screen.
float ZorvGauge::positionAngle(double n) {
    return static_cast<float>(n * 0.04712388975 + 2.3561944875);
}

// The centre's coordinates serve as the radii too, so r = 1 reaches the control's edge. In a
// control of 100 x 100, n = 50 and r = 0.9 give x = 50 and y = 50 * (1 - 0.9) = 5.
QPointF ZorvGauge::pointAt(double n, double r, double cx, double cy) {
    const double phi = positionAngle(n);
    return {cx * (1 + r * std::cos(phi)), cy * (1 + r * std::sin(phi))};
}

void ZorvGauge::setValue(int32_t v) {
    v = std::clamp(v, lowest, highest);
    value_ = v;
    // Both fields start at 0, so a first value of 0 stops here; the constructor has already drawn
    // it through relayout.
    if (v == lastDrawn_) return;
    lastDrawn_ = v;
    drawHand();
}

void ZorvGauge::setCaption(const QString& text) {
    caption_ = text;
    lblCaption->setText(text);
    placeCaption();
}

void ZorvGauge::placeCaption() {
    // The width goes by the number of characters, not by the font: "Name" gets 400 twips. An empty
    // caption gets width 0.
    const int w = twipsToPixels(100.0 * caption_.size());
    lblCaption->setGeometry((width() - w) / 2, static_cast<int>(std::lround(0.35 * height())), w,
                            std::max(lblCaption->sizeHint().height(), 1));
}

void ZorvGauge::relayout() {
    // The height decides. The resize may lead back here through resizeEvent; once the sides are
    // equal the nested call resizes no more.
    if (width() != height()) resize(height(), height());
    const int valueWidth = twipsToPixels(465), valueHeight = twipsToPixels(255);
    // Of fixed size, so that a new number asks nothing of the control's layout.
    lblValue->setFixedSize(valueWidth, valueHeight);
    lblValue->move((width() - valueWidth) / 2, static_cast<int>(std::lround(0.75 * height())));
    placeCaption();
    drawHand();
}

QPointF ZorvGauge::centre() const {
    return {static_cast<float>(width() / 2.0), static_cast<float>(height() / 2.0)};
}

QLineF ZorvGauge::secondHand() const {
    const QPointF c = centre();
    return {c, pointAt(value_, 0.9, c.x(), c.y())};
}
QLineF ZorvGauge::lineMin() const {
    const QPointF c = centre();
    return {c, pointAt(lowest, 0.9, c.x(), c.y())};
}
QLineF ZorvGauge::lineMax() const {
    const QPointF c = centre();
    return {c, pointAt(highest, 0.9, c.x(), c.y())};
}
QLineF ZorvGauge::tick(int i) const {
    const QPointF c = centre();
    return {pointAt(i, 1.0, c.x(), c.y()), pointAt(i, i % 10 == 0 ? 0.7 : 0.9, c.x(), c.y())};
}

void ZorvGauge::drawHand() {
    lblValue->setText(QString::number(value_));
    // Counts requests, not paints: Qt may merge several update() calls into one paintEvent.
    ++redraws_;
    update();
}

void ZorvGauge::loadDesign(const QVariantMap& design) {
    value_ = design.value(QStringLiteral("Value"), 0).toInt();
    // Marks the loaded value as drawn, so setting the same number later asks for no redraw. The
    // number box gets its text at the next drawHand, for example from showEvent.
    lastDrawn_ = value_;
    setCaption(design.value(QStringLiteral("Caption"), QStringLiteral("Name")).toString());
}

QVariantMap ZorvGauge::saveDesign() const {
    QVariantMap design;
    if (value_ != 0) design.insert(QStringLiteral("Value"), value_);
    if (caption_ != QStringLiteral("Name")) design.insert(QStringLiteral("Caption"), caption_);
    return design;
}

void ZorvGauge::resizeEvent(QResizeEvent*) {
    relayout();
}
void ZorvGauge::showEvent(QShowEvent*) {
    relayout();
}

void ZorvGauge::changeEvent(QEvent* event) {
    // The kept face has the old palette's colours baked in, so it must be drawn anew.
    if (event->type() == QEvent::PaletteChange) faceAtSize_.drop();
    QWidget::changeEvent(event);
}

void ZorvGauge::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.drawPixmap(0, 0, faceAtSize_.at(*this, [this](QPainter& face) {
        // The dial in the window-background colour of text boxes and lists (white), not the
        // dialog grey; outside it the window's own background.
        face.setRenderHint(QPainter::Antialiasing);
        face.setPen(QPen(palette().windowText().color(), 2));
        face.setBrush(palette().base());
        // The inset of 1 keeps the outer half of the 2-pixel pen inside the control.
        face.drawEllipse(QRectF(1, 1, width() - 2, height() - 2));
        face.setPen(QPen(palette().windowText().color(), 1));
        for (int i = 0; i <= 100; i += 5)
            face.drawLine(tick(i));
        face.setPen(QPen(QColor(0, 255, 255), 1));
        face.drawLine(lineMin());
        face.setPen(QPen(QColor(0, 0, 255), 1));
        face.drawLine(lineMax());
    }));
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(255, 0, 0), 2));
    p.drawLine(secondHand());
}
