/*
 * Paints the button pictures with QPainter primitives and hands them to the buttons as icons. Each
 * helper draws one motif at fixed coordinates and sets the pen and brush it needs, so motifs can
 * follow one another on the same painter without restoring its state. mapPicture prepares the
 * pixmap, lays the pressed face in plain pixels, and then shifts and scales the painter for the
 * motif. showMapPictures picks a size per button and calls mapPicture for it. Nothing is cached or
 * redrawn by itself, so a button that is resized later needs another call.
 */
#include "mappictures.h"

#include <QIcon>
#include <QPainter>
#include <QPolygonF>
#include <QPushButton>
#include <algorithm>

namespace {

// Everything below is drawn on a 48 x 48 canvas.
constexpr double canvas = 48;

// The ECU: a dark chip with three pins on each side, at the top.
void drawEcu(QPainter& p) {
    // The pins go first so that the body, which spans x 14 to 34, covers their inner ends.
    p.setPen(QPen(QColor(150, 150, 150), 2));
    for (double y : {6.0, 10.0, 14.0}) {
        p.drawLine(QPointF(10, y), QPointF(14, y));
        p.drawLine(QPointF(34, y), QPointF(38, y));
    }
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(QColor(50, 50, 60));
    p.drawRoundedRect(QRectF(14, 3, 20, 14), 2, 2);
    p.setBrush(QColor(220, 220, 220));
    p.drawEllipse(QPointF(17.5, 6.5), 1.5, 1.5);
}

// The map: a small table of coloured cells, at the bottom.
void drawMap(QPainter& p) {
    const QColor cells[] = {{255, 255, 255}, {200, 220, 255}, {200, 255, 200}, {255, 220, 200}};
    p.setPen(QPen(Qt::black, 1));
    for (int row = 0; row < 2; ++row)
        for (int col = 0; col < 4; ++col) {
            // The colours shift by one cell per row: row 0 takes 0, 1, 2, 3 and row 1 takes 1, 2,
            // 3, 0, so cells that share an edge differ in colour.
            p.setBrush(cells[(row + col) % 4]);
            p.drawRect(QRectF(8 + 8 * col, 31 + 7 * row, 8, 7));
        }
}

// A thick vertical arrow between the ECU and the map.
void drawArrow(QPainter& p, bool down, const QColor& colour) {
    // Both directions fill y 18 to 31, between the chip's lower edge at 17 and the table's top at
    // 31. Shaft and head overlap from y 24 to 25, which keeps a seam from showing between them.
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    if (down) {
        p.drawRect(QRectF(21, 18, 6, 7));
        p.drawPolygon(QPolygonF({QPointF(15, 24), QPointF(33, 24), QPointF(24, 31)}));
    } else {
        p.drawRect(QRectF(21, 24, 6, 7));
        p.drawPolygon(QPolygonF({QPointF(15, 25), QPointF(33, 25), QPointF(24, 18)}));
    }
}

// An open folder.
void drawFolder(QPainter& p) {
    p.setPen(QPen(QColor(150, 110, 20), 1.5));
    p.setBrush(QColor(230, 180, 60));
    p.drawPolygon(QPolygonF({QPointF(5, 10), QPointF(18, 10), QPointF(21, 14), QPointF(42, 14),
                             QPointF(42, 40), QPointF(5, 40)}));
    // Painted back to front: the sheet covers the folder's back, and the front flap, whose top is
    // at y 23, then hides most of the sheet's lower part.
    p.setBrush(QColor(255, 255, 255));
    p.drawRect(QRectF(10, 17, 26, 14));
    p.setBrush(QColor(250, 210, 90));
    p.drawPolygon(QPolygonF({QPointF(5, 40), QPointF(12, 23), QPointF(46, 23), QPointF(42, 40)}));
}

// A diskette.
void drawDisk(QPainter& p) {
    p.setPen(QPen(QColor(20, 30, 70), 1.5));
    p.setBrush(QColor(40, 70, 140));
    p.drawPolygon(
        QPolygonF({QPointF(8, 6), QPointF(36, 6), QPointF(41, 11), QPointF(41, 42), QPointF(8, 42)}));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(190, 190, 200));
    p.drawRect(QRectF(15, 6, 18, 12));
    p.setBrush(QColor(40, 70, 140));
    p.drawRect(QRectF(26, 8, 4, 8));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(13, 24, 23, 16));
    p.setPen(QPen(QColor(150, 150, 150), 1));
    p.drawLine(QPointF(16, 29), QPointF(33, 29));
    p.drawLine(QPointF(16, 34), QPointF(33, 34));
}

