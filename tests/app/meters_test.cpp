// The needle meter and the dial gauge: needle and hand geometry at the ends and the middle of
// their scales, the peak needle's hold and fall, clamping, and pixels read back.
#include "app/ZorvGauge.h"
#include "app/ZorvMeter.h"
#include "platform/twips.h"

#include <QImage>
#include <QLabel>
#include <QTimer>
#include <cmath>
#include <gtest/gtest.h>

namespace {

// Sines and square roots have no exact doubles, so points are compared to within a thousandth of a
// pixel.
constexpr double tolerance = 1e-3;

void expectNear(const QPointF& actual, const QPointF& expected, const char* what) {
    EXPECT_NEAR(actual.x(), expected.x(), tolerance) << what;
    EXPECT_NEAR(actual.y(), expected.y(), tolerance) << what;
}

// A meter of 100 x 100 pixels: centre (50, 50).
struct Meter : ::testing::Test {
    // The radius is then 50, so a needle reaching 0.6 of it is 30 pixels long.
    void SetUp() override {
        meter.resize(100, 100);
        meter.TimerHigh->stop(); // the test ticks it
    }
    ZorvMeter meter;
};

// One position of the needle: the angle in degrees clockwise from straight down, and the tip
// expected on the 100 x 100 meter.
struct NeedleCase {
    int32_t preset;
    double value;
    double angle;
    QPointF tip; // at radius fraction 0.6
};

// The angle is the value's share of the range times 270: with Max 9000, 4500 gives 135, and so
// does 1.5 with Max 3. At 135 the tip is up and left by 30 / sqrt(2), about 21.2 pixels each way,
// near (28.8, 28.8).
TEST_F(Meter, NeedlePointsDownAtTheStartLeftUpAndRightAlongTheSweep) {
    // 0 straight down, clockwise: 90 left, 180 up, 270 right.
    const NeedleCase cases[] = {
        {1, 0, 0, {50, 80}},
        {1, 3000, 90, {20, 50}},
        {1, 4500, 135, {50 - 30 / std::sqrt(2.0), 50 - 30 / std::sqrt(2.0)}},
        {1, 9000, 270, {80, 50}},
        {0, 0, 0, {50, 80}},
        {0, 1, 90, {20, 50}},
        {0, 2, 180, {50, 20}},
        {0, 1.5, 135, {50 - 30 / std::sqrt(2.0), 50 - 30 / std::sqrt(2.0)}},
        {0, 3, 270, {80, 50}},
    };
    for (const NeedleCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "preset " << c.preset << " value " << c.value);
        // The preset goes first because it sets the range that clamps and places the value: under
        // a Max of 3, the value 3000 would be cut to 3.
        meter.setMeterType(c.preset);
        meter.setValue(c.value);
        EXPECT_DOUBLE_EQ(meter.needleAngle(), c.angle);
        const QLineF needle = meter.needleLine();
        expectNear(needle.p2(), c.tip, "tip at the needle length");
        // Only the distance is compared, 8.5 pixels, which is the same at every angle.
        const double startDistance = QLineF(meter.centre(), needle.p1()).length();
        EXPECT_NEAR(startDistance, 50 * 0.17, 1e-3) << "the needle starts at radius fraction 0.17";
    }
}

TEST_F(Meter, PresetsSetRangeAndFace) {
    meter.setMeterType(1);
    EXPECT_EQ(meter.Max(), 9000);
    EXPECT_EQ(meter.BackPicture(), ZorvMeter::rpmFace());
    meter.setMeterType(5);
    EXPECT_EQ(meter.MeterType(), 0) << "an unknown preset is the boost preset";
    EXPECT_EQ(meter.Max(), 3);
    EXPECT_EQ(meter.BackPicture(), ZorvMeter::boostFace());
    // 10 is the Max of neither preset, so finding it afterwards shows that type 2 left the range
    // alone.
    meter.setMax(10);
    meter.setMeterType(2);
    EXPECT_EQ(meter.Max(), 10) << "custom keeps the range";
    EXPECT_EQ(meter.BackPicture(), ZorvMeter::boostFace()) << "and the face";
    EXPECT_EQ(ZorvMeter::rpmFace().size(), QSize(500, 466));
}

