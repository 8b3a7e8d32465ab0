// The rate override when the device refuses it.
#include "link/baudrate.h"
#include "platform/errors.h"
#include "platform/serialport.h"

#include <gtest/gtest.h>

namespace {

// The port is opened first, since a closed one raises a different error, and the refusal is
// switched on after the first read has shown the starting rate.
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
        EXPECT_EQ(e.source(), "MSComm1");
    }
    EXPECT_EQ(getBaudRate(port), 57600) << "a refused rate leaves the old one";
}

// One way of making both routines fail, with the error number and text expected from each.
struct StateCase {
    const char* name;
    bool open;
    int number;
    const char* description;
};

TEST(BaudRate, AClosedPortOrAnUnreadableStateRaisesItsErrorFromEitherRoutine) {
    const StateCase cases[] = {
        {"closed port", false, 8018, "Operation valid only when the port is open"},
        {"unreadable state", true, 8021, "Could not read current state of the port"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MemorySerialPort port;
        if (c.open) port.setPortOpen(true);
        // The open flag also decides the refusal: the open port has the unreadable state, while
        // the closed port's state is not refused, so 8018 can come only from its being closed.
        port.refuseState = c.open;
        // The plus signs turn both lambdas into plain function pointers; as two distinct closure
        // types they could not share one list.
        for (auto call :
             {+[](SerialPort& p) { setBaudRate(p, 115200); }, +[](SerialPort& p) { getBaudRate(p); }}) {
            try {
                call(port);
                // Records the failure without leaving the test, so the remaining routine and case
                // still run.
                ADD_FAILURE() << "no error";
            } catch (const ProgramError& e) {
                EXPECT_EQ(e.number(), c.number);
                EXPECT_EQ(e.description(), c.description);
                EXPECT_EQ(e.source(), "MSComm1") << "the serial control's name";
            }
        }
        EXPECT_EQ(port.baud, 57600) << "the rate is not touched";
        EXPECT_EQ(port.portOpen(), c.open) << "the routines never close the port";
    }
}

} // namespace
