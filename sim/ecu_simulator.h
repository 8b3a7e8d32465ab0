#pragma once
// The simulated ECU on a real pseudo-terminal: serves the master side on its own thread, records
// every frame the program sends, answers through scripted responders or the EcuModel, and
// injects line faults on request. Every public member may be called from any thread.
#include "sim/bootloader.h"
#include "sim/ecu_messages.h"
#include "sim/ecu_model.h"
#include "sim/pseudo_terminal.h"
#include "sim/sim_frame.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace ecusim {

// The line faults in force. Counts go down as answers are dropped or corrupted.
struct FaultSettings {
    bool silent = false;           // no answers at all (requests are still recorded)
    int answersBeforeSilence = -1; // requests of silenceCommand still answered; then silent
    std::uint8_t silenceCommand = 0;
    int dropAnswers = 0;               // answers still to be swallowed
    int corruptAnswers = 0;            // answers still to be sent with a wrong check byte
    std::vector<std::uint8_t> garbage; // sent before every frame while not empty
    int answerDelayMs = 0;             // wait before an answer goes out
    int framesBeforeDeafness = -1;     // frames of deafCommand still heard; then deaf
    std::uint8_t deafCommand = 0;
    bool deaf = false;           // every byte that arrives is thrown away, unrecorded and unanswered
    int framesBeforeHangUp = -1; // frames of hangUpCommand still taken; the line goes behind the last
    std::uint8_t hangUpCommand = 0;
    std::optional<std::uint8_t> unansweredCommand; // taken as usual, never answered
    bool hungUp = false;                           // the master side has been closed

    bool operator==(const FaultSettings&) const = default;
};

class EcuSimulator {
  public:
    // A responder returns the frames that answer a request (empty: no answer). It runs on the
    // serving thread, without the simulator's lock held, so it may call send() or the model.
    using Responder = std::function<std::vector<Frame>(const Frame&)>;
    // Called with the lock held: it must not call back into the simulator.
    using FramePredicate = std::function<bool(const std::vector<ReceivedFrame>&)>;

    // Opens the pseudo-terminal and starts serving at once; throws std::system_error when the
    // terminal cannot be opened.
    EcuSimulator();
    explicit EcuSimulator(std::shared_ptr<EcuModel> model);
    ~EcuSimulator(); // stops and joins the serving thread, closes the terminal
    EcuSimulator(const EcuSimulator&) = delete;
    EcuSimulator& operator=(const EcuSimulator&) = delete;

    // The device the program opens, e.g. /dev/pts/7.
    const std::string& slavePath() const;
    // The speed the program has set on its side of the line, in baud (-1 after a hang-up).
    int currentBaud() const;
    EcuModel& model() { return *model_; }

    // Scripted answers: the responder for a command takes precedence over the model. An empty
    // function removes it.
    void setResponder(std::uint8_t command, Responder responder);
    void clearResponders();

    // Whether the program has the slave side open. Noticed by the serving thread: a close at once,
    // an open within a few tens of milliseconds (or at its first byte).
    bool isConnected() const;
    bool waitForConnection(bool connected, int timeoutMs) const;

    // Unsolicited messages. send() frames the message (garbage, if set, goes before it); sendRaw()
    // puts the bytes on the line as they are. Neither is delayed, dropped or corrupted. Like any
    // output while nobody has the line open, they are lost when the program is not connected.
    void send(const Frame& frame);
    void sendRaw(std::vector<std::uint8_t> bytes);

    // The ECU's own messages, sent like send(). sendDeviceStarted restarts the model for the
    // cause (so a scope stream stops, as on a real restart) and sends the start message with
    // the model's identity.
    void sendDeviceStarted(std::uint8_t cause = resetCause::powerOn);
    void sendFaultEvent(const FaultEvent& event);
    void sendFaultEvent(std::uint8_t kind, std::uint16_t first, std::uint16_t second);
    void sendText(std::string_view text);
    void sendC0(std::vector<std::uint8_t> data = {});

    // The scope stream. While the model streams (after a reqScopeStart, or startScopeStream())
    // the serving thread sends the model's next msgScopeSamples every scopeIntervalMs(), the
    // first at once. Sent like send() (garbage goes before each); lost while nobody is connected,
    // and skipped while the program leaves more than a few tens of KiB unread, so a stream
    // nobody reads stays bounded. The protocol cannot stop it: stopScopeStream() is the test's
    // hand on the ECU. Once it returns no further message is made (one already made may still
    // be on its way). A change made on the model directly is noticed within 100 ms.
    void startScopeStream();
    void stopScopeStream();
    bool scopeStreaming() const;
    // 1..60000 ms, 20 unless set.
    void setScopeIntervalMs(int ms);
    int scopeIntervalMs() const;
    // Scope messages handed to the line so far, and those made but not sent (nobody connected,
    // or too much unread).
    std::uint64_t scopeMessagesSent() const;
    std::uint64_t scopeMessagesSkipped() const;

    // The record of what arrived: every good frame in order of arrival.
    std::vector<ReceivedFrame> received() const;
    // Forgets the recorded frames and raw bytes (the byte and error counters keep counting).
    void clearReceived();
    // True as soon as at least count frames are recorded; false when timeoutMs passed first.
    bool waitForFrames(std::size_t count, int timeoutMs) const;
    // True as soon as at least count frames of this command are recorded.
    bool waitForCommand(std::uint8_t command, std::size_t count, int timeoutMs) const;
    bool waitFor(const FramePredicate& predicate, int timeoutMs) const;
    // Every byte that arrived since the last clearReceived() (the most recent 1 MiB of them).
    std::vector<std::uint8_t> rawReceived() const;
    std::uint64_t bytesReceived() const;
    std::uint64_t bytesSent() const;
    // Frames from the program whose check byte did not match.
    std::uint64_t checkErrors() const;
    // Bytes that arrived while deaf and were thrown away (deafAfter).
    std::uint64_t bytesLost() const;
    // True as soon as at least count bytes were thrown away.
    bool waitForBytesLost(std::uint64_t count, int timeoutMs) const;

