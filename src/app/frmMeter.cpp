/*
 * Moves needle meters with made-up values, each window feeding its own meter from a timer.
 * frmMeter keeps the swept value itself and reads the meter's range afresh on each tick, so a
 * newly picked preset changes the step at once; frmTestform keeps no count and adds to the value
 * the meter holds. frmMeter also ties its height to its width and sizes the meter from the result.
 */
#include "frmMeter.h"

#include "app/ZorvMeter.h"
#include "platform/twips.h"

#include <QComboBox>
#include <QResizeEvent>
#include <QTimer>
#include <algorithm>

namespace {
// The timer starts before the caller connects its slot; no tick is lost, since timeouts are
// delivered by the event loop and not during the constructor.
QTimer* runningTimer(QObject* parent, int interval) {
    auto* t = new QTimer(parent);
    t->setObjectName(QStringLiteral("Timer1"));
    t->setInterval(interval);
    t->start();
    return t;
}
} // namespace

frmMeter::frmMeter(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("frmMeter"));
    setWindowTitle(QStringLiteral("Form1"));
    setAttribute(Qt::WA_DeleteOnClose);
    Combo1 = new QComboBox(this);
    Combo1->setObjectName(QStringLiteral("Combo1"));
    Combo1->setGeometry(twipsToPixels(360), twipsToPixels(120), twipsToPixels(3615), twipsToPixels(315));
    ZorvMeter1 = new ZorvMeter(this);
    ZorvMeter1->setObjectName(QStringLiteral("ZorvMeter1"));
    ZorvMeter1->setViisariLength(0.7);
    Timer1 = runningTimer(this, 100);
    connect(Timer1, &QTimer::timeout, this, &frmMeter::Timer1_Timer);

    Combo1->addItems({QStringLiteral("Boost"), QStringLiteral("Rpm"), QStringLiteral("Throttle")});
    Combo1->setCurrentIndex(0);
    // The activated signal comes only from a user's choice, so setting the index above does not
    // call Combo1_Click.
    connect(Combo1, &QComboBox::activated, this, [this](int) { Combo1_Click(); });
    ZorvMeter1->move(twipsToPixels(100), twipsToPixels(300));
    resize(twipsToPixels(5175), twipsToPixels(4485));
}

void frmMeter::Combo1_Click() {
    ZorvMeter1->setMeterType(Combo1->currentIndex());
}

void frmMeter::Timer1_Timer() {
    try {
        valu += (ZorvMeter1->Max() - ZorvMeter1->Min()) / 100;
        ZorvMeter1->setValue(valu);
        // Past the top the needle returns to Min and the count to 0. On a scale of 0 to 200 the
        // step is 2.
        if (valu > ZorvMeter1->Max()) {
            ZorvMeter1->setValue(ZorvMeter1->Min());
            valu = 0;
        }
        // When Min lies above 0 the count starts below the scale, and the needle is held at Min
        // until the count has climbed there.
        if (valu < ZorvMeter1->Min()) ZorvMeter1->setValue(ZorvMeter1->Min());
    } catch (const std::exception&) {
        // A meter without a range shows nothing new; the next tick tries again.
    }
}

void frmMeter::resizeEvent(QResizeEvent*) {
    if (resizing_) return;
    resizing_ = true;
    double W = pixelsToTwips(width()), H = pixelsToTwips(height());
    // The inner height is kept 500 twips above the width by enlarging the side that falls short:
    // 5175 by 4485 becomes 5175 by 5675.
    if (H - 500 >= W)
        W = H - 500;
    else
        H = W + 500;
    const QSize wanted(twipsToPixels(W), twipsToPixels(H));
    if (wanted != size()) resize(wanted);
    // The meter makes itself square.
    const int side = std::max(twipsToPixels(W - 400), 1);
    ZorvMeter1->resize(side, side);
    resizing_ = false;
}

frmTestform::frmTestform(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("frmTestform"));
    setWindowTitle(QStringLiteral("Form1"));
    setAttribute(Qt::WA_DeleteOnClose);
    resize(twipsToPixels(7080), twipsToPixels(2655));
    ZorvMeter1 = new ZorvMeter(this);
    ZorvMeter1->setObjectName(QStringLiteral("ZorvMeter1"));
    ZorvMeter1->setGeometry(0, 0, twipsToPixels(2655), twipsToPixels(2655));
    ZorvMeter1->setViisariLength(0.7);
    Timer1 = runningTimer(this, 33);
    connect(Timer1, &QTimer::timeout, this, &frmTestform::Timer1_Timer);
}

void frmTestform::Timer1_Timer() {
    try {
        // On a scale of 0 to 100 one round takes 101 ticks, about 3.3 s: 100 steps up and one back
        // to Min.
        if (ZorvMeter1->Max() > ZorvMeter1->value())
            ZorvMeter1->setValue(ZorvMeter1->value() + 1);
        else
            ZorvMeter1->setValue(ZorvMeter1->Min());
    } catch (const std::exception&) {
    }
}
