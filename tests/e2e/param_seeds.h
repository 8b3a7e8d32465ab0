// EEPROM contents the parameter window's round trips need from every page, whichever page a
// test is about: a measurement channel whose scale reads 0 is never written back.
#pragma once

#include "params/frmVlk4MeasParNew.h"
#include "sim/ecu_model.h"

inline void seedMeasurementScales(ecusim::EcuModel& m) {
    for (int k = 0; k < measChannelCount; ++k)
        m.setEeprom(size_t(measChannelOffset(k)), {0x3F, 0x80, 0x00, 0x00}); // 1.0
}
