#include "sim/ecu_simulator.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <poll.h>
#include <stdexcept>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <system_error>
#include <unistd.h>

namespace ecusim {

namespace {

constexpr int idlePollMs = 100;
// While nobody has the slave side open the master reports a hang-up on every poll; look again
// this often instead of spinning (the slave's own open and writes wake the simulator sooner).
constexpr int absentPollMs = 20;
constexpr std::size_t rawLogLimit = 1 << 20;
constexpr int readsPerTurn = 16;
// A scope message is skipped while this much output waits for the program to read it.
constexpr std::size_t scopeBacklogLimit = 32 * 1024;
constexpr int maxScopeIntervalMs = 60000;

} // namespace

EcuSimulator::EcuSimulator() : EcuSimulator(std::make_shared<EcuModel>()) {}

EcuSimulator::EcuSimulator(std::shared_ptr<EcuModel> model) : model_(std::move(model)) {
    if (!model_) throw std::invalid_argument("EcuSimulator needs a model");
    wakeFd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (wakeFd_ < 0) throw std::system_error(errno, std::generic_category(), "eventfd");
    // A device hears a frame at the speed it was sent at. While nobody has the line open the
    // master cannot be watched (it reports a hang-up on every poll), so the slave's own open and
    // writes wake the simulator: bytes a program writes right after opening are read, with the
    // line's speed, before it can close and reopen at another speed. Without inotify the
    // simulator still looks every absentPollMs.
    slaveWatchFd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (slaveWatchFd_ >= 0 &&
        inotify_add_watch(slaveWatchFd_, pty_.slavePath().c_str(), IN_OPEN | IN_MODIFY) < 0) {
        ::close(slaveWatchFd_);
        slaveWatchFd_ = -1;
    }
    thread_ = std::thread([this] { serve(); });
}

EcuSimulator::~EcuSimulator() {
    stop();
    if (wakeFd_ >= 0) ::close(wakeFd_);
    if (slaveWatchFd_ >= 0) ::close(slaveWatchFd_);
}

const std::string& EcuSimulator::slavePath() const {
    return pty_.slavePath();
}

int EcuSimulator::currentBaud() const {
    std::lock_guard lock(mutex_);
    return pty_.currentBaud();
}

void EcuSimulator::setResponder(std::uint8_t command, Responder responder) {
    std::lock_guard lock(mutex_);
    if (responder)
        responders_[command] = std::move(responder);
    else
        responders_.erase(command);
}

void EcuSimulator::clearResponders() {
    std::lock_guard lock(mutex_);
    responders_.clear();
}

void EcuSimulator::send(const Frame& frame) {
    std::vector<std::uint8_t> bytes;
    {
        std::lock_guard lock(mutex_);
        bytes = faults_.garbage;
    }
    const std::vector<std::uint8_t> encoded = encodeFrame(frame);
    bytes.insert(bytes.end(), encoded.begin(), encoded.end());
    schedule(std::move(bytes), Clock::now());
}

void EcuSimulator::sendRaw(std::vector<std::uint8_t> bytes) {
    schedule(std::move(bytes), Clock::now());
}

void EcuSimulator::sendDeviceStarted(std::uint8_t cause) {
    // Under the scope lock, so that the stream the restart ends makes no further message.
    Frame frame;
    {
        std::lock_guard scopeLock(scopeMutex_);
        frame = model_->restart(cause);
    }
    send(frame);
}

void EcuSimulator::sendFaultEvent(const FaultEvent& event) {
    send(faultEventMessage(event));
}

void EcuSimulator::sendFaultEvent(std::uint8_t kind, std::uint16_t first, std::uint16_t second) {
    send(faultEventMessage(kind, first, second));
}

void EcuSimulator::sendText(std::string_view text) {
    send(textMessage(text));
}

void EcuSimulator::sendC0(std::vector<std::uint8_t> data) {
    send(c0Message(std::move(data)));
}

void EcuSimulator::startScopeStream() {
    {
        std::lock_guard scopeLock(scopeMutex_);
        model_->setScopeStreaming(true);
    }
    wake();
}

void EcuSimulator::stopScopeStream() {
    std::lock_guard scopeLock(scopeMutex_);
    model_->setScopeStreaming(false);
}

bool EcuSimulator::scopeStreaming() const {
    return model_->scopeStreaming();
}

void EcuSimulator::setScopeIntervalMs(int ms) {
    {
        std::lock_guard scopeLock(scopeMutex_);
        scopeIntervalMs_ = std::clamp(ms, 1, maxScopeIntervalMs);
        scopeNextDue_.reset(); // the new pace starts now
    }
    wake();
}

int EcuSimulator::scopeIntervalMs() const {
    std::lock_guard scopeLock(scopeMutex_);
    return scopeIntervalMs_;
}

std::uint64_t EcuSimulator::scopeMessagesSent() const {
    std::lock_guard lock(mutex_);
    return scopeMessagesSent_;
}

std::uint64_t EcuSimulator::scopeMessagesSkipped() const {
    std::lock_guard lock(mutex_);
    return scopeMessagesSkipped_;
}

std::vector<ReceivedFrame> EcuSimulator::received() const {
    std::lock_guard lock(mutex_);
    return received_;
}

void EcuSimulator::clearReceived() {
    std::lock_guard lock(mutex_);
    received_.clear();
    raw_.clear();
}

bool EcuSimulator::waitForFrames(std::size_t count, int timeoutMs) const {
    return waitFor([count](const std::vector<ReceivedFrame>& frames) { return frames.size() >= count; },
                   timeoutMs);
}

bool EcuSimulator::waitForCommand(std::uint8_t command, std::size_t count, int timeoutMs) const {
    return waitFor(
        [command, count](const std::vector<ReceivedFrame>& frames) {
            return static_cast<std::size_t>(
                       std::count_if(frames.begin(), frames.end(),
                                     [command](const auto& f) { return f.command == command; })) >= count;
        },
        timeoutMs);
}

bool EcuSimulator::waitFor(const FramePredicate& predicate, int timeoutMs) const {
    std::unique_lock lock(mutex_);
    return recordChanged_.wait_for(lock, std::chrono::milliseconds(std::max(timeoutMs, 0)),
                                   [&] { return predicate(received_); });
}

bool EcuSimulator::isConnected() const {
    std::lock_guard lock(mutex_);
    return connected_;
}

bool EcuSimulator::waitForConnection(bool connected, int timeoutMs) const {
    std::unique_lock lock(mutex_);
    return recordChanged_.wait_for(lock, std::chrono::milliseconds(std::max(timeoutMs, 0)),
                                   [&] { return connected_ == connected; });
}

std::vector<std::uint8_t> EcuSimulator::rawReceived() const {
    std::lock_guard lock(mutex_);
    return raw_;
}

std::uint64_t EcuSimulator::bytesReceived() const {
    std::lock_guard lock(mutex_);
    return bytesReceived_;
}

std::uint64_t EcuSimulator::bytesSent() const {
    std::lock_guard lock(mutex_);
    return bytesSent_;
}

std::uint64_t EcuSimulator::checkErrors() const {
    std::lock_guard lock(mutex_);
    return checkErrors_;
}

std::uint64_t EcuSimulator::bytesLost() const {
    std::lock_guard lock(mutex_);
    return bytesLost_;
}

bool EcuSimulator::waitForBytesLost(std::uint64_t count, int timeoutMs) const {
    std::unique_lock lock(mutex_);
    return recordChanged_.wait_for(lock, std::chrono::milliseconds(std::max(timeoutMs, 0)),
                                   [&] { return bytesLost_ >= count; });
}

void EcuSimulator::setSilent(bool silent) {
    std::lock_guard lock(mutex_);
    faults_.silent = silent;
}

void EcuSimulator::silenceAfter(std::uint8_t command, int count) {
    std::lock_guard lock(mutex_);
    faults_.silenceCommand = command;
    faults_.answersBeforeSilence = std::max(count, 0);
}

void EcuSimulator::deafAfter(std::uint8_t command, int count) {
    std::lock_guard lock(mutex_);
    faults_.deafCommand = command;
    faults_.framesBeforeDeafness = std::max(count, 0);
    faults_.deaf = count <= 0;
}

void EcuSimulator::hangUpAfter(std::uint8_t command, int count) {
    if (count <= 0) return hangUp();
    std::lock_guard lock(mutex_);
    faults_.hangUpCommand = command;
    faults_.framesBeforeHangUp = count;
}

void EcuSimulator::leaveUnanswered(std::uint8_t command) {
    std::lock_guard lock(mutex_);
    faults_.unansweredCommand = command;
}

void EcuSimulator::dropNextAnswers(int count) {
    std::lock_guard lock(mutex_);
    faults_.dropAnswers = std::max(count, 0);
}

void EcuSimulator::corruptNextAnswers(int count) {
    std::lock_guard lock(mutex_);
    faults_.corruptAnswers = std::max(count, 0);
}

void EcuSimulator::setGarbage(std::vector<std::uint8_t> bytes) {
    std::lock_guard lock(mutex_);
    faults_.garbage = std::move(bytes);
}

void EcuSimulator::setAnswerDelayMs(int ms) {
    std::lock_guard lock(mutex_);
    faults_.answerDelayMs = std::max(ms, 0);
}

void EcuSimulator::hangUp() {
    std::unique_lock lock(mutex_);
    if (faults_.hungUp) return;
    // The serving thread owns the master while it runs: let it close the line, unless this is
    // that thread (a responder hanging up) or it has ended.
    if (threadExited_ || std::this_thread::get_id() == servingThreadId_) {
        closeLineLocked();
        return;
    }
    hangUpRequested_ = true;
    lock.unlock();
    wake();
    lock.lock();
    hungUpChanged_.wait(lock, [this] { return faults_.hungUp; });
}

bool EcuSimulator::isHungUp() const {
    std::lock_guard lock(mutex_);
    return faults_.hungUp;
}

FaultSettings EcuSimulator::faults() const {
    std::lock_guard lock(mutex_);
    return faults_;
}

void EcuSimulator::clearFaults() {
    std::lock_guard lock(mutex_);
    const bool hungUp = faults_.hungUp;
    faults_ = FaultSettings{};
    faults_.hungUp = hungUp;
}

void EcuSimulator::stop() {
    bool onServingThread = false;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        onServingThread = std::this_thread::get_id() == servingThreadId_;
    }
    wake();
    // A responder that stops the simulator only asks; the owner's stop() or destructor joins.
    if (onServingThread) return;
    std::lock_guard joinLock(joinMutex_);
    if (thread_.joinable()) thread_.join();
}

