/*
 * Shows a value as a needle over a stretched dial picture, followed by a peak needle. setValue
 * alone turns a value into angle_; drawNeedles then lifts the peak if the angle has reached it and
 * asks for a repaint, while a timer lets the peak sink. The setters for range and sweep only store
 * and redraw. The built-in faces are drawn once and shared by all meters, and each meter keeps its
 * own copy scaled to its size.
 */
#include "ZorvMeter.h"

#include "basic/numbers.h"

#include <QEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QTimer>
#include <cmath>
#include <utility>
#include <vector>

namespace {

struct FaceMark {
    // Degrees clockwise from straight down, as pointAt takes them.
    double angle;
    QString label; // empty: a minor mark
};

// A dial face: a black disc with white marks and numbers over the 270-degree sweep, drawn with
// the same geometry the needles use so that the marks line up when the face is stretched.
QImage drawFace(const std::vector<FaceMark>& marks, const QStringList& notes) {
    // Wider than high, so the disc is an ellipse here and turns into a circle when stretched over
    // the square control.
    QImage face(500, 466, QImage::Format_ARGB32_Premultiplied);
    face.fill(Qt::transparent);
    QPainter p(&face);
    p.setRenderHint(QPainter::Antialiasing);
    const double cx = face.width() / 2.0, cy = face.height() / 2.0;
    p.setPen(QPen(QColor(90, 90, 90), 6));
    p.setBrush(Qt::black);
    p.drawEllipse(QRectF(3, 3, face.width() - 6, face.height() - 6));

    QFont f = p.font();
    f.setPixelSize(34);
    f.setBold(true);
    p.setFont(f);
    for (const FaceMark& m : marks) {
        const bool major = !m.label.isEmpty();
        p.setPen(QPen(Qt::white, major ? 7 : 4));
        p.drawLine(ZorvMeter::pointAt(m.angle, 0.93, cx, cy),
                   ZorvMeter::pointAt(m.angle, major ? 0.80 : 0.86, cx, cy));
        if (!major) continue;
        // Labels are centred on radius fraction 0.66, inside the inner ends of the major marks at
        // 0.80.
        const QPointF at = ZorvMeter::pointAt(m.angle, 0.66, cx, cy);
        p.drawText(QRectF(at.x() - 60, at.y() - 22, 120, 44), Qt::AlignCenter, m.label);
    }
    f.setPixelSize(26);
    p.setFont(f);
    p.setPen(Qt::white);
    for (int i = 0; i < notes.size(); ++i)
        p.drawText(QRectF(cx - 120, cy + 40 + i * 34, 240, 34), Qt::AlignCenter, notes[i]);
    return face;
}

} // namespace

const QImage& ZorvMeter::rpmFace() {
    // Built at the first call and kept until the program ends. That call draws text, so the
    // application object must exist by then.
    static const QImage face = [] {
        std::vector<FaceMark> marks;
        // 18 steps of 15 degrees make the sweep of 270, each worth 500 rpm in the preset 0..9000.
        // Step 6 stands at 90 degrees with label 3, just where 3000 / 9000 * 270 puts the needle.
        for (int k = 0; k <= 18; ++k)
            marks.push_back({k * 15.0, k % 2 == 0 ? QString::number(k / 2) : QString()});
        return drawFace(marks, {QStringLiteral("RPM"), QStringLiteral("x1000")});
    }();
    return face;
}

const QImage& ZorvMeter::boostFace() {
    // 90 degrees per unit of the 0..3 scale: the face's 0 at 9 o'clock, 1.0 at the top, 2.0 at
    // the end; below its 0 a vacuum scale in mmHg.
    static const QImage face = [] {
        // With the preset range 0..3 a value of 1 points at the label 0, and 2.5 at 2.5 * 90 = 225
        // degrees, the label 1.5.
        std::vector<FaceMark> marks = {
            {0, QStringLiteral("735")},   {30, QStringLiteral("500")},  {60, QString()},
            {90, QStringLiteral("0")},    {112.5, QString()},           {135, QStringLiteral("0.5")},
            {157.5, QString()},           {180, QStringLiteral("1.0")}, {202.5, QString()},
            {225, QStringLiteral("1.5")}, {247.5, QString()},           {270, QStringLiteral("2.0")}};
        return drawFace(marks, {QStringLiteral("BOOST"), QStringLiteral("kg/cm²")});
    }();
    return face;
}

ZorvMeter::ZorvMeter(QWidget* parent) : QWidget(parent) {
    // The face covers the whole control: nothing behind it needs painting when a needle moves.
    setAttribute(Qt::WA_OpaquePaintEvent);
    TimerHigh = new QTimer(this);
    TimerHigh->setObjectName(QStringLiteral("TimerHigh"));
    TimerHigh->setInterval(50);
    connect(TimerHigh, &QTimer::timeout, this, &ZorvMeter::TimerHigh_Timer);
    min_ = 0;
    max_ = 100;
    minPos_ = 0;
    maxPos_ = 270;
    setMeterType(0);
    setViisariLength(defaultViisariLength);
    relayout();
    TimerHigh->start();
}

QPointF ZorvMeter::pointAt(double angle, double r, double cx, double cy) {
    // Turns clockwise degrees from straight down into the counter-clockwise angle that cos and sin
    // expect. Angle 0 becomes -90 degrees, whose sine of -1 gives y = cy * (1 + r), below the
    // centre; angle 90 becomes -180 and points left.
    const float theta = static_cast<float>(-(angle + 90) * 3.14159265 / 180);
    return {cx * (1 + r * std::cos(double(theta))), cy * (1 - r * std::sin(double(theta)))};
}

