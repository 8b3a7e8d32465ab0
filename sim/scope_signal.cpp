#include "sim/scope_signal.h"

#include <algorithm>

namespace ecusim {

ScopeSample ScopeSignal::next(int rpm) {
    rpm = std::clamp(rpm, 100, 20000);
    // Half a tooth in µs: 60 s / rpm / teeth / 2.
    const int halfTooth = 30'000'000 / (rpm * teeth);
    const int halves = edge_ == 0 ? 1 + 2 * missingTeeth : 1;
    // The timer runs round at 65536; the sum keeps its low 16 bits.
    stamp_ = static_cast<std::uint16_t>(stamp_ + halves * halfTooth);

    // A magnetic pickup gives more signal the faster the wheel turns.
    const int amplitude = std::clamp(20 + rpm / 100, 0, 100);
    ScopeSample s;
    s.level = edge_ % 2 == 0 ? 1 : 0;
    s.value = s.level == 1 ? amplitude : amplitude / 2 + 1;
    s.stamp = stamp_;
    edge_ = (edge_ + 1) % edgesPerTurn;
    return s;
}

} // namespace ecusim
