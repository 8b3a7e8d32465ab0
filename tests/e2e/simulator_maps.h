#pragma once
// A map editor's map compared with the simulated ECU's.
#include "maps/frmBaseMap2.h"
#include "sim/ecu_model.h"
#include "sim/map_store.h"

#include <cstdint>
#include <vector>

// True when the editor holds the simulator's cells and both axes of its map, both axes read.
inline bool holdsSimulatorMap(const frmBaseMap2& editor, const ecusim::EcuModel& model) {
    const MapData& m = editor.mapData();
    for (int i = 0; i < 1024; ++i)
        if (editor.Data(int16_t(i)) != model.mapCell(m.mapNumber, m.bytesPerCell, i / 32, i % 32))
            return false;
    const std::vector<uint16_t> rpm = model.mapAxis(m.mapNumber, ecusim::mapKind::rpmAxis);
    const std::vector<uint16_t> load = model.mapAxis(m.mapNumber, ecusim::mapKind::loadAxis);
    for (int16_t k = 0; k < 32; ++k)
        if (editor.getSectorXItemValue(k) != rpm[size_t(k)] ||
            editor.getSectorYItemValue(k) != load[size_t(k)])
            return false;
    return editor.SectorXDataRead() && editor.SectorYDataRead();
}