QPointF ZorvMeter::centre() const {
    return {static_cast<float>(width() / 2.0), static_cast<float>(height() / 2.0)};
}

QLineF ZorvMeter::needleAt(double angle) const {
    const QPointF c = centre();
    return {pointAt(angle, needleStart, c.x(), c.y()), pointAt(angle, needleLength_, c.x(), c.y())};
}

// With the rpm preset, 4500 gives 4500 / 9000 * 270 = 135 degrees.
void ZorvMeter::setValue(double v) {
    // Negated on purpose: every comparison with NaN is false, so a plain v < min_ would let NaN
    // through to the angle.
    if (!(v >= min_)) v = min_;
    if (v > max_) v = max_;
    // Degrees from straight down: MinPos at Min, MaxPos at Max.
    angle_ = minPos_ + checkedDivide(v - min_, max_ - min_) * (maxPos_ - minPos_);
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
    // Range and sweep must be in place before setValue, which clamps to them and divides by the
    // range.
    if (type != 2) {
        min_ = 0;
        max_ = type == 1 ? 9000 : 3;
        minPos_ = 0;
        maxPos_ = 270;
        setValue(min_);
        // drawNeedles only ever raises the peak, so a peak left from the former range has to be
        // pulled down here.
        peakAngle_ = toInt16(angle_);
        setBackPicture(type == 1 ? rpmFace() : boostFace());
    }
    drawNeedles();
}

void ZorvMeter::setBackPicture(const QImage& picture) {
    face_ = picture;
    // The kept pixmap still shows the former picture and has to go before the next paint.
    faceAtSize_.drop();
    relayout();
}

void ZorvMeter::relayout() {
    // The width decides here. A nested call through resizeEvent finds equal sides and resizes no
    // more.
    if (height() != width()) resize(width(), width());
    drawNeedles();
}

void ZorvMeter::drawNeedles() {
    // Equality counts too, so each redraw at the peak starts the hold afresh. With the peak at
    // 100, an angle of 120 moves it to 120 and sets the count to 10.
    if (angle_ >= peakAngle_) {
        peakAngle_ = toInt16(angle_);
        holdCount_ = peakHoldTicks;
    }
    ++redraws_;
    update();
}

void ZorvMeter::TimerHigh_Timer() {
    // The hold lasts 10 ticks of 50 ms, half a second; after that the peak sinks one degree per
    // tick, 20 degrees a second. A fall from 200 to 180 thus takes 1.5 seconds with the hold.
    // While the needle stands at the peak, neither branch runs.
    if (angle_ < peakAngle_ && holdCount_ == 0) {
        peakAngle_ = int16_t(peakAngle_ - 1);
        update();
    } else if (angle_ < peakAngle_) {
        holdCount_ = int16_t(holdCount_ - 1);
    }
}

void ZorvMeter::loadDesign(const QVariantMap& design) {
    // The fields are written directly: setMeterType would replace a loaded range with its preset,
    // and the other setters would redraw.
    min_ = design.value(QStringLiteral("Min"), 0.0).toDouble();
    max_ = design.value(QStringLiteral("Max"), 100.0).toDouble();
    minPos_ = design.value(QStringLiteral("MinPos"), 0.0).toDouble();
    maxPos_ = design.value(QStringLiteral("MaxPos"), 270.0).toDouble();
    meterType_ = design.value(QStringLiteral("MeterType"), 0).toInt();
    value_ = design.value(QStringLiteral("Value"), 0.0).toDouble();
    lastDrawn_ = value_;
    needleLength_ = design.value(QStringLiteral("ViisariLength"), defaultViisariLength).toDouble();
}

QVariantMap ZorvMeter::saveDesign() const {
    QVariantMap design;
    // The defaults given to keep must match those in loadDesign, because a key left out here comes
    // back as the default there.
    auto keep = [&](const char* key, double v, double defaultValue) {
        if (v != defaultValue) design.insert(QString::fromLatin1(key), v);
    };
    keep("Value", value_, 0);
    keep("Min", min_, 0);
    keep("Max", max_, 100);
    keep("MinPos", minPos_, 0);
    keep("MaxPos", maxPos_, 270);
    if (meterType_ != 0) design.insert(QStringLiteral("MeterType"), meterType_);
    keep("ViisariLength", needleLength_, defaultViisariLength);
    return design;
}

void ZorvMeter::resizeEvent(QResizeEvent*) {
    relayout();
}
void ZorvMeter::showEvent(QShowEvent*) {
    relayout();
}

void ZorvMeter::changeEvent(QEvent* event) {
    // The face is kept over the window's background, whose colour may have changed with the
    // palette.
    if (event->type() == QEvent::PaletteChange) faceAtSize_.drop();
    QWidget::changeEvent(event);
}

void ZorvMeter::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.drawPixmap(0, 0, faceAtSize_.at(*this, [this](QPainter& face) {
        if (face_.isNull()) return;
        const qreal ratio = devicePixelRatioF();
        // Scaled in device pixels to stay sharp: a control 200 wide at ratio 2 gets an image 400
        // wide, and the ratio set on it makes it cover 200 again.
        QImage scaled = face_.scaled(size() * ratio, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        scaled.setDevicePixelRatio(ratio);
        face.drawImage(QPointF(0, 0), scaled);
    }));
    p.setRenderHint(QPainter::Antialiasing);
    // The peak needle under the main one, so that the main needle shows when both stand together.
    p.setPen(QPen(QColor(0, 0, 255), 2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(peakNeedleLine());
    p.setPen(QPen(QColor(255, 0, 0), 3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(needleLine());
}
