#pragma once
// Sleep and event pumping, through one replaceable pacer so tests can run paced sequences
// (transfers that sleep between requests) without real waiting.
#include <QByteArray>
#include <QObject>
#include <functional>
#include <string>
#include <vector>

class MemorySerialPort;

class Pacer {
  public:
    virtual ~Pacer() = default;
    virtual void sleepMs(int ms) = 0;
    virtual void doEvents() = 0;
    // The bounded wait for answers (awaitAnswers): by default its pauses and event pumps go
    // through this pacer's sleepMs and doEvents.
    virtual bool awaitAnswers(const std::function<bool()>& done, int timeoutMs);
};

// Blocks the GUI thread for ms milliseconds, as the program's transfers expect. A pause that
// follows a write to a serial line counts from that write: the line sees at least ms between it
// and whatever the caller writes next, and the work done since the write is not added on top.
void sleepMs(int ms);
// Tells the real pacer that bytes have just gone to a serial line (the serial port calls it).
void noteLineWrite();
// Lets pending window events run once (timers, clicks, receive events).
void doEvents();
// The event pass that ends a receive event: doEvents, except that bytes coming on a serial line
// during it are left to the receive event that follows (SerialPort::EventPass).
void doEventsAfterReceive();
// True while a loop is in the middle of a pass of events it let run (doEvents): a modal loop
// opened now would stall it until the user answers.
bool inEventPass();
// Runs events until done() holds or timeoutMs passed, sleeping in the event loop between events
// instead of spinning a core (done() is looked at again at least every few milliseconds, for
// conditions another thread changes). True when done() holds at the end.
bool waitForEvents(const std::function<bool()>& done, int timeoutMs);

// The bounded wait of a transfer for the answers to requests it sent without waiting for each
// (a map read's blocks, a read-all's values): lets events run, pausing answerPauseMs between
// the pumps, until done() holds or about timeoutMs have passed. True when done() holds at the
// end. done() is asked before each pause, so a transfer that got everything does not wait. The
// pause is short: the wait ends within a few milliseconds of the last answer, which on a line
// at speed comes a millisecond or two after its request, not a whole poll later.
inline constexpr int answerPauseMs = 5;
bool awaitAnswers(const std::function<bool()>& done, int timeoutMs);

// Installs a pacer (nullptr: the real one). Not owned. Returns the one it replaces.
Pacer* setPacer(Pacer* pacer);

// Pacer for tests: sleeps are counted and return at once, so a paced sequence runs at full
// speed. Like the real sleep, a sleep runs no events: a test sees exactly the re-entrancy the
// program has, where only doEvents lets timers and the serial line in.
class FastPacer : public Pacer {
  public:
    FastPacer() { setPacer(this); }
    ~FastPacer() override { setPacer(nullptr); }
    void sleepMs(int ms) override;
    void doEvents() override;
    long long totalSleptMs = 0;
    int sleeps = 0;
    int pumps = 0;
    // Runs at the start of every event pump, before the events: what a user does part-way
    // through a transfer (pressing Disconnect), at the moment the test picks.
    std::function<void()> beforeEvents;
};

// One step of a paced sequence as a RecordingPacer saw it.
struct PaceEntry {
    enum class Kind { Write, Sleep, Pump };
    Kind kind = Kind::Pump;
    QByteArray bytes; // Write: the bytes of one write to the watched port
    int ms = 0;       // Sleep: its length
    bool operator==(const PaceEntry&) const = default;
    // "write BB 57 00 06 ...", "sleep 5" or "pump".
    std::string text() const;
};

// Bytes as upper-case hex pairs separated by spaces: "BB 57 00 06".
std::string hexText(const QByteArray& bytes);

// Pacer for tests that check the pacing itself: every sleep (with its length) and every event
// pump is logged in order, interleaved with each write to a watched in-memory port, so a test
// can assert the exact sequence "frame, sleep 5, frame, sleep 5" on the line.
// A sleep is recorded and returns at once without running events, exactly as a real sleep runs
// none; a pump is recorded and then lets pending events run.
class RecordingPacer : public Pacer {
  public:
    // Installs itself for its lifetime (the pacer it replaced comes back afterwards) and records
    // the writes of port, when one is given.
    explicit RecordingPacer(MemorySerialPort* port = nullptr);
    ~RecordingPacer() override;
    RecordingPacer(const RecordingPacer&) = delete;
    RecordingPacer& operator=(const RecordingPacer&) = delete;

    // Records each write to port from now on, instead of the port watched before (nullptr:
    // none). A port destroyed while watched simply stops being recorded.
    void watch(MemorySerialPort* port);

    void sleepMs(int ms) override;
    void doEvents() override;

    const std::vector<PaceEntry>& entries() const { return entries_; }
    // The entries as text, one a row (see PaceEntry::text), for tables in assertions.
    std::vector<std::string> table() const;
    void clear() { entries_.clear(); }

  private:
    std::vector<PaceEntry> entries_;
    Pacer* previous_ = nullptr;
    QMetaObject::Connection watching_;
};
