// Frames leaving the program: layout, check byte, the closed port and the caller's buffer.
#include "link/compacket.h"
#include "link/protocol.h"
#include "platform/errors.h"
#include "platform/serialport.h"
#include "support/fake_host.h"
#include "support/program_state.h"

#include <gtest/gtest.h>

namespace {

// Checks the bytes sendComPacket puts on the port. SendFixture opens the in-memory port first; a
// test then calls sendComPacket and takes back what was written with takeWritten. A refused or
// dropped packet must leave nothing there to take.
QByteArray hex(const char* text) {
    return QByteArray::fromHex(text);
}

class SendFixture : public ::testing::Test {
  protected:
    SendFixture() { port->setPortOpen(true); }

    ProgramStateGuard programState;
    FakeHost host;
    MemorySerialPort* port = &host.port;
};

struct SendCase {
    const char* name;
    uint8_t cmd;
    std::vector<uint8_t> data;
    int length;
    const char* expected; // hex
};

TEST_F(SendFixture, FramesMatchTheWireLayout) {
    std::vector<uint8_t> longData(300);
    for (int i = 0; i < 300; ++i)
        longData[i] = static_cast<uint8_t>(i);
    QByteArray long300 = hex("BB 57 01 2C");
    // The check starts from the command and the low length byte, 0x57 + 0x2C; the high byte 01
    // stays out. With the data the sum is 33717, so the check byte is B5.
    unsigned sum = 0x57 + 0x2C;
    for (uint8_t b : longData) {
        long300.append(static_cast<char>(b));
        sum += b;
    }
    long300.append(static_cast<char>(sum & 0xFF));

    // The length argument decides how much is sent, not the vector's size: the last case holds
    // four bytes but sends FF 00, and 75 + 02 + FF + 00 = 0x176 leaves 76.
    const std::vector<SendCase> cases = {
        {"live data request", reqLiveData, {1}, 1, "BB78000101 7A"},
        {"text read of 100 at 50", reqParamRead, {0x32, 0x00, 0x64, 0x00}, 4, "BB52000432006400EC"},
        {"length 0", reqLiveData, {}, 0, "BB78000078"},
        {"buffer longer than length", reqApplyGroup, {0xFF, 0x00, 0x55, 0x66}, 2, "BB750002FF0076"},
    };
    for (const auto& c : cases) {
        sendComPacket(c.cmd, c.data, c.length);
        EXPECT_EQ(port->takeWritten().toHex(' '), hex(c.expected).toHex(' ')) << c.name;
    }
    sendComPacket(reqParamWrite, longData, 300);
    EXPECT_EQ(port->takeWritten(), long300) << "length 300: high byte 01, only 2C counted in the check";
}

TEST_F(SendFixture, ClosedPortSendsNothingAndRaisesNothing) {
    port->setPortOpen(false);
    EXPECT_NO_THROW(sendComPacket(reqLiveData, {1}, 1));
    port->setPortOpen(true);
    EXPECT_TRUE(port->takeWritten().isEmpty());
}

TEST_F(SendFixture, LengthBeyondTheBufferIsRefusedBeforeAnythingIsSent) {
    EXPECT_THROW(sendComPacket(reqParamWrite, {1, 2, 3}, 4), ProgramError);
    EXPECT_THROW(sendComPacket(reqParamWrite, {1, 2, 3}, -1), ProgramError);
    // Read once after both calls, so a byte sent by either would show.
    EXPECT_TRUE(port->takeWritten().isEmpty());
}

} // namespace
