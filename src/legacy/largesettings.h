#pragma once
// What the large map windows make of a settings-file load: the message a status gives and which
// parts of the file count as loaded.
#include <QString>
#include <cstdint>

struct SettingsLoadOutcome {
    // Shown after "Error loading data:" and a line break; empty for a complete read.
    QString message;
    bool fuel = false;
    bool ignition = false;
    bool pwm = false;
    bool misc = false;
};

// The outcome of a loadSettingsFile status.
SettingsLoadOutcome settingsLoadOutcome(int16_t status);