// The sunk face of a pressed picture: darker, shadowed at the top and left edges.
void drawPressedFace(QPainter& p, QSize size) {
    // Works in pixels, so the edges stay 2 wide at any picture size. The light edges are painted
    // last and win the top right and bottom left corners.
    const QRect face(QPoint(0, 0), size);
    p.fillRect(face, QColor(150, 150, 150));
    p.fillRect(QRect(0, 0, size.width(), 2), QColor(80, 80, 80));
    p.fillRect(QRect(0, 0, 2, size.height()), QColor(80, 80, 80));
    p.fillRect(QRect(0, size.height() - 2, size.width(), 2), QColor(230, 230, 230));
    p.fillRect(QRect(size.width() - 2, 0, 2, size.height()), QColor(230, 230, 230));
}

} // namespace

QPixmap mapPicture(MapPicture which, bool pressed, QSize size) {
    QPixmap picture(size);
    // A new pixmap's contents are undefined. Transparency also lets the button show through around
    // an unpressed drawing.
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    if (pressed) {
        drawPressedFace(p, size);
        // The drawing sinks a little into the face.
        p.translate(2, 2);
    }
    // Scaling after the shift keeps the shift at 2 pixels. Width and height scale separately: 96 x
    // 24 gives factors 2 and 0.5. The canvas constant is a double, so these are not integer
    // divisions.
    p.scale(size.width() / canvas, size.height() / canvas);
    switch (which) {
    case MapPicture::Read:
        drawEcu(p);
        drawArrow(p, true, QColor(0, 150, 0));
        drawMap(p);
        break;
    case MapPicture::Send:
        drawEcu(p);
        drawArrow(p, false, QColor(200, 30, 30));
        drawMap(p);
        break;
    case MapPicture::Load:
        drawFolder(p);
        break;
    case MapPicture::Save:
        drawDisk(p);
        break;
    }
    return picture;
}

void showMapPictures(const MapPictureButtons& buttons) {
    struct Look {
        QPushButton* button;
        MapPicture picture;
        bool pressed;
    };
    // All six pointers must be set, because each is dereferenced below.
    const Look looks[] = {
        {buttons.read, MapPicture::Read, false}, {buttons.readPressed, MapPicture::Read, true},
        {buttons.send, MapPicture::Send, false}, {buttons.sendPressed, MapPicture::Send, true},
        {buttons.load, MapPicture::Load, false}, {buttons.save, MapPicture::Save, false},
    };
    for (const Look& look : looks) {
        // The button's own frame stays visible around a stretched picture.
        const QSize stretched = (look.button->size() - QSize(6, 6)).expandedTo(QSize(1, 1));
        // A 100 x 40 button gives 94 x 34, and one smaller than the frame allowance still gives at
        // least 1 x 1, never a negative size.
        const QSize size =
            look.picture == MapPicture::Read && look.pressed ? mapPictureNaturalSize : stretched;
        look.button->setIcon(QIcon(mapPicture(look.picture, look.pressed, size)));
        // Qt would otherwise shrink the picture to the style's default icon size.
        look.button->setIconSize(size);
    }
    for (QPushButton* b : {buttons.read, buttons.readPressed})
        b->setToolTip(readMapToolTip);
    for (QPushButton* b : {buttons.send, buttons.sendPressed})
        b->setToolTip(sendMapToolTip);
}
