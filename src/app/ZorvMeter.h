#pragma once
// The needle meter: one number shown as a needle over a round dial. The main window hosts two,
// with the rpm and the boost presets.
#include <QWidget>
#include <cstdint>

class ZorvMeter : public QWidget {
    Q_OBJECT
public:
    explicit ZorvMeter(QWidget* parent = nullptr);

    // Kept within Min..Max: a value not at least Min (also NaN) becomes Min, above Max becomes Max.
    // Raises division by zero while Max is 0.
    double value() const { return value_; }
    void setValue(double v);
    double Min() const { return min_; }
    void setMin(double v);
    double Max() const { return max_; }
    void setMax(double v);
    double MinPos() const { return minPos_; }
    void setMinPos(double v);
    double MaxPos() const { return maxPos_; }
    void setMaxPos(double v);
    // 0 boost (0..3), 1 rpm (0..9000), 2 custom; any other number is taken as 0.
    int32_t MeterType() const { return meterType_; }
    void setMeterType(int32_t type);
    double ViisariLength() const { return needleLength_; }
    void setViisariLength(double v);

    // Degrees from the start of the sweep, computed when a value is set.
    double needleAngle() const { return angle_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void drawNeedles() { update(); }

    double value_ = 0, min_ = 0, max_ = 100, minPos_ = 0, maxPos_ = 270;
    int32_t meterType_ = 0;
    double needleLength_ = 0.6;
    double angle_ = 0;
    double lastDrawn_ = 0;
};
