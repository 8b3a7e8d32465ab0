/*
 * Lays out the page for the anti-lag, launch and flat shift parameters and defines what its
 * buttons transfer. One table ties EEPROM offsets to controls, and the step lists refer to its
 * entries by position, so the order of the table, the index constants and the lists must change
 * together. The constructor creates the controls, binds the table, hands the three read and three
 * write lists to the base page and connects each frame's buttons to that frame's own lists. The
 * labels are matched to the boxes by row, separately from the table.
 */
#include "frmVlk4ALSpar.h"

#include "link/params.h"
#include "pagelayout.h"
#include "platform/controls.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// These constants are positions in alsParameters, not offsets: a wrong one makes a step transfer
// another parameter.
constexpr int alsWords = 13; // TextALSpar(0..12) at 800 + 4i
constexpr int alsFirst = 1;  // TextALSpar(0) in the table
// Works out to 0 for the input, 1 to 13 for the words, 14 for the maximum RPM and 15 for the
// maximum water temperature.
constexpr int alsInput = 0, maxRpm = alsFirst + alsWords, maxWaterTemp = maxRpm + 1;
// Launch takes the eight entries 16 to 23, its input and seven boxes; flat shift follows with 24
// to 26.
constexpr int launchInput = maxWaterTemp + 1, flatInput = launchInput + 8;

// Built when the program starts. Entry 0 is the anti-lag input, so word i lands at position
// alsFirst + i.
const std::vector<PageParameter> alsParameters = [] {
    std::vector<PageParameter> t{{1154, parByte, parByte, "ComboALSio", 0}};
    for (int i = 0; i < alsWords; ++i) {
        // Words 0 to 3 (offsets 800 to 812) are bytes, the later ones parInt. For example i = 8
        // gives offset 832, parInt, with "0.1".
        const int16_t type = i <= 3 ? parByte : parInt;
        t.push_back(
            {int16_t(800 + 4 * i), type, type, "TextALSpar", i, i == 8 || i == 9 || i == 12 ? "0.1" : ""});
    }
    // Offsets 822 and 850 lie outside the 4-step pattern of the loop (820, 824 ... 848), so they
    // have entries of their own. In the shared block flat shift uses 902 and 906, between launch's
    // 900, 904 and 908.
    const std::vector<PageParameter> rest{
        {822, parInt, parInt, "TextALSpar", 13},
        {850, parInt, parInt, "TextALSpar", 14, "0.1"},
        // Launch and flat shift share the block from 900.
        {1158, parByte, parByte, "ComboLaunchIO", 0},
        {900, parByte, parByte, "TextLaunchPar", 0},
        {904, parWord, parWord, "TextLaunchPar", 1},
        {908, parByte, parByte, "TextLaunchPar", 2},
        {912, parInt, parInt, "TextLaunchPar", 3},
        {916, parWord, parWord, "TextLaunchPar", 4},
        {920, parWord, parWord, "TextLaunchPar", 5},
        {924, parWord, parWord, "TextLaunchPar", 6},
        {1166, parByte, parByte, "ComboFlatIO", 0},
        {902, parByte, parByte, "txtFlatShift", 0},
        {906, parInt, parInt, "txtFlatShift", 1},
    };
    // Appended after 14 entries, so the first of these gets position 14, which is maxRpm.
    t.insert(t.end(), rest.begin(), rest.end());
    return t;
}();

// The anti-lag write shows its progress as ten times the word's index.
const char* const alsSending[alsWords] = {
    "ALS Parameters sending. 0% ",   "ALS Parameters sending. 10% ",  "ALS Parameters sending. 20% ",
    "ALS Parameters sending. 30% ",  "ALS Parameters sending. 40% ",  "ALS Parameters sending. 50% ",
    "ALS Parameters sending. 60% ",  "ALS Parameters sending. 70% ",  "ALS Parameters sending. 80% ",
    "ALS Parameters sending. 90% ",  "ALS Parameters sending. 100% ", "ALS Parameters sending. 110% ",
    "ALS Parameters sending. 120% ",
};

