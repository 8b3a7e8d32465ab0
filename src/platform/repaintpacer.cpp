#include "repaintpacer.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

RepaintPacer::RepaintPacer(QWidget* window, int frameMs)
    : QObject(window), window_(window), frameMs_(frameMs) {
    due_.setSingleShot(true);
    due_.setTimerType(Qt::PreciseTimer);
    connect(&due_, &QTimer::timeout, this, &RepaintPacer::repaintNow);
    window->installEventFilter(this);
}

bool RepaintPacer::eventFilter(QObject* watched, QEvent* event) {
    // A window's repaint of its dirty widgets comes as an update request to the window itself.
    if (watched != window_ || event->type() != QEvent::UpdateRequest || passing_) return false;
    if (due_.isActive()) {
        ++heldBack_;
        return true; // the frame already due paints this change too
    }
    const qint64 since = sinceRepaint_.isValid() ? sinceRepaint_.elapsed() : frameMs_;
    if (since >= frameMs_) {
        ++repaints_;
        sinceRepaint_.start();
        return false;
    }
    ++heldBack_;
    due_.start(int(frameMs_ - since));
    return true;
}

void RepaintPacer::repaintNow() {
    ++repaints_;
    sinceRepaint_.start();
    // The window took no repaint since it asked: it asks no more until it has had one.
    QEvent request(QEvent::UpdateRequest);
    passing_ = true;
    QCoreApplication::sendEvent(window_, &request);
    passing_ = false;
}
