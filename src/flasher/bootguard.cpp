/*
 * Keeps four guard bytes in the registry as hex text and converts them both ways.
 * storedBootloaderGuard reads them and, when the text is empty, writes the default back;
 * bootloaderGuard builds on it and also falls back to the default when the text does not parse.
 */
#include "bootguard.h"

#include "data/regstrings.h"

namespace {

const QString guardValueName = QStringLiteral("BootloaderGuard");

} // namespace

QString flasherRegistryKey() {
    return QStringLiteral("Software\\Rusalo\\Settings");
}

std::optional<BootloaderGuard> parseBootloaderGuard(const QString& text) {
    // Checked digit by digit: toUInt alone would take a sign, spaces or "0x".
    static const QString hexDigits = QStringLiteral("0123456789ABCDEFabcdef");
    if (text.size() != 8) return std::nullopt;
    for (QChar c : text)
        if (!hexDigits.contains(c)) return std::nullopt;
    BootloaderGuard guard{};
    // Characters 2i and 2i + 1 make byte i: in "564C4B34", i = 1 takes "4C", giving 0x4C.
    for (int i = 0; i < 4; ++i)
        guard[i] = static_cast<uint8_t>(text.mid(2 * i, 2).toUInt(nullptr, 16));
    return guard;
}

QString bootloaderGuardText(const BootloaderGuard& guard) {
    QString text;
    // The zero padding turns 0x0A into "0A", keeping the eight characters parseBootloaderGuard
    // demands.
    for (uint8_t b : guard)
        text += QStringLiteral("%1").arg(b, 2, 16, QLatin1Char('0')).toUpper();
    return text;
}

QString storedBootloaderGuardText() {
    return getRegString(flasherRegistryKey(), guardValueName).toText();
}

std::optional<BootloaderGuard> storedBootloaderGuard() {
    const QString stored = storedBootloaderGuardText();
    if (stored.isEmpty()) {
        saveRegString(flasherRegistryKey(), guardValueName, bootloaderGuardText(defaultBootloaderGuard));
        return defaultBootloaderGuard;
    }
    return parseBootloaderGuard(stored);
}

BootloaderGuard bootloaderGuard() {
    return storedBootloaderGuard().value_or(defaultBootloaderGuard);
}
