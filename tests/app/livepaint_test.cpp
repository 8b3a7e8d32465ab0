// What the live display costs to show, and how the main window starts: records repaint only
// what changed and at most once a frame, the gauges keep their faces, the older settings
// window is loaded only for a cell of its scale, the trend plots are drawn at the size the
// layout gives them, the program's icon, and the dial's white face.
#include "app/ZorvGauge.h"
#include "app/ZorvMeter.h"
#include "app/frmZorv2.h"
#include "app/main_window_bench.h"
#include "data/globals.h"
#include "legacy/frmMisc.h"
#include "link/binding.h"
#include "link/compacket.h"
#include "link/params.h"
#include "link/protocol.h"
#include "link/receiver.h"
#include "platform/pacer.h"
#include "platform/picturebox.h"
#include "platform/prompts.h"
#include "platform/repaintpacer.h"
#include "platform/serialport.h"
#include "support/events.h"
#include "support/program_state.h"
#include "support/windows.h"

#include <QApplication>
#include <QCheckBox>
#include <QDebug>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPaintEvent>
#include <QTimer>
#include <algorithm>
#include <gtest/gtest.h>
#include <map>
#include <memory>

namespace {

// Counts the events of the given kinds that reach the watched widgets.
class EventCounter : public QObject {
  public:
    EventCounter(std::initializer_list<QEvent::Type> kinds) : kinds_(kinds) {}
    void watch(QObject* o) { o->installEventFilter(this); }
    int count(QObject* o, QEvent::Type kind) const {
        const auto it = counts_.find({o, kind});
        return it == counts_.end() ? 0 : it->second;
    }
    void clear() { counts_.clear(); }

  protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::Paint && getenv("DEBUGPAINT"))
            qDebug() << o << static_cast<QPaintEvent*>(e)->region();
        for (QEvent::Type k : kinds_)
            if (e->type() == k) ++counts_[{o, k}];
        return false;
    }

  private:
    std::vector<QEvent::Type> kinds_;
    std::map<std::pair<QObject*, QEvent::Type>, int> counts_;
};

// Start-up state and the main window on an in-memory port.
class LivePaint : public ::testing::Test {
  protected:
    void SetUp() override {
        window = std::make_unique<frmZorv2>();
        port = quietOnMemoryPort(*window);
    }
    void TearDown() override {
        window.reset();
        unloadEveryWindow();
    }
    // One live record whose values all move with n, refreshed as the receive handler does it:
    // the refresh, then the handler's event pump.
    void record(int n) {
        for (int i = 0; i <= 26; ++i)
            parameterTable[size_t(i)].value = 10 + i + n % 50;
        parameterTable[20].value = n % 10;
        parameterTable[22].value = n % 2 ? 0x00C1 : 0x0041;
        window->updateData_new();
        QCoreApplication::processEvents();
    }
    void showWindow() {
        window->show();
        runEventsFor(100); // the first painting
    }

    ProgramStateGuard programState;
    ScriptedPrompts prompts;
    FastPacer pacer;
    std::unique_ptr<frmZorv2> window;
    MemorySerialPort* port = nullptr;
};

TEST_F(LivePaint, TheOlderSettingsWindowIsLoadedOnlyForACellOfItsScale) {
    const uint8_t lambdaType[] = {0x06, 0x02, 1, 0};
    const QByteArray read518 = comPacket(reqParamRead, lambdaType, 4);
    port->takeWritten();
    for (double outside : {12.0, -1.0, 10.0}) {
        parameterTable[20].value = outside;
        window->updateData_new();
        EXPECT_EQ(frmMisc::loaded(), nullptr) << "accelIndex " << outside;
        EXPECT_TRUE(port->takeWritten().isEmpty()) << "no read at 518";
    }

    parameterTable[20].value = 3;
    window->updateData_new();
    frmMisc* misc = frmMisc::loaded();
    ASSERT_NE(misc, nullptr);
    EXPECT_TRUE(misc->isHidden());
    EXPECT_EQ(port->takeWritten(), read518) << "its load asks for the lambda type";
    EXPECT_EQ(controlBackColor(misc->txtAccel[3]), QColor(255, 0, 0));

    // Loaded, it is only marked: an index outside the scale changes nothing, the same cell
    // again does not touch it, a new cell moves the mark.
    EventCounter palette({QEvent::PaletteChange});
    for (QLineEdit* cell : misc->txtAccel)
        palette.watch(cell);
    for (double index : {12.0, 3.0, 3.0}) {
        parameterTable[20].value = index;
        window->updateData_new();
    }
    for (QLineEdit* cell : misc->txtAccel)
        EXPECT_EQ(palette.count(cell, QEvent::PaletteChange), 0) << cell->property("index").toInt();
    parameterTable[20].value = 5;
    window->updateData_new();
    EXPECT_EQ(controlBackColor(misc->txtAccel[3]), QColor(255, 255, 255));
    EXPECT_EQ(controlBackColor(misc->txtAccel[5]), QColor(255, 0, 0));
    EXPECT_EQ(frmMisc::loaded(), misc);
    EXPECT_TRUE(port->takeWritten().isEmpty()) << "loaded once";

    // Closed by the user and loaded again by the next cell, it gets its mark back.
    frmMisc::unload();
    window->updateData_new();
    ASSERT_NE(frmMisc::loaded(), nullptr);
    EXPECT_EQ(controlBackColor(frmMisc::loaded()->txtAccel[5]), QColor(255, 0, 0));
}

