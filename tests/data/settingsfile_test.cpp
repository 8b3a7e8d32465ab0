// The settings file: map sections in three sizes, misc row, PWM map, parameter list; the reader's
// status codes and its hand-over of parameters to the older settings window.
#include "data/globals.h"
#include "data/legacyhook.h"
#include "data/settingsfile.h"
#include "platform/prompts.h"
#include "support/files.h"
#include "support/program_state.h"
#include "support/separators.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <tuple>
#include <vector>

namespace {

using Handed = std::tuple<int32_t, int32_t, bool>; // value, offset, bit16

// Start-up state, a scripted prompt responder and a recording older settings window.
class SettingsFileFixture {
  protected:
    // Not named SetUp because this class is mixed into fixtures with different gtest bases, whose
    // SetUp calls it. The hook captures this and must not be called once the fixture is gone.
    void setUpFixture() {
        ASSERT_TRUE(dir.isValid());
        restart();
        setLegacyEEUpdateHook([this](int32_t v, int32_t o, bool b) { handed.emplace_back(v, o, b); });
    }
    // Start-up state again, with the file names pointing at the test's file.
    void restart() {
        // The names are set after the reset so that they hold whatever it leaves behind. Recorded
        // prompts and handed parameters are not cleared here; tests that restart in a loop clear
        // them themselves.
        resetGlobals();
        saveFileName = dir.filePath("setup.txt");
        openFileName = saveFileName;
    }
    QStringList promptTexts() const {
        QStringList texts;
        for (const auto& p : prompts.seen)
            texts << p.text;
        return texts;
    }
    ProgramStateGuard programState;
    QTemporaryDir dir;
    ScriptedPrompts prompts;
    std::vector<Handed> handed;
};

// Each map gets its own pattern, so swapped sections would show. Fuel starts at -80 to cover
// negative, zero and positive cells, and the misc bytes change between one, two and three digits.
void fillMaps() {
    for (int i = 0; i < 1024; ++i) {
        fuelMapOut[i] = i - 80;
        ignMapOut[i] = i * 3;
        pwmMapOut[i] = 255 - i;
    }
    const uint8_t misc[9] = {0, 1, 9, 10, 99, 100, 127, 200, 255};
    // The nine file values occupy elements 1 to 9, hence the shift by one.
    for (int i = 0; i < 9; ++i)
        miscBytes[i + 1] = misc[i];
    miscBytes[0] = 77; // elements 0 and 10 are not part of the file
    miscBytes[10] = 88;
}

// Index and offset agree except at 200, whose offset is 0, so the golden text shows which field is
// which. An entry is listed when it has a value or a control text: 100 and 200 appear with an
// empty value, 300 has neither and is left out. The last index listed is 20000.
void fillParameters() {
    eeImage[0] = {Value(5), "frmVlk4GenPar;TextBox;txtRpmLimit;0", 0, false};
    eeImage[7] = {Value(12.5), "", 7, false};
    eeImage[50] = {Value(2.5f), "", 50, true};
    eeImage[51] = {Value(-3), "frmVlk4InjPar;TextBox;txtCrank;2", 51, false};
    eeImage[100] = {Value(""), "frmZorv2;TextBox;txtName;0", 100, false};
    eeImage[200] = {Value(), "frmVlk4IgnPar;ComboBox;cmbMode;3", 0, false};
    eeImage[300] = {Value(""), "", 300, false}; // nothing to list
    eeImage[20000] = {Value("Saab 900"), "", 20000, false};
    eeImage[20001] = {Value(1), "frmX;TextBox;txtY;0", 20001, false}; // beyond the list
}

// Parameterized over the decimal separator, since the writer prints fractions with the system's
// decimal point.
class SettingsFileTest : public SeparatorTest, public SettingsFileFixture {
  protected:
    void SetUp() override { setUpFixture(); }
};

// A number that is not negative takes a blank in the sign's place, and each map number is followed
// by a blank, so " 0 " and "-1 " are both three characters. Parameter fields have no such padding.
// The maps stop at cell 159: fuel 159 - 80 = 79, ignition 159 * 3 = 477, PWM 255 - 159 = 96.
TEST_P(SettingsFileTest, The160CellFileGoldenBytes) {
    fillMaps();
    fillParameters();
    saveSettingsFile(160);
    ASSERT_TRUE(prompts.seen.empty());
    // The separator under test goes into the three fractional values, so 12.5 is expected as
    // "12,5" where the comma is in force.
    const QByteArray dot = local(".").toLatin1();
    const QByteArray expected =
        "Injection\r\n"
        "-80 -79 -78 -77 -76 -75 -74 -73 -72 -71 -70 -69 -68 -67 -66 -65 \r\n"
        "-64 -63 -62 -61 -60 -59 -58 -57 -56 -55 -54 -53 -52 -51 -50 -49 \r\n"
        "-48 -47 -46 -45 -44 -43 -42 -41 -40 -39 -38 -37 -36 -35 -34 -33 \r\n"
        "-32 -31 -30 -29 -28 -27 -26 -25 -24 -23 -22 -21 -20 -19 -18 -17 \r\n"
        "-16 -15 -14 -13 -12 -11 -10 -9 -8 -7 -6 -5 -4 -3 -2 -1 \r\n"
        " 0  1  2  3  4  5  6  7  8  9  10  11  12  13  14  15 \r\n"
        " 16  17  18  19  20  21  22  23  24  25  26  27  28  29  30  31 \r\n"
        " 32  33  34  35  36  37  38  39  40  41  42  43  44  45  46  47 \r\n"
        " 48  49  50  51  52  53  54  55  56  57  58  59  60  61  62  63 \r\n"
        " 64  65  66  67  68  69  70  71  72  73  74  75  76  77  78  79 \r\n"
        "Ignition\r\n"
        " 0  3  6  9  12  15  18  21  24  27  30  33  36  39  42  45 \r\n"
        " 48  51  54  57  60  63  66  69  72  75  78  81  84  87  90  93 \r\n"
        " 96  99  102  105  108  111  114  117  120  123  126  129  132  135  138  141 \r\n"
        " 144  147  150  153  156  159  162  165  168  171  174  177  180  183  186  189 \r\n"
        " 192  195  198  201  204  207  210  213  216  219  222  225  228  231  234  237 \r\n"
        " 240  243  246  249  252  255  258  261  264  267  270  273  276  279  282  285 \r\n"
        " 288  291  294  297  300  303  306  309  312  315  318  321  324  327  330  333 \r\n"
        " 336  339  342  345  348  351  354  357  360  363  366  369  372  375  378  381 \r\n"
        " 384  387  390  393  396  399  402  405  408  411  414  417  420  423  426  429 \r\n"
        " 432  435  438  441  444  447  450  453  456  459  462  465  468  471  474  477 \r\n"
        "Misc\r\n"
        " 0  1  9  10  99  100  127  200  255 \r\n"
        "PWM\r\n"
        " 255  254  253  252  251  250  249  248  247  246  245  244  243  242  241  240 \r\n"
        " 239  238  237  236  235  234  233  232  231  230  229  228  227  226  225  224 \r\n"
        " 223  222  221  220  219  218  217  216  215  214  213  212  211  210  209  208 \r\n"
        " 207  206  205  204  203  202  201  200  199  198  197  196  195  194  193  192 \r\n"
        " 191  190  189  188  187  186  185  184  183  182  181  180  179  178  177  176 \r\n"
        " 175  174  173  172  171  170  169  168  167  166  165  164  163  162  161  160 \r\n"
        " 159  158  157  156  155  154  153  152  151  150  149  148  147  146  145  144 \r\n"
        " 143  142  141  140  139  138  137  136  135  134  133  132  131  130  129  128 \r\n"
        " 127  126  125  124  123  122  121  120  119  118  117  116  115  114  113  112 \r\n"
        " 111  110  109  108  107  106  105  104  103  102  101  100  99  98  97  96 \r\n"
        "PARAMS\r\n"
        "0#0#5#frmVlk4GenPar;TextBox;txtRpmLimit;0\r\n"
        "7#7#12" +
        dot +
        "5#\r\n"
        "50#50#2" +
        dot +
        "5#\r\n"
        "51#51#-3#frmVlk4InjPar;TextBox;txtCrank;2\r\n"
        "100#100##frmZorv2;TextBox;txtName;0\r\n"
        "200#0##frmVlk4IgnPar;ComboBox;cmbMode;3\r\n"
        "20000#20000#Saab 900#\r\n";
    EXPECT_EQ(fileBytes(saveFileName), expected);
}

// Print zones are 14 columns wide, and after 24 values the row moves on to the next zone start. 24
// values of 5 characters end at 120 and the next start is 126. In row 1, 18 * 5 + 6 * 6 = 126 is
// already a start, so a full zone of 14 blanks follows.
TEST_P(SettingsFileTest, A1024CellRowHasItsPrintZoneGapAfterThe24thValue) {
    for (int i = 0; i < 32; ++i) {
        fuelMapOut[i] = 100 + i; // row 0: the 24 values end at column 120, the gap is 6 blanks
        fuelMapOut[32 + i] = i < 18 ? 100 : 1000; // row 1: they end on a zone start: a whole zone
        ignMapOut[i] = -(i + 1);
    }
    saveSettingsFile(1024);
    const QStringList lines = QString::fromLatin1(fileBytes(saveFileName)).split("\r\n");
    ASSERT_GT(lines.size(), 67);
    EXPECT_EQ(lines[0], "Injection_1024");
    EXPECT_EQ(lines[1],
              " 100  101  102  103  104  105  106  107  108  109  110  111  112  113  114  115  116 "
              " 117  118  119  120  121  122  123        124  125  126  127  128  129  130  131 ");
    // 24 * 5 characters, 6 blanks and 8 * 5 characters make 166.
    EXPECT_EQ(lines[1].size(), 166);
    EXPECT_EQ(lines[2], QString(" 100 ").repeated(18) + QString(" 1000 ").repeated(6) + QString(14, ' ') +
                            QString(" 1000 ").repeated(8));
    // One header and 32 rows precede this line; another header and 32 rows put Misc at 66.
    EXPECT_EQ(lines[33], "Ignition_1024");
    EXPECT_EQ(lines[34],
              "-1 -2 -3 -4 -5 -6 -7 -8 -9 -10 -11 -12 -13 -14 -15 -16 -17 -18 -19 -20 -21 -22 -23 -24 "
              "           -25 -26 -27 -28 -29 -30 -31 -32 "); // 87 characters, gap to 98
    EXPECT_EQ(lines[66], "Misc");

    // The wide gaps must count as ordinary separators when the file is read back.
    ASSERT_EQ(loadSettingsFile(false), settingsFileRead);
    for (int i = 0; i < 1024; ++i) {
        ASSERT_EQ(fuelMapIn[i], fuelMapOut[i]) << i;
        ASSERT_EQ(ignMapIn[i], ignMapOut[i]) << i;
    }
}

// The last fuel row holds cells 300 to 319, which are 220 to 239 after subtracting 80. The PWM
// header comes two lines after Misc, as the misc values take a single line.
TEST_P(SettingsFileTest, A320CellFileHas16RowsOf20) {
    fillMaps();
    saveSettingsFile(320);
    const QStringList lines = QString::fromLatin1(fileBytes(saveFileName)).split("\r\n");
    ASSERT_GE(lines.size(), 37);
    EXPECT_EQ(lines[0], "Injection_320");
    EXPECT_EQ(lines[16],
              " 220  221  222  223  224  225  226  227  228  229  230  231  232  233  234  235  236 "
              " 237  238  239 ");
    EXPECT_EQ(lines[17], "Ignition_320");
    EXPECT_EQ(lines[34], "Misc");
    EXPECT_EQ(lines[36], "PWM");
}

// Every size reads back what was written, with the parameters handed to the older window.
TEST_P(SettingsFileTest, EachSizeReadsBackWhatWasWritten) {
    for (int size : {160, 320, 1024}) {
        SCOPED_TRACE(size);
        restart();
        handed.clear();
        prompts.seen.clear();
        fillMaps();
        fillParameters();
        // fillParameters yields seven listed lines, and fewer than nine would bring up the "not
        // valid" message. These nine raise the total to 16 and add halves such as 1.5 and 4.5 for
        // the rounding check.
        for (int i = 1; i <= 9; ++i) // enough lines for a valid list
            eeImage[1000 + i] = {Value(i * 1.5), "", 1000 + i, false};
        saveSettingsFile(int16_t(size));
        // The maps have separate In and Out arrays, but the misc row is written from and read into
        // the same one. Without clearing it, the comparison below would pass even if nothing were
        // read.
        miscBytes.fill(0);

        ASSERT_EQ(loadSettingsFile(true), settingsFileRead);
        for (int i = 0; i < 1024; ++i) {
            // Cells past the section's size keep their start-up zero. The PWM section has 160
            // cells whatever the size of the other two maps.
            ASSERT_EQ(fuelMapIn[i], i < size ? fuelMapOut[i] : 0) << i;
            ASSERT_EQ(ignMapIn[i], i < size ? ignMapOut[i] : 0) << i;
            ASSERT_EQ(pwmMapIn[i], i < 160 ? pwmMapOut[i] : 0) << i;
        }
        EXPECT_EQ(miscBytes, (std::array<uint8_t, 11>{0, 0, 1, 9, 10, 99, 100, 127, 200, 255, 0}));
        // The value fields read with "." whatever the separator, halves to even; empty ones are
        // not handed over; offsets come from the index field.
        const std::vector<Handed> expected = {
            {5, 0, false},     {12, 7, false},    {2, 50, false},    {-3, 51, false},  {2, 1001, false},
            {3, 1002, false},  {4, 1003, false},  {6, 1004, false},  {8, 1005, false}, {9, 1006, false},
            {10, 1007, false}, {12, 1008, false}, {14, 1009, false}, {0, 20000, false}};
        if (systemDecimalPoint() == '.') {
            EXPECT_EQ(handed, expected);
        } else {
            // "1,5" reads as 1, "4,5" as 4, ...: only the whole part before the comma counts.
            const std::vector<Handed> comma = {
                {5, 0, false},     {12, 7, false},    {2, 50, false},    {-3, 51, false},  {1, 1001, false},
                {3, 1002, false},  {4, 1003, false},  {6, 1004, false},  {7, 1005, false}, {9, 1006, false},
                {10, 1007, false}, {12, 1008, false}, {13, 1009, false}, {0, 20000, false}};
            EXPECT_EQ(handed, comma);
        }
        EXPECT_TRUE(prompts.seen.empty()) << promptTexts().join(" | ");
        EXPECT_EQ(eeImage[1001].value, Value(1.5)); // eeImage itself is not changed by the read
    }
}

INSTANTIATE_FOR_BOTH_SEPARATORS(SettingsFileTest);

// ---- reading hand-made files -----------------------------------------------------------------

QByteArray rows(int count, int perRow, int value) {
    // Builds count copies of value in the writer's spacing. The last row may be short but still
    // gets its line end: 100 values at 16 per row give six full rows and one of four.
    QByteArray out;
    for (int i = 0; i < count; ++i) {
        out += " " + QByteArray::number(value) + " ";
        if ((i + 1) % perRow == 0 || i + 1 == count) out += "\r\n";
    }
    return out;
}
QByteArray fuel160() {
    return "Injection\r\n" + rows(160, 16, 11);
}
QByteArray ign160() {
    return "Ignition\r\n" + rows(160, 16, 22);
}
QByteArray miscRow() {
    return "Misc\r\n 1  2  3  4  5  6  7  8  9 \r\n";
}
QByteArray pwm160() {
    return "PWM\r\n" + rows(160, 16, 44);
}
// A complete file without a parameter list. Each section has its own value, so a cell shows which
// section it came from.
QByteArray maps() {
    return fuel160() + ign160() + miscRow() + pwm160();
}

class SettingsReadTest : public ::testing::Test, public SettingsFileFixture {
  protected:
    void SetUp() override { setUpFixture(); }
    // Writes to openFileName as it stands at the time of the call and replaces the earlier
    // contents. Globals are not reset, so values from an earlier load remain unless the test
    // restarts.
    int16_t load(const QByteArray& bytes, bool withParams = false) {
        writeBytes(openFileName, bytes);
        return loadSettingsFile(withParams);
    }
};

TEST_F(SettingsReadTest, StatusCodesTellWhereReadingStopped) {
    // Each stage can fail in up to three ways: the file ends before a header, the field found is
    // not that header, or the values run out or do not fit. 3000000000 exceeds the 32-bit maximum
    // of 2147483647, and misc values must fit 0 to 255. The 160 cell header has no suffix, so
    // "Ignition_160" is refused. Commas and line breaks separate values as blanks do, so the row
    // length is free.
    const struct {
        const char* name;
        QByteArray bytes;
        int16_t status;
    } cases[] = {
        {"complete", maps(), settingsFileRead},
        {"empty file", "", settingsNoFirstField},
        {"only blanks", "   ", settingsNoFirstField},
        {"no injection header", "Ignition\r\n" + rows(160, 16, 1), settingsNoInjectionHeader},
        {"header case matters", "injection\r\n" + rows(160, 16, 1), settingsNoInjectionHeader},
        {"truncated fuel map", "Injection\r\n" + rows(100, 16, 1), settingsBadFuelValues},
        {"fuel value beyond 32 bits", "Injection\r\n 3000000000 \r\n", settingsBadFuelValues},
        {"ends after the fuel map", fuel160(), settingsNoIgnitionField},
        {"wrong ignition header", fuel160() + "ignition\r\n", settingsNoIgnitionHeader},
        {"ignition header of no size", fuel160() + "Ignition_160\r\n", settingsNoIgnitionHeader},
        {"truncated ignition map", fuel160() + "Ignition\r\n" + rows(159, 16, 1), settingsBadIgnitionValues},
        {"ends after the ignition map", fuel160() + ign160(), settingsNoMiscField},
        {"wrong misc header", fuel160() + ign160() + "MISC\r\n", settingsNoMiscHeader},
        {"misc value 300", fuel160() + ign160() + "Misc\r\n 1  2  300  4  5  6  7  8  9 \r\n",
         settingsBadMiscValues},
        {"negative misc value", fuel160() + ign160() + "Misc\r\n-1  2  3  4  5  6  7  8  9 \r\n",
         settingsBadMiscValues},
        {"five misc values", fuel160() + ign160() + "Misc\r\n 1  2  3  4  5 \r\n", settingsBadMiscValues},
        {"ends after the misc row", fuel160() + ign160() + miscRow(), settingsNoPwmField},
        {"wrong pwm header", fuel160() + ign160() + miscRow() + "Pwm\r\n", settingsNoPwmHeader},
        {"truncated pwm map", fuel160() + ign160() + miscRow() + "PWM\r\n" + rows(100, 16, 1),
         settingsBadPwmValues},
        {"commas and odd line breaks",
         "Injection\r\n" + rows(160, 7, 11).replace("  ", ",") + ign160() +
             "Misc\r\n1,2,3\r\n4 5 6\r\n\r\n7 8 9\r\n" + pwm160(),
         settingsFileRead},
        {"last line without line end", maps().chopped(2), settingsFileRead},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(load(c.bytes), c.status);
    }
    // Failures in the map sections are reported by the status alone, without a message.
    EXPECT_TRUE(prompts.seen.empty()) << promptTexts().join(" | ");
    EXPECT_TRUE(handed.empty());
}

TEST_F(SettingsReadTest, AFileThatCannotBeOpenedIsAFailureNotASuccess) {
    openFileName = dir.filePath("missing.txt");
    EXPECT_EQ(loadSettingsFile(true), settingsFileNotOpened);
    openFileName = dir.path(); // a folder
    EXPECT_EQ(loadSettingsFile(false), settingsFileNotOpened);
    // Without this the checks above would still pass if both names stood for the same code.
    EXPECT_NE(settingsFileNotOpened, settingsFileRead);
    EXPECT_TRUE(prompts.seen.empty());
    EXPECT_TRUE(handed.empty());
}

TEST_F(SettingsReadTest, ValuesReadBeforeAFailureStay) {
    // The file ends where the PWM header should be, so the three sections before it are already
    // stored while the PWM map is untouched.
    ASSERT_EQ(load(fuel160() + ign160() + miscRow()), settingsNoPwmField);
    EXPECT_EQ(fuelMapIn[159], 11);
    EXPECT_EQ(ignMapIn[159], 22);
    EXPECT_EQ(miscBytes[9], 9);
    EXPECT_EQ(pwmMapIn[0], 0);

    // Needed because the first load left 22 throughout the first 160 ignition cells; the zero
    // expected in cell 2 would otherwise not hold.
    restart();
    // Cells are stored one at a time as they are read: 5 and 6 arrive before the values run out
    // and are not rolled back.
    ASSERT_EQ(load(fuel160() + "Ignition\r\n 5  6 \r\n"), settingsBadIgnitionValues);
    EXPECT_EQ(fuelMapIn[0], 11);
    EXPECT_EQ(ignMapIn[0], 5);
    EXPECT_EQ(ignMapIn[1], 6);
    EXPECT_EQ(ignMapIn[2], 0);
}

// The header is found anywhere within its line, and each map takes its size from its own header. A
// 1024 cell fuel map can therefore be followed by a 160 cell ignition map, and the other way
// round.
TEST_F(SettingsReadTest, HeadersPickTheSizeOfEachMapOnTheirOwn) {
    const QByteArray file = "My Injection_1024 setup\r\n" + rows(1024, 32, 3) + "Ignition\r\n" +
                            rows(160, 16, 4) + miscRow() + pwm160();
    ASSERT_EQ(load(file), settingsFileRead);
    EXPECT_EQ(fuelMapIn[1023], 3);
    EXPECT_EQ(ignMapIn[159], 4);
    EXPECT_EQ(ignMapIn[160], 0);

    restart();
    ASSERT_EQ(load(fuel160() + "Ignition_1024\r\n" + rows(1024, 32, 5) + miscRow() + pwm160()),
              settingsFileRead);
    EXPECT_EQ(fuelMapIn[159], 11);
    EXPECT_EQ(fuelMapIn[160], 0);
    EXPECT_EQ(ignMapIn[1023], 5);
}

TEST_F(SettingsReadTest, TheLoadTellsWhichMapSectionsItReadWhole) {
    // A section counts once all its cells were read, even if the load fails later: the 320 and
    // 1024 case has no Misc section and still reports both. A map cut short reports 0, not the
    // number of cells reached.
    const struct {
        const char* name;
        QByteArray bytes;
        int fuel, ignition;
    } cases[] = {
        {"160 and 160", maps(), 160, 160},
        {"1024 and 160", "Injection_1024\r\n" + rows(1024, 32, 3) + ign160() + miscRow() + pwm160(), 1024,
         160},
        {"320 and 1024", "Injection_320\r\n" + rows(320, 20, 3) + "Ignition_1024\r\n" + rows(1024, 32, 5),
         320, 1024},
        {"truncated ignition map", fuel160() + "Ignition_320\r\n" + rows(300, 20, 1), 160, 0},
        {"truncated fuel map", "Injection_1024\r\n" + rows(1000, 32, 1), 0, 0},
        {"empty file", "", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeBytes(openFileName, c.bytes);
        // 7 is no valid cell count, so a field that the load left alone would be noticed.
        SettingsFileSections sections{7, 7};
        loadSettingsFile(false, &sections);
        EXPECT_EQ(sections.fuelCells, c.fuel);
        EXPECT_EQ(sections.ignitionCells, c.ignition);
    }
    openFileName = dir.filePath("missing.txt");
    SettingsFileSections sections{7, 7};
    EXPECT_EQ(loadSettingsFile(false, &sections), settingsFileNotOpened);
    // The result is cleared even when the file cannot be opened, so a caller does not see counts
    // from an earlier load.
    EXPECT_EQ(sections.fuelCells, 0);
}

// The map sections the writer held whole are named after the parameter list, as lines the
// list's reader passes over; a load tells which sections were named so, of the size it read.
TEST_F(SettingsReadTest, SectionsSavedWholeAreNamedAfterTheListAndItsReaderPassesThemOver) {
    for (int size : {160, 320, 1024})
        for (const SettingsWholeMaps whole : {SettingsWholeMaps{true, true}, SettingsWholeMaps{true, false},
                                              SettingsWholeMaps{false, true}, SettingsWholeMaps{}}) {
            SCOPED_TRACE(std::to_string(size) + " " + std::to_string(whole.fuel) +
                         std::to_string(whole.ignition));
            restart();
            handed.clear();
            prompts.seen.clear();
            fillMaps();
            // Nine entries are the fewest that load without the "not valid" message.
            for (int i = 1; i <= 9; ++i)
                eeImage[i] = {Value(i), "", i, false};
            saveSettingsFile(int16_t(size), whole);
            // The name follows the section header, so the 160 cell maps have no suffix.
            const QString suffix = size == 160 ? "" : "_" + QString::number(size);
            QStringList tail{"9#9#9#"};
            if (whole.fuel) tail << "WHOLE#Injection" + suffix + "#";
            if (whole.ignition) tail << "WHOLE#Ignition" + suffix + "#";
            const QStringList lines = QString::fromLatin1(fileBytes(saveFileName)).split("\r\n");
            // The file ends with a line end, so the split leaves one empty string last. Taking
            // tail.size() + 1 elements from the end compares the last parameter, the names and
            // that empty string, and shows that nothing else follows.
            EXPECT_EQ(lines.mid(lines.size() - 1 - tail.size()), tail + QStringList{""});

            SettingsFileSections sections;
            ASSERT_EQ(loadSettingsFile(true, &sections), settingsFileRead);
            EXPECT_EQ(sections.fuelCells, size);
            EXPECT_EQ(sections.fuelSavedWhole, whole.fuel);
            EXPECT_EQ(sections.ignitionSavedWhole, whole.ignition);
            EXPECT_EQ(handed.size(), 9u) << "the lines that name sections are no parameters";
            EXPECT_TRUE(prompts.seen.empty()) << promptTexts().join(" | ");
        }

    // Without map sections nothing is named whole.
    restart();
    // 500 is no known map size, so no map section is written and the two flags have nothing to
    // name.
    saveSettingsFile(500, {true, true});
    EXPECT_FALSE(fileBytes(saveFileName).contains("WHOLE"));

    // Named sections are no parameters either when the list is counted: a list too short still says so.
    const QByteArray named = "WHOLE#Injection#\r\nWHOLE#Ignition#\r\n";
    handed.clear();
    prompts.seen.clear();
    SettingsFileSections sections;
    // Seven parameters and two names make exactly nine lines. If the names were counted, the list
    // would look long enough and the message would be missing.
    writeBytes(openFileName, maps() + "PARAMS\r\n" + QByteArray("1#1#10#\r\n").repeated(7) + named);
    ASSERT_EQ(loadSettingsFile(true, &sections), settingsFileRead);
    EXPECT_EQ(handed.size(), 7u);
    EXPECT_EQ(promptTexts(), QStringList{"error: parameter data not valid"});
    EXPECT_TRUE(sections.fuelSavedWhole && sections.ignitionSavedWhole);

    // A load that stops before the list, or a name of another size, names nothing.
    const struct {
        const char* name;
        QByteArray bytes;
    } none[] = {
        {"no PWM section", fuel160() + ign160() + miscRow() + "PARAMS\r\n" + named},
        {"another size", maps() + "PARAMS\r\nWHOLE#Injection_1024#\r\nWHOLE#Ignition_320#\r\n"},
        {"in place of the PARAMS line", maps() + "WHOLE#Injection#\r\n"},
    };
    for (const auto& c : none) {
        SCOPED_TRACE(c.name);
        writeBytes(openFileName, c.bytes);
        SettingsFileSections got;
        loadSettingsFile(false, &got);
        EXPECT_FALSE(got.fuelSavedWhole);
        EXPECT_FALSE(got.ignitionSavedWhole);
    }
}

TEST_F(SettingsReadTest, AnUnknownSizeWritesNoMapsAndSuchAFileDoesNotLoad) {
    fillMaps();
    // The map headers are left out together with the rows, so the file opens with Misc, and a
    // later load meets that where it expects the injection header.
    saveSettingsFile(500);
    EXPECT_TRUE(fileBytes(saveFileName).startsWith("Misc\r\n 0  1  9 "));
    EXPECT_EQ(loadSettingsFile(false), settingsNoInjectionHeader);
}

TEST_F(SettingsReadTest, TheParameterListGoesToTheOlderSettingsWindow) {
    // Nine lines, so the length check is met even though the first is skipped. The offset comes
    // from field 1 and the value from field 3: "5#99#7#" hands over 7 at 5. The index is read as a
    // number too, so 6.5 rounds to 6 and &H10 is 16. 70000 shows that values are not limited to 16
    // bits.
    const QByteArray list = "PARAMS\r\n"
                            "1#1##frmA;TextBox;txtA;0\r\n" // empty value: skipped
                            "2#2#12,5#\r\n"                // a comma ends the number
                            "3#3#2.5#\r\n"                 // halves to even
                            "4#4#3.5#x;y\r\n"
                            "  5#99#7#  \r\n" // blanks around the line; field 1 unused
                            "6.5#6#-1e2#\r\n"
                            "&H10#0#abc#\r\n" // no number gives 0
                            "8#8#70000#\r\n"
                            "9#9#1#\r\n";
    ASSERT_EQ(load(maps() + list, true), settingsFileRead);
    const std::vector<Handed> expected = {{12, 2, false},   {2, 3, false},  {4, 4, false},     {7, 5, false},
                                          {-100, 6, false}, {0, 16, false}, {70000, 8, false}, {1, 9, false}};
    EXPECT_EQ(handed, expected);
    EXPECT_TRUE(prompts.seen.empty()) << promptTexts().join(" | ");
    // The load hands the values to the window and leaves eeImage as it was.
    EXPECT_TRUE(eeImage[2].value.isEmpty());
}

TEST_F(SettingsReadTest, FewerThanNineLinesAfterParamsAreReportedButStillRead) {
    QByteArray list = "PARAMS\r\n";
    for (int i = 1; i <= 9; ++i)
        list +=
            QByteArray::number(i) + "#" + QByteArray::number(i) + "#" + QByteArray::number(i * 10) + "#\r\n";
    const struct {
        int lines;
        bool message;
    } cases[] = {{9, false}, {8, true}, {3, true}, {0, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lines);
        handed.clear();
        prompts.seen.clear();
        // Finds the line end before line n + 1 and keeps its two characters: for 3 it looks for
        // "4#" at a line start and cuts there. For 9 there is no tenth line and the search fails,
        // which is why the uncut list is used in that case.
        const QByteArray cut = list.left(list.indexOf("\r\n" + QByteArray::number(c.lines + 1) + "#") + 2);
        ASSERT_EQ(load(maps() + (c.lines == 9 ? list : cut), true), settingsFileRead);
        EXPECT_EQ(handed.size(), size_t(c.lines));
        if (c.message) {
            ASSERT_EQ(prompts.seen.size(), 1u);
            EXPECT_EQ(prompts.seen[0].text, "error: parameter data not valid");
            EXPECT_EQ(prompts.seen[0].buttons, MsgButtons::OK);
            EXPECT_EQ(prompts.seen[0].title, programTitle);
        } else {
            EXPECT_TRUE(prompts.seen.empty());
        }
    }
    // A file that ends right after its PWM rows has no list at all.
    prompts.seen.clear();
    // The missing list is a matter for the message alone: the maps are complete, so the status is
    // still that of a read file.
    ASSERT_EQ(load(maps(), true), settingsFileRead);
    EXPECT_EQ(promptTexts(), QStringList{"error: parameter data not valid"});
}

TEST_F(SettingsReadTest, ABadParameterLineEndsTheListWithAMessageAndStatusZero) {
    const QByteArray head = "PARAMS\r\n1#1#10#\r\n2#2#20#\r\n";
    // No separator, too few fields, a value beyond 32 bits, and an empty line. Each ends the list
    // at that point.
    const QByteArray bad[] = {"a line without any hash\r\n", "3#3\r\n", "3#3#99999999999#\r\n",
                              "\r\n" /* an empty line has one field */};
    for (const QByteArray& line : bad) {
        SCOPED_TRACE(line.toStdString());
        handed.clear();
        prompts.seen.clear();
        ASSERT_EQ(load(maps() + head + line + "4#4#40#\r\n", true), settingsFileRead);
        // Lines before the bad one have already been handed over and stay so; the good line after
        // it is never reached.
        EXPECT_EQ(handed, (std::vector<Handed>{{10, 1, false}, {20, 2, false}}));
        // The list is also shorter than nine lines, yet this is the single message: the complaint
        // about the length is not added to it.
        EXPECT_EQ(promptTexts(), QStringList{" Error while reading parameter data"});
    }
}

TEST_F(SettingsReadTest, TheListStartsOnTheLineAfterTheLastPwmValue) {
    // The last PWM row carries one value too many: the rest of that line is not the list.
    QByteArray file = maps();
    // Replaces the final line end with a 17th value. The reader has its 160 cells before the 45
    // and must drop the rest of that line; otherwise the 45 would stand where PARAMS is expected.
    file.chop(2);
    file += " 45 \r\nPARAMS\r\n" + QByteArray("7#7#70#\r\n").repeated(9);
    ASSERT_EQ(load(file, true), settingsFileRead);
    EXPECT_EQ(handed.size(), 9u);
    EXPECT_TRUE(prompts.seen.empty()) << promptTexts().join(" | ");
}

TEST_F(SettingsReadTest, WithoutTheFlagOrWithoutAWindowNothingIsHandedOver) {
    // The garbage line would cause an error message if the list were read, so the silence below
    // shows that it is not.
    const QByteArray file = maps() + "PARAMS\r\n1#1#10#\r\ngarbage\r\n";
    ASSERT_EQ(load(file, false), settingsFileRead);
    EXPECT_TRUE(handed.empty());
    EXPECT_TRUE(prompts.seen.empty());

    // An empty function takes the hook away. The list is now valid and the flag is set, so the
    // missing window is the one reason left for nothing being handed over.
    setLegacyEEUpdateHook({});
    EXPECT_FALSE(hasLegacyEEUpdateHook());
    ASSERT_EQ(load(maps() + "PARAMS\r\n" + QByteArray("1#1#10#\r\n").repeated(9), true), settingsFileRead);
    EXPECT_TRUE(handed.empty());
    EXPECT_TRUE(prompts.seen.empty());
}

TEST_F(SettingsReadTest, AFailedWriteKeepsTheOldFileAndSaysWhy) {
    writeBytes(saveFileName, "old contents\r\n");
    fillMaps();
    {
        // A 1024 cell file is far larger than 64 bytes, so the write fails partway. The old
        // contents must survive that, which rules out emptying the target before the new data is
        // complete. The block ends the limit's life before the file is read back.
        FileSizeLimit limit(64);
        saveSettingsFile(1024);
    }
    EXPECT_EQ(fileBytes(saveFileName), QByteArray("old contents\r\n"));
    ASSERT_EQ(prompts.seen.size(), 1u);
    EXPECT_TRUE(isFileErrorText(prompts.seen[0].text, "save")) << prompts.seen[0].text;
    EXPECT_EQ(prompts.seen[0].buttons, MsgButtons::OK);

    // The second failure is of another kind, a folder that does not exist, and is reported through
    // the same sort of message. The prompts were not cleared, hence the count of two.
    saveFileName = dir.filePath("no/such/folder/setup.txt");
    saveSettingsFile(160);
    ASSERT_EQ(prompts.seen.size(), 2u);
    EXPECT_TRUE(isFileErrorText(prompts.seen[1].text, "save")) << prompts.seen[1].text;
}

TEST(LegacyHook, TheHandOverIsSkippedUntilAWindowRegisters) {
    // The hook is global, so the test first removes whatever is registered instead of relying on
    // the state it finds.
    setLegacyEEUpdateHook({});
    EXPECT_NO_THROW(legacyUpdateReadEE(1, 2, true));
    std::vector<Handed> seen;
    setLegacyEEUpdateHook([&](int32_t v, int32_t o, bool b) { seen.emplace_back(v, o, b); });
    EXPECT_TRUE(hasLegacyEEUpdateHook());
    legacyUpdateReadEE(300, 518, true);
    // The lambda holds a reference to the local seen, so it must be removed before the test
    // returns. The call after it must leave no second entry.
    setLegacyEEUpdateHook({});
    legacyUpdateReadEE(4, 5, false);
    EXPECT_EQ(seen, (std::vector<Handed>{{300, 518, true}}));
}

} // namespace
