// Registry store, COM port resolution, program folder, prompts, locale.
#include "platform/comports.h"
#include "platform/errors.h"
#include "platform/locale.h"
#include "platform/programfolder.h"
#include "platform/prompts.h"
#include "platform/registry.h"
#include "platform/serialport.h"
#include "support/program_state.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Checks what the program keeps or reaches outside its windows: stored values, serial ports, its
// folder, prompts and locale. Tests that write values first point the store at a file in a
// temporary folder, away from the user's own settings. Port lookup reads that same store, where a
// mapping made for the run beats a stored one and a stored one beats the devices present. The
// guard comes first in tests that change this shared state.
const QString settingsKey = QStringLiteral("Software\\Velkora Tuner\\Settings");

TEST(Registry, MissingValuesReadEmptyAndWrittenOnesReadBack) {
    ProgramStateGuard programState;
    QTemporaryDir dir;
    RegistryStore::setRegistryFile(dir.filePath("reg.ini"));
    EXPECT_EQ(RegistryStore::read(settingsKey, "Port"), "");
    EXPECT_TRUE(RegistryStore::write(settingsKey, "Port", "3"));
    EXPECT_TRUE(RegistryStore::write(settingsKey, "Car File", "/home/a b/car.par"));
    EXPECT_EQ(RegistryStore::read(settingsKey, "Port"), "3");
    EXPECT_EQ(RegistryStore::read(settingsKey, "Car File"), "/home/a b/car.par");
    EXPECT_EQ(RegistryStore::read("Software\\Velkora Tuner\\Other", "Port"), "") << "keys are kept apart";
}

TEST(Registry, DefaultStoreLivesInTheUsersConfigFolder) {
    // No file is set here, so the path is the default one. A file set by an earlier test in the
    // same process must be gone by now, or the prefix would not match.
    EXPECT_TRUE(
        RegistryStore::filePath().startsWith(qEnvironmentVariable("XDG_CONFIG_HOME") + "/velkora-tuner/"));
}

TEST(ComPorts, MappingsComeFirstThenDevicesInOrder) {
    ProgramStateGuard programState;
    QTemporaryDir dir;
    RegistryStore::setRegistryFile(dir.filePath("reg.ini"));
    RegistryStore::write(portMappingKey, "COM4", "/dev/ttyUSB7");
    EXPECT_EQ(resolveComPort(4), "/dev/ttyUSB7");
    setRunPortMapping(4, "/dev/pts/9");
    EXPECT_EQ(resolveComPort(4), "/dev/pts/9");
    // An empty path removes the run mapping, and the stored one shows through again.
    setRunPortMapping(4, {});
    EXPECT_EQ(resolveComPort(4), "/dev/ttyUSB7");
    EXPECT_EQ(resolveComPort(0), "");
    setRunPortMapping(4, "/dev/pts/9");
    resetRunPortMappings();
    EXPECT_EQ(resolveComPort(4), "/dev/ttyUSB7") << "every run mapping is gone";

    const QStringList devices = serialDevicesPresent();
    // Ports count from 1 and the list from 0, so port 1 is devices.at(0). With no device present
    // the loop checks nothing.
    for (int i = 0; i < devices.size() && i < 3; ++i)
        if (i + 1 != 4) EXPECT_EQ(resolveComPort(i + 1), devices.at(i));
    // Adding 5 passes the end of the list and also the mapped port 4: with no devices this asks
    // for port 5.
    EXPECT_EQ(resolveComPort(devices.size() + 5), "") << "past the last device there is nothing";
}

TEST(SerialPortSettings, SettingsTextIsCheckedAndBadPortsSayWhy) {
    ProgramStateGuard programState;
    SerialPort port;
    EXPECT_NO_THROW(port.setSettings("57600,N,8,1"));
    for (const char* bad : {"57600", "fast,N,8,1", "57600,X,8,1", "57600,N,9,1", "57600,N,8,3", ""}) {
        EXPECT_THROW(port.setSettings(bad), ProgramError) << bad;
    }
    // Refused texts leave the last good settings in place.
    EXPECT_EQ(port.settings(), "57600,N,8,1");
    EXPECT_THROW(port.setCommPort(0), ProgramError);

    setRunPortMapping(25, "/nonexistent/ttyNOPE");
    // Choosing the port succeeds although its device is missing; only opening it fails.
    port.setCommPort(25);
    try {
        port.setPortOpen(true);
        FAIL() << "opened a device that does not exist";
    } catch (const ProgramError& e) {
        EXPECT_TRUE(e.description().contains("/nonexistent/ttyNOPE")) << e.description().toStdString();
    }
    EXPECT_FALSE(port.portOpen());
    // On a closed port the count answers 0, while reading or writing a byte throws.
    EXPECT_EQ(port.inBufferCount(), 0);
    EXPECT_THROW(port.readByte(), ProgramError);
    EXPECT_THROW(port.writeByte(1), ProgramError);
}

TEST(ProgramFolder, IsCreatedUnderVelkoraHome) {
    const QString folder = programFolder();
    EXPECT_EQ(folder, QDir(qEnvironmentVariable("VELKORA_HOME")).absolutePath());
    EXPECT_TRUE(QFileInfo(folder).isDir());
    EXPECT_EQ(programFile("x.txt"), folder + "/x.txt");
}

TEST(Prompts, ScriptedResponderRecordsAndAnswers) {
    ScriptedPrompts prompts;
    prompts.pushButton(MsgAnswer::No);
    EXPECT_EQ(Prompts::message("Sure?", MsgButtons::YesNo), MsgAnswer::No);
    EXPECT_EQ(Prompts::message("Again?", MsgButtons::YesNo), MsgAnswer::Yes)
        << "first button when unscripted";
    EXPECT_EQ(Prompts::input("Name", programTitle, "abc"), "abc");
    // The button decides: the text given with Cancel is not returned.
    prompts.push({MsgAnswer::Cancel, "ignored"});
    EXPECT_EQ(Prompts::input("Name"), "") << "a cancelled input box answers empty";
    EXPECT_EQ(Prompts::openFile("Open", "*.txt"), "") << "unscripted file dialogs are cancelled";
    // Unscripted prompts are recorded too: two messages, two inputs and one file dialog.
    ASSERT_EQ(prompts.seen.size(), 5u);
    EXPECT_EQ(prompts.seen[0].text, "Sure?");
    EXPECT_EQ(prompts.seen[0].title, "Velkora Tuner");
    EXPECT_EQ(prompts.seen[4].kind, PromptKind::OpenFile);
}

TEST(Locale, ReplaceableForTests) {
    {
        ScopedSystemLocale fi(QLocale(QLocale::Finnish, QLocale::Finland));
        EXPECT_EQ(systemDecimalPoint(), QChar(','));
    }
    {
        ScopedSystemLocale us(QLocale(QLocale::English, QLocale::UnitedStates));
        EXPECT_EQ(systemDecimalPoint(), QChar('.'));
    }
}

} // namespace
