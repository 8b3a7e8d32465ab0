#pragma once
// The crank signal the ECU's scope stream samples: a wheel of 36 teeth with one missing, one
// sample at every edge (rising: level 1, falling: level 0), time-stamped by a free-running
// 16-bit microsecond timer. The engine speed sets the time between edges, so the gap of the
// missing tooth shows as three half-teeth at level 0. Not locked: the model that owns it locks.
#include "sim/ecu_messages.h"

#include <cstdint>

namespace ecusim {

class ScopeSignal {
  public:
    static constexpr int teeth = 36;
    static constexpr int missingTeeth = 1;
    static constexpr int edgesPerTurn = 2 * (teeth - missingTeeth);

    // The next sample at this engine speed (taken as 100..20000 rpm).
    ScopeSample next(int rpm);

    // The stamp of the last sample; the next one comes after it.
    std::uint16_t stamp() const { return stamp_; }
    void setStamp(std::uint16_t stamp) { stamp_ = stamp; }
    // Edge of the next sample within the turn, 0 (the first rising edge after the gap) ..
    // edgesPerTurn - 1.
    int nextEdge() const { return edge_; }

  private:
    int edge_ = 0;
    std::uint16_t stamp_ = 0;
};

} // namespace ecusim
