#pragma once
// The one serial-port object the program talks to the ECU through: port number, settings text
// ("57600,N,8,1"), open state, waiting-byte count, one-byte read, byte write and a receive event.
// Writes are handed to the operating system at once, so a caller's sleep really paces the line.
// The device is held exclusively while open. When the line is lost (device pulled, peer hung
// up, reads or writes failing) the port closes itself and says so once: nothing piles up
// behind a line that is gone.
#include <QByteArray>
#include <QObject>
#include <QString>
#include <cstdint>
#include <deque>
#include <memory>

class QSerialPort;

class SerialPort : public QObject {
    Q_OBJECT
  public:
    explicit SerialPort(QObject* parent = nullptr);
    ~SerialPort() override;

    // Errors name this control as their source.
    QString name() const { return QStringLiteral("MSComm1"); }

    int commPort() const { return commPort_; }
    void setCommPort(int n); // ProgramError 8002 when out of 1..255 or while open (8005)
    QString settings() const { return settings_; }
    void setSettings(const QString& text); // ProgramError 380 on a malformed text

    // False from the moment the line is lost.
    bool portOpen() const;
    // True from the moment the line is lost until its loss has been reported (lineLost).
    bool lossPending() const { return lost_; }
    // Reports a pending loss now rather than from the event loop: the device closes and
    // lineLost is raised before this returns. Nothing when no loss is pending.
    void reportPendingLoss();
    // Opens the device COMn resolves to with the current settings, or closes it. A loss still
    // pending is reported before the port opens again, so that its owner's lost-line steps
    // always run for the line that went.
    // Errors are ProgramErrors with a description that says what to do: a device another
    // program holds (its lock file, or its exclusive open) is reported as in use, and only a
    // real permission problem gets the hint about the dialout group.
    void setPortOpen(bool open);

    // The device the port number resolved to when it was last opened.
    QString devicePath() const { return devicePath_; }

    int inBufferCount();
    // The next waiting byte; ProgramError when the port is closed or nothing is waiting.
    uint8_t readByte();
    // ProgramError 8012 when closed (callers that must not fail check portOpen first): nothing
    // is queued for a port that is not open.
    void write(const QByteArray& bytes);
    void writeByte(uint8_t b) { write(QByteArray(1, static_cast<char>(b))); }
    // Bytes written that the operating system has not taken yet.
    qint64 bytesToWrite() const { return portOpen() ? backendBytesToWrite() : 0; }
    // Waits (at most timeoutMs) until every byte written has left the port, so that a close or
    // a change of speed right after cannot cut the last bytes off. Nothing for a closed port.
    void drainOutput(int timeoutMs);

    // The rate the open device really runs at, read from and set on the terminal itself, so
    // rates such as 76800 and 256000 reach adapters that allow them. False when the device
    // refuses (the callers turn that into their own errors).
    bool readDeviceBaud(int& baud);
    bool writeDeviceBaud(int baud);

    // Raises at once the receive events that bytes arriving during an event pass scheduled for
    // later: the pass that lets events run (doEvents) ends by taking in what came during it, as
    // a transfer's pause and pump expect, also nested inside a receive event.
    static void deliverWaitingInput();

    // Marks an event pass (doEvents) while it runs. The pass that ends a receive event
    // (closesReceive) takes in no bytes itself: what comes during it waits for the receive event
    // raised once the handler has returned, so a machine that handles records slower than they
    // come lags instead of nesting one receive event deeper with every record. A pass or an event
    // loop inside it (a transfer's pump or wait, a modal box) takes in bytes as every pass does,
    // so a transfer started there still gets its answers in its own pass.
    class EventPass {
      public:
        explicit EventPass(bool closesReceive);
        ~EventPass();
        EventPass(const EventPass&) = delete;
        EventPass& operator=(const EventPass&) = delete;
    };

  signals:
    // Raised when at least one byte is waiting. If the handler returns with bytes still waiting
    // (they arrived while it pumped events), another event follows at once: bytes never sit
    // unread until the next byte comes. A real device raises it from the event loop, so bytes
    // arriving while the handler pumps events raise it again there, nested.
    void onComm();
    // The line is gone: raised once, from the event loop, after the port has closed itself.
    // reason is the system's text for the failure.
    void lineLost(const QString& reason);

  protected:
    // Backend: a real device by default; an in-memory port overrides these.
    virtual void openBackend();
    virtual void closeBackend();
    virtual bool backendOpen() const;
    virtual qint64 backendAvailable();
    virtual int backendRead();
    virtual void backendWrite(const QByteArray& bytes);
    virtual qint64 backendBytesToWrite() const;
    virtual void backendDrain(int timeoutMs);
    virtual bool backendReadBaud(int& baud);
    virtual bool backendWriteBaud(int baud);

    // Subclasses call this when bytes arrive.
    void raiseComEvent();
    // Subclasses call this when their line is gone. From here on the port reads as closed;
    // the device itself is closed and lineLost raised once control is back in the event loop,
    // never inside the device's own notification.
    void reportLineLost(const QString& reason);

    int baudFromSettings() const { return baud_; }

  private:
    void scheduleDrain();
    void portErrorOccurred();
    // True while bytes are left to the receive event that follows the current one.
    static bool inputHeld();

    int commPort_ = 1;
    QString settings_ = QStringLiteral("9600,N,8,1");
    int baud_ = 9600;
    char parity_ = 'N';
    int dataBits_ = 8;
    QString stopBits_ = QStringLiteral("1");
    QString devicePath_;
    std::unique_ptr<QSerialPort> port_;
    void drainNow();

    bool drainScheduled_ = false;
    bool drainHeld_ = false; // a receive event was held back; raised when the holding pass ends
    bool lost_ = false;      // the line is gone; the device closes at the next turn of the event loop
    QString lostReason_;     // what the report of the pending loss will say
};

// A port whose line is a byte queue in memory: what is fed becomes waiting input, what is
// written is kept. Benchmarks and fuzzing drive the receiver through it.
class MemorySerialPort : public SerialPort {
    Q_OBJECT
  public:
    using SerialPort::SerialPort;
    void feed(const QByteArray& bytes, bool raiseEvent = true);
    QByteArray takeWritten();
    int baud = 57600;
    bool refuseBaud = false;
    // The port's state cannot be read (so neither the rate nor a change of it).
    bool refuseState = false;
    // The line drops as a pulled device or a hung-up peer drops it.
    void loseLine(const QString& reason) { reportLineLost(reason); }

  signals:
    // Each write as it happens (the bytes are kept for takeWritten as well), so a watcher can
    // place it among the sleeps and event pumps around it.
    void written(const QByteArray& bytes);

  protected:
    void openBackend() override { open_ = true; }
    void closeBackend() override { open_ = false; }
    bool backendOpen() const override { return open_; }
    qint64 backendAvailable() override { return static_cast<qint64>(input_.size() - pos_); }
    int backendRead() override;
    void backendWrite(const QByteArray& bytes) override;
    qint64 backendBytesToWrite() const override { return 0; }
    void backendDrain(int) override {}
    bool backendReadBaud(int& b) override {
        b = baud;
        return open_ && !refuseState;
    }
    bool backendWriteBaud(int b) override {
        if (refuseBaud || refuseState) return false;
        baud = b;
        return true;
    }

  private:
    bool open_ = false;
    QByteArray input_;
    qsizetype pos_ = 0;
    QByteArray written_;
};
