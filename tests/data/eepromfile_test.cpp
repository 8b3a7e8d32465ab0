// The EEPROM image file: the backup writer and the line reader the upload uses.
#include "data/eepromfile.h"
#include "data/globals.h"
#include "platform/clock.h"
#include "platform/programfolder.h"
#include "platform/prompts.h"
#include "support/files.h"
#include "support/program_state.h"
#include "support/separators.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The 59 seconds matter to the tests that move the clock: 30 seconds earlier is still 14:05 and so
// the same file name, while one second later is 14:06 and a new one.
const QDateTime backupMoment(QDate(2024, 3, 7), QTime(14, 5, 59));

// Has no test base class of its own, so that it can be mixed into a parameterized test and a plain
// one alike. Each test class has to call setUpFixture and tearDownFixture from its own SetUp and
// TearDown.
class EEPROMFileFixture {
  protected:
    void setUpFixture() {
        // The clock reads the member at each call, so a test moves time by assigning to now. The
        // lambda holds this, so it must not be called once the fixture is gone.
        setClock([this] { return now; });
        // The name is spelled out instead of being built with ecuEEFileName, so a change of the
        // naming rule makes the tests fail. It has to match backupMoment.
        path = programFile("ECU_EE_240307_1405.EEP");
        // A save adds to a file of the same minute, so one left by an earlier run would put its
        // lines in front of the expected bytes.
        QFile::remove(path);
    }
    void tearDownFixture() { QFile::remove(path); }
    ProgramStateGuard programState;
    QDateTime now = backupMoment;
    QString path;
    ScriptedPrompts prompts;
};

// Runs its cases under both decimal separators, because the text of values such as 14.5 follows
// the system's sign.
class EEPROMFileTest : public SeparatorTest, public EEPROMFileFixture {
  protected:
    void SetUp() override { setUpFixture(); }
    void TearDown() override { tearDownFixture(); }
};

// Of these eight entries seven become lines. The one at 40000 lies beyond the largest offset the
// upload sends, 32767: the backup writes it, and the reader then marks it to be skipped.
void fillBackup() {
    eeBackupImage[0] = {Value(1234), "", 0, false};
    eeBackupImage[2] = {Value(-5), "frmVlk4IgnPar;TextBox;txtDwell;0", 2, false};
    eeBackupImage[4] = {Value(""), "", 4, false};                  // an empty text counts as set
    eeBackupImage[5] = {Value(), "frmA;TextBox;txtA;0", 0, false}; // never set: no line
    eeBackupImage[6] = {Value(14.5), "", 6, false};
    // 0.25 has an exact float form, so its text has no rounding digits whichever width it is
    // converted from.
    eeBackupImage[8] = {Value(0.25f), "frmB;ComboBox;cmbB;1", 8, true};
    eeBackupImage[30] = {Value("Saab 900"), "frmZorv2;TextBox;txtName;0", 30, false};
    eeBackupImage[40000] = {Value(65535), "", 40000, true};
}

TEST_P(EEPROMFileTest, TheBackupFileGoldenBytes) {
    fillBackup();
    eeImage[10] = {Value(77), "", 10, false}; // the live image is not what a backup writes
    saveECUEEData();
    // The text after << is evaluated only when the assertion fails, which is when seen has a first
    // element to show.
    ASSERT_TRUE(prompts.seen.empty()) << prompts.seen[0].text;
    const QByteArray dot = local(".").toLatin1();
    // Each line is offset, value and descriptor, in rising order of offset. An empty descriptor
    // still leaves the second semicolon, and a descriptor's own semicolons are written as they
    // are, so a reader must take everything after the second semicolon as one field.
    EXPECT_EQ(fileBytes(path), "0;1234;\r\n"
                               "2;-5;frmVlk4IgnPar;TextBox;txtDwell;0\r\n"
                               "4;;\r\n"
                               "6;14" +
                                   dot +
                                   "5;\r\n"
                                   "8;0" +
                                   dot +
                                   "25;frmB;ComboBox;cmbB;1\r\n"
                                   "30;Saab 900;frmZorv2;TextBox;txtName;0\r\n"
                                   "40000;65535;\r\n");
}

