#pragma once
// Clicks as a user's click comes while live records flow: posted while the receiver dispatches
// a live record, the press and release reach the button in the receiver's closing event pass,
// so the button's whole handler runs nested inside a receive event. And a log of every window
// title the program sets, for tests that must see no "DONE" after a transfer was cut.
#include "app/frmZorv2.h"
#include "e2e/pty_bench.h"
#include "link/dispatcher.h"
#include "platform/serialport.h"
#include "support/events.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <gtest/gtest.h>

class ReceiveClicks {
  public:
    // Takes the packet tap for as long as it lives; onFrame sees every frame it dispatches.
    explicit ReceiveClicks(frmZorv2& window) {
        // Connected after the main window's own handler: runs when a receive event has ended.
        endOfReceive_ = QObject::connect(window.MSComm1, &SerialPort::onComm, &window,
                                         [this] { insideReceive_ = false; });
        setPacketTap([this](uint8_t command, int32_t length, const std::vector<uint8_t>& data) {
            if (onFrame) onFrame(command, length, data);
            if (command != msgLiveData) return;
            ++liveRecords;
            if (!pending_) return;
            QAbstractButton* button = pending_;
            pending_ = nullptr;
            insideReceive_ = true;
            postClick(button);
        });
    }
    ~ReceiveClicks() {
        setPacketTap({});
        QObject::disconnect(endOfReceive_);
    }
    ReceiveClicks(const ReceiveClicks&) = delete;
    ReceiveClicks& operator=(const ReceiveClicks&) = delete;

    // Clicks button at the next live record and returns at once.
    void clickAtNextRecord(QAbstractButton* button) { pending_ = button; }

    // Clicks button once live records flow, and waits until its handler has returned. False when
    // the click did not come inside a receive event or never ended.
    bool clickDuringReceive(QAbstractButton* button) {
        ReleaseWatch watch(insideReceive_);
        button->installEventFilter(&watch);
        bool ended = false;
        const QMetaObject::Connection done =
            QObject::connect(button, &QAbstractButton::clicked, button, [&] { ended = true; });
        const int recordsBefore = liveRecords;
        // Live records are flowing before the click is posted.
        EXPECT_TRUE(waitForEvents([&] { return liveRecords >= recordsBefore + 2; }, lineTimeoutMs));
        clickAtNextRecord(button);
        const bool finished = waitForEvents([&] { return ended; }, lineTimeoutMs);
        QObject::disconnect(done);
        button->removeEventFilter(&watch);
        pending_ = nullptr;
        EXPECT_TRUE(watch.releasedInsideReceive) << "the click came outside a receive event";
        return finished && watch.releasedInsideReceive;
    }

    std::function<void(uint8_t, int32_t, const std::vector<uint8_t>&)> onFrame;
    int liveRecords = 0;

  private:
    // Notes whether a button's click arrives while the main window's receive handler runs.
    class ReleaseWatch : public QObject {
      public:
        explicit ReleaseWatch(const bool& insideReceive) : insideReceive_(insideReceive) {}
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::MouseButtonRelease) releasedInsideReceive = insideReceive_;
            return false;
        }
        bool releasedInsideReceive = false;

      private:
        const bool& insideReceive_;
    };

    QPointer<QAbstractButton> pending_;
    bool insideReceive_ = false;
    QMetaObject::Connection endOfReceive_;
};

// Every title a window of the program is given while it lives (the main window's caption is the
// program's status line).
class TitleLog : public QObject {
  public:
    TitleLog() { qApp->installEventFilter(this); }
    ~TitleLog() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() == QEvent::WindowTitleChange)
            if (auto* w = qobject_cast<QWidget*>(watched); w && w->isWindow()) titles << w->windowTitle();
        return false;
    }
    // The titles given that say a transfer is done.
    QStringList done() const { return titles.filter(QStringLiteral("DONE")); }
    QStringList titles;
};
