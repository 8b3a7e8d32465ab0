// Repaints of a window paced to one a frame: a change after a quiet frame shows at once, changes
// that come faster are held back and painted together when the frame is due.
#include "platform/repaintpacer.h"
#include "support/events.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

class CountingWidget : public QWidget {
  public:
    using QWidget::QWidget;
    int paints = 0;

  protected:
    void paintEvent(QPaintEvent*) override { ++paints; }
};

TEST(RepaintPacer, HoldsBackRepaintsAskedForWithinAFrameAndPaintsThemTogether) {
    constexpr int frame = 300;
    QWidget window;
    window.resize(200, 100);
    auto* child = new CountingWidget(&window);
    child->setGeometry(10, 10, 50, 50);
    auto* pacer = new RepaintPacer(&window, frame);
    window.show();
    runEventsFor(frame + 100);
    const long long shown = pacer->repaints();

    // The first change after a quiet frame is painted with the next pass of the event loop.
    child->paints = 0;
    child->update();
    QCoreApplication::processEvents();
    EXPECT_EQ(child->paints, 1);
    EXPECT_EQ(pacer->repaints(), shown + 1);

    // Changes within the frame wait for it, and are painted once.
    for (int i = 0; i < 10; ++i) {
        child->update();
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(child->paints, 1) << "held back";
    EXPECT_GE(pacer->heldBack(), 1);
    runEventsFor(frame + 100);
    EXPECT_EQ(child->paints, 2) << "painted together when the frame was due";
    EXPECT_EQ(pacer->repaints(), shown + 2);

    // After a quiet frame a change shows at once again.
    runEventsFor(frame + 50);
    child->update();
    QCoreApplication::processEvents();
    EXPECT_EQ(child->paints, 3);
}

} // namespace
