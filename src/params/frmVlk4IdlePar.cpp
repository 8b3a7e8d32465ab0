/*
 * Builds the idle, lambda, boost and throttle enrichment groups and binds their 66 parameters. One
 * table holds all the parameters, and position constants mark where each group starts in it; the
 * step lists name parameters by these positions. Small helpers build a read and a write list per
 * group, with the pauses between requests, once at start-up. The constructor gives the same lists
 * to the group's buttons and to the page-wide readLists and writeLists, so a change to a list
 * affects both uses.
 */
#include "frmVlk4IdlePar.h"

#include "link/params.h"
#include "pagelayout.h"
#include "platform/controls.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// These two counts size the table runs, the step lists, the boxes and the column captions alike,
// so the four cannot drift apart.
constexpr int boostColumns = 20;
constexpr int enrichColumns = 10;

// Positions of the groups in the page's table; the idle group is 0..9 (ComboIdleMode,
// TextIdle(0..7), ComboIdleRaceIO).
constexpr int lambdaFirst = 10; // ComboLamdbaControlMode, txtLambdacontrol(0..3)
// The later positions follow by addition: normal 15 to 34, race 35 to 54, the race input 55 and
// enrichment 56 to 65. They hold only while the table below is filled in this same order.
constexpr int normalFirst = 15; // txtBoostSetNormal(0..19)
constexpr int raceFirst = normalFirst + boostColumns;
constexpr int raceInput = raceFirst + boostColumns;
constexpr int enrichFirst = raceInput + 1;

// The fifteen fixed rows take positions 0 to 14, which is why the normal boost row starts at 15. A
// fixed row added or removed here means changing lambdaFirst or normalFirst as well.
const std::vector<PageParameter> idleParameters = [] {
    std::vector<PageParameter> t{
        {4300, parByte, parByte, "ComboIdleMode", 0},
        {4304, parWord, parWord, "TextIdle", 0},
        {4308, parWord, parWord, "TextIdle", 1, "0.1"},
        {4312, parInt, parInt, "TextIdle", 2, "0.1"},
        {4316, parInt, parInt, "TextIdle", 3, "0.1"},
        {4320, parWord, parWord, "TextIdle", 4},
        {4324, parWord, parWord, "TextIdle", 5},
        {4328, parWord, parWord, "TextIdle", 6},
        {4332, parWord, parWord, "TextIdle", 7},
        {4336, parByte, parByte, "ComboIdleRaceIO", 0},
        {4350, parByte, parByte, "ComboLamdbaControlMode", 0},
        {4354, parInt, parInt, "txtLambdacontrol", 0, "0.1"},
        {4358, parInt, parInt, "txtLambdacontrol", 1},
        {4362, parInt, parInt, "txtLambdacontrol", 2, "0.1"},
        {4366, parWord, parWord, "txtLambdacontrol", 3},
    };
    // Columns are 2 apart, so the normal row ends at 4400 + 2 * 19 = 4438, right before the race
    // row at 4440. A 21st column would land on the first race value.
    for (int k = 0; k < boostColumns; ++k)
        t.push_back({int16_t(4400 + 2 * k), parWord, parWord, "txtBoostSetNormal", k, "0.001"});
    for (int k = 0; k < boostColumns; ++k)
        t.push_back({int16_t(4440 + 2 * k), parWord, parWord, "txtBoostSetRace", k, "0.001"});
    t.push_back({4482, parByte, parByte, "ComboRaceBoostIO", 0});
    // The ten enrichment values run from 4500 to 4518.
    for (int k = 0; k < enrichColumns; ++k)
        t.push_back({int16_t(4500 + 2 * k), parInt, parInt, "txtThrAE", k, "0.001"});
    return t;
}();

// A pause lets pending events run, then sleeps.
void pause(std::vector<PageStep>& steps, int ms) {
    steps.push_back(pumpStep());
    steps.push_back(sleepStep(ms));
}
// Requests of parameters first..first + count - 1, with a pause of ms after each.
void pacedRun(std::vector<PageStep>& steps, bool write, int first, int count, int ms) {
    // The pause also follows the last request: 20 parameters at 20 ms give 20 requests and 400 ms
    // of sleep.
    for (int p = first; p < first + count; ++p) {
        steps.push_back(write ? writeStep(p) : readStep(p));
        pause(steps, ms);
    }
}
// Requests of the listed parameters without pauses between them.
void run(std::vector<PageStep>& steps, bool write, std::initializer_list<int> parameters) {
    // The list may name any positions in any order, and the caller places the pauses between
    // calls. That lets the idle read and write break at different points.
    for (int p : parameters)
        steps.push_back(write ? writeStep(p) : readStep(p));
}