// Anti-lag: the input is read first and written last; each word is followed by a sleep, then
// a pump (20 ms reading; 10 ms writing, 20 ms for 822 and 850).
const std::vector<PageStep> alsRead = [] {
    // No sleep or pump follows the input; the loop then covers the 13 words and both maximum
    // values, positions 1 to 15.
    std::vector<PageStep> s{readStep(alsInput)};
    for (int p = alsFirst; p <= maxWaterTemp; ++p)
        s.insert(s.end(), {readStep(p), sleepStep(20), pumpStep()});
    return s;
}();
const std::vector<PageStep> alsWrite = [] {
    std::vector<PageStep> s;
    // The caption is set ahead of its write, so it names the word about to be sent.
    for (int i = 0; i < alsWords; ++i)
        s.insert(s.end(), {captionStep(alsSending[i]), writeStep(alsFirst + i), sleepStep(10), pumpStep()});
    // These two set no caption, so that of the last word stays until the closing one.
    for (int p : {maxRpm, maxWaterTemp})
        s.insert(s.end(), {writeStep(p), sleepStep(20), pumpStep()});
    s.insert(s.end(), {writeStep(alsInput), captionStep("ALS Parameters sending DONE. ")});
    return s;
}();
// Launch: the read lets events run between its sub-groups, the write never pauses.
const std::vector<PageStep> launchRead{
    readStep(launchInput),
    readStep(launchInput + 1),
    readStep(launchInput + 2),
    pumpStep(),
    readStep(launchInput + 3),
    readStep(launchInput + 4),
    pumpStep(),
    readStep(launchInput + 5),
    readStep(launchInput + 6),
    pumpStep(),
    readStep(launchInput + 7),
};
// Same entries in the same order as launchRead, without the pumps.
const std::vector<PageStep> launchWrite{
    writeStep(launchInput),     writeStep(launchInput + 1), writeStep(launchInput + 2),
    writeStep(launchInput + 3), writeStep(launchInput + 4), writeStep(launchInput + 5),
    writeStep(launchInput + 6), writeStep(launchInput + 7),
};
// The three flat shift entries, input first, with no sleep or pump in either direction.
const std::vector<PageStep> flatRead{readStep(flatInput), readStep(flatInput + 1), readStep(flatInput + 2)};
const std::vector<PageStep> flatWrite{writeStep(flatInput), writeStep(flatInput + 1),
                                      writeStep(flatInput + 2)};

// Rows top down: the label and the TextALSpar index of each (13 "Max ALS RPM" right under
// "Min ALS RPM"; row 2 holds boxes 2 and 3 without a label), then the input's row.
const QStringList alsLabels{"Enable",
                            "Mode",
                            "",
                            "Boost setpoint",
                            "Min ALS RPM",
                            "Max ALS RPM",
                            "throttle ALS start",
                            "throttle ALS MAX",
                            "IGN min Throttle Retard",
                            "IGN max Throttle Retard",
                            "INJ min Throttle Enrich",
                            "INJ max Throttle Enrich",
                            "Min Water Temp",
                            "Max Water Temp",
                            "input IO ALS"};
// Position is the row, value is the box index. Row 5 holds box 13, so "Max ALS RPM" leads to
// offset 822; from row 6 to row 12 the box index equals the row again. Box 3 is absent because it
// shares row 2. A row added here needs its label at the same place in alsLabels.
const int alsRowBox[] = {0, 1, 2, 4, 5, 13, 6, 7, 8, 9, 10, 11, 12, 14};
const QStringList launchLabels{"Input IO",
                               "Enable",
                               "mode",
                               "Cut Percent 0-100%",
                               "RPM LIMIT",
                               "Deactivation Delay",
                               "Max  RPM rise speed",
                               "RPM rise limiting time"};
// One caption for the selector and one for each of the two boxes, in table order.
const QStringList flatLabels{"Input IO", "Mode", "Cut delay (ms)"};

// Twips, like the other positions on the page: row n starts at 300 + n * 390, so row 2 is at 1080.
constexpr double rowStep = 390, firstRow = 300;

} // namespace

