#pragma once
// A pseudo-terminal pair seen from the master side: the simulator reads and writes the master,
// the program opens the slave (e.g. /dev/pts/7) as if it were a serial port.
#include <string>

namespace ecusim {

class PseudoTerminal {
  public:
    // Opens a new pair in raw mode with a non-blocking master; throws std::system_error on failure.
    PseudoTerminal();
    ~PseudoTerminal();
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    int masterFd() const { return master_; }
    const std::string& slavePath() const { return slavePath_; }
    bool isOpen() const { return master_ >= 0; }
    // Closes the master: the slave side sees the line hang up. Safe to call twice.
    void close();
    // Speed the slave side has set, in baud; -1 once closed.
    int currentBaud() const;

  private:
    int master_ = -1;
    std::string slavePath_;
};

} // namespace ecusim