void EcuSimulator::wake() {
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = ::write(wakeFd_, &one, sizeof one);
}

void EcuSimulator::schedule(std::vector<std::uint8_t> bytes, Clock::time_point due) {
    if (bytes.empty()) return;
    {
        std::lock_guard lock(mutex_);
        if (faults_.hungUp || !connected_) return;
        outgoing_.emplace(due, std::move(bytes));
    }
    wake();
}

// Runs on the serving thread, or on any thread once that has ended.
void EcuSimulator::closeLineLocked() {
    pty_.close();
    faults_.hungUp = true;
    hangUpRequested_ = false;
    connected_ = false;
    outgoing_.clear();
    writeBuffer_.clear();
    hungUpChanged_.notify_all();
    recordChanged_.notify_all();
}

int EcuSimulator::pollTimeoutLocked(Clock::time_point now) const {
    if (outgoing_.empty()) return idlePollMs;
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(outgoing_.begin()->first - now).count();
    return static_cast<int>(std::clamp<long long>(wait, 0, idlePollMs));
}

// Serving thread only. The model's lock and mutex_ are taken inside the scope lock, one at a
// time, so the model is never called with mutex_ held.
int EcuSimulator::serveScope() {
    std::lock_guard scopeLock(scopeMutex_);
    const bool streaming = model_->scopeStreaming();
    bool hungUp = false;
    {
        std::lock_guard lock(mutex_);
        hungUp = faults_.hungUp;
    }
    if (!streaming || hungUp) {
        scopeNextDue_.reset();
        return -1;
    }
    const auto now = Clock::now();
    const auto interval = std::chrono::milliseconds(scopeIntervalMs_);
    if (!scopeNextDue_) scopeNextDue_ = now;
    if (now >= *scopeNextDue_) {
        // One message per turn of the clock; after a stall the stream goes on from now rather
        // than catching up in a burst.
        *scopeNextDue_ += interval;
        if (*scopeNextDue_ <= now) *scopeNextDue_ = now + interval;
        std::optional<Frame> frame;
        try {
            frame = model_->nextScopeMessage(); // the signal moves on whether or not it is sent
        } catch (const std::exception& e) {
            std::fprintf(stderr, "velkora-ecusim: scope stream: %s\n", e.what());
        }
        const bool room = writeBuffer_.size() < scopeBacklogLimit;
        std::vector<std::uint8_t> encoded;
        if (frame && room && frame->data.size() <= maxEncodedLength) encoded = encodeFrame(*frame);
        std::lock_guard lock(mutex_);
        if (!encoded.empty() && !faults_.hungUp && connected_) {
            std::vector<std::uint8_t> bytes = faults_.garbage;
            bytes.insert(bytes.end(), encoded.begin(), encoded.end());
            outgoing_.emplace(now, std::move(bytes));
            ++scopeMessagesSent_;
        } else {
            ++scopeMessagesSkipped_;
        }
    }
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(*scopeNextDue_ - now).count();
    return static_cast<int>(std::clamp<long long>(wait, 0, idlePollMs));
}

