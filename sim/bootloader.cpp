/*
 * Simulates the serial bootloader of an ECU: an accepted request starts a restart, after which
 * received bytes are taken as command characters and then as S-record lines that fill a flash map.
 * takeRequest or enter begins a session, take runs its bytes through the mode machine, and
 * takeLineLocked handles each finished line until an end record returns the mode to firmware.
 * Session state, flash, guard and fault settings share one mutex; the methods ending in Locked
 * expect the caller to hold it. Changes made by requests and received bytes are announced through
 * changed_, which waitFor sleeps on.
 */
#include "sim/bootloader.h"

#include <algorithm>
#include <utility>

namespace ecusim {

namespace {

// Longer than any record can be (two characters of type, 255 bytes as hex, a carriage return):
// the rest of such a line is not kept and the line is refused.
constexpr std::size_t maxLineLength = 600;
constexpr int maxRestartDelayMs = 60000;

int nibble(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Address bytes of each record type; 0 for a type the bootloader does not know.
std::size_t addressWidth(char type) {
    switch (type) {
    case '0':
    case '1':
    case '5':
    case '9':
        return 2;
    case '2':
    case '6':
    case '8':
        return 3;
    case '3':
    case '7':
        return 4;
    default:
        return 0;
    }
}

void append(std::vector<std::uint8_t>& to, std::string_view text) {
    to.insert(to.end(), text.begin(), text.end());
}

} // namespace

// Returns nothing for a malformed line, so a caller sees one kind of refusal whatever was wrong.
// One trailing carriage return is tolerated. The minimum of four characters guarantees that the
// count byte read as bytes[0] exists.
std::optional<SimRecord> parseSimRecord(std::string_view line) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.size() < 4 || line[0] != 'S') return std::nullopt;
    const std::size_t width = addressWidth(line[1]);
    const std::string_view hex = line.substr(2);
    if (width == 0 || hex.size() % 2 != 0) return std::nullopt;
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        const int high = nibble(hex[i]);
        const int low = nibble(hex[i + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        bytes.push_back(static_cast<std::uint8_t>(high * 16 + low));
    }
    const std::size_t count = bytes[0];
    // The count covers address, data and checksum but not itself, and must at least hold the
    // address and the checksum; otherwise the data range taken below would run backwards.
    if (count != bytes.size() - 1 || count < width + 1) return std::nullopt;
    unsigned sum = 0;
    for (std::uint8_t b : bytes)
        sum += b;
    // Count, address, data and checksum must add up to 0xFF in the low byte: S9030000FC gives 03 +
    // 00 + 00 + FC = FF.
    if ((sum & 0xFF) != 0xFF) return std::nullopt;
    SimRecord record;
    record.type = line[1];
    for (std::size_t i = 1; i <= width; ++i)
        record.address = (record.address << 8) | bytes[i];
    record.data.assign(bytes.begin() + static_cast<std::ptrdiff_t>(1 + width), bytes.end() - 1);
    return record;
}

// The first failed check names the refusal, so a request wrong in both guard and speed is recorded
// as wrongGuard. The length is compared first because std::equal reads as many guard bytes as the
// data has. A refusal leaves the current mode alone.
bool Bootloader::takeRequest(std::span<const std::uint8_t> data, int baud, Clock::time_point now) {
    std::lock_guard lock(mutex_);
    std::optional<BootRequestRefusal> refusal;
    if (data.size() != guard_.size())
        refusal = BootRequestRefusal::wrongLength;
    else if (!std::equal(data.begin(), data.end(), guard_.begin()))
        refusal = BootRequestRefusal::wrongGuard;
    else if (baud != requestBaud)
        refusal = BootRequestRefusal::wrongSpeed;
    if (refusal) {
        state_.refusedRequests.push_back({{data.begin(), data.end()}, baud, *refusal});
        changed_.notify_all();
        return false;
    }
    enterLocked(baud, now);
    return true;
}

void Bootloader::enter(int baud, Clock::time_point now) {
    std::lock_guard lock(mutex_);
    enterLocked(baud, now);
}

// Starts a new session's records, while flash_, refusedRequests and the programmings count carry
// over. speeds is left with exactly one entry, which take relies on to spot the first answered
// poke.
void Bootloader::enterLocked(int baud, Clock::time_point now) {
    state_.mode = BootMode::restarting;
    ++state_.entries;
    state_.pokes = 0;
    state_.lines.clear();
    state_.refusedLines.clear();
    state_.speeds = {{BootMode::restarting, baud}};
    readyAt_ = now + std::chrono::milliseconds(restartDelayMs_);
    pending_.clear();
    changed_.notify_all();
}

bool Bootloader::active() const {
    std::lock_guard lock(mutex_);
    return state_.mode != BootMode::firmware;
}

// The end of the restart is worked out from the clock when someone asks; no timer changes the
// mode. take stores the result, the const readers only report it.
BootMode Bootloader::modeLocked(Clock::time_point now) const {
    if (state_.mode == BootMode::restarting && now >= readyAt_) return BootMode::waitingForCommand;
    return state_.mode;
}

// Stops after the byte that ends the session or hangs up, so consumed tells the caller how many
// bytes were used; the rest are left untouched. The mode is brought up to date once, so a whole
// batch is judged by the same time.
BootReaction Bootloader::take(std::span<const std::uint8_t> bytes, int baud, Clock::time_point now) {
    std::lock_guard lock(mutex_);
    BootReaction reaction;
    state_.mode = modeLocked(now);
    for (const std::uint8_t byte : bytes) {
        if (state_.mode == BootMode::firmware || reaction.hangUp) break;
        ++reaction.consumed;
        // A UART at 57600 makes nothing of characters sent at another speed.
        if (baud != lineBaud) {
            ++state_.garbledBytes;
            continue;
        }
        switch (state_.mode) {
        case BootMode::restarting:
        case BootMode::waitingForCommand:
            if (byte == 'i') ++state_.pokes;
            // Pokes are counted even while restarting or silent, but get no answer then, and an
            // 'f' is ignored as well.
            if (state_.mode == BootMode::restarting || faults_.silent) break;
            if (byte == 'i') {
                if (state_.speeds.size() == 1) state_.speeds.push_back({BootMode::waitingForCommand, baud});
                reaction.reply.push_back('>');
            } else if (byte == 'f') {
                state_.speeds.push_back({BootMode::receivingLines, baud});
                state_.mode = BootMode::receivingLines;
                reaction.reply.push_back('_');
            }
            break;
        case BootMode::receivingLines:
            if (byte != '\n') {
                // Lets one character more than the limit in, so an overlong line ends up with 601
                // characters and takeLineLocked can tell it from one that fits.
                if (pending_.size() <= maxLineLength) pending_.push_back(static_cast<char>(byte));
                break;
            }
            takeLineLocked(reaction, baud);
            break;
        case BootMode::firmware:
            break;
        }
    }
    changed_.notify_all();
    return reaction;
}

void Bootloader::takeLineLocked(BootReaction& reaction, int baud) {
    const std::string line = std::exchange(pending_, std::string());
    state_.lines.push_back(line);
    const int number = static_cast<int>(state_.lines.size());
    if (faults_.answeredLines >= 0 && number > faults_.answeredLines) return;
    std::optional<SimRecord> record;
    if (line.size() <= maxLineLength && !faults_.refusedLines.contains(number)) record = parseSimRecord(line);
    // Only S1 to S3 carry data for the flash; S0, S5 and S6 are just acknowledged.
    if (record && record->type >= '1' && record->type <= '3') {
        for (std::size_t i = 0; i < record->data.size(); ++i)
            flash_[record->address + static_cast<std::uint32_t>(i)] = record->data[i];
    }
    // Comes after the flash write and before any reply, so a good data line that hangs up is
    // programmed yet never acknowledged.
    if (number == faults_.hangUpAtLine) {
        reaction.hangUp = true;
        return;
    }
    // A refused line gets no reply byte and the mode stays, so the sender can send it again under
    // the next number.
    if (!record) {
        state_.refusedLines.push_back(number);
        return;
    }
    if (record->type >= '7') {
        reaction.reply.push_back('P');
        append(reaction.reply, closingText);
        reaction.restarted = true;
        state_.speeds.push_back({BootMode::firmware, baud});
        state_.mode = BootMode::firmware;
        ++state_.programmings;
        return;
    }
    reaction.reply.push_back('.');
}

Bootloader::Guard Bootloader::guard() const {
    std::lock_guard lock(mutex_);
    return guard_;
}

void Bootloader::setGuard(const Guard& guard) {
    std::lock_guard lock(mutex_);
    guard_ = guard;
}

int Bootloader::restartDelayMs() const {
    std::lock_guard lock(mutex_);
    return restartDelayMs_;
}

// Takes effect at the next entry, since a restart under way already has its readyAt_. Values are
// clamped: -5 becomes 0 and 90000 becomes 60000.
void Bootloader::setRestartDelayMs(int ms) {
    std::lock_guard lock(mutex_);
    restartDelayMs_ = std::clamp(ms, 0, maxRestartDelayMs);
}

BootloaderFaults Bootloader::faults() const {
    std::lock_guard lock(mutex_);
    return faults_;
}

void Bootloader::setFaults(const BootloaderFaults& faults) {
    std::lock_guard lock(mutex_);
    faults_ = faults;
}

BootloaderState Bootloader::state() const {
    std::lock_guard lock(mutex_);
    BootloaderState copy = state_;
    copy.mode = modeLocked(Clock::now());
    return copy;
}

BootMode Bootloader::mode() const {
    std::lock_guard lock(mutex_);
    return modeLocked(Clock::now());
}

// The predicate gets a copy of the state with the mode as of now and runs with the mutex held. The
// result is the predicate's last answer, also at the timeout; a negative timeout counts as 0.
bool Bootloader::waitFor(const std::function<bool(const BootloaderState&)>& predicate, int timeoutMs) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::milliseconds(std::max(timeoutMs, 0)), [&] {
        BootloaderState copy = state_;
        copy.mode = modeLocked(Clock::now());
        return predicate(copy);
    });
}

std::map<std::uint32_t, std::uint8_t> Bootloader::flash() const {
    std::lock_guard lock(mutex_);
    return flash_;
}

std::vector<std::uint8_t> Bootloader::flashBytes(std::uint32_t address, std::size_t count,
                                                 std::uint8_t blank) const {
    std::lock_guard lock(mutex_);
    std::vector<std::uint8_t> out(count, blank);
    // lower_bound keeps the subtraction from going below zero, and comparing the offset avoids
    // address + count wrapping at the top of the range. With address 0x100 and count 4, a byte at
    // 0x102 lands in out[2]; addresses never programmed keep blank.
    for (auto it = flash_.lower_bound(address); it != flash_.end() && it->first - address < count; ++it)
        out[it->first - address] = it->second;
    return out;
}

} // namespace ecusim
