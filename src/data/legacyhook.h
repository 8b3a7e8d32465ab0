#pragma once
// The older settings window takes every EEPROM value that passes by (the settings-file reader's
// parameter list, the dispatcher's parameter replies) through its UpdateReadEE. That window
// lives in a folder above this one, so it registers itself here when it exists; until then the
// hand-over is skipped.
#include <cstdint>
#include <functional>

// value, offset, and whether the value is a 16-bit one. The hook must not throw: the window
// skips whatever fails inside it.
using LegacyEEUpdateHook = std::function<void(int32_t value, int32_t offset, bool bit16)>;

// Registers the window's UpdateReadEE; an empty function removes it.
void setLegacyEEUpdateHook(LegacyEEUpdateHook hook);
bool hasLegacyEEUpdateHook();
// Hands one value to the older settings window; does nothing while no hook is registered.
void legacyUpdateReadEE(int32_t value, int32_t offset, bool bit16);
