// The simulated ECU's bootloader on a real pseudo-terminal, driven by the program's own serial
// port and firmware check with no window: the reboot request, the handshake, the upload of a
// file made by srec_cat, and the bootloader's faults.
#include "flasher/bootguard.h"
#include "flasher/srecordcheck.h"
#include "link/compacket.h"
#include "link/protocol.h"
#include "platform/comports.h"
#include "platform/pacer.h"
#include "platform/serialport.h"
#include "sim/ecu_simulator.h"
#include "support/program_state.h"
#include "support/srecord_files.h"

#include <QElapsedTimer>
#include <QObject>
#include <gtest/gtest.h>

namespace {

using ecusim::BootMode;
using ecusim::BootRequestRefusal;
using ecusim::BootSpeed;
using ecusim::Frame;

// Upper bound for a wait on an answer or on the simulator. It is long so that a slow machine does
// not fail a test.
constexpr int lineTimeoutMs = 5000;
// The address at which srecCat places the binary, and from which the upload test reads the flash
// back to compare it.
constexpr quint32 firmwareAddress = 0x8000;

// fromHex skips the space, so this is BB 78 00 01 01 7A. The last byte is the sum of those after
// BB: 78 + 00 + 01 + 01 = 7A.
const QByteArray liveRequest = QByteArray::fromHex("BB78000101 7A");

// Shares one simulator, one client port and one buffer of received bytes among the helpers. A test
// either reboots from the firmware or power-cycles into the bootloader, then does the handshake
// and sends lines. The helpers judge answers by what has gathered in `heard`, so where that buffer
// is cleared matters.
class BootloaderPty : public ::testing::Test {
  protected:
    void SetUp() override {
        // Set before a test can trigger a restart, so that restarts take 100 ms.
        sim.bootloader().setRestartDelayMs(100);
        // Port number 1 has to lead to the pseudo-terminal before a test opens it.
        setRunPortMapping(1, QString::fromStdString(sim.slavePath()));
        port.setCommPort(1);
        QObject::connect(&port, &SerialPort::onComm, [this] { drain(); });
    }
    void TearDown() override {
        if (port.portOpen()) port.setPortOpen(false);
    }

    // Closes first, so it also serves to change speed in mid-test. Clearing `heard` drops bytes of
    // the former session, such as firmware frames that could be taken for bootloader answers.
    void open(int baud) {
        if (port.portOpen()) port.setPortOpen(false);
        port.setSettings(QStringLiteral("%1,N,8,1").arg(baud));
        port.setPortOpen(true);
        heard.clear();
    }
    void drain() {
        // The open state is checked again for each byte, because the line can drop while a test is
        // running, as in the hang-up test.
        while (port.portOpen() && port.inBufferCount() > 0)
            heard += static_cast<char>(port.readByte());
    }
    // Drains before each check, so the result does not depend on onComm having fired. `done` may
    // run many times and should only look at state.
    bool hear(const std::function<bool()>& done, int timeoutMs = lineTimeoutMs) {
        return waitForEvents(
            [&] {
                drain();
                return done();
            },
            timeoutMs);
    }
    bool hearText(const QByteArray& text) {
        return hear([&] { return heard.contains(text); });
    }
    // The frames that arrived after `from` in what was heard.
    std::vector<Frame> framesHeard(qsizetype from = 0) const {
        // A new decoder on each call reads the whole tail again. A frame that was half there at
        // one poll is therefore complete at a later one, with no decoder state to keep.
        ecusim::FrameDecoder decoder;
        const QByteArray tail = heard.mid(from);
        return decoder.feed(
            {reinterpret_cast<const std::uint8_t*>(tail.constData()), static_cast<std::size_t>(tail.size())});
    }
    bool liveRequestAnswered() {
        // Marked before the write, so live data that came earlier cannot count as the answer.
        const qsizetype from = heard.size();
        port.write(liveRequest);
        return hear([&] {
            for (const Frame& f : framesHeard(from))
                if (f.command == ecusim::msg::msgLiveData) return true;
            return false;
        });
    }

