/*
 * Paints an LED as a shaded disc from three shades per colour, and maps the same colours to
 * resource paths; a new colour needs a case in both switches.
 */
#include "ledpictures.h"

#include <QPainter>
#include <QRadialGradient>

namespace {
struct LedShades {
    QColor light, base, dark;
};

LedShades shadesOf(LedColour colour) {
    switch (colour) {
    case LedColour::Grey:
        return {QColor(230, 230, 230), QColor(150, 150, 150), QColor(90, 90, 90)};
    case LedColour::Green:
        return {QColor(200, 255, 200), QColor(30, 200, 40), QColor(10, 100, 20)};
    case LedColour::Red:
        return {QColor(255, 200, 200), QColor(225, 30, 30), QColor(120, 10, 10)};
    }
    // Reached only by a value outside the enumerators; the three colours are then invalid.
    return {};
}
} // namespace

QImage drawLedPicture(LedColour colour) {
    const LedShades s = shadesOf(colour);
    QImage image(ledPictureSize, ledPictureSize, QImage::Format_ARGB32);
    // A new QImage holds uninitialised pixels, so the corners need clearing.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // A lit dome: highlight up and to the left, darker towards the rim.
    QRadialGradient dome(QPointF(6.0, 5.5), 9.0);
    dome.setColorAt(0.0, s.light);
    dome.setColorAt(0.45, s.base);
    // The lower right rim lies about 9.7 from the gradient's centre, past its radius of 9, and
    // stays fully dark.
    dome.setColorAt(1.0, s.dark);
    p.setBrush(dome);
    p.setPen(QPen(QColor(40, 40, 40), 1.0));
    // With the 1.0 pen centred on the edge, the disc spans 1 to 15, leaving a one-pixel margin.
    p.drawEllipse(QRectF(1.5, 1.5, 13.0, 13.0));
    p.end();
    return image;
}

QString ledResourcePath(LedColour colour) {
    switch (colour) {
    case LedColour::Grey:
        return QStringLiteral(":/led/grey.png");
    case LedColour::Green:
        return QStringLiteral(":/led/green.png");
    case LedColour::Red:
        return QStringLiteral(":/led/red.png");
    }
    return {};
}
