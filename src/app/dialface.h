#pragma once
// The part of a dial control that does not move, kept as a picture at the control's size. It is
// drawn once per size (and again after drop(): a new face or palette), so that a needle or hand
// that moves is drawn over a copy of it instead of the whole dial.
#include <QPainter>
#include <QPixmap>
#include <QWidget>

class DialFace {
  public:
    // The face at control's size: its background colour, with draw(painter) painted over it when
    // there is no face of that size yet.
    template <class Draw> const QPixmap& at(const QWidget& control, Draw&& draw) {
        const qreal ratio = control.devicePixelRatioF();
        const QSize pixels = (control.size() * ratio).expandedTo(QSize(1, 1));
        if (!pixmap_.isNull() && pixmap_.size() == pixels) return pixmap_;
        QPixmap face(pixels);
        face.setDevicePixelRatio(ratio);
        face.fill(control.palette().color(control.backgroundRole()));
        QPainter painter(&face);
        draw(painter);
        painter.end();
        pixmap_ = face;
        ++renders_;
        return pixmap_;
    }
    void drop() { pixmap_ = QPixmap(); }
    // Faces drawn since the control was made.
    long long renders() const { return renders_; }

  private:
    QPixmap pixmap_;
    long long renders_ = 0;
};