    // The reboot request at 115200, then the port again at the bootloader's speed.
    void rebootIntoBootloader() {
        open(115200);
        const BootloaderGuard guard = bootloaderGuard();
        const QByteArray frame = comPacket(reqBootloader, guard.data(), 4);
        // Pins the bytes on the wire: command 46, length 00 04, four guard bytes, then the
        // checksum. 46 + 00 + 04 + 56 + 4c + 4b + 34 = 16b, of which 6b is kept.
        EXPECT_EQ(frame.toHex(' '), "bb 46 00 04 56 4c 4b 34 6b");
        port.write(frame);
        ASSERT_TRUE(sim.waitForCommand(reqBootloader, 1, lineTimeoutMs));
        ASSERT_TRUE(sim.bootloader().active());
        open(57600);
    }
    // "i" every 5 ms until ">" comes (or the time is up).
    bool pokeUntilStarted(int timeoutMs = lineTimeoutMs) {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < timeoutMs) {
            port.write("i");
            // The 5 ms timeout is also the pause between pokes. A ">" left in `heard` would end
            // the loop at once, so the buffer must be free of one on entry, which open() sees to.
            if (hear([&] { return heard.contains('>'); }, 5)) return true;
        }
        return false;
    }
    void handshake() {
        ASSERT_TRUE(pokeUntilStarted());
        port.write("f");
        ASSERT_TRUE(hearText("_"));
        // Drops the ">" and "_" so that tests can compare `heard` with nothing but the answers to
        // lines.
        heard.clear();
    }
    // Writes one line and its line feed; true when its "." came.
    bool sendLine(const QByteArray& line) {
        // Earlier dots stay in `heard`, so the count must grow: after two accepted lines it has to
        // go from 2 to 3.
        const qsizetype dots = heard.count('.');
        port.write(line + '\n');
        return hear([&] { return heard.count('.') > dots; });
    }
    // Watches what the bootloader has received, not what it answered, so it also works for a line
    // that gets no dot.
    bool waitForLines(std::size_t count) {
        return sim.bootloader().waitFor(
            [count](const ecusim::BootloaderState& s) { return s.lines.size() >= count; }, lineTimeoutMs);
    }

    ProgramStateGuard programState;
    ecusim::EcuSimulator sim;
    SerialPort port;
    QByteArray heard;
};

// The tests pass 3, 2 and 4 address bytes, so each width is used for an upload. A failed check is
// reported but the lines are still returned, so callers assert the count before indexing.
QList<QByteArray> firmwareLines(const QByteArray& binary, int addressBytes) {
    const SRecordCheck check = checkSRecords(srecCat(binary, addressBytes, firmwareAddress));
    EXPECT_TRUE(check.good()) << sRecordFaultText(check.fault).toStdString() << " line " << check.badLine;
    return check.lines;
}

TEST_F(BootloaderPty, RebootHandshakeAndUploadProgramTheBinaryByteForByte) {
    const QByteArray binary = fixedFirmware(1500);
    const QList<QByteArray> lines = firmwareLines(binary, 3);
    ASSERT_GT(lines.size(), 40);

    rebootIntoBootloader();
    handshake();
    // Stops before the last line, which is answered by the closing text and not by a dot, so
    // sendLine would time out on it.
    for (qsizetype i = 0; i + 1 < lines.size(); ++i)
        ASSERT_TRUE(sendLine(lines[i])) << "line " << i + 1;
    EXPECT_EQ(heard, QByteArray(lines.size() - 1, '.'));
    port.write(lines.last() + '\n');
    const QByteArray closing = "Programmed successfully! Restarting device....";
    ASSERT_TRUE(hearText(closing));
    EXPECT_TRUE(heard.startsWith(QByteArray(lines.size() - 1, '.') + closing));

    // The firmware comes up again: its start message, then framed answers.
    const qsizetype afterText = heard.indexOf(closing) + closing.size();
    ASSERT_TRUE(hear([&] { return !framesHeard(afterText).empty(); }));
    EXPECT_EQ(framesHeard(afterText)[0].command, ecusim::msg::msgDeviceStarted);
    EXPECT_TRUE(liveRequestAnswered());

    const ecusim::BootloaderState state = sim.bootloader().state();
    EXPECT_EQ(state.mode, BootMode::firmware);
    EXPECT_EQ(state.programmings, 1);
    EXPECT_GE(state.pokes, 1);
    EXPECT_TRUE(state.refusedLines.empty());
    std::vector<std::string> sent;
    for (const QByteArray& line : lines)
        sent.push_back(line.toStdString());
    EXPECT_EQ(state.lines, sent);
    // The request arrives at 115200 and the client then reopens at 57600. It stays there, so the
    // restarted firmware is also met at 57600.
    EXPECT_EQ(state.speeds, (std::vector<BootSpeed>{{BootMode::restarting, 115200},
                                                    {BootMode::waitingForCommand, 57600},
                                                    {BootMode::receivingLines, 57600},
                                                    {BootMode::firmware, 57600}}));
    const std::vector<std::uint8_t> image =
        sim.bootloader().flashBytes(firmwareAddress, static_cast<std::size_t>(binary.size()));
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(image.data()), static_cast<qsizetype>(image.size())),
              binary);
    // The image matched above; an equal size also shows that nothing was programmed outside it.
    EXPECT_EQ(sim.bootloader().flash().size(), static_cast<std::size_t>(binary.size()));
}

