// The reboot request's guard bytes as the flasher keeps them in the registry.
#include "data/regstrings.h"
#include "flasher/bootguard.h"
#include "support/program_state.h"

#include <gtest/gtest.h>

namespace {

// Checks the guard's two text conversions, then the registry value behind them. The registry tests
// share one value under flasherRegistryKey(), and each saves or reads it before calling the reader
// under test, because bootloaderGuard() may write to it. The two readers differ on text that is no
// guard: bootloaderGuard() gives the default, storedBootloaderGuard() gives nothing.
class BootGuard : public ::testing::Test {
  protected:
    ProgramStateGuard programState;
};

TEST_F(BootGuard, EightHexDigitsAreTheFourBytesInOrder) {
    struct Case {
        QString text;
        std::optional<BootloaderGuard> guard;
    };
    // Either letter case is accepted, but the text must be exactly eight hex digits. The rows with
    // a space, a plus sign, 0x or a letter outside ASCII are eight characters long as well, so a
    // length check followed by a lenient number parser would let some of them through.
    const Case cases[] = {
        {"564C4B34", defaultBootloaderGuard},
        {"564c4b34", defaultBootloaderGuard},
        {"00FF10a0", BootloaderGuard{0x00, 0xFF, 0x10, 0xA0}},
        {"", std::nullopt},
        {"564C4B3", std::nullopt},
        {"564C4B345", std::nullopt},
        {"564C4B3G", std::nullopt},
        {" 564C4B3", std::nullopt},
        {"+64C4B34", std::nullopt},
        {"0x4C4B34", std::nullopt},
        {QString::fromUtf8("564C4B3\xc3\xa4"), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(parseBootloaderGuard(c.text), c.guard);
    }
    EXPECT_EQ(bootloaderGuardText(defaultBootloaderGuard), "564C4B34");
    EXPECT_EQ(bootloaderGuardText({0x00, 0xFF, 0x10, 0xA0}), "00FF10A0");
}

TEST_F(BootGuard, AMissingValueIsStoredAsTheDefault) {
    EXPECT_EQ(flasherRegistryKey(), "Software\\Rusalo\\Settings");
    // This has to be read before bootloaderGuard(), which stores the default when it finds the
    // value empty.
    EXPECT_TRUE(getRegString(flasherRegistryKey(), "BootloaderGuard").isEmpty());
    EXPECT_EQ(bootloaderGuard(), defaultBootloaderGuard);
    EXPECT_EQ(getRegString(flasherRegistryKey(), "BootloaderGuard").toText(), "564C4B34");
}

TEST_F(BootGuard, AStoredValueIsUsedAndOneThatIsNoGuardIsLeftAsItStands) {
    saveRegString(flasherRegistryKey(), "BootloaderGuard", "a1b2c3d4");
    EXPECT_EQ(bootloaderGuard(), (BootloaderGuard{0xA1, 0xB2, 0xC3, 0xD4}));
    // Six digits make three bytes, so the default is used, yet the stored text must survive for
    // the user to correct.
    saveRegString(flasherRegistryKey(), "BootloaderGuard", "A1B2C3");
    EXPECT_EQ(bootloaderGuard(), defaultBootloaderGuard);
    EXPECT_EQ(getRegString(flasherRegistryKey(), "BootloaderGuard").toText(), "A1B2C3");
    // The flasher's own reading refuses it instead.
    EXPECT_EQ(storedBootloaderGuard(), std::nullopt);
    EXPECT_EQ(storedBootloaderGuardText(), "A1B2C3");
}

} // namespace