TEST_F(Meter, ValuesAreClampedAndTheSameValueDrawsOnce) {
    meter.setMeterType(1);
    meter.setValue(-100);
    EXPECT_EQ(meter.value(), 0);
    meter.setValue(12000);
    EXPECT_EQ(meter.value(), 9000);
    meter.setValue(std::nan(""));
    EXPECT_EQ(meter.value(), 0) << "not a number shows Min";
    meter.setValue(4000);
    const long long draws = meter.redrawCount();
    meter.setValue(4000);
    EXPECT_EQ(meter.redrawCount(), draws);
    // The needle stays at 4000 / 9000 * 270 = 120 although 4000 is now the end of the scale.
    meter.setMax(4000);
    EXPECT_DOUBLE_EQ(meter.needleAngle(), 120) << "a new Max alone does not move the needle";
    // 4000 again would be skipped as unchanged. 4000.5 differs from the stored value, so it goes
    // through, is clamped to 4000 and lands on 270; sameness is therefore judged before clamping.
    meter.setValue(4000.5);
    EXPECT_DOUBLE_EQ(meter.needleAngle(), 270) << "the next value does";
    meter.setMax(0);
    meter.setMin(0);
    // 1 differs from the stored 4000, so the skip for an unchanged value cannot hide the failure
    // to divide by an empty range.
    EXPECT_THROW(meter.setValue(1), std::exception) << "a range of nothing cannot place the needle";
}

// At 50 ms a tick, the hold of 10 ticks lasts half a second, and one degree a tick afterwards
// makes twenty degrees a second.
TEST_F(Meter, PeakNeedleHoldsHalfASecondThenFallsTwentyDegreesASecond) {
    meter.setMeterType(1);
    meter.setValue(9000);
    EXPECT_EQ(meter.peakAngle(), 270);
    meter.setValue(0);
    for (int tick = 1; tick <= 10; ++tick) {
        meter.TimerHigh_Timer();
        EXPECT_EQ(meter.peakAngle(), 270) << "held, tick " << tick;
    }
    meter.TimerHigh_Timer();
    EXPECT_EQ(meter.peakAngle(), 269);
    // Tick 11 already took the first degree, so tick 280 takes the 270th and brings the peak to 0.
    for (int tick = 12; tick <= 280; ++tick)
        meter.TimerHigh_Timer();
    EXPECT_EQ(meter.peakAngle(), 0) << "270 ticks after the hold";
    meter.TimerHigh_Timer();
    EXPECT_EQ(meter.peakAngle(), 0) << "it stops at the needle";
    expectNear(meter.peakNeedleLine().p2(), meter.needleLine().p2(), "both needles together");
    EXPECT_EQ(meter.TimerHigh->interval(), 50);
}

// Of the 30 ticks, 10 are spent holding and 20 falling, so the peak drops from 180 to 160. The
// value 5500 at 165 is above that and lifts it.
TEST_F(Meter, ARisingNeedleTakesThePeakUpAndRestartsTheHold) {
    meter.setMeterType(1);
    meter.setValue(6000); // 180
    meter.setValue(0);
    for (int tick = 0; tick < 30; ++tick)
        meter.TimerHigh_Timer();
    EXPECT_EQ(meter.peakAngle(), 160);
    meter.setValue(5500); // 165
    EXPECT_EQ(meter.peakAngle(), 165);
    EXPECT_EQ(meter.holdCount(), 10);
    meter.setValue(4000);
    // Had the spent hold not been refilled to 10, this tick would already take the peak to 164.
    meter.TimerHigh_Timer();
    EXPECT_EQ(meter.peakAngle(), 165) << "holding again";
}

TEST_F(Meter, BecomesSquareKeepingItsWidth) {
    meter.resize(120, 80);
    // Qt holds back the resize event of a hidden widget until it is shown, so the size is read
    // only after this call.
    meter.show();
    EXPECT_EQ(meter.size(), QSize(120, 120));
    expectNear(meter.centre(), {60, 60}, "centre");
}

