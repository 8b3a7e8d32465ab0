#include "ZorvGauge.h"

#include <QPainter>
#include <cmath>

ZorvGauge::ZorvGauge(QWidget* parent) : QWidget(parent) {}

void ZorvGauge::setValue(int32_t v) {
    v = std::clamp(v, 0, 100);
    value_ = v;
    if (v == lastDrawn_) return;
    lastDrawn_ = v;
    update();
}

void ZorvGauge::setCaption(const QString& text) {
    caption_ = text;
    update();
}

void ZorvGauge::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double side = std::min(width(), height());
    const double cx = side / 2, cy = side / 2;
    p.setPen(QPen(palette().text().color(), 2));
    p.setBrush(palette().base());
    p.drawEllipse(QRectF(1, 1, side - 2, side - 2));
    p.drawText(QRectF(0, side * 0.35, side, side * 0.2), Qt::AlignHCenter | Qt::AlignTop, caption_);
    p.drawText(QRectF(0, side * 0.75, side, side * 0.2), Qt::AlignHCenter | Qt::AlignTop, QString::number(value_));
    // 0 lies down and to the left, 50 straight up, 100 down and to the right.
    const double phi = value_ * 0.04712388975 + 2.3561944875;
    p.setPen(QPen(QColor(255, 0, 0), 2));
    p.drawLine(QPointF(cx, cy), QPointF(cx * (1 + 0.9 * std::cos(phi)), cy * (1 + 0.9 * std::sin(phi))));
}
