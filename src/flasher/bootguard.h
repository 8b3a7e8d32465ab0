#pragma once
// The four guard bytes of the reboot request: the running firmware checks them before it
// restarts into its bootloader. They belong to the device's firmware, so they are kept where a
// user can change them for another firmware: registry value "BootloaderGuard" under the
// flasher's own key, as eight hex digits ("564C4B34").
#include <QString>
#include <array>
#include <cstdint>
#include <optional>

using BootloaderGuard = std::array<uint8_t, 4>;

inline constexpr BootloaderGuard defaultBootloaderGuard{0x56, 0x4C, 0x4B, 0x34};

// The flasher keeps its values under this key, not under the program's settings key.
QString flasherRegistryKey();

// Eight hex digits (either case) as the four bytes in order; nothing for any other text.
std::optional<BootloaderGuard> parseBootloaderGuard(const QString& text);
// The bytes as eight upper-case hex digits.
QString bootloaderGuardText(const BootloaderGuard& guard);

// The guard from the registry. A missing value is stored as the default and the default used;
// a value that is no guard is left as it stands for the user to mend, and the default used.
BootloaderGuard bootloaderGuard();
// The same, but a stored value that is no guard gives nothing: the flasher then refuses to send
// a reboot request rather than guess.
std::optional<BootloaderGuard> storedBootloaderGuard();
// The stored text, as it stands (for telling the user what is wrong with it).
QString storedBootloaderGuardText();
