// The flasher's watchdog over an upload that lasts many of its intervals: every acknowledgement
// gives it a whole interval again, so a device that keeps acknowledging is programmed whatever
// the file's length, and one that falls silent fails one interval after its last acknowledgement.
// The upload runs on simulated time: the pacer's sleeps move the clock, the device answers each
// line some time after it, and the watchdog fires when its interval has passed on that clock.
#include "flasher_bench.h"
#include "platform/pacer.h"
#include "support/events.h"

#include <QCoreApplication>
#include <QProperty>
#include <QTimer>
#include <algorithm>
#include <gtest/gtest.h>
#include <optional>
#include <vector>

namespace {

constexpr qint64 watchdogMs = 3000;
// From ">" to the first line: "f" after 333 ms, then the upload timer's second after "_".
constexpr qint64 firstLineMs = 333 + 1000;

// The event loop as the upload sees it, on a clock of its own. A sleep moves the clock; a pass of
// events first delivers what the device sent by then and fires the watchdog if its interval has
// passed since it was last started, in the order they fall due, then runs the pending events.
// The watchdog's own QTimer never fires (the bench makes its windows at a scale that keeps them
// still): its starts and stops are followed through its active property.
class SimulatedTime : public Pacer {
  public:
    SimulatedTime(frmProg& window, MemorySerialPort& port) : window_(window), port_(port) {
        previous_ = setPacer(this);
        QTimer* watchdog = window.TimerdotNotReceived;
        following_ = watchdog->bindableActive().addNotifier([this, watchdog] {
            if (watchdog->isActive())
                due_ = now + watchdogMs; // (re)started: a whole interval from now
            else
                due_.reset();
        });
    }
    ~SimulatedTime() override { setPacer(previous_); }
    SimulatedTime(const SimulatedTime&) = delete;
    SimulatedTime& operator=(const SimulatedTime&) = delete;

    void sleepMs(int ms) override { now += ms; }
    void doEvents() override {
        for (;;) {
            const auto answer =
                std::min_element(answers_.begin(), answers_.end(),
                                 [](const auto& a, const auto& b) { return a.first < b.first; });
            const bool answerDue = answer != answers_.end() && answer->first <= now;
            const bool watchdogDue = due_ && *due_ <= now;
            if (watchdogDue && (!answerDue || *due_ < answer->first)) {
                fired.push_back(now);
                window_.TimerdotNotReceived_Timer();
                if (window_.TimerdotNotReceived->isActive()) due_ = now + watchdogMs;
            } else if (answerDue) {
                const QByteArray bytes = answer->second;
                if (bytes == ".") dots.push_back(now);
                answers_.erase(answer);
                if (port_.portOpen()) port_.feed(bytes);
            } else {
                break;
            }
        }
        QCoreApplication::processEvents();
    }

    // The device sends bytes afterMs from now.
    void answerLater(qint64 afterMs, const QByteArray& bytes) { answers_.emplace_back(now + afterMs, bytes); }

    qint64 now = 0;
    std::vector<qint64> dots;  // when each "." arrived
    std::vector<qint64> fired; // when the watchdog fired

  private:
    frmProg& window_;
    MemorySerialPort& port_;
    Pacer* previous_ = nullptr;
    std::optional<qint64> due_;
    std::vector<std::pair<qint64, QByteArray>> answers_;
    QPropertyNotifier following_;
};

class FlasherWatchdog : public ::testing::Test {
  protected:
    // A file of lines lines, chosen on an open port; the device acknowledges each of the first
    // acknowledged lines (all: -1) ackMs after it arrived, and is silent after them.
    void prepare(int lines, int acknowledged, qint64 ackMs) {
        bench.choose(bench.writeFile(joinLines(firmwareRecords(lines - 2))));
        bench.connect();
        time.emplace(*bench.window, *bench.port);
        bench.device.answeredLines = 0; // the scripted device's own dots would come at once
        bench.device.onLine = [this, acknowledged, ackMs](int line) {
            if (acknowledged < 0 || line <= acknowledged) time->answerLater(ackMs, ".");
        };
        QObject::connect(bench.window.get(), &QWidget::windowTitleChanged,
                         [this](const QString& t) { captions << t; });
    }
    // The handshake up to "_", then the upload from the moment its timer would fire.
    void upload() {
        bench.handshake();
        ASSERT_EQ(bench.window->currentFlashState(), 3);
        time->now += firstLineMs;
        bench.window->TimerSendFile_Timer();
    }

    FlasherBench bench;
    std::optional<SimulatedTime> time;
    QStringList captions;
};

TEST_F(FlasherWatchdog, AnUploadOfManyIntervalsAcknowledgedLineByLineIsProgrammed) {
    constexpr int lines = 40;
    prepare(lines, -1, 700);
    upload();
    ASSERT_EQ(bench.linesWritten().size(), static_cast<size_t>(lines));
    EXPECT_EQ(time->dots.size(), static_cast<size_t>(lines - 1)); // the last line is answered by "P..."
    EXPECT_GT(time->now, 8 * watchdogMs) << "the upload did not outlast the watchdog's interval";
    EXPECT_TRUE(time->fired.empty()) << "the watchdog fired at " << time->fired.front();
    EXPECT_TRUE(captions.contains("Velkora Tuner, PROGRAMMED"));
    EXPECT_EQ(bench.window->currentFlashState(), 0);
    EXPECT_FALSE(bench.window->TimerdotNotReceived->isActive());
    runQueuedPrompts();
    EXPECT_EQ(bench.messages(), std::vector<QString>{});
}

TEST_F(FlasherWatchdog, ADeviceFallingSilentFailsOneIntervalAfterItsLastAcknowledgement) {
    const struct {
        int acknowledged; // lines acknowledged before the device falls silent
        qint64 ackMs;
    } cases[] = {{0, 700}, {1, 700}, {3, 1500}, {12, 700}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.acknowledged << " lines acknowledged, " << c.ackMs << " ms each");
        prepare(30, c.acknowledged, c.ackMs);
        upload();
        ASSERT_EQ(time->dots.size(), static_cast<size_t>(c.acknowledged));
        // No dot at all: the interval runs from ">", at the clock's start.
        const qint64 lastAnswer = time->dots.empty() ? 0 : time->dots.back();
        ASSERT_EQ(time->fired.size(), 1u);
        // At the first pass of events once the interval is over; the upload pumps every few ms.
        EXPECT_GE(time->fired.front(), lastAnswer + watchdogMs);
        EXPECT_LT(time->fired.front(), lastAnswer + watchdogMs + 20);
        EXPECT_EQ(bench.linesWritten().size(), static_cast<size_t>(c.acknowledged + 1));
        EXPECT_TRUE(captions.contains("Velkora Tuner, Programming FAILLED"));
        EXPECT_EQ(bench.window->currentFlashState(), 0);
        EXPECT_TRUE(runQueuedPrompts());
        EXPECT_EQ(bench.messages(), std::vector<QString>{"Error: DOT Timeout"});

        // The next case starts from a new window.
        time.reset();
        bench.window.reset();
        bench.prompts.seen.clear();
        bench.writes.clear();
        bench.linesHeard = 0;
        captions.clear();
    }
}

} // namespace