frmVlk4ALSpar::frmVlk4ALSpar(QWidget* parent) : ParameterPage("frmVlk4ALSpar", parent) {
    using namespace controls;
    // The width is the right edge of the flat shift frame, 8550 + 2430, plus a margin of 120; the
    // height is 60 + 7200 plus the same margin.
    resize(twipsToPixels(11100), twipsToPixels(7380));
    // Out of sight until the parameter window places it.
    move(twipsToPixels(-30000), 0);

    FrameALS = named(new QGroupBox(QStringLiteral("ALS Parameters"), this), "FrameALS");
    place(FrameALS, 120, 60, 4575, 7200);
    // Labels sit 30 lower than the boxes of their row.
    lblALS = captionArray(FrameALS, "lblALS", alsLabels, 120, firstRow + 30, 2415, 0, rowStep);
    // Sized in advance because the loop fills the boxes out of index order, 13 before 6.
    TextALSpar.resize(15);
    for (int row = 0; row < int(std::size(alsRowBox)); ++row) {
        const int i = alsRowBox[row];
        TextALSpar[size_t(i)] = element(new QLineEdit(FrameALS), "TextALSpar", i);
        place(TextALSpar[size_t(i)], 2640, firstRow + row * rowStep, 855, 315);
    }
    // The box left out of alsRowBox: to the right of box 2, in the same row.
    TextALSpar[3] = element(new QLineEdit(FrameALS), "TextALSpar", 3);
    place(TextALSpar[3], 3600, firstRow + 2 * rowStep, 855, 315);
    // Row 14, directly under the last box row: 300 + 14 * 390 = 5760.
    ComboALSio = selectorArray(FrameALS, "ComboALSio", inputSelectorList, QStringLiteral("notRead"), 2640,
                               firstRow + int(std::size(alsRowBox)) * rowStep, 1815);
    btnRead = button(FrameALS, "btnRead", QStringLiteral("read"));
    place(btnRead, 2640, 6360, 855, 375);
    btnWrite = button(FrameALS, "btnWrite", QStringLiteral("Write"));
    place(btnWrite, 3600, 6360, 855, 375);

    FrameLaunch = named(new QGroupBox(QStringLiteral("LAUNCH Parameters"), this), "FrameLaunch");
    place(FrameLaunch, 4815, 60, 3615, 7200);
    lblLaunch = captionArray(FrameLaunch, "lblLaunch", launchLabels, 120, firstRow + 30, 1935, 0, rowStep);
    ComboLaunchIO = selectorArray(FrameLaunch, "ComboLaunchIO", inputSelectorList, QStringLiteral("notRead"),
                                  2160, firstRow, 1335);
    // Seven boxes from row 1 down, as the selector takes row 0; the last one is at 3030, above the
    // buttons at 3600.
    TextLaunchPar = boxArray(FrameLaunch, "TextLaunchPar", 7, 2160, firstRow + rowStep, 855, 0, rowStep);
    btnReadLaunch = button(FrameLaunch, "btnReadLaunch", QStringLiteral("read"));
    place(btnReadLaunch, 2160, 3600, 615, 375);
    btnWriteLaunch = button(FrameLaunch, "btnWriteLaunch", QStringLiteral("Write"));
    place(btnWriteLaunch, 2880, 3600, 615, 375);
    btnReadAll = button(FrameLaunch, "btnReadAll", QStringLiteral("LUE KAIKKI"));
    place(btnReadAll, 1080, 6240, 2295, 495);

    // Flat shift: each caption above its control.
    FrameFlat = named(new QGroupBox(QStringLiteral("Flat Shift"), this), "FrameFlat");
    place(FrameFlat, 8550, 60, 2430, 7200);
    lblFlat = captionArray(FrameFlat, "lblFlat", flatLabels, 120, firstRow + 30, 2175, 0, 2 * rowStep);
    ComboFlatIO = selectorArray(FrameFlat, "ComboFlatIO", inputSelectorList, QStringLiteral("notRead"), 120,
                                firstRow + rowStep, 1575);
    // Captions start at 330, 1110 and 1890. The selector at 690 and the boxes at 1470 and 2250
    // each fall below their own caption, hence the double step.
    txtFlatShift = boxArray(FrameFlat, "txtFlatShift", 2, 120, firstRow + 3 * rowStep, 855, 0, 2 * rowStep);
    bnReadFltshift = button(FrameFlat, "bnReadFltshift", QStringLiteral("read"));
    place(bnReadFltshift, 120, 2760, 855, 375);
    s = button(FrameFlat, "s", QStringLiteral("Write"));
    place(s, 1080, 2760, 855, 375);

    // By now every control the table names has been created, TextALSpar up to index 14 included.
    bindTable(alsParameters);
    // Both lists keep the order anti-lag, launch, flat shift.
    readLists = {alsRead, launchRead, flatRead};
    writeLists = {alsWrite, launchWrite, flatWrite};
    readDoneText = QStringLiteral("ALS/LAUNCH/FLAT read DONE. ");
    writeDoneText = QStringLiteral("ALS Writing DONE. ");
    connectButton(btnRead, alsRead);
    connectButton(btnWrite, alsWrite);
    connectButton(btnReadLaunch, launchRead);
    connectButton(btnWriteLaunch, launchWrite);
    connectButton(bnReadFltshift, flatRead);
    connectButton(s, flatWrite);
    registerSequenceStarter(btnReadAll);
    // The button stands in the launch frame but starts the whole page's ReadAll, not launchRead.
    connect(btnReadAll, &QPushButton::clicked, this, [this] { ReadAll(); });
}