void EcuSimulator::serve() {
    {
        std::lock_guard lock(mutex_);
        servingThreadId_ = std::this_thread::get_id();
    }
    for (;;) {
        const int scopeWaitMs = serveScope();
        int timeoutMs = idlePollMs;
        bool hungUp = false;
        {
            std::lock_guard lock(mutex_);
            if (hangUpRequested_) closeLineLocked();
            if (stopping_) {
                threadExited_ = true;
                return;
            }
            hungUp = faults_.hungUp;
            const auto now = Clock::now();
            while (!outgoing_.empty() && outgoing_.begin()->first <= now) {
                auto& bytes = outgoing_.begin()->second;
                if (!peerAbsent_) writeBuffer_.insert(writeBuffer_.end(), bytes.begin(), bytes.end());
                outgoing_.erase(outgoing_.begin());
            }
            timeoutMs = pollTimeoutLocked(now);
        }

        const int master = pty_.masterFd();
        const bool watchMaster = !hungUp && !peerAbsent_;
        if (!watchMaster) timeoutMs = hungUp ? idlePollMs : std::min(timeoutMs, absentPollMs);
        if (!hungUp && scopeWaitMs >= 0) timeoutMs = std::min(timeoutMs, scopeWaitMs);
        pollfd fds[3] = {
            {watchMaster ? master : -1, static_cast<short>(POLLIN | (writeBuffer_.empty() ? 0 : POLLOUT)), 0},
            {wakeFd_, POLLIN, 0},
            {slaveWatchFd_, POLLIN, 0},
        };
        const int ready = ::poll(fds, 3, timeoutMs);
        if (ready < 0 && errno != EINTR) {
            // Nothing sensible to do but not to spin.
            std::this_thread::sleep_for(std::chrono::milliseconds(absentPollMs));
            continue;
        }
        if (fds[1].revents & POLLIN) {
            std::uint64_t count = 0;
            [[maybe_unused]] const ssize_t n = ::read(wakeFd_, &count, sizeof count);
        }
        const bool slaveTouched = (fds[2].revents & POLLIN) != 0;
        if (slaveTouched) {
            alignas(inotify_event) char events[4096];
            while (::read(slaveWatchFd_, events, sizeof events) > 0) {
            }
        }
        if (hungUp) continue;
        // While nobody is connected this is the brief look that notices the program opening the
        // slave again (the read no longer fails).
        if (!watchMaster || slaveTouched || (fds[0].revents & (POLLIN | POLLHUP | POLLERR))) readInput();
        if (!peerAbsent_ && !writeBuffer_.empty()) flushWrites();
    }
}