TEST_F(LivePaint, NewValuesRepaintTheirLabelsAndNothingBehindThem) {
    showWindow();
    // A blinking text cursor would repaint its part of the window.
    if (QWidget* focused = QApplication::focusWidget()) focused->clearFocus();
    runEventsFor(50);
    EventCounter events({QEvent::Paint, QEvent::LayoutRequest});
    for (QWidget* w :
         std::initializer_list<QWidget*>{window.get(), window->FrameData, window->FrameLeds,
                                         window->lblValue[0], window->lblValueMux[0], window->ZorvGauge3})
        events.watch(w);
    for (int n = 1; n <= 12; ++n) {
        record(n);
        runEventsFor(10);
    }
    runEventsFor(100);
    EXPECT_GT(events.count(window->lblValue[0], QEvent::Paint), 0);
    EXPECT_GT(events.count(window->lblValueMux[0], QEvent::Paint), 0);
    EXPECT_EQ(events.count(window->FrameData, QEvent::Paint), 0) << "the value frame behind its labels";
    EXPECT_EQ(events.count(window.get(), QEvent::Paint), 0) << "the window behind labels, LEDs and gauges";
    EXPECT_EQ(events.count(window->FrameLeds, QEvent::Paint), 0) << "the LED frame behind its LEDs";
    for (QWidget* w : std::initializer_list<QWidget*>{window->FrameData, window.get(), window->ZorvGauge3})
        EXPECT_EQ(events.count(w, QEvent::LayoutRequest), 0)
            << w->objectName().toStdString() << ": a new text asks no layout";
}

// Keeps the text a label had when it was last painted.
class PaintedText : public QObject {
  public:
    explicit PaintedText(QLabel* label) { label->installEventFilter(this); }
    QString text;

  protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::Paint) text = static_cast<QLabel*>(o)->text();
        return false;
    }
};

TEST_F(LivePaint, RecordsFasterThanFramesArePaintedTogether) {
    showWindow();
    const RepaintPacer* pacer = window->findChild<RepaintPacer*>();
    ASSERT_NE(pacer, nullptr);
    EventCounter paints({QEvent::Paint});
    QLabel* rpm = window->lblValue[0];
    paints.watch(rpm);
    PaintedText shown(rpm);

    // Twenty records back to back, each followed by the receive handler's event pump.
    QElapsedTimer clock;
    clock.start();
    for (int n = 1; n <= 20; ++n)
        record(n);
    const qint64 elapsed = clock.elapsed();
    const int painted = paints.count(rpm, QEvent::Paint);
    EXPECT_LE(painted, elapsed / pacer->frameMs() + 2)
        << "at most one repaint a frame, in " << elapsed << " ms";
    EXPECT_GT(pacer->heldBack(), 0);

    // The last record's values are on the screen a frame later at the latest.
    runEventsFor(2 * pacer->frameMs() + 20);
    EXPECT_EQ(shown.text, rpm->text());
}

