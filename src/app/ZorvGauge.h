#pragma once
// The dial gauge: a whole number from 0 to 100 as a hand on a clock-like dial with a
// 270-degree scale, a caption inside the dial and the number in a small box below the centre.
// The main window hosts one for the throttle.
//
// Positions on the dial: 0 down and to the left, 50 straight up, 100 down and to the right;
// the hand turns clockwise as the number grows and the gap of the scale is at the bottom.
#include "app/dialface.h"

#include <QLineF>
#include <QPointF>
#include <QString>
#include <QVariantMap>
#include <QWidget>
#include <cstdint>

class QLabel;

class ZorvGauge : public QWidget {
    Q_OBJECT
  public:
    explicit ZorvGauge(QWidget* parent = nullptr);

    // Kept within 0..100; the hand and the number are redrawn only when the kept value differs
    // from the value last drawn.
    int32_t value() const { return value_; }
    void setValue(int32_t v);
    // Shown in the caption label, 100 twips wide per character, centred.
    QString Caption() const { return caption_; }
    void setCaption(const QString& text);

    // The stored design: keys "Value" (taken as stored, no clamping) and "Caption"; a missing
    // key gives 0 and "Name", and saving leaves those defaults out.
    void loadDesign(const QVariantMap& design);
    QVariantMap saveDesign() const;

    // ---- Geometry, in the control's pixels -----------------------------------------------------
    // Direction of number n in radians (single precision): 135 degrees at 0, 2.7 more per unit.
    static float positionAngle(double n);
    // The point at radius fraction r at number n's position, for a dial centred at (cx, cy).
    static QPointF pointAt(double n, double r, double cx, double cy);
    // Half the inner width and half the inner height.
    QPointF centre() const;
    QLineF secondHand() const; // red hand from the centre to radius fraction 0.9
    QLineF lineMin() const;    // cyan, from the centre towards 0
    QLineF lineMax() const;    // blue, from the centre towards 100
    // Tick line i (0..100), from the rim inwards; only the multiples of 5 are shown, to radius
    // fraction 0.7 for the multiples of 10 and 0.9 for the others.
    static bool tickShown(int i) { return i >= 0 && i <= 100 && i % 5 == 0; }
    QLineF tick(int i) const;
    // Times the hand was redrawn.
    long long redrawCount() const { return redraws_; }
    // Times the face (circle, ticks, the 0 and 100 lines) was drawn at the control's size: once
    // per size and palette; the hand is drawn over the face kept from then.
    long long faceRenderCount() const { return faceAtSize_.renders(); }

    QLabel* lblCaption = nullptr;
    QLabel* lblValue = nullptr;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    void relayout();
    void drawHand();
    void placeCaption();

    static constexpr int32_t lowest = 0, highest = 100;
    int32_t value_ = 0;
    int32_t lastDrawn_ = 0;
    QString caption_ = QStringLiteral("Name");
    long long redraws_ = 0;
    DialFace faceAtSize_; // everything but the hand
};
