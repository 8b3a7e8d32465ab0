// Uploading an EEPROM image file to the simulated ECU.
#include "e2e/pty_bench.h"
#include "link/eepromupload.h"
#include "platform/programfolder.h"
#include "platform/prompts.h"
#include "platform/textcodec.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

// Builds the data bytes a write frame should carry: the offset low byte first, the fixed bytes 2
// and 0, then the value high byte first. wordWrite(10, 1000) gives 0A 00 02 00 03 E8, and a value
// of -2 ends in FF FE.
Bytes wordWrite(int offset, int value) {
    return {uint8_t(offset & 0xFF),       uint8_t(offset >> 8), 2, 0,
            uint8_t((value >> 8) & 0xFF), uint8_t(value & 0xFF)};
}

class EEPROMUpload : public ::testing::Test {
  protected:
    // A non-empty raw wins over lines. A failed ASSERT here leaves only this helper, so the
    // calling test runs on.
    void upload(const QStringList& lines, const QByteArray& raw = {}) {
        const QString path = programFile("upload_test.EEP");
        if (raw.isEmpty()) {
            ASSERT_TRUE(writeAnsiLinesAtomic(path, lines).ok);
        } else {
            // Raw bytes keep the test's own line ends, even a missing last one. The file closes
            // with this block, before the upload reads it.
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(raw);
        }
        // The path must be queued before the upload asks for a file.
        prompts.pushText(path);
        EXPECT_EQ(uploadEEPROMFile(), 0);
        ASSERT_TRUE(bench.mark());
    }
    std::vector<Bytes> writes() const {
        std::vector<Bytes> out;
        for (const Frame& f : bench.between(0, reqParamWrite))
            out.push_back(f.data);
        return out;
    }

    PtyBench bench;
    ScriptedPrompts prompts;
};

TEST_F(EEPROMUpload, EachLineBecomesAWordWrite) {
    ASSERT_TRUE(bench.connected);
    upload({}, "10;1000;frmVlk4GenPar;TextBox;txtGen;0\r\n12;-2;\r\n40000;7;SW_TYPE\r\n14;300");
    EXPECT_EQ(writes(), (std::vector<Bytes>{wordWrite(10, 1000), wordWrite(12, -2), wordWrite(14, 300)}))
        << "offset 40000 and above is skipped; a last line without a line end is sent";
    EXPECT_EQ(bench.window.windowTitle(), "Sending EEPROM data to ECU: 14 300");
    // Three writes at 5 ms each give the 15.
    EXPECT_GE(bench.pacer.totalSleptMs, 15) << "5 ms after each write";
}

TEST_F(EEPROMUpload, ABadLineStopsWithTheCaptionSayingWhere) {
    ASSERT_TRUE(bench.connected);
    upload({"10;1", "33000;5", "12;2"});
    EXPECT_EQ(writes(), (std::vector<Bytes>{wordWrite(10, 1)})) << "the write already sent stays sent";
    EXPECT_TRUE(bench.window.windowTitle().startsWith("EEPROM upload stopped at line 2: "))
        << bench.window.windowTitle().toStdString();

    // A value that no word holds is said as the file has it, not by the conversion's error.
    upload({"10;abc"});
    EXPECT_EQ(bench.window.windowTitle(),
              "EEPROM upload stopped at line 1: the value \"abc\" is not a number");
    // The accepted range covers signed and unsigned words: -2 and 65534 have the same bytes.
    upload({"10;1", "12;70000"});
    EXPECT_EQ(bench.window.windowTitle(),
              "EEPROM upload stopped at line 2: the value \"70000\" is outside -32768 to 65535");
}

TEST_F(EEPROMUpload, CancelledDialogSendsNothing) {
    ASSERT_TRUE(bench.connected);
    const QString before = bench.window.windowTitle();
    // No path is queued, so the dialog counts as cancelled. The result is 0 here too, so only the
    // frames and caption tell the cases apart.
    EXPECT_EQ(uploadEEPROMFile(), 0);
    ASSERT_TRUE(bench.mark());
    EXPECT_TRUE(writes().empty());
    EXPECT_EQ(bench.window.windowTitle(), before);
    ASSERT_EQ(prompts.seen.size(), 1u);
    EXPECT_EQ(prompts.seen[0].kind, PromptKind::OpenFile);
}

} // namespace
