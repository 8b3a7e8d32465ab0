#pragma once
// Sleep and event pumping, through one replaceable pacer so tests can run paced sequences
// (transfers that sleep between requests) without real waiting.
class Pacer {
  public:
    virtual ~Pacer() = default;
    virtual void sleepMs(int ms) = 0;
    virtual void doEvents() = 0;
};

// Blocks the GUI thread for ms milliseconds, as the program's transfers expect.
void sleepMs(int ms);
// Lets pending window events run once (timers, clicks, receive events).
void doEvents();
// Installs a pacer (nullptr: the real one). Not owned.
void setPacer(Pacer* pacer);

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
};
