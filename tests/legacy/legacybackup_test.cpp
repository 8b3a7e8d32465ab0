// The older EEPROM backup against the older protocol on an in-memory line: its requests and
// pauses, the answers it counts, the file it writes and the buttons and poll it holds.
#include "data/globals.h"
#include "legacy/frmMisc.h"
#include "legacy/legacy_bench.h"
#include "legacy/legacyprotocol.h"
#include "link/sequence.h"
#include "platform/programfolder.h"
#include "support/events.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

class OlderBackup : public ::testing::Test {
  protected:
    OlderBackup() {
        QDir(programFolder()).removeRecursively();
        newCommunication = 0;
        frmMisc::load(); // its own first read stays out of the backup's rows
        // The ECU answers each byte read at once with the address's value, unless told not to.
        QObject::connect(bench.port, &MemorySerialPort::written, bench.port, [this](const QByteArray& b) {
            if (b.size() != 4 || b[0] != 'R') return;
            const int address = uint8_t(b[1]) + 256 * uint8_t(b[2]);
            if (address == silentAddress) return;
            bench.command('T', {uint8_t(address % 251), uint8_t(b[1]), uint8_t(b[2])});
        });
        pacer.clear();
        bench.window.TimerRequestData->start();
    }
    QString backupFile() const { return programFile("EEPROM_14_05_09.txt"); }

    LegacyBench bench;
    RecordingPacer pacer{bench.port};
    int silentAddress = -1;
};

TEST_F(OlderBackup, ReadsEveryByteAndSavesTheImage) {
    bench.window.legacyEepromBackup();

    const std::vector<std::string> rows = pacer.table();
    std::vector<std::string> expectedStart = {"pump", "sleep 100", "pump"};
    for (int j = 0; j <= 10; ++j) {
        char write[32];
        std::snprintf(write, sizeof write, "write 52 %02X 00 AD", j);
        expectedStart.push_back(write);
        expectedStart.push_back("sleep 125");
    }
    expectedStart.insert(expectedStart.end(), {"pump", "write 52 0A 00 AD"});
    ASSERT_GE(rows.size(), expectedStart.size());
    EXPECT_EQ(std::vector<std::string>(rows.begin(), rows.begin() + long(expectedStart.size())),
              expectedStart);
    EXPECT_EQ(
        std::vector<std::string>(rows.end() - 6, rows.end()),
        (std::vector<std::string>{"write 52 F2 03 AD", "sleep 125", "pump", "pump", "sleep 100", "pump"}));
    EXPECT_EQ(
        std::count_if(rows.begin(), rows.end(), [](const std::string& r) { return r.starts_with("write"); }),
        101 * 11);

    EXPECT_TRUE(runQueuedPrompts()); // what the event loop shows once the transfer has returned
    ASSERT_EQ(bench.prompts.seen.size(), 1u);
    EXPECT_EQ(bench.prompts.seen[0].text, " EEPROM saved to file \n" + backupFile());
    QFile file(backupFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    ASSERT_GT(lines.size(), 2000);
    EXPECT_EQ(lines[1010].trimmed(), QByteArray::number(1010 % 251));
    EXPECT_EQ(lines[2000].trimmed(), "0");

    EXPECT_EQ(bench.window.btnBackup->text(), "BackUp EEPROM");
    for (QPushButton* b : {bench.window.btnKartat, bench.window.btnAsetukset, bench.window.btnBackup,
                           bench.window.btnUploadEEPROM})
        EXPECT_TRUE(b->isEnabled());
    EXPECT_TRUE(bench.window.TimerRequestData->isActive());
}

TEST_F(OlderBackup, AnAddressAnsweredOnlyBeforeTheStartFailsIt) {
    bench.now = bench.now.addSecs(-60);
    bench.command('T', {1, 0xF4, 0x01}); // address 500, a minute earlier
    bench.now = bench.now.addSecs(60);
    silentAddress = 500;
    bench.window.legacyEepromBackup();
    EXPECT_TRUE(runQueuedPrompts()); // what the event loop shows once the transfer has returned
    ASSERT_EQ(bench.prompts.seen.size(), 1u);
    EXPECT_EQ(bench.prompts.seen[0].text, " EEPROM read error. Save not possible ");
    EXPECT_FALSE(QFile::exists(backupFile()));
    EXPECT_EQ(bench.window.btnBackup->text(), "BackUp EEPROM");
    EXPECT_TRUE(bench.window.btnKartat->isEnabled());
    EXPECT_TRUE(bench.window.TimerRequestData->isActive());
}

TEST_F(OlderBackup, DoesNotStartWhileAnotherTransferRuns) {
    SequenceRun other;
    bench.window.legacyEepromBackup();
    EXPECT_TRUE(pacer.table().empty());
    EXPECT_TRUE(bench.prompts.seen.empty());
    EXPECT_EQ(bench.window.windowTitle(), sequenceBusyText);
}

} // namespace