// Loading bypasses the clamping of setValue, which would cut 900 to the Max of 500. Keys absent
// from the map keep their defaults, and saving leaves those out again.
TEST_F(Meter, DesignLoadsAsStoredAndSavesOnlyWhatDiffers) {
    meter.loadDesign({{"Max", 500.0}, {"Value", 900.0}, {"MeterType", 2}});
    EXPECT_EQ(meter.Max(), 500);
    EXPECT_EQ(meter.value(), 900) << "not clamped";
    EXPECT_EQ(meter.ViisariLength(), ZorvMeter::defaultViisariLength);
    const QVariantMap saved = meter.saveDesign();
    EXPECT_EQ(saved.value("Max").toDouble(), 500);
    EXPECT_EQ(saved.value("MeterType").toInt(), 2);
    EXPECT_FALSE(saved.contains("ViisariLength")) << "the default both ways";
    EXPECT_FALSE(saved.contains("Min"));
}

TEST_F(Meter, PixelsShowTheRedNeedleWhereTheGeometrySaysAndTheBlueOneUnderIt) {
    meter.setMeterType(1);
    // The peak needle rises to the same 90 degrees, so red at the needle's middle also shows that
    // the value needle is painted over it.
    meter.setValue(3000); // pointing left
    const QImage shot = meter.grab().toImage();
    const QPointF mid = meter.needleLine().pointAt(0.5);
    const QColor c = shot.pixelColor(mid.toPoint());
    EXPECT_GT(c.red(), 200) << "red needle";
    EXPECT_LT(c.green(), 80);
    // The middle of the needle is 19.25 pixels left of the centre, at x 30.75; this is its mirror
    // image, at x 69.25.
    const QColor right = shot.pixelColor(QPointF(100 - mid.x(), mid.y()).toPoint());
    EXPECT_LT(right.red(), 200) << "nothing red on the other side";
}

// A gauge of 150 x 150 pixels (2250 twips): centre (75, 75).
struct Gauge : ::testing::Test {
    void SetUp() override { gauge.resize(150, 150); }
    ZorvGauge gauge;
};

// The scale spans 270 degrees, 2.7 for each unit, with its open quarter at the bottom. The hand is
// 67.5 pixels long, so at 0 and 100 its tip lies about 47.7 pixels sideways and below the centre,
// y growing downwards.
TEST_F(Gauge, HandAt0DownLeftAt50UpAt100DownRight) {
    const double r = 0.9 * 75 / std::sqrt(2.0);
    const struct {
        int value;
        QPointF tip;
    } cases[] = {{0, {75 - r, 75 + r}}, {50, {75, 75 - 0.9 * 75}}, {100, {75 + r, 75 + r}}};
    for (const auto& c : cases) {
        gauge.setValue(c.value);
        expectNear(gauge.secondHand().p1(), {75, 75}, "from the centre");
        expectNear(gauge.secondHand().p2(), c.tip, "at radius fraction 0.9");
        EXPECT_EQ(gauge.lblValue->text(), QString::number(c.value));
    }
    // The angle is in radians, clockwise from the right because y grows downwards: 135 degrees
    // points down and left.
    EXPECT_FLOAT_EQ(ZorvGauge::positionAngle(0), 2.3561944875f) << "135 degrees";
}