// The idle group pauses 50 ms after its fourth and eighth read, but after its third, sixth
// and eighth write; the write then says it is done and applies group 4.
const std::vector<PageStep> idleRead = [] {
    std::vector<PageStep> s;
    run(s, false, {0, 1, 2, 3});
    pause(s, 50);
    run(s, false, {4, 5, 6, 7});
    pause(s, 50);
    run(s, false, {8, 9});
    s.push_back(readsDoneStep("Idle Parameters reading DONE. "));
    return s;
}();
const std::vector<PageStep> idleWrite = [] {
    std::vector<PageStep> s;
    run(s, true, {0, 1, 2});
    pause(s, 50);
    run(s, true, {3, 4, 5});
    pause(s, 50);
    run(s, true, {6, 7});
    pause(s, 50);
    run(s, true, {8, 9});
    s.push_back(captionStep("Idle Parameters Writing DONE. "));
    // Stands after all ten writes, so the group is applied when its values have already been sent.
    s.push_back(groupStep(4));
    return s;
}();
// Both directions use one order: positions 10 and 11, a pause, then 12 to 14. The write alone ends
// with a group step, with the same code 4 as the idle group; neither list carries a closing text.
std::vector<PageStep> lambdaSteps(bool write) {
    std::vector<PageStep> s;
    run(s, write, {lambdaFirst, lambdaFirst + 1});
    pause(s, 50);
    run(s, write, {lambdaFirst + 2, lambdaFirst + 3, lambdaFirst + 4});
    if (write) s.push_back(groupStep(4));
    return s;
}
const std::vector<PageStep> lambdaRead = lambdaSteps(false);
const std::vector<PageStep> lambdaWrite = lambdaSteps(true);
// Makes 41 requests: the normal row, the race row and last the race input, which has no pause
// after it. The 40 paced ones add 800 ms of sleep. No group step is included in either direction.
std::vector<PageStep> boostSteps(bool write) {
    std::vector<PageStep> s;
    pacedRun(s, write, normalFirst, boostColumns, 20);
    pacedRun(s, write, raceFirst, boostColumns, 20);
    run(s, write, {raceInput});
    s.push_back(write ? captionStep("Boost Parameters writing DONE. ")
                      : readsDoneStep("Boost Parameters reading DONE. "));
    return s;
}
const std::vector<PageStep> boostRead = boostSteps(false);
const std::vector<PageStep> boostWrite = boostSteps(true);
// Ten requests at positions 56 to 65 with 200 ms of sleep in total. The list itself holds neither
// a closing text nor a group step.
std::vector<PageStep> enrichSteps(bool write) {
    std::vector<PageStep> s;
    pacedRun(s, write, enrichFirst, enrichColumns, 20);
    return s;
}
const std::vector<PageStep> enrichRead = enrichSteps(false);
const std::vector<PageStep> enrichWrite = enrichSteps(true);

// An entry's place is its index in the selector, so "Stepper 4wire" is 1; a new mode belongs at
// the end if the existing indexes are to stay.
const std::vector<QString> idleModes{QStringLiteral("Solenoidi PWM"), QStringLiteral("Stepper 4wire"),
                                     QStringLiteral("DC motor 2 wire")};
const std::vector<QString> lambdaModes{QStringLiteral("NO"), QStringLiteral("PID Lambda")};

// Row 0 is the mode selector and row 9 the race input, so caption k + 1 belongs to TextIdle(k):
// "Fuel cut RPM", caption 5, names TextIdle(4).
const QStringList idleLabels{
    "Mode",         "Cold setpoint",  "Cold temperature", "Hot temperature",        "Throttle max limit",
    "Fuel cut RPM", "Max step count", "Activation delay", "Race IDLE RPM setpoint", "Race Idle IO"};