    // Fault injection, effective from the next request recorded (silence) or answered (the rest).
    void setSilent(bool silent);
    // Answers the next `count` requests of this command as usual, then falls silent as
    // setSilent(true) does (the line stays up: nothing tells the program).
    void silenceAfter(std::uint8_t command, int count);
    // Hears the next `count` frames of this command (and everything before them) as usual, the
    // last of them answered too, then hears nothing: every byte after that frame, also the rest
    // of the same read, is thrown away, neither recorded nor answered, as on a line cut right
    // behind it while the program goes on sending. The line stays up and answers already due
    // still go out; hangUp() is the cut the program notices. clearFaults() makes it hear again
    // from the next byte.
    void deafAfter(std::uint8_t command, int count);
    // Takes the next `count` frames of this command (and everything before them) as usual, the
    // last of them answered too, then hangs up right behind that frame, as an ECU that loses its
    // line or power: its answer and every other one not yet handed to the line are lost with
    // it, and nothing after it is heard.
    void hangUpAfter(std::uint8_t command, int count);
    // Takes every request of this command as the model does (a restart restarts the ECU) but
    // never answers one: an ECU that does not announce its restart.
    void leaveUnanswered(std::uint8_t command);
    void dropNextAnswers(int count);
    void corruptNextAnswers(int count);
    void setGarbage(std::vector<std::uint8_t> bytes);
    void setAnswerDelayMs(int ms);
    // Closes the master side: the program sees the line drop (EOF/EIO, POLLHUP). Final: nothing
    // more is read or sent. Returns once the terminal is closed.
    void hangUp();
    bool isHungUp() const;
    FaultSettings faults() const;
    // Silence, deafness, drops, corruption, garbage, delay, unanswered requests and a hang-up
    // still to come off (a hang-up that came stays).
    void clearFaults();

    // The bootloader. A good reqBootloader frame carrying its guard at 115200 baud restarts the
    // ECU into it (any other is only recorded there, and the ECU goes on); while it runs every
    // byte from the program goes to it instead of the frame decoder, nothing framed is answered
    // and the scope stream is off. A good file ends with the device-started message. Speeds are
    // read from the terminal as the bytes are taken off the line, so a program that reopens the
    // port at another speed right after writing may be seen at the new one; the bootloader
    // garbles what arrives at another speed than 57600.
    Bootloader& bootloader() { return bootloader_; }
    const Bootloader& bootloader() const { return bootloader_; }
    // Switching the device off and on: it comes up in its bootloader.
    void powerCycleToBootloader();

    // Stops serving and joins the thread; the terminal stays open until destruction.
    void stop();

  private:
    using Clock = std::chrono::steady_clock;

    void serve();
    void closeLineLocked();
    void readInput();
    void flushWrites();
    void setPeerAbsent(bool absent);
    // baud: the line's speed when the bytes were taken off it.
    void handleInput(const std::uint8_t* bytes, std::size_t count, int baud);
    // unanswered: the request is taken, its answer thrown away.
    void answer(const Frame& request, const Responder& responder, bool unanswered);
    // Hands input to the running bootloader; returns how many bytes it took.
    std::size_t feedBootloader(const std::uint8_t* bytes, std::size_t count, int baud);
    void schedule(std::vector<std::uint8_t> bytes, Clock::time_point due);
    void wake();
    int pollTimeoutLocked(Clock::time_point now) const;
    // Sends the scope message that is due; returns the milliseconds to the next one, -1 when
    // the stream is off.
    int serveScope();

    std::shared_ptr<EcuModel> model_;
    Bootloader bootloader_;
    PseudoTerminal pty_;
    int wakeFd_ = -1;
    int slaveWatchFd_ = -1; // inotify: the slave opened or written to

    mutable std::mutex mutex_;
    mutable std::condition_variable recordChanged_;
    std::condition_variable hungUpChanged_;
    std::vector<ReceivedFrame> received_;
    std::vector<std::uint8_t> raw_;
    std::uint64_t bytesReceived_ = 0;
    std::uint64_t bytesSent_ = 0;
    std::uint64_t checkErrors_ = 0;
    std::uint64_t bytesLost_ = 0;
    std::map<std::uint8_t, Responder> responders_;
    FaultSettings faults_;
    bool hangUpRequested_ = false;
    // Bytes waiting for their time, in the order they go out.
    std::multimap<Clock::time_point, std::vector<std::uint8_t>> outgoing_;
    Clock::time_point lastAnswerDue_{};
    bool stopping_ = false;
    bool threadExited_ = false;
    std::thread::id servingThreadId_;

    bool connected_ = false;

    // Serving thread only.
    FrameDecoder decoder_;
    std::vector<std::uint8_t> writeBuffer_;
    bool peerAbsent_ = true;

    // Taken before the model's lock and before mutex_, never after them.
    mutable std::mutex scopeMutex_;
    int scopeIntervalMs_ = 20;
    std::optional<Clock::time_point> scopeNextDue_;
    std::uint64_t scopeMessagesSent_ = 0; // these two under mutex_
    std::uint64_t scopeMessagesSkipped_ = 0;

    std::mutex joinMutex_;
    std::thread thread_;
};

} // namespace ecusim
