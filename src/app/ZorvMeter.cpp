#include "ZorvMeter.h"

#include "basic/numbers.h"

#include <QPainter>
#include <cmath>

ZorvMeter::ZorvMeter(QWidget* parent) : QWidget(parent) {
    setMeterType(0);
    setViisariLength(0.6);
}

void ZorvMeter::setValue(double v) {
    if (!(v >= min_)) v = min_;
    if (v > max_) v = max_;
    if (max_ == 0) throw divisionByZeroError();
    angle_ = (v - min_) / max_ * (maxPos_ - minPos_);
    value_ = v;
    if (v == lastDrawn_) return;
    lastDrawn_ = v;
    drawNeedles();
}

void ZorvMeter::setMin(double v) {
    min_ = v;
    drawNeedles();
}
void ZorvMeter::setMax(double v) {
    max_ = v;
    drawNeedles();
}
void ZorvMeter::setMinPos(double v) {
    minPos_ = v;
    drawNeedles();
}
void ZorvMeter::setMaxPos(double v) {
    maxPos_ = v;
    drawNeedles();
}
void ZorvMeter::setViisariLength(double v) {
    needleLength_ = v;
    drawNeedles();
}

void ZorvMeter::setMeterType(int32_t type) {
    if (type != 1 && type != 2) type = 0;
    meterType_ = type;
    if (type != 2) {
        min_ = 0;
        max_ = type == 1 ? 9000 : 3;
        minPos_ = 0;
        maxPos_ = 270;
        setValue(min_);
    }
    drawNeedles();
}

void ZorvMeter::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double side = std::min(width(), height());
    const QRectF face(0, 0, side, side);
    p.setBrush(Qt::black);
    p.setPen(QPen(Qt::gray, 1));
    p.drawEllipse(face.adjusted(1, 1, -1, -1));
    // Angle 0 points straight down and the needle turns clockwise as the value grows.
    const double theta = -(angle_ + 90) * M_PI / 180;
    const double cx = side / 2, cy = side / 2;
    auto at = [&](double r) { return QPointF(cx * (1 + r * std::cos(theta)), cy * (1 - r * std::sin(theta))); };
    p.setPen(QPen(QColor(255, 0, 0), 3));
    p.drawLine(at(0.17), at(needleLength_));
}