void EcuSimulator::setPeerAbsent(bool absent) {
    if (absent == peerAbsent_) return;
    peerAbsent_ = absent;
    {
        std::lock_guard lock(mutex_);
        connected_ = !absent;
        if (absent) writeBuffer_.clear(); // an unconnected line loses what is sent on it
    }
    recordChanged_.notify_all();
}

void EcuSimulator::readInput() {
    std::uint8_t buffer[4096];
    for (int turn = 0; turn < readsPerTurn; ++turn) {
        // A responder may have hung up the line while the last bytes were handled.
        const int master = pty_.masterFd();
        if (master < 0) return;
        const ssize_t n = ::read(master, buffer, sizeof buffer);
        if (n > 0) {
            // The speed the bytes came at is the line's as they are taken off it, not as a
            // frame completes after the bytes before it were handled.
            const int baud = pty_.currentBaud();
            setPeerAbsent(false);
            handleInput(buffer, static_cast<std::size_t>(n), baud);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            setPeerAbsent(false);
            return;
        }
        // End of file or EIO: the program has not opened the slave side, or closed it.
        setPeerAbsent(true);
        return;
    }
}

void EcuSimulator::handleInput(const std::uint8_t* bytes, std::size_t count, int baud) {
    {
        std::lock_guard lock(mutex_);
        if (faults_.deaf) {
            bytesLost_ += count;
            recordChanged_.notify_all();
            return;
        }
        bytesReceived_ += count;
        raw_.insert(raw_.end(), bytes, bytes + count);
        if (raw_.size() > rawLogLimit)
            raw_.erase(raw_.begin(), raw_.begin() + static_cast<std::ptrdiff_t>(raw_.size() - rawLogLimit));
    }
    for (std::size_t i = 0; i < count; ++i) {
        if (bootloader_.active()) {
            i += feedBootloader(bytes + i, count - i, baud);
            if (i >= count || isHungUp()) return;
        }
        std::optional<Frame> frame = decoder_.push(bytes[i]);
        bool silent = false;
        bool deafened = false;
        bool unanswered = false;
        bool hangUpNow = false;
        bool enteredBootloader = false;
        Responder responder;
        {
            std::lock_guard lock(mutex_);
            checkErrors_ = decoder_.checkErrors();
            if (!frame) continue;
            // Decided before the frame shows in the record, so that whoever sees the request sees
            // its effect.
            if (frame->command == req::reqBootloader)
                enteredBootloader = bootloader_.takeRequest(frame->data, baud, Clock::now());
            ReceivedFrame record;
            record.command = frame->command;
            record.data = frame->data;
            record.time = Clock::now();
            received_.push_back(std::move(record));
            // Decided together with the record, so a test that sees the request recorded and then
            // changes silence or responders does not race with this request's answer.
            if (faults_.answersBeforeSilence >= 0 && frame->command == faults_.silenceCommand &&
                faults_.answersBeforeSilence-- == 0)
                faults_.silent = true;
            silent = faults_.silent;
            if (faults_.framesBeforeDeafness > 0 && frame->command == faults_.deafCommand &&
                --faults_.framesBeforeDeafness == 0) {
                // The rest of this read arrived after the cut: it was never heard.
                const std::size_t rest = count - i - 1;
                faults_.deaf = true;
                bytesReceived_ -= rest;
                bytesLost_ += rest;
                raw_.resize(raw_.size() - std::min(rest, raw_.size()));
                deafened = true;
            }
            unanswered = faults_.unansweredCommand == frame->command;
            if (faults_.framesBeforeHangUp > 0 && frame->command == faults_.hangUpCommand &&
                --faults_.framesBeforeHangUp == 0) {
                // The rest of this read came after the line went: it never arrived.
                const std::size_t rest = count - i - 1;
                bytesReceived_ -= rest;
                raw_.resize(raw_.size() - std::min(rest, raw_.size()));
                hangUpNow = true;
            }
            if (auto it = responders_.find(frame->command); it != responders_.end()) responder = it->second;
        }
        recordChanged_.notify_all();
        if (enteredBootloader) stopScopeStream();
        if (!silent) answer(*frame, responder, unanswered);
        if (hangUpNow) {
            // The rest of this read, and every answer still waiting, go with the line.
            hangUp();
            return;
        }
        if (deafened) {
            // Hearing again starts at a frame's beginning.
            decoder_.reset();
            return;
        }
    }
}