TEST_P(EEPROMFileTest, TheBackupReadsBackLineByLine) {
    fillBackup();
    saveECUEEData();
    const EEPROMFileRead read = readEEPROMFile(path);
    ASSERT_TRUE(read.ok);
    ASSERT_EQ(read.lines.size(), 7u);
    const struct {
        EEPROMLineAction action;
        int16_t offset;
        QString value;
        QString descriptor;
        // The number the value text begins with, read with a point as the decimal sign whatever
        // the system uses: 14,5 gives 14 and 0,25 gives 0. Text that begins with no number gives
        // 0.
        double valueLead;
    } expected[] = {
        {EEPROMLineAction::Send, 0, "1234", "", 1234},
        {EEPROMLineAction::Send, 2, "-5", "frmVlk4IgnPar;TextBox;txtDwell;0", -5},
        {EEPROMLineAction::Send, 4, "", "", 0},
        {EEPROMLineAction::Send, 6, local("14.5"), "", systemDecimalPoint() == '.' ? 14.5 : 14},
        {EEPROMLineAction::Send, 8, local("0.25"), "frmB;ComboBox;cmbB;1",
         systemDecimalPoint() == '.' ? 0.25 : 0},
        {EEPROMLineAction::Send, 30, "Saab 900", "frmZorv2;TextBox;txtName;0", 0},
        {EEPROMLineAction::Skip, 0, "65535", "", 0},
    };
    for (size_t i = 0; i < read.lines.size(); ++i) {
        SCOPED_TRACE(i);
        const EEPROMFileLine& l = read.lines[i];
        EXPECT_EQ(l.lineNumber, int(i) + 1);
        EXPECT_EQ(l.action, expected[i].action);
        EXPECT_EQ(l.value, expected[i].value);
        EXPECT_EQ(l.descriptor, expected[i].descriptor);
        // An empty value does not end the upload by itself: "4;;" goes on, while the shorter "5;"
        // in the table further down ends it.
        EXPECT_FALSE(l.endsUpload);
        // For the skipped line the table's offset and lead are mere fillers, so they are compared
        // for sent lines alone.
        if (l.action == EEPROMLineAction::Send) {
            EXPECT_EQ(l.offset, expected[i].offset);
            EXPECT_EQ(l.valueLead, expected[i].valueLead);
        }
    }
    // The caption shows the leading number, not the value text: on a system with a decimal comma
    // the value stays 14,5 but the caption says 14.
    EXPECT_EQ(read.lines[3].sendingCaption(),
              "Sending EEPROM data to ECU: 6 " + local(systemDecimalPoint() == '.' ? "14.5" : "14"));
}

TEST_P(EEPROMFileTest, CaptionsWriteNumbersAsTheSystemDoes) {
    // The value has a point here under either separator. It is read as 2.5 both times, and the
    // caption then writes it with the system's own sign.
    const EEPROMFileLine l = parseEEPROMFileLine("12;2.5;x", 3);
    ASSERT_EQ(l.action, EEPROMLineAction::Send);
    EXPECT_EQ(l.sendingCaption(), local("Sending EEPROM data to ECU: 12 2.5"));

    // A fractional offset is a number only in the system's own format.
    const EEPROMFileLine f = parseEEPROMFileLine(local("12.6;1"), 4);
    ASSERT_EQ(f.action, EEPROMLineAction::Send);
    // The offset is rounded, not cut off: 12.6 becomes 13.
    EXPECT_EQ(f.offset, 13);
    const EEPROMFileLine other = parseEEPROMFileLine(QString("12") + otherSeparator() + "6;1", 5);
    EXPECT_EQ(other.action, EEPROMLineAction::Bad);
    EXPECT_EQ(other.stoppedCaption(), "EEPROM upload stopped at line 5: the offset is not a number");
}

// TEST_P only defines the cases; without an instantiation none of them would run.
INSTANTIATE_FOR_BOTH_SEPARATORS(EEPROMFileTest);

