#pragma once
// The Inputs and Outputs pages inside the parameter window on an in-memory line, and the rows
// of the recording pacer's table for the frames they send.
#include "link/binding.h"
#include "link/compacket.h"
#include "link/protocol.h"
#include "params/frmVlk4parameters.h"
#include "params/read_end.h"
#include "platform/clock.h"
#include "platform/pacer.h"
#include "platform/prompts.h"
#include "support/fake_host.h"
#include "support/memory_line.h"
#include "support/window_test.h"

#include <QComboBox>
#include <QDateTime>
#include <string>
#include <vector>

// "write BB 52 00 04 ...": one frame in the pacer's table.
inline std::string readRow(int offset, int size) {
    return frameRow(reqParamRead, {uint8_t(offset & 0xFF), uint8_t(offset >> 8), uint8_t(size), 0});
}
inline std::string writeRow(int offset, const std::vector<uint8_t>& value) {
    std::vector<uint8_t> data{uint8_t(offset & 0xFF), uint8_t(offset >> 8), uint8_t(value.size()), 0};
    data.insert(data.end(), value.begin(), value.end());
    return frameRow(reqParamWrite, data);
}
inline std::string groupRow(int code) {
    return frameRow(reqApplyGroup, {uint8_t(code), 0});
}

template <class Base = ::testing::Test> class IoPageTest : public WindowTest<frmVlk4parameters, Base> {
  protected:
    IoPageTest() {
        host.port.setPortOpen(true);
        setClock([] { return QDateTime(QDate(2024, 3, 7), QTime(14, 5, 9)); });
    }
    frmVlk4parameters& parameters() { return frmVlk4parameters::load(); }
    // The ECU's answer to a read of offset.
    void answer(int offset, const std::vector<uint8_t>& value) {
        std::vector<uint8_t> data{uint8_t(offset & 0xFF), uint8_t(offset >> 8)};
        data.insert(data.end(), value.begin(), value.end());
        receiveFrame(host.port, msgParamValue, data);
    }
    // The user picks entry index of a selector.
    static void choose(QComboBox* combo, int index) {
        combo->setCurrentIndex(index);
        combo->activated(index);
    }

    FakeHost host;
    ScriptedPrompts prompts;
};