std::size_t EcuSimulator::feedBootloader(const std::uint8_t* bytes, std::size_t count, int baud) {
    const BootReaction reaction = bootloader_.take({bytes, count}, baud, Clock::now());
    sendRaw(reaction.reply);
    if (reaction.restarted) {
        decoder_.reset();
        sendDeviceStarted(resetCause::external);
    }
    if (reaction.hangUp) hangUp();
    return reaction.consumed;
}

void EcuSimulator::powerCycleToBootloader() {
    bootloader_.enter(currentBaud(), Clock::now());
    stopScopeStream();
}

void EcuSimulator::answer(const Frame& request, const Responder& responder, bool unanswered) {
    std::vector<Frame> reply;
    try {
        reply = responder ? responder(request) : model_->answer(request);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "velkora-ecusim: answering command 0x%02X failed: %s\n", request.command,
                     e.what());
        return;
    }
    if (reply.empty() || unanswered) return;

    std::lock_guard lock(mutex_);
    if (faults_.hungUp) return;
    if (faults_.dropAnswers > 0) {
        --faults_.dropAnswers;
        return;
    }
    const bool corrupt = faults_.corruptAnswers > 0;
    if (corrupt) --faults_.corruptAnswers;
    std::vector<std::uint8_t> bytes;
    for (const Frame& frame : reply) {
        if (frame.data.size() > maxEncodedLength) {
            std::fprintf(stderr, "velkora-ecusim: answer 0x%02X of %zu bytes is too long, not sent\n",
                         frame.command, frame.data.size());
            continue;
        }
        std::vector<std::uint8_t> encoded = encodeFrame(frame);
        if (corrupt) encoded.back() = static_cast<std::uint8_t>(encoded.back() + 1);
        bytes.insert(bytes.end(), faults_.garbage.begin(), faults_.garbage.end());
        bytes.insert(bytes.end(), encoded.begin(), encoded.end());
    }
    if (bytes.empty()) return;
    // Answers keep their order even when the delay is shortened between them.
    const auto due =
        std::max(Clock::now() + std::chrono::milliseconds(faults_.answerDelayMs), lastAnswerDue_);
    lastAnswerDue_ = due;
    outgoing_.emplace(due, std::move(bytes));
}

void EcuSimulator::flushWrites() {
    const int master = pty_.masterFd();
    if (master < 0) return;
    bool lost = false;
    {
        // Written and counted under the lock, so that whoever has read the bytes sees them counted.
        std::lock_guard lock(mutex_);
        std::size_t written = 0;
        while (written < writeBuffer_.size()) {
            const ssize_t n = ::write(master, writeBuffer_.data() + written, writeBuffer_.size() - written);
            if (n > 0) {
                written += static_cast<std::size_t>(n);
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
            lost = true;
            break;
        }
        bytesSent_ += written;
        if (!lost)
            writeBuffer_.erase(writeBuffer_.begin(),
                               writeBuffer_.begin() + static_cast<std::ptrdiff_t>(written));
    }
    // The slave side went away: what was not written is lost, as on a real line.
    if (lost) setPeerAbsent(true);
}

} // namespace ecusim
