// The simulated ECU's Bluetooth module: each reqBluetooth is kept as received and changes the
// module as its sub-code says; none is answered.
#include "sim/ecu_model.h"

#include <gtest/gtest.h>

using namespace ecusim;
using Bytes = std::vector<std::uint8_t>;

TEST(BluetoothModule, TakesItsCommandsAndAnswersNone) {
    EcuModel model;
    EXPECT_EQ(model.bluetooth().commands.size(), 0u);
    const Bytes commands[] = {
        {0x00}, {0x01, 'C', 'a', 'r'}, {0x02, '1', '2', '3', '4'}, {0x03}, {0x00}, {}, {0x07, 'x'}, {0x01},
    };
    for (const Bytes& data : commands)
        EXPECT_TRUE(model.answer(Frame{req::reqBluetooth, data}).empty());
    const BluetoothModule m = model.bluetooth();
    EXPECT_EQ(m.commands, std::vector<Bytes>(std::begin(commands), std::end(commands)));
    EXPECT_EQ(m.versionTests, 2);
    EXPECT_EQ(m.name, "") << "the last name set was empty";
    EXPECT_EQ(m.pin, "1234");
    EXPECT_TRUE(m.baud115200);
}
