#include "programicon.h"

#include <QPainter>
#include <QPixmap>
#include <QtMath>
#include <algorithm>
#include <cmath>

namespace {
// The dial at one size: a dark disc in a steel ring, white ticks over a 270-degree sweep from
// down-left to down-right, and a red needle standing at two thirds of the sweep.
QPixmap drawIcon(int size) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const double s = size;
    const QPointF c(s / 2, s / 2);
    const double ring = std::max(1.0, s / 16);
    p.setPen(QPen(QColor(150, 160, 170), ring));
    p.setBrush(QColor(25, 28, 34));
    p.drawEllipse(c, s / 2 - ring / 2 - 0.5, s / 2 - ring / 2 - 0.5);

    auto at = [&](double degrees, double r) {
        const double a = qDegreesToRadians(degrees);
        return QPointF(c.x() + r * s / 2 * std::cos(a), c.y() + r * s / 2 * std::sin(a));
    };
    // The sweep runs clockwise from 135 to 405 degrees (y grows downward).
    if (size >= 24) {
        p.setPen(QPen(Qt::white, std::max(1.0, s / 40), Qt::SolidLine, Qt::RoundCap));
        for (int k = 0; k <= 9; ++k) {
            const double a = 135 + k * 30;
            p.drawLine(at(a, 0.78), at(a, k % 3 == 0 ? 0.58 : 0.66));
        }
    } else {
        p.setPen(QPen(Qt::white, 1));
        for (int k = 0; k <= 3; ++k)
            p.drawLine(at(135 + k * 90, 0.78), at(135 + k * 90, 0.6));
    }
    // The red zone at the top of the scale.
    p.setPen(QPen(QColor(230, 40, 30), std::max(1.0, s / 20), Qt::SolidLine, Qt::FlatCap));
    p.setBrush(Qt::NoBrush);
    const double rz = s / 2 * 0.7;
    p.drawArc(QRectF(c.x() - rz, c.y() - rz, 2 * rz, 2 * rz), -45 * 16, 50 * 16);

    p.setPen(QPen(QColor(255, 45, 35), std::max(1.5, s / 14), Qt::SolidLine, Qt::RoundCap));
    p.drawLine(c, at(135 + 200, 0.72));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(200, 205, 210));
    p.drawEllipse(c, s / 10, s / 10);
    return pixmap;
}
} // namespace

QIcon programIcon() {
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64, 128, 256})
        icon.addPixmap(drawIcon(size));
    return icon;
}