// These cases save whole numbers and plain text, which look the same under either decimal
// separator, so one run of each is enough.
class EEPROMWriteTest : public ::testing::Test, public EEPROMFileFixture {
  protected:
    void SetUp() override { setUpFixture(); }
    void TearDown() override { tearDownFixture(); }
};

TEST_F(EEPROMWriteTest, TheFileIsNamedByTheMinuteTheSaveBegan) {
    // One-digit parts show the padding: year 09, hour 00 and minute 07 each take two digits.
    EXPECT_EQ(ecuEEFileName(QDateTime(QDate(2009, 12, 31), QTime(0, 7))), "ECU_EE_091231_0007.EEP");
    EXPECT_EQ(ecuEEFileName(backupMoment), "ECU_EE_240307_1405.EEP");
    eeBackupImage[2] = {Value(1), "", 2, false};
    saveECUEEData();
    EXPECT_EQ(fileBytes(path), QByteArray("2;1;\r\n"));
    EXPECT_EQ(QFileInfo(path).absolutePath(), QDir(programFolder()).absolutePath());
}

TEST_F(EEPROMWriteTest, ASecondBackupInTheSameMinuteIsAddedToTheEnd) {
    eeBackupImage[2] = {Value(1), "", 2, false};
    saveECUEEData();
    eeBackupImage[2] = {Value(2), "", 2, false};
    eeBackupImage[4] = {Value(3), "", 4, false};
    now = backupMoment.addSecs(-30); // still 14:05
    saveECUEEData();
    // The second save adds its lines without looking for offsets already there, so offset 2 is in
    // the file twice, the older value first.
    EXPECT_EQ(fileBytes(path), QByteArray("2;1;\r\n2;2;\r\n4;3;\r\n"));

    now = backupMoment.addSecs(1); // 14:06: a new file
    saveECUEEData();
    const QString next = programFile("ECU_EE_240307_1406.EEP");
    // A save leaves the backup image filled, so the new file gets both entries again, but not the
    // value 1 that was replaced before.
    EXPECT_EQ(fileBytes(next), QByteArray("2;2;\r\n4;3;\r\n"));
    // tearDownFixture removes the 14:05 file alone, so this one has to go here.
    QFile::remove(next);
    EXPECT_TRUE(prompts.seen.empty());
}

// An earlier file of the minute saved as UTF-8 behind its mark (an editor's) stays so: its
// lines keep characters Windows-1252 lacks, and the new lines follow in UTF-8.
TEST_F(EEPROMWriteTest, AnEarlierFileInUtf8StaysUtf8) {
    const QByteArray mark("\xEF\xBB\xBF");
    writeBytes(path, mark + QString::fromUtf8("30;λ auto;frmZorv2;TextBox;txtName;0\r\n").toUtf8());
    eeBackupImage[31] = {Value(QString::fromUtf8("≤ 1")), "", 31, false};
    EXPECT_TRUE(saveECUEEData());
    // The mark stands once, at the start: adding lines must not write a second one in the middle
    // of the file.
    EXPECT_EQ(fileBytes(path),
              mark + QString::fromUtf8("30;λ auto;frmZorv2;TextBox;txtName;0\r\n31;≤ 1;\r\n").toUtf8());
}

TEST_F(EEPROMWriteTest, AnEmptyBackupCreatesAnEmptyFileOrLeavesOneAsItWas) {
    saveECUEEData();
    ASSERT_TRUE(QFile::exists(path));
    EXPECT_EQ(fileBytes(path), QByteArray());
    writeBytes(path, "1;2;x\r\n");
    saveECUEEData();
    EXPECT_EQ(fileBytes(path), QByteArray("1;2;x\r\n"));
    EXPECT_TRUE(prompts.seen.empty());
}

