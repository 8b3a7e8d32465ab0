#pragma once
// The ECU's serial bootloader as the simulator plays it. The running firmware restarts into it on
// a reboot request carrying the right guard (or the device is switched off and on); after its
// restart delay it answers the poke "i" with ">" and "f" with "_", then takes a Motorola S-record
// file line by line: each good line is acknowledged with "." and its data go into the flash
// image, the termination record gets the closing text and the firmware starts again. Its record
// parser is its own, apart from the program's checker, so that tests put two readings of the
// format against each other. Every public member takes the bootloader's lock: tests read and
// change it while the serving thread feeds it.
#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ecusim {

enum class BootMode {
    firmware,          // the ECU runs its program: framed requests and answers
    restarting,        // rebooting into the bootloader: nothing is answered yet
    waitingForCommand, // "i" gets ">", "f" gets "_"
    receivingLines,    // S-record lines, each up to a line feed
};

enum class BootRequestRefusal { wrongGuard, wrongLength, wrongSpeed };

// A reboot request the firmware did not obey: it stays in its program.
struct RefusedBootRequest {
    std::vector<std::uint8_t> data;
    int baud = 0;
    BootRequestRefusal reason = BootRequestRefusal::wrongGuard;
    bool operator==(const RefusedBootRequest&) const = default;
};

// The line speed the program had set when a stage began.
struct BootSpeed {
    BootMode mode = BootMode::firmware;
    int baud = 0;
    bool operator==(const BootSpeed&) const = default;
};

// One S-record as the bootloader reads it.
struct SimRecord {
    char type = '0'; // '0'..'9'
    std::uint32_t address = 0;
    std::vector<std::uint8_t> data;
};

// A line (without its line feed; one carriage return before it is allowed) as a record, or
// nothing when it is no good record: S0-S3 or S5-S9, hex pairs, a count that matches, the type's
// address width and a sum of all bytes from the count to the checksum of 0xFF.
std::optional<SimRecord> parseSimRecord(std::string_view line);

struct BootloaderFaults {
    bool silent = false;        // the bootloader never answers a poke
    int answeredLines = -1;     // after this many lines it stops: later lines get nothing (-1: never)
    std::set<int> refusedLines; // these lines (from 1) are refused even when good
    int hangUpAtLine = 0;       // as this line arrives (programmed, not acknowledged) the line drops

    bool operator==(const BootloaderFaults&) const = default;
};

// Everything readable but the flash image, in one consistent copy.
struct BootloaderState {
    BootMode mode = BootMode::firmware;
    int entries = 0;                // restarts into the bootloader
    int programmings = 0;           // files finished with a termination record
    int pokes = 0;                  // "i" received in the bootloader since it was last entered
    std::vector<std::string> lines; // every line since it was last entered, exact bytes, no line feed
    std::vector<int> refusedLines;  // numbers (from 1) of the lines that got no "."
    std::vector<BootSpeed> speeds;  // since it was last entered, from the reboot request on
    std::vector<RefusedBootRequest> refusedRequests;
    std::uint64_t garbledBytes = 0; // bytes that arrived at another speed than the bootloader's
};

// What the line must do after the bootloader took some input.
struct BootReaction {
    std::vector<std::uint8_t> reply;
    bool restarted = false; // the firmware runs again: its start message follows the reply
    bool hangUp = false;    // the line drops now
    // Input bytes the bootloader took; the rest (after a restart or a hang-up) are not its own.
    std::size_t consumed = 0;
};

class Bootloader {
  public:
    using Clock = std::chrono::steady_clock;
    using Guard = std::array<std::uint8_t, 4>;
    static constexpr Guard defaultGuard{0x56, 0x4C, 0x4B, 0x34};
    static constexpr int requestBaud = 115200; // the firmware obeys the reboot request at this speed
    static constexpr int lineBaud = 57600;     // the bootloader's own speed
    static constexpr int defaultRestartDelayMs = 300;
    // The text after "P" that closes a good file.
    static constexpr std::string_view closingText = "rogrammed successfully! Restarting device....";

    // A good reqBootloader frame arrived at this speed: true when the firmware restarts into the
    // bootloader; otherwise the request is recorded as refused.
    bool takeRequest(std::span<const std::uint8_t> data, int baud, Clock::time_point now);
    // Restarts into the bootloader whatever it was doing (a power cycle).
    void enter(int baud, Clock::time_point now);
    bool active() const;
    // Bytes from the line while active, at the speed the line has now.
    BootReaction take(std::span<const std::uint8_t> bytes, int baud, Clock::time_point now);

    Guard guard() const;
    void setGuard(const Guard& guard);
    int restartDelayMs() const;
    void setRestartDelayMs(int ms);
    BootloaderFaults faults() const;
    void setFaults(const BootloaderFaults& faults);

    BootloaderState state() const;
    BootMode mode() const;
    // True as soon as the state satisfies the predicate; false when timeoutMs passed first. The
    // predicate runs with the lock held, on a copy taken when the input last changed the state.
    bool waitFor(const std::function<bool(const BootloaderState&)>& predicate, int timeoutMs) const;
    // The flash image: every byte programmed so far, by address (kept across restarts).
    std::map<std::uint32_t, std::uint8_t> flash() const;
    // count bytes from address on; an address never programmed reads as blank.
    std::vector<std::uint8_t> flashBytes(std::uint32_t address, std::size_t count,
                                         std::uint8_t blank = 0xFF) const;

  private:
    BootMode modeLocked(Clock::time_point now) const;
    void enterLocked(int baud, Clock::time_point now);
    void takeLineLocked(BootReaction& reaction, int baud);

    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    Guard guard_ = defaultGuard;
    int restartDelayMs_ = defaultRestartDelayMs;
    BootloaderFaults faults_;
    BootloaderState state_;
    Clock::time_point readyAt_{};
    std::string pending_; // the line being received
    std::map<std::uint32_t, std::uint8_t> flash_;
};

} // namespace ecusim
