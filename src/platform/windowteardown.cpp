#include "platform/windowteardown.h"

#include <QApplication>
#include <QEvent>
#include <QSignalBlocker>
#include <QWidget>

namespace {

// Swallows the focus-out events of the controls it watches.
class FocusOutEater : public QObject {
  public:
    bool eventFilter(QObject*, QEvent* event) override { return event->type() == QEvent::FocusOut; }
};

} // namespace

void dropFocusForTeardown(QWidget* window) {
    QWidget* focused = QApplication::focusWidget();
    if (!focused || (focused != window && !window->isAncestorOf(focused))) return;
    // The filter installed last runs first, so the control's own filters never see the event.
    FocusOutEater eater;
    focused->installEventFilter(&eater);
    const QSignalBlocker quiet(focused);
    focused->clearFocus();
    focused->removeEventFilter(&eater);
}