TEST_F(BootloaderPty, AWrongRequestLeavesTheFirmwareAnswering) {
    struct Case {
        const char* what;
        std::vector<uint8_t> data;
        int baud;
        BootRequestRefusal reason;
    };
    const Case cases[] = {
        {"wrong guard", {0x56, 0x4C, 0x4B, 0x35}, 115200, BootRequestRefusal::wrongGuard},
        {"right guard at 57600", {0x56, 0x4C, 0x4B, 0x34}, 57600, BootRequestRefusal::wrongSpeed},
        {"three data bytes", {0x56, 0x4C, 0x4B}, 115200, BootRequestRefusal::wrongLength},
    };
    // The simulator lives through all the cases, so its counts add up: the first case waits for
    // request 1, the third for request 3.
    std::size_t refused = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        open(c.baud);
        port.write(comPacket(reqBootloader, c.data.data(), static_cast<int>(c.data.size())));
        ASSERT_TRUE(sim.waitForCommand(reqBootloader, ++refused, lineTimeoutMs));
        EXPECT_FALSE(sim.bootloader().active());
        EXPECT_TRUE(liveRequestAnswered());
        const auto requests = sim.bootloader().state().refusedRequests;
        ASSERT_EQ(requests.size(), refused);
        EXPECT_EQ(requests.back().data, c.data);
        EXPECT_EQ(requests.back().baud, c.baud);
        EXPECT_EQ(requests.back().reason, c.reason);
    }
    EXPECT_EQ(sim.bootloader().state().entries, 0);
}

TEST_F(BootloaderPty, ASilentBootloaderNeverAnnouncesItself) {
    sim.bootloader().setFaults({.silent = true});
    open(57600);
    sim.powerCycleToBootloader();
    // 600 ms at about 5 ms a poke allows some 120 pokes. Asking for more than 10 below proves they
    // arrived, with room for a slow machine.
    EXPECT_FALSE(pokeUntilStarted(600));
    EXPECT_TRUE(heard.isEmpty()) << heard.toStdString();
    EXPECT_GT(sim.bootloader().state().pokes, 10);
    EXPECT_EQ(sim.bootloader().mode(), BootMode::waitingForCommand);
}

TEST_F(BootloaderPty, ARefusedLineGetsNoDotAndWritesNothing) {
    const QList<QByteArray> lines = firmwareLines(fixedFirmware(300), 2);
    ASSERT_GT(lines.size(), 5);
    // Fault line numbers start at 1, so 3 means lines[2].
    sim.bootloader().setFaults({.refusedLines = {3}});
    open(57600);
    sim.powerCycleToBootloader();
    handshake();
    ASSERT_TRUE(sendLine(lines[0]));
    ASSERT_TRUE(sendLine(lines[1]));
    port.write(lines[2] + '\n');
    // No dot will come to wait for, so the test waits until the bootloader has taken in the third
    // line.
    ASSERT_TRUE(waitForLines(3));
    // Answers keep their order: once line 4's dot is in, one for line 3 would have come first.
    ASSERT_TRUE(sendLine(lines[3]));
    EXPECT_EQ(heard, "..."); // lines 1, 2 and 4
    EXPECT_EQ(sim.bootloader().state().refusedLines, std::vector<int>{3});

    const auto refused = ecusim::parseSimRecord(lines[2].toStdString());
    const auto taken = ecusim::parseSimRecord(lines[3].toStdString());
    ASSERT_TRUE(refused && taken);
    // 0xFF is what unwritten flash reads as, so the refused record left no bytes at its address,
    // while the next one was stored.
    EXPECT_EQ(sim.bootloader().flashBytes(refused->address, refused->data.size()),
              std::vector<std::uint8_t>(refused->data.size(), 0xFF));
    EXPECT_EQ(sim.bootloader().flashBytes(taken->address, taken->data.size()), taken->data);
}

TEST_F(BootloaderPty, AHangUpAfterALineDropsTheClientsLine) {
    const QList<QByteArray> lines = firmwareLines(fixedFirmware(300), 4);
    ASSERT_GT(lines.size(), 5);
    // Also counted from 1: lines[0] to lines[2] get their dots and lines[3] triggers the hang-up.
    sim.bootloader().setFaults({.hangUpAtLine = 4});
    QString lost;
    QObject::connect(&port, &SerialPort::lineLost, [&](const QString& reason) { lost = reason; });
    rebootIntoBootloader();
    handshake();
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(sendLine(lines[i]));
    port.write(lines[3] + '\n');
    // Waits for both the closed port and the reported reason, so the order in which they come does
    // not matter.
    EXPECT_TRUE(hear([&] { return !port.portOpen() && !lost.isEmpty(); }));
    EXPECT_TRUE(sim.isHungUp());
    // The fourth line was recorded before the line dropped, so the hang-up follows its receipt.
    EXPECT_EQ(sim.bootloader().state().lines.size(), 4u);
}

} // namespace