TEST_F(EEPROMWriteTest, AFailedBackupKeepsTheEarlierLinesAndSaysWhy) {
    writeBytes(path, "1;2;\r\n");
    // These 500 lines are far more than 64 bytes, yet the first of them would fit behind the 6
    // bytes already there. A save that left a part-written batch would therefore show up in the
    // comparison below.
    for (int i = 0; i < 1000; i += 2)
        eeBackupImage[i] = {Value(i), "", i, false};
    {
        // The inner block lifts the limit before the file is read back and the results are
        // reported.
        FileSizeLimit limit(64);
        saveECUEEData();
    }
    EXPECT_EQ(fileBytes(path), QByteArray("1;2;\r\n"));
    ASSERT_EQ(prompts.seen.size(), 1u);
    EXPECT_TRUE(isFileErrorText(prompts.seen[0].text, "saveECUEEData")) << prompts.seen[0].text;
    EXPECT_EQ(prompts.seen[0].buttons, MsgButtons::OK);
    EXPECT_EQ(prompts.seen[0].title, programTitle);
}

TEST_F(EEPROMWriteTest, AnUnreadableEarlierFileIsReportedAndLeftAlone) {
    ASSERT_TRUE(QDir().mkpath(path)); // a folder where the file should be
    eeBackupImage[2] = {Value(1), "", 2, false};
    saveECUEEData();
    ASSERT_EQ(prompts.seen.size(), 1u);
    EXPECT_TRUE(isFileErrorText(prompts.seen[0].text, "saveECUEEData")) << prompts.seen[0].text;
    EXPECT_TRUE(QFileInfo(path).isDir());
    // QFile::remove in tearDownFixture does not delete a folder. Left in place, it would block
    // later saves under this name.
    QDir(path).removeRecursively();
}

// ---- one line as the upload takes it ----------------------------------------------------------

