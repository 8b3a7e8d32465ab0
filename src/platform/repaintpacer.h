#pragma once
// Paces the repaints of a top-level window to at most one per frame.
//
// A widget's update() only marks it dirty and asks its window for one repaint, which the next
// pass of the event loop carries out: a repaint of every dirty widget and a flush of the window
// to the display server, which waits for the server. When the window's contents change more
// often than a screen can show (a live record every 10 ms, and the receive handler pumps events
// after each), every change would be painted and flushed on its own. The pacer holds back a
// repaint asked for sooner than one frame after the last one and carries it out when the frame
// is due, so the changes in between are painted together. A repaint asked for later than that
// goes ahead at once, so a single change shows without delay.
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

class QWidget;

// The frame of the windows that show live records: they come every 10 ms at the fastest poll,
// more often than a screen shows a change.
constexpr int liveRepaintFrameMs = 40;

class RepaintPacer : public QObject {
    Q_OBJECT
  public:
    // Paces window's repaints to one per frameMs; the pacer belongs to the window.
    RepaintPacer(QWidget* window, int frameMs);

    int frameMs() const { return frameMs_; }
    // Repaints carried out, and repaints held back to the next frame (each held back repaint
    // still takes place, together with the ones asked for until then).
    long long repaints() const { return repaints_; }
    long long heldBack() const { return heldBack_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void repaintNow();

    QWidget* window_;
    int frameMs_;
    QElapsedTimer sinceRepaint_;
    QTimer due_;
    bool passing_ = false;
    long long repaints_ = 0;
    long long heldBack_ = 0;
};