// Each is one text; the value box sits over its run of blanks, between the caption and the hint.
const QStringList lambdaLabels{
    "Mode", "max Throttle                 % (eg 30 )", "max MAP                      (eg 900 (kpa) )",
    "min Twater                   (eg 50 )", "Start delay                  s (eg 10 )"};

// Rows of the idle and lambda frames, and columns of the boost and enrichment rows.
// Ten idle rows leave room for the read and write buttons below them.
constexpr double rowStep = 360, firstRow = 300;
// The twentieth boost column starts at 720 + 19 * 525 = 10695 and, 510 wide, ends at 11205, just
// inside the frame's 11310.
constexpr double columnStep = 525, firstColumn = 720;

// Counts from one step, not from zero: numbers(10, 25) gives "25", "50" and so on up to "250".
QStringList numbers(int count, int step) {
    QStringList out;
    for (int k = 1; k <= count; ++k)
        out << QString::number(step * k);
    return out;
}

} // namespace

frmVlk4IdlePar::frmVlk4IdlePar(QWidget* parent) : ParameterPage("frmVlk4IdlePar", parent) {
    using namespace controls;
    resize(twipsToPixels(11550), twipsToPixels(8595));
    // Row 9, the last idle row, starts at 300 + 9 * 360 = 3540, above the buttons at 3900.
    const auto rowTop = [](int row) { return firstRow + row * rowStep; };

    FrameIdle = named(new QGroupBox(QStringLiteral("Idle parameters"), this), "FrameIdle");
    place(FrameIdle, 120, 60, 5415, 4380);
    // The last two arguments are the steps across and down: 0 and rowStep stack the captions,
    // while the boost and enrichment rows pass columnStep and 0.
    lblIdle = captionArray(FrameIdle, "lblIdle", idleLabels, 120, rowTop(0) + 30, 2535, 0, rowStep);
    ComboIdleMode = selectorArray(FrameIdle, "ComboIdleMode", idleModes, QStringLiteral("not read"), 2760,
                                  rowTop(0), 2535);
    TextIdle = boxArray(FrameIdle, "TextIdle", 8, 2760, rowTop(1), 1215, 0, rowStep);
    ComboIdleRaceIO = selectorArray(FrameIdle, "ComboIdleRaceIO", inputSelectorList,
                                    QStringLiteral("notRead"), 2760, rowTop(9), 1935);
    btnReadIdle = button(FrameIdle, "btnReadIdle", QStringLiteral("read"));
    place(btnReadIdle, 2760, 3900, 1095, 375);
    btnWriteIdle = button(FrameIdle, "btnWriteIdle", QStringLiteral("Write"));
    place(btnWriteIdle, 3960, 3900, 1095, 375);

    FrameLambda = named(new QGroupBox(QStringLiteral("Lambda closed loop parameters"), this), "FrameLambda");
    place(FrameLambda, 5655, 60, 5775, 4380);
    // The captions are created before the boxes because Qt stacks later siblings on top. In the
    // other order these 5535 wide labels would cover the boxes at 1110.
    lblLambda = captionArray(FrameLambda, "lblLambda", lambdaLabels, 120, rowTop(0) + 30, 5535, 0, rowStep);
    ComboLamdbaControlMode = selectorArray(FrameLambda, "ComboLamdbaControlMode", lambdaModes,
                                           QStringLiteral("not read"), 1110, rowTop(0), 2055);
    txtLambdacontrol = boxArray(FrameLambda, "txtLambdacontrol", 4, 1110, rowTop(1), 630, 0, rowStep);
    btnReadLam = button(FrameLambda, "btnReadLam", QStringLiteral("read"));
    place(btnReadLam, 1110, 3900, 1095, 375);
    btnWriteLam = button(FrameLambda, "btnWriteLam", QStringLiteral("Write"));
    place(btnWriteLam, 2310, 3900, 1095, 375);

    FrameBoost = named(new QGroupBox(QStringLiteral("Boost controller Setpoints"), this), "FrameBoost");
    place(FrameBoost, 120, 4500, 11310, 2055);
    // Captions and both box rows share firstColumn and columnStep, which keeps each rpm above its
    // two setpoints.
    lblBoostRpm = captionArray(FrameBoost, "lblBoostRpm", numbers(boostColumns, 500), firstColumn, 270, 510,
                               columnStep, 0);
    txtBoostSetNormal =
        boxArray(FrameBoost, "txtBoostSetNormal", boostColumns, firstColumn, 540, 510, columnStep, 0);
    txtBoostSetRace =
        boxArray(FrameBoost, "txtBoostSetRace", boostColumns, firstColumn, 900, 510, columnStep, 0);
    place(label(FrameBoost, "lblNormal", QStringLiteral("Normal")), 60, 570, 645, 255);
    place(label(FrameBoost, "lblRace", QStringLiteral("Race")), 60, 930, 645, 255);
    place(label(FrameBoost, "lblRaceBoostIO", QStringLiteral("Race mode IO")), 720, 1380, 1335, 255);
    ComboRaceBoostIO = selectorArray(FrameBoost, "ComboRaceBoostIO", inputSelectorList,
                                     QStringLiteral("notRead"), 2160, 1350, 1935);
    btnReadBoost = button(FrameBoost, "btnReadBoost", QStringLiteral("Read"));
    place(btnReadBoost, 8760, 1320, 1095, 375);
    btnWriteBoost = button(FrameBoost, "btnWriteBoost", QStringLiteral("Write"));
    place(btnWriteBoost, 9960, 1320, 1095, 375);

    FrameThrEnrich = named(new QGroupBox(QStringLiteral("Throttle Enrichment"), this), "FrameThrEnrich");
    place(FrameThrEnrich, 120, 6615, 11310, 1875);
    place(label(FrameThrEnrich, "lblRateUnit", QStringLiteral("%/s")), 60, 270, 645, 255);
    place(label(FrameThrEnrich, "lblEnrichUnit", QStringLiteral("ms")), 60, 570, 645, 255);
    lblThrRate = captionArray(FrameThrEnrich, "lblThrRate", numbers(enrichColumns, 25), firstColumn, 270, 510,
                              columnStep, 0);
    // Uses the same column grid as its captions, so txtThrAE(3) stands below the rate "100".
    txtThrAE = boxArray(FrameThrEnrich, "txtThrAE", enrichColumns, firstColumn, 540, 510, columnStep, 0);
    btnReadThrEnrich = button(FrameThrEnrich, "btnReadThrEnrich", QStringLiteral("Read"));
    place(btnReadThrEnrich, 720, 1080, 1095, 375);
    btnWriteThrEnrich = button(FrameThrEnrich, "btnWriteThrEnrich", QStringLiteral("Wtire"));
    place(btnWriteThrEnrich, 1920, 1080, 1095, 375);
    // Sits in the enrichment frame but reads the whole page, not just this group.
    btnReadAll = button(FrameThrEnrich, "btnReadAll", QStringLiteral("LUE KAIKKI"));
    place(btnReadAll, 8760, 1080, 2295, 495);

    // The table's rows name their controls, so it is bound once all the controls have been
    // created.
    bindTable(idleParameters);
    // Together the four lists of a direction cover each table position once: 0 to 9, 10 to 14, 15
    // to 55 and 56 to 65. A group left out here would still work from its own buttons.
    readLists = {idleRead, lambdaRead, boostRead, enrichRead};
    writeLists = {idleWrite, lambdaWrite, boostWrite, enrichWrite};
    readDoneText = QStringLiteral("IDLE read DONE. ");
    writeDoneText = QStringLiteral("IDLE Writing DONE. ");
    connectButton(btnReadIdle, idleRead);
    connectButton(btnWriteIdle, idleWrite);
    connectButton(btnReadLam, lambdaRead);
    connectButton(btnWriteLam, lambdaWrite);
    connectButton(btnReadBoost, boostRead);
    connectButton(btnWriteBoost, boostWrite);
    connectButton(btnReadThrEnrich, enrichRead);
    connectButton(btnWriteThrEnrich, enrichWrite);
    // connectButton takes a single list, so this button is wired by hand to ReadAll and has to be
    // registered separately.
    registerSequenceStarter(btnReadAll);
    connect(btnReadAll, &QPushButton::clicked, this, [this] { ReadAll(); });
}