TEST(EEPROMFileLineTest, EachLineSaysWhatTheUploadDoesWithIt) {
    const struct {
        const char* line;
        // Offsets from 40000 up are skipped, even with no value after them, while 32768 to 39999
        // and negative ones are bad. Blanks around the offset and an exponent are accepted: "1e3"
        // is 1000.
        EEPROMLineAction action;
        int16_t offset;
        const char* value;
        const char* descriptor;
        // In this table the lines of at most two characters end the upload. That is separate from
        // the action: "5;" is still to be sent, and three blanks are bad without setting the flag.
        bool endsUpload;
        // Empty unless the action is Bad. A good offset does not save the line: in "7;1e999" the
        // value is beyond the range of a double.
        const char* problem;
    } cases[] = {
        {"12;345;frm;TextBox;txt;0", EEPROMLineAction::Send, 12, "345", "frm;TextBox;txt;0", false, ""},
        {"0;-1;", EEPROMLineAction::Send, 0, "-1", "", false, ""},
        {" 7 ;abc", EEPROMLineAction::Send, 7, "abc", "", false, ""},
        {"1e3;7", EEPROMLineAction::Send, 1000, "7", "", false, ""},
        {"32767;1", EEPROMLineAction::Send, 32767, "1", "", false, ""},
        {"5;", EEPROMLineAction::Send, 5, "", "", true, ""},
        {"40000;abc;x", EEPROMLineAction::Skip, 0, "abc", "x", false, ""},
        {"40000", EEPROMLineAction::Skip, 0, "", "", false, ""},
        {"99999;1", EEPROMLineAction::Skip, 0, "1", "", false, ""},
        {"", EEPROMLineAction::End, 0, "", "", true, ""},
        {"5", EEPROMLineAction::Bad, 0, "", "", true, "no value after the offset"},
        {"32768;1", EEPROMLineAction::Bad, 0, "1", "", false, "the offset is outside 0 to 32767"},
        {"39999;1", EEPROMLineAction::Bad, 0, "1", "", false, "the offset is outside 0 to 32767"},
        {"-2;1", EEPROMLineAction::Bad, 0, "1", "", false, "the offset is outside 0 to 32767"},
        {"abc;1", EEPROMLineAction::Bad, 0, "1", "", false, "the offset is not a number"},
        {";1", EEPROMLineAction::Bad, 0, "1", "", true, "the offset is not a number"},
        {"   ", EEPROMLineAction::Bad, 0, "", "", false, "the offset is not a number"},
        {"&H10;1", EEPROMLineAction::Bad, 0, "1", "", false, "the offset is not a number"},
        {"7;1e999", EEPROMLineAction::Bad, 0, "1e999", "", false, "the value is too large"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const EEPROMFileLine l = parseEEPROMFileLine(c.line, 9);
        EXPECT_EQ(l.text, c.line);
        EXPECT_EQ(l.lineNumber, 9);
        EXPECT_EQ(l.action, c.action);
        if (c.action == EEPROMLineAction::Send) {
            EXPECT_EQ(l.offset, c.offset);
        }
        EXPECT_EQ(l.value, c.value);
        EXPECT_EQ(l.descriptor, c.descriptor);
        EXPECT_EQ(l.endsUpload, c.endsUpload);
        EXPECT_EQ(l.problem, c.problem);
    }
}

TEST(EEPROMFileLineTest, CaptionsUseTheNumbersTheFieldsBeginWith) {
    // Captions write numbers in the system's format, so the locale is fixed for the literal "2.5"
    // below to hold.
    ScopedSystemLocale dot(dotLocale());
    // Neither field is in plain number form, yet the caption takes what each begins with: "0012"
    // gives 12 and "2.5V" gives 2.5.
    const EEPROMFileLine l = parseEEPROMFileLine("0012;2.5V;z", 1);
    EXPECT_EQ(l.offsetLead, 12);
    EXPECT_EQ(l.valueLead, 2.5);
    EXPECT_EQ(l.sendingCaption(), "Sending EEPROM data to ECU: 12 2.5");
    const EEPROMFileLine t = parseEEPROMFileLine("30;Saab;frmZorv2;TextBox;txtName;0", 1);
    EXPECT_EQ(t.sendingCaption(), "Sending EEPROM data to ECU: 30 0");
    const EEPROMFileLine b = parseEEPROMFileLine("33000;1", 17);
    EXPECT_EQ(b.stoppedCaption(), "EEPROM upload stopped at line 17: the offset is outside 0 to 32767");
}

class EEPROMReadTest : public ::testing::Test {
  protected:
    // A fatal failure in SetUp keeps the test body from running, so no case writes to a folder
    // that could not be made.
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    QString path() const { return dir.filePath("image.EEP"); }
    std::vector<EEPROMLineAction> actions(const QByteArray& bytes) {
        writeBytes(path(), bytes);
        const EEPROMFileRead r = readEEPROMFile(path());
        // EXPECT and not ASSERT, since a fatal assertion returns without a value and so cannot
        // stand in a function that returns one.
        EXPECT_TRUE(r.ok);
        std::vector<EEPROMLineAction> out;
        for (const auto& l : r.lines)
            out.push_back(l.action);
        return out;
    }
    QTemporaryDir dir;
};

TEST_F(EEPROMReadTest, ReadingStopsAtTheLineThatEndsAnUpload) {
    using A = EEPROMLineAction;
    // The line that stops the reading is itself the last one returned, whether it is bad, empty or
    // short. A line end at the end of the file adds no empty line after it, and an empty file
    // gives no lines rather than an End.
    const struct {
        const char* name;
        QByteArray bytes;
        std::vector<A> actions;
    } cases[] = {
        {"whole file", "0;1;\r\n2;3;d\r\n40000;0;\r\n", {A::Send, A::Send, A::Skip}},
        {"last line without line end", "0;1;\r\n2;3", {A::Send, A::Send}},
        {"a bad line stops", "0;1;\r\nxx;1;\r\n2;3;\r\n", {A::Send, A::Bad}},
        {"a short line is the last", "0;1;\r\n4;\r\n2;3;\r\n", {A::Send, A::Send}},
        {"an empty line ends quietly", "0;1;\r\n\r\n2;3;\r\n", {A::Send, A::End}},
        {"lf line ends", "0;1;\n2;3;\n", {A::Send, A::Send}},
        {"empty file", "", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(actions(c.bytes), c.actions);
    }
}

TEST_F(EEPROMReadTest, AMissingFileSaysWhy) {
    const EEPROMFileRead r = readEEPROMFile(dir.filePath("none.EEP"));
    // ok is what tells this case from an empty file, which gives no lines either but counts as
    // read.
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.error.isEmpty());
    EXPECT_EQ(r.errorNumber, 53);
    EXPECT_TRUE(r.lines.empty());
}

} // namespace
