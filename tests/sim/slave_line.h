#pragma once
// The program's end of the simulator's line, opened with plain POSIX calls in raw mode, so the
// simulator's tests do not depend on the program's own serial code.
#include "sim/sim_frame.h"

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

constexpr int lineTimeoutMs = 5000;

class SlaveLine {
  public:
    explicit SlaveLine(const std::string& path);
    ~SlaveLine();
    SlaveLine(const SlaveLine&) = delete;
    SlaveLine& operator=(const SlaveLine&) = delete;

    bool isOpen() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    void close();

    // Writes every byte; oneByteAtATime writes them as separate writes, as the program does.
    void write(std::span<const std::uint8_t> bytes, bool oneByteAtATime = false);
    void writeFrame(std::uint8_t command, std::vector<std::uint8_t> data);

    // Reads until done(bytes read so far) holds or timeoutMs passed; returns what was read.
    std::vector<std::uint8_t> readUntil(const std::function<bool(const std::vector<std::uint8_t>&)>& done,
                                        int timeoutMs = lineTimeoutMs);
    // Reads until `decoder` has produced count good frames (or the time is up).
    std::vector<ecusim::Frame> readFrames(std::size_t count, ecusim::FrameDecoder& decoder,
                                          int timeoutMs = lineTimeoutMs);
    std::vector<ecusim::Frame> readFrames(std::size_t count, int timeoutMs = lineTimeoutMs);

    // True when the line hung up (POLLHUP, end of file or EIO) within timeoutMs.
    bool waitForHangUp(int timeoutMs = lineTimeoutMs);

    // Sets the line speed through termios2 (any rate); false when the terminal refused it.
    bool setSpeed(int baud);
    // Sets a standard speed through <termios.h> (speed is a Bxxx constant).
    bool setStandardSpeed(unsigned speed);

  private:
    int fd_ = -1;
};

// Defined apart from <termios.h>: termios2 comes from <asm/termbits.h>.
bool setTerminalSpeed(int fd, int baud);