TEST_F(LivePaint, TheTrendPlotsAreDrawnAgainAtTheSizeTheLayoutGivesThem) {
    // The plot's box reaches down to B = height x 15 - 300 twips; its lower left corner is the
    // pixel (500 / 15, B / 15), which no trace covers.
    auto drawnForItsHeight = [](PictureBox* box) {
        const double B = box->height() * 15.0 - 300;
        const auto& ops = box->operations();
        const auto frame = std::find_if(ops.begin(), ops.end(), [](const PictureBox::Operation& op) {
            return op.kind == PictureBox::Operation::Kind::Rectangle;
        });
        const QColor corner = box->image().pixelColor(500 / 15, int(B / 15));
        return frame != ops.end() && frame->from.y() == B &&
               corner == QApplication::palette().color(QPalette::Button);
    };
    // Hidden at start-up, a box the layout resizes is drawn again when it is first shown.
    for (PictureBox* box : {window->picTrend, window->picTrend2}) {
        box->setRecording(true);
        box->resize(box->width(), box->height() + 60);
        EXPECT_FALSE(drawnForItsHeight(box)) << "the first drawing was at the design size";
    }
    showWindow();
    EXPECT_TRUE(drawnForItsHeight(window->picTrend));
    EXPECT_TRUE(drawnForItsHeight(window->picTrend2));

    // Shown, a new size redraws at once, the lower plot with the table it shows.
    window->chkSlowTrend->setChecked(true);
    window->chkScope->setChecked(true);
    window->picTrend2->resize(window->picTrend2->width(), window->picTrend2->height() - 30);
    EXPECT_TRUE(drawnForItsHeight(window->picTrend2));
    bool crank = false;
    for (const PictureBox::Operation& op : window->picTrend2->operations())
        crank = crank || op.text == "Crank";
    EXPECT_TRUE(crank) << "the scope table in slow mode with Scope ticked";
}

TEST_F(LivePaint, TheMainWindowHasTheProgramsIconAndTheOtherWindowsTakeIt) {
    const QIcon icon = window->windowIcon();
    ASSERT_FALSE(icon.isNull());
    EXPECT_EQ(QApplication::windowIcon().cacheKey(), icon.cacheKey());
    EXPECT_EQ(frmMisc::load().windowIcon().cacheKey(), icon.cacheKey());
    // Our own drawing: a dial with a red needle on a transparent ground.
    const QImage small = icon.pixmap(32, 32).toImage();
    ASSERT_EQ(small.size(), QSize(32, 32));
    EXPECT_EQ(small.pixelColor(0, 0).alpha(), 0) << "round";
    int red = 0;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            const QColor c = small.pixelColor(x, y);
            red += c.red() > 200 && c.green() < 90 && c.blue() < 90;
        }
    EXPECT_GT(red, 5);
}

// ---- The gauges ---------------------------------------------------------------------------

TEST(GaugeFaces, AreDrawnOncePerSizeWhileTheNeedlesMove) {
    ZorvMeter meter;
    meter.setMeterType(1);
    meter.resize(120, 120);
    ZorvGauge gauge;
    gauge.resize(150, 150);
    meter.show();
    gauge.show();
    runEventsFor(50);
    const long long meterFaces = meter.faceRenderCount(), gaugeFaces = gauge.faceRenderCount();
    EXPECT_EQ(meterFaces, 1);
    EXPECT_EQ(gaugeFaces, 1);
    const long long meterDraws = meter.redrawCount(), gaugeDraws = gauge.redrawCount();
    for (int v = 1; v <= 30; ++v) {
        meter.setValue(v * 250);
        gauge.setValue(v * 3);
        meter.repaint();
        gauge.repaint();
    }
    EXPECT_EQ(meter.redrawCount() - meterDraws, 30) << "every value drew the needles";
    EXPECT_EQ(gauge.redrawCount() - gaugeDraws, 30);
    EXPECT_EQ(meter.faceRenderCount(), meterFaces) << "over the face kept from before";
    EXPECT_EQ(gauge.faceRenderCount(), gaugeFaces);

    // A new size or a new face draws it again.
    meter.resize(100, 100);
    gauge.resize(130, 130);
    meter.repaint();
    gauge.repaint();
    EXPECT_EQ(meter.faceRenderCount(), meterFaces + 1);
    EXPECT_EQ(gauge.faceRenderCount(), gaugeFaces + 1);
    meter.setMeterType(0);
    meter.repaint();
    EXPECT_EQ(meter.faceRenderCount(), meterFaces + 2);
}

TEST(GaugeFaces, TheDialIsWhiteInsideItsRim) {
    ZorvGauge gauge;
    gauge.resize(150, 150);
    gauge.setValue(0);
    const QImage shot = gauge.grab().toImage();
    // Points of the dial that no tick, line, hand or label covers.
    for (const QPointF p : {ZorvGauge::pointAt(40, 0.45, 75, 75), ZorvGauge::pointAt(60, 0.45, 75, 75),
                            ZorvGauge::pointAt(25, 0.8, 75, 75)}) {
        EXPECT_EQ(shot.pixelColor(p.toPoint()), QColor(Qt::white)) << p.x() << ", " << p.y();
        EXPECT_EQ(shot.pixelColor(p.toPoint()), gauge.palette().color(QPalette::Base));
    }
    EXPECT_EQ(shot.pixelColor(1, 1), gauge.palette().color(QPalette::Window)) << "outside the dial";
    EXPECT_EQ(gauge.lblValue->grab().toImage().pixelColor(5, 5), QColor(Qt::white)) << "the number's box";
}

} // namespace
