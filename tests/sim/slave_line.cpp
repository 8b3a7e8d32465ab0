/*
 * Drives one end of a terminal line for the tests, sending and receiving raw bytes or whole
 * frames. The descriptor does not block, so waiting is done with poll against a deadline and a
 * silent peer cannot hang a test. Failures to open or write are recorded as test failures; the
 * reading methods just return what arrived, which the caller must check.
 */
#include "slave_line.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

SlaveLine::SlaveLine(const std::string& path) {
    // Without O_NONBLOCK a read or write could wait past the deadlines below. O_NOCTTY keeps the
    // line from becoming the process's controlling terminal, and O_CLOEXEC keeps programs started
    // later from holding it open.
    fd_ = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0) {
        // Records the failure without throwing, so the object still exists with fd_ at -1 and
        // isOpen() false.
        ADD_FAILURE() << "cannot open " << path << ": " << std::strerror(errno);
        return;
    }
    termios settings{};
    if (tcgetattr(fd_, &settings) == 0) {
        // Raw mode turns off echo, line buffering and character translation, which would alter
        // binary frames.
        cfmakeraw(&settings);
        tcsetattr(fd_, TCSANOW, &settings);
    }
}

SlaveLine::~SlaveLine() {
    close();
}

void SlaveLine::close() {
    if (fd_ >= 0) {
        ::close(fd_);
        // Makes a second close do nothing, such as the destructor's after a test has closed the
        // line itself.
        fd_ = -1;
    }
}

void SlaveLine::write(std::span<const std::uint8_t> bytes, bool oneByteAtATime) {
    std::size_t done = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(lineTimeoutMs);
    while (done < bytes.size()) {
        const std::size_t chunk = oneByteAtATime ? 1 : bytes.size() - done;
        const ssize_t n = ::write(fd_, bytes.data() + done, chunk);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        // A full output buffer is no failure until the deadline: wait up to 50 ms for room, then
        // try the rest again.
        if (n < 0 && (errno == EAGAIN || errno == EINTR) && std::chrono::steady_clock::now() < deadline) {
            pollfd p{fd_, POLLOUT, 0};
            ::poll(&p, 1, 50);
            continue;
        }
        ADD_FAILURE() << "write to the slave failed: " << std::strerror(errno);
        return;
    }
}

void SlaveLine::writeFrame(std::uint8_t command, std::vector<std::uint8_t> data) {
    write(ecusim::encodeFrame(command, data));
}

std::vector<std::uint8_t>
SlaveLine::readUntil(const std::function<bool(const std::vector<std::uint8_t>&)>& done, int timeoutMs) {
    std::vector<std::uint8_t> bytes;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // done is asked before the first read, so a condition that holds for no bytes returns at once.
    while (!done(bytes)) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now())
                .count();
        if (left <= 0) break;
        pollfd p{fd_, POLLIN, 0};
        // A timeout or an interrupted wait goes back to the deadline check.
        if (::poll(&p, 1, static_cast<int>(left)) <= 0) continue;
        // Testing for data, not for the hang-up, still collects bytes that arrived before the
        // other end closed.
        if (!(p.revents & POLLIN)) break; // hung up
        std::uint8_t buffer[512];
        const ssize_t n = ::read(fd_, buffer, sizeof buffer);
        if (n <= 0) break;
        bytes.insert(bytes.end(), buffer, buffer + n);
    }
    return bytes;
}

// The caller's decoder keeps a half-received frame for the next call. The result can exceed count,
// because all bytes already read are decoded, or fall short when time runs out.
std::vector<ecusim::Frame> SlaveLine::readFrames(std::size_t count, ecusim::FrameDecoder& decoder,
                                                 int timeoutMs) {
    std::vector<ecusim::Frame> frames;
    std::size_t decoded = 0; // readUntil hands over everything read so far
    readUntil(
        [&](const std::vector<std::uint8_t>& bytes) {
            for (; decoded < bytes.size(); ++decoded)
                if (auto f = decoder.push(bytes[decoded])) frames.push_back(std::move(*f));
            return frames.size() >= count;
        },
        timeoutMs);
    return frames;
}

// The decoder lasts for this call only, so the start of an unfinished frame is lost with it.
std::vector<ecusim::Frame> SlaveLine::readFrames(std::size_t count, int timeoutMs) {
    ecusim::FrameDecoder decoder;
    return readFrames(count, decoder, timeoutMs);
}

bool SlaveLine::waitForHangUp(int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, 50) <= 0) continue;
        if (p.revents & (POLLHUP | POLLERR)) return true;
        // Pending input is read and thrown away, so that the end of file or EIO behind it can be
        // reached.
        std::uint8_t buffer[64];
        const ssize_t n = ::read(fd_, buffer, sizeof buffer);
        if (n == 0 || (n < 0 && errno == EIO)) return true;
    }
    return false;
}

bool SlaveLine::setSpeed(int baud) {
    return setTerminalSpeed(fd_, baud);
}

bool SlaveLine::setStandardSpeed(unsigned speed) {
    termios settings{};
    // Starting from the current settings keeps the raw mode set by the constructor.
    if (tcgetattr(fd_, &settings) != 0) return false;
    cfsetispeed(&settings, speed);
    cfsetospeed(&settings, speed);
    return tcsetattr(fd_, TCSANOW, &settings) == 0;
}
