// The EEPROM image upload's pacing on the line: each word write is followed by its 5 ms sleep,
// recorded on an in-memory port without a main window.
#include "data/globals.h"
#include "link/eepromupload.h"
#include "link/host.h"
#include "link/sequence.h"
#include "platform/pacer.h"
#include "platform/programfolder.h"
#include "platform/prompts.h"
#include "platform/serialport.h"
#include "platform/textcodec.h"
#include "support/memory_line.h"

#include <QTimer>
#include <gtest/gtest.h>

namespace {

// The least a link host needs to be: an open in-memory port and a caption.
class MemoryLinkHost : public LinkHost {
  public:
    // The port is opened before the host is registered, so whoever asks linkHost() for its port
    // finds one ready to send on.
    MemoryLinkHost() : previous_(linkHost()) {
        port.setPortOpen(true);
        setLinkHost(this);
    }
    // Hosts must go in the reverse order of their making, as each puts back the one it found.
    ~MemoryLinkHost() override { setLinkHost(previous_); }
    MemoryLinkHost(const MemoryLinkHost&) = delete;
    MemoryLinkHost& operator=(const MemoryLinkHost&) = delete;

    SerialPort* comPort() override { return &port; }
    void setStatusCaption(const QString& text) override { caption = text; }
    QString statusCaption() const override { return caption; }
    void countReceivedByte() override {}

    MemorySerialPort port;
    QString caption;

  private:
    // Not owned, and has to outlive this host, since the destructor registers it again.
    LinkHost* previous_;
};

class EEPROMUploadPacing : public ::testing::Test {
  protected:
    // The members are built before this body runs and destroyed after the destructor's, so both
    // resets happen with the in-memory host registered.
    EEPROMUploadPacing() { resetGlobals(); }
    ~EEPROMUploadPacing() override { resetGlobals(); }

    // Writes the lines to a file, scripts its path as the dialog's answer and returns what the
    // upload did on the line in order, as "write ...", "sleep 5" and "pump" entries.
    std::vector<std::string> upload(const QStringList& lines) {
        const QString path = programFile("pacing_test.EEP");
        EXPECT_TRUE(writeAnsiLinesAtomic(path, lines).ok);
        prompts.pushText(path);
        RecordingPacer pacer(&host.port);
        // Zero comes back from stopped and refused uploads too, so the tests judge by the table
        // and the caption.
        EXPECT_EQ(uploadEEPROMFile(), 0);
        return pacer.table();
    }

    MemoryLinkHost host;
    ScriptedPrompts prompts;
};

// reqParamWrite frames of a word: offset low byte first, size 2, value high byte first.
const std::string write10is1000 = "write BB 57 00 06 0A 00 02 00 03 E8 54";
// -2 goes out in two's complement as FF FE. The last byte is the low byte of the sum of those
// after BB: 57+00+06+0C+00+02+00+FF+FE = 268 hex, so 68.
const std::string write12isMinus2 = "write BB 57 00 06 0C 00 02 00 FF FE 68";
const std::string write14is300 = "write BB 57 00 06 0E 00 02 00 01 2C 9A";

TEST_F(EEPROMUploadPacing, EachWriteIsFollowedByAFiveMillisecondSleep) {
    EXPECT_EQ(upload({"10;1000", "12;-2", "14;300"}),
              (std::vector<std::string>{write10is1000, "sleep 5", write12isMinus2, "sleep 5", write14is300,
                                        "sleep 5"}));
    EXPECT_EQ(host.caption, "Sending EEPROM data to ECU: 14 300");
    // The file dialog is the sole prompt: a finished upload shows no message box.
    ASSERT_EQ(prompts.seen.size(), 1u);
    EXPECT_EQ(prompts.seen[0].kind, PromptKind::OpenFile);
}

TEST_F(EEPROMUploadPacing, ALongImageLetsEventsRunEveryFiftyLines) {
    QStringList lines;
    for (int i = 0; i < 120; ++i)
        lines << QStringLiteral("%1;%2").arg(2 * i).arg(i);
    const std::vector<std::string> table = upload(lines);
    std::vector<size_t> pumps;
    for (size_t i = 0; i < table.size(); ++i)
        if (table[i] == "pump") pumps.push_back(i);
    // Each line is a write and its sleep: the pumps follow the sleeps of lines 50 and 100.
    EXPECT_EQ(pumps, (std::vector<size_t>{100, 201}));
    // 120 writes, 120 sleeps and two pumps; the twenty lines after the second pump bring no third.
    EXPECT_EQ(table.size(), 242u);
}

TEST_F(EEPROMUploadPacing, ALineGonePartWayEndsTheUploadAndSaysWhere) {
    QStringList lines;
    for (int i = 0; i < 120; ++i)
        lines << QStringLiteral("%1;%2").arg(2 * i).arg(i);
    for (const LineEnding& c : lineEndings()) {
        // An ending may have left the port closed, and the next upload would then send nothing.
        if (!host.port.portOpen()) host.port.setPortOpen(true);
        // The line goes at the first pump, after line 50.
        QTimer::singleShot(0, &host.port, [&] { c.end(host.port); });
        const std::vector<std::string> table = upload(lines);
        ASSERT_EQ(table.size(), 101u) << c.name << ": fifty writes and sleeps, the pump, nothing after";
        EXPECT_EQ(table.back(), "pump") << c.name;
        EXPECT_EQ(host.caption, "EEPROM upload stopped at line 51: " + c.why) << c.name;
        EXPECT_FALSE(SequenceRun::running()) << c.name;
    }
}

TEST_F(EEPROMUploadPacing, AClosedPortSendsNothingAndSaysSo) {
    host.port.setPortOpen(false);
    EXPECT_TRUE(upload({"10;1000"}).empty());
    EXPECT_EQ(host.caption, notConnectedText);
}

TEST_F(EEPROMUploadPacing, LinesThatSendNothingAlsoSleepNot) {
    const struct {
        const char* name;
        QStringList lines;
        std::vector<std::string> table;
    } cases[] = {
        {"a skipped offset", {"40000;7", "14;300"}, {write14is300, "sleep 5"}},
        {"an empty line ends the upload", {"10;1000", "", "14;300"}, {write10is1000, "sleep 5"}},
        {"a bad line stops it", {"10;1000", "33000;5", "14;300"}, {write10is1000, "sleep 5"}},
    };
    // A skipped line lets the following ones through, while an empty or bad line holds back all
    // after it; what was written before stays written.
    for (const auto& c : cases)
        EXPECT_EQ(upload(c.lines), c.table) << c.name;
}

TEST_F(EEPROMUploadPacing, ACancelledDialogNeitherWritesNorSleeps) {
    // No path is scripted here, which is why upload() is not used: the dialog comes back
    // cancelled.
    RecordingPacer pacer(&host.port);
    EXPECT_EQ(uploadEEPROMFile(), 0);
    EXPECT_TRUE(pacer.entries().empty()) << ::testing::PrintToString(pacer.table());
}

} // namespace
