// velkora-ecusim: the simulated ECU on a pseudo-terminal, for trying the program without a car
// and for scripts that run the program against it.
#include "sim/ecu_simulator.h"

#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <fstream>
#include <pthread.h>
#include <string>
#include <unistd.h>

namespace {

void printUsage(std::FILE* to) {
    std::fputs("Usage: velkora-ecusim [--path-file FILE] [--fault-every N]\n"
               "\n"
               "Serves a simulated ECU on a new pseudo-terminal and prints the terminal's\n"
               "device path (for example /dev/pts/7) on one line. Point the program's serial\n"
               "port at that device. Runs until interrupted (Ctrl+C) or terminated.\n"
               "SIGUSR1 switches the simulated device off and on: it comes up in its\n"
               "bootloader, as for a firmware update started by hand.\n"
               "\n"
               "Options:\n"
               "  --path-file FILE  also write the device path to FILE (removed again on exit)\n"
               "  --fault-every N   follow every N-th live record with a trigger fault event\n"
               "  --help            show this text and exit\n",
               to);
}

// A whole number 1..1000000, or 0 when the text is not one.
int positiveNumber(const std::string& text) {
    // Stays 0 when from_chars finds no digits, and from_chars reports a number too big for int as
    // an error instead of wrapping.
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The end check rejects trailing characters: "250" gives 250, while "250x" parses 250 but
    // stops one character early and so returns 0. A negative number parses and then fails the
    // range test.
    if (error != std::errc{} || end != text.data() + text.size() || value < 1 || value > 1000000) return 0;
    return value;
}

} // namespace

// Exit status: 0 after help or a stop signal, 2 for a mistake on the command line, 1 when
// something fails while starting or running.
int main(int argc, char** argv) {
    std::string pathFile;
    int faultEvery = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            printUsage(stdout);
            return 0;
        }
        if (arg == "--path-file") {
            if (i + 1 >= argc || argv[i + 1][0] == '\0') {
                std::fprintf(stderr, "velkora-ecusim: --path-file needs a file name\n");
                return 2;
            }
            pathFile = argv[++i];
            continue;
        }
        // The prefix is 12 characters long, so the size test demands at least one character of
        // file name; a bare "--path-file=" ends up as an unknown option.
        if (arg.rfind("--path-file=", 0) == 0 && arg.size() > 12) {
            pathFile = arg.substr(12);
            continue;
        }
        if (arg == "--fault-every" || arg.rfind("--fault-every=", 0) == 0) {
            const std::string value =
                arg == "--fault-every" ? (i + 1 < argc ? argv[++i] : "") : arg.substr(arg.find('=') + 1);
            // Both spellings meet here, so "--fault-every 250" and "--fault-every=250" pass the
            // same check, and 0 can serve as the error mark because it is never a valid interval.
            faultEvery = positiveNumber(value);
            if (faultEvery == 0) {
                std::fprintf(stderr,
                             "velkora-ecusim: --fault-every needs a whole number from 1 to 1000000\n");
                return 2;
            }
            continue;
        }
        std::fprintf(stderr, "velkora-ecusim: unknown option '%s'\n", argv[i]);
        printUsage(stderr);
        return 2;
    }

    // Block the stop signals (and the power cycle's) before the serving thread starts, so that it
    // inherits the mask and the signals are taken here by sigwait().
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGUSR1);
    if (pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr) != 0) {
        std::fprintf(stderr, "velkora-ecusim: cannot block signals\n");
        return 1;
    }

    try {
        ecusim::EcuSimulator simulator;
        // Set before the device path is given out below, so a program that learns the path from
        // here meets the fault events from its first live record.
        if (faultEvery > 0)
            simulator.model().setFaultEventEvery(faultEvery,
                                                 ecusim::FaultEvent{ecusim::faultKind::trigger, 1, 2});
        // The file is complete before the path is printed: a script that waits for the line on
        // stdout can then read the file at once.
        if (!pathFile.empty()) {
            std::ofstream out(pathFile, std::ios::trunc);
            out << simulator.slavePath() << '\n';
            // Closing explicitly flushes the buffer, so the test below also catches a write that
            // fails only at that point, such as on a full disk.
            out.close();
            if (!out) {
                std::fprintf(stderr, "velkora-ecusim: cannot write %s: %s\n", pathFile.c_str(),
                             std::strerror(errno));
                return 1;
            }
        }
        std::printf("%s\n", simulator.slavePath().c_str());
        // Stdout is normally block buffered when it is a pipe, and this thread is about to wait in
        // sigwait(); without the flush a reading script would not get the path.
        std::fflush(stdout);

        int signal = 0;
        // A failed sigwait() is simply retried and SIGUSR1 keeps the loop going, so SIGINT and
        // SIGTERM are what end it.
        while (sigwait(&stopSignals, &signal) != 0 || signal == SIGUSR1) {
            if (signal == SIGUSR1) simulator.powerCycleToBootloader();
            // Cleared so that a sigwait() that fails on the next round cannot be taken for another
            // SIGUSR1 and power cycle the device twice.
            signal = 0;
        }
        simulator.stop();
        if (!pathFile.empty()) ::unlink(pathFile.c_str());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "velkora-ecusim: %s\n", e.what());
        return 1;
    }
    return 0;
}