// The eleven ticks on the tens reach in to 52.5 pixels from the centre, the ten others only to
// 67.5.
TEST_F(Gauge, ArcOfTwentyOneTicksBetweenTheMinAndMaxLines) {
    int shown = 0, longTicks = 0;
    for (int i = 0; i <= 100; ++i) {
        if (!gauge.tickShown(i)) continue;
        ++shown;
        const QLineF t = gauge.tick(i);
        EXPECT_NEAR(QLineF(gauge.centre(), t.p1()).length(), 75, tolerance) << "starts on the rim, " << i;
        const double inner = QLineF(gauge.centre(), t.p2()).length();
        if (i % 10 == 0) {
            ++longTicks;
            EXPECT_NEAR(inner, 0.7 * 75, tolerance) << i;
        } else {
            EXPECT_NEAR(inner, 0.9 * 75, tolerance) << i;
        }
        // The distances alone would accept a tick at the wrong angle; this ties it to the place
        // where the hand points for the same number.
        expectNear(t.p1(), ZorvGauge::pointAt(i, 1.0, 75, 75), "on its number's position");
    }
    EXPECT_EQ(shown, 21);
    EXPECT_EQ(longTicks, 11);
    expectNear(gauge.lineMin().p2(), ZorvGauge::pointAt(0, 0.9, 75, 75), "cyan line towards 0");
    expectNear(gauge.lineMax().p2(), ZorvGauge::pointAt(100, 0.9, 75, 75), "blue line towards 100");
    // The gap of the 270-degree scale is at the bottom: nothing between 100 and 0 going down.
    EXPECT_GT(gauge.tick(0).p1().y(), 75);
    EXPECT_GT(gauge.tick(100).p1().y(), 75);
    // Mirror points about x 75 have x values that add up to 150.
    EXPECT_NEAR(gauge.tick(0).p1().x() + gauge.tick(100).p1().x(), 150, tolerance) << "symmetric";
}

TEST_F(Gauge, ClampsAndDrawsOnlyChanges) {
    gauge.setValue(-5);
    EXPECT_EQ(gauge.value(), 0);
    gauge.setValue(250);
    EXPECT_EQ(gauge.value(), 100);
    const long long draws = gauge.redrawCount();
    // The 250 was stored as 100, so this counts as no change and must not redraw.
    gauge.setValue(100);
    EXPECT_EQ(gauge.redrawCount(), draws);
}

// Eight characters make 800 twips. The expected sizes go through the same twipsToPixels as the
// program's units, so its rounding does not matter here.
TEST_F(Gauge, CaptionIsAHundredTwipsPerCharacterCentredAtThirtyFivePercent) {
    gauge.show();
    gauge.setCaption("Throttle");
    EXPECT_EQ(gauge.lblCaption->text(), "Throttle");
    EXPECT_EQ(gauge.lblCaption->width(), twipsToPixels(800));
    EXPECT_EQ(gauge.lblCaption->x(), (150 - twipsToPixels(800)) / 2);
    EXPECT_EQ(gauge.lblCaption->y(), std::lround(0.35 * 150));
    EXPECT_EQ(gauge.lblValue->size(), QSize(twipsToPixels(465), twipsToPixels(255)));
    // 0.75 * 150 is 112.5, which lround takes away from zero to 113.
    EXPECT_EQ(gauge.lblValue->y(), std::lround(0.75 * 150));
}

// The height decides here, whereas the meter follows its width: 80 x 120 becomes 120 x 120.
TEST_F(Gauge, BecomesSquareKeepingItsHeight) {
    gauge.resize(80, 120);
    gauge.show();
    EXPECT_EQ(gauge.size(), QSize(120, 120));
}

TEST_F(Gauge, DesignKeys) {
    gauge.loadDesign({{"Value", 250}, {"Caption", "Boost"}});
    EXPECT_EQ(gauge.value(), 250) << "taken as stored";
    EXPECT_EQ(gauge.Caption(), "Boost");
    // Comparing the whole map also shows that no other key is written.
    EXPECT_EQ(gauge.saveDesign(), (QVariantMap{{"Value", 250}, {"Caption", "Boost"}}));
    ZorvGauge fresh;
    EXPECT_TRUE(fresh.saveDesign().isEmpty());
    EXPECT_EQ(fresh.Caption(), "Name");
}

TEST_F(Gauge, PixelsShowTheRedHand) {
    gauge.setValue(50);
    const QImage shot = gauge.grab().toImage();
    // At 50 the hand points straight up for 67.5 pixels, so a point 30 above the centre lies well
    // inside it.
    const QColor c = shot.pixelColor(QPoint(75, 75 - 30));
    EXPECT_GT(c.red(), 200);
    EXPECT_LT(c.green(), 80);
    EXPECT_LT(c.blue(), 80);
}

} // namespace
