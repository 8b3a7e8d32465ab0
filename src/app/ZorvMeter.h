#pragma once
// The needle meter: one number shown as a needle over a round dial face, with a thinner peak
// needle that holds the highest recent position and then falls back slowly. The main window
// hosts two, with the rpm and the boost presets.
//
// Angles are in degrees from the start of the sweep: 0 points straight down and the needle
// turns clockwise as the value grows (90 left, 180 up, 270 right).
#include "app/dialface.h"

#include <QImage>
#include <QLineF>
#include <QPointF>
#include <QVariantMap>
#include <QWidget>
#include <cstdint>

class QTimer;

class ZorvMeter : public QWidget {
    Q_OBJECT
  public:
    // Needle length of a new meter, and the one a stored design without the key gets.
    static constexpr double defaultViisariLength = 0.6;
    // The needles run from this radius fraction outwards.
    static constexpr double needleStart = 0.17;
    // Ticks of the peak needle's timer: hold for this many after the needle dropped below it.
    static constexpr int16_t peakHoldTicks = 10;

    // Min 0, Max 100, MinPos 0, MaxPos 270, then the boost preset, then needle length 0.6.
    explicit ZorvMeter(QWidget* parent = nullptr);

    // Kept within Min..Max: a value not at least Min (also NaN) becomes Min, above Max becomes
    // Max. The needles are redrawn only when the kept value differs from the value last drawn.
    // Raises an arithmetic error while Max is 0.
    double value() const { return value_; }
    void setValue(double v);
    // Range and sweep: stored, and the needles redrawn at the angle last computed; the angle
    // follows a new range with the next value.
    double Min() const { return min_; }
    void setMin(double v);
    double Max() const { return max_; }
    void setMax(double v);
    double MinPos() const { return minPos_; }
    void setMinPos(double v);
    double MaxPos() const { return maxPos_; }
    void setMaxPos(double v);
    // 0 boost (0..3, boost face), 1 rpm (0..9000, rpm face), 2 custom (range and face stay);
    // any other number is taken as 0. A preset sets the value to Min and the peak to it.
    int32_t MeterType() const { return meterType_; }
    void setMeterType(int32_t type);
    // Needle length as a fraction of the dial's radius.
    double ViisariLength() const { return needleLength_; }
    void setViisariLength(double v);
    // The dial face, stretched over the whole control.
    const QImage& BackPicture() const { return face_; }
    void setBackPicture(const QImage& picture);

    // The stored design: keys "Value", "Min", "Max", "MinPos", "MaxPos", "MeterType" and
    // "ViisariLength". Loading sets the properties as stored (no clamping, no preset, no new
    // angle or face, no redraw); a missing key gives its default. Saving leaves out the keys
    // whose value equals the default.
    void loadDesign(const QVariantMap& design);
    QVariantMap saveDesign() const;

    // ---- Geometry, in the control's pixels -----------------------------------------------------
    double needleAngle() const { return angle_; }
    int16_t peakAngle() const { return peakAngle_; }
    int16_t holdCount() const { return holdCount_; }
    QLineF needleLine() const { return needleAt(angle_); }
    QLineF peakNeedleLine() const { return needleAt(peakAngle_); }
    // Half the inner width and half the inner height.
    QPointF centre() const;
    // The point at radius fraction r in the direction of angle, for a dial centred at (cx, cy)
    // whose radii are cx across and cy down.
    static QPointF pointAt(double angle, double r, double cx, double cy);
    // Times the needles were redrawn (placed anew).
    long long redrawCount() const { return redraws_; }
    // Times the face was drawn at the control's size: once per size, face and palette; a
    // needle that moves is drawn over the face kept from then.
    long long faceRenderCount() const { return faceAtSize_.renders(); }

    // The two dial faces: 500 x 466 pictures, black with white scale marks over 270 degrees.
    static const QImage& rpmFace();
    static const QImage& boostFace();

    // Moves the peak needle back, every 50 ms while the control exists.
    QTimer* TimerHigh = nullptr;

  public slots:
    void TimerHigh_Timer();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    void relayout();
    void drawNeedles();
    QLineF needleAt(double angle) const;

    double value_ = 0, min_ = 0, max_ = 100, minPos_ = 0, maxPos_ = 270;
    int32_t meterType_ = 0;
    double needleLength_ = defaultViisariLength;
    double angle_ = 0;
    double lastDrawn_ = 0;
    int16_t peakAngle_ = 0;
    int16_t holdCount_ = 0;
    QImage face_;
    DialFace faceAtSize_; // the face over the window's background: all but the needles
    long long redraws_ = 0;
};
