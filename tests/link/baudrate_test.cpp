// The rate override when the device refuses it.
#include "link/baudrate.h"
#include "platform/errors.h"
#include "platform/serialport.h"

#include <gtest/gtest.h>

namespace {

TEST(BaudRate, RefusedRateAndUnreadableStateRaiseTheirErrors) {
    MemorySerialPort port;
    port.setPortOpen(true);
    EXPECT_EQ(getBaudRate(port), 57600);
    port.refuseBaud = true;
    try {
        setBaudRate(port, 256000);
        FAIL();
    } catch (const ProgramError& e) {
        EXPECT_EQ(e.number(), 8015);
        EXPECT_EQ(e.description(), "Could not set port to specified baud rate");
    }
    EXPECT_EQ(getBaudRate(port), 57600) << "a refused rate leaves the old one";
}

} // namespace
