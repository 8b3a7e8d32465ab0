#include "legacyhook.h"

#include <utility>

namespace {
LegacyEEUpdateHook& hookSlot() {
    static LegacyEEUpdateHook hook;
    return hook;
}
} // namespace

void setLegacyEEUpdateHook(LegacyEEUpdateHook hook) {
    hookSlot() = std::move(hook);
}

bool hasLegacyEEUpdateHook() {
    return static_cast<bool>(hookSlot());
}

void legacyUpdateReadEE(int32_t value, int32_t offset, bool bit16) {
    // A copy, so a hook that replaces itself while it runs stays alive until it returns.
    const LegacyEEUpdateHook hook = hookSlot();
    if (hook) hook(value, offset, bit16);
}
