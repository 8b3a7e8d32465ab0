#pragma once
// One transfer at a time: read-alls, write-alls, map transfers and uploads are loops that sleep
// and let events run, so a click during one could start another whose requests and answers
// would interleave with it. A sequence runs under a SequenceRun; while one holds, no other
// starts and the buttons that start sequences are disabled.
#include <QString>

class QWidget;

// The text a refused sequence shows.
inline const QString sequenceBusyText = QStringLiteral("Another transfer is running");

class SequenceRun {
  public:
    // Takes the program's one sequence slot when it is free.
    SequenceRun();
    // Frees the slot (when this run holds it) and gives the buttons back their earlier state.
    ~SequenceRun();
    SequenceRun(const SequenceRun&) = delete;
    SequenceRun& operator=(const SequenceRun&) = delete;

    // False when another sequence was running: the caller must not start.
    bool started() const { return held_; }
    explicit operator bool() const { return held_; }

    // True while any sequence runs.
    static bool running();

  private:
    bool held_ = false;
};

// A button (or any control) that starts a sequence: disabled while one runs. Forgotten by
// itself when it is destroyed.
void registerSequenceStarter(QWidget* control);
void unregisterSequenceStarter(QWidget* control);

// Start-up state (tests): nothing running, no registered controls.
void resetSequences();
