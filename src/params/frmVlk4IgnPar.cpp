/*
 * Builds the ignition page with its trigger setup, engine values and two mode selectors, and
 * creates the sequences that read and write them. The 45 parameters lie in one compile-time table,
 * addressed by txtValue index for the first 33 and by enumerator for the rest. ignSteps turns
 * these positions into paced requests, and readSequence and writeSequence add the closing text.
 * The constructor places the controls, then binds the table and connects the two buttons.
 */
#include "frmVlk4IgnPar.h"

#include "link/params.h"
#include "platform/controls.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <array>
#include <initializer_list>

namespace {

// txtValue(i) at 7500 + 4i: cylinders, cylinder angle, offset, firing order (3..14),
// per-cylinder correction (15..26) and coil charge time at 6..16 V (27..32).
constexpr int valueCount = 33;
// The groups follow one another without gaps: 3 + 12 = 15, 15 + 12 = 27 and 27 + 6 = 33, which is
// valueCount. These are separate literals, so a change in one group's size has to be carried
// through the others.
constexpr int firingOrderFirst = 3;
constexpr int correctionFirst = 15;
constexpr int chargeTimeFirst = 27;
constexpr int cylinderSlots = 12;
constexpr int chargeTimeSlots = 6;
// True for 2 and for 15 to 26, the offset and the per-cylinder corrections; 14 and 27 are just
// outside. It decides which txtValue rows get "0.1" in the table.
constexpr bool inTenths(int i) {
    return i == 2 || (i >= correctionFirst && i < correctionFirst + cylinderSlots);
}

// The page's parameters after the txtValue boxes, by position in its table.
enum : int {
    // Starting at 33 leaves positions 0 to 32 equal to the txtValue index, so one loop variable
    // serves for both.
    camDeg = valueCount, // TextTrigDeg(0) at 1020
    crankDeg,            // TextTrigDeg(1) at 1024
    missingToothDeg,     // TextTrigDeg(4) at 1026
    camPosition,         // TextTrigDeg(2) at 1028
    camMinLen,           // TextTrigDeg(3) at 1030
    trigType,
    camType,
    crankType,
    camEdge,
    crankEdge,
    multispark,
    ignMode,
    ignParameterCount
};

// Each row is assigned through its enumerator, so the order of the lines below does not matter. An
// enumerator added without an assignment would leave a default-initialised row in the table.
constexpr std::array<PageParameter, ignParameterCount> ignParameters = [] {
    std::array<PageParameter, ignParameterCount> p{};
    // The last of these lies at 7500 + 4 * 32 = 7628, and multispark at 7632 and the mode at 7636
    // continue the same spacing.
    for (int i = 0; i < valueCount; ++i)
        p[size_t(i)] = {int16_t(7500 + 4 * i), parInt, parInt, "txtValue", i, inTenths(i) ? "0.1" : ""};
    p[camDeg] = {1020, parInt, parInt, "TextTrigDeg", 0};
    p[crankDeg] = {1024, parInt, parInt, "TextTrigDeg", 1};
    // Table positions follow the addresses, not the box numbers: box 4 comes between boxes 1 and
    // 2.
    p[missingToothDeg] = {1026, parWord, parWord, "TextTrigDeg", 4};
    p[camPosition] = {1028, parInt, parInt, "TextTrigDeg", 2};
    p[camMinLen] = {1030, parWord, parWord, "TextTrigDeg", 3};
    p[trigType] = {1000, parInt, parInt, "ComboTrig", 0};
    p[camType] = {1004, parInt, parInt, "ComboCamtype", 0};
    p[crankType] = {1008, parInt, parInt, "comboCrankktype", 0};
    p[camEdge] = {1012, parInt, parInt, "ComboCamEdge", 0};
    p[crankEdge] = {1016, parInt, parInt, "CombocrankEdge", 0};
    p[multispark] = {7632, parByte, parByte, "ComboMultispark", 0};
    p[ignMode] = {7636, parByte, parByte, "ComboIgnMode", 0};
    return p;
}();

constexpr int ignPauseMs = 40;
constexpr int ignGroupPauseMs = 50;
constexpr int ignGroupCode = 16;

// "read" and "Write": the mode, each txtValue with its pause, then the trigger in small groups.
std::vector<PageStep> ignSteps(bool write) {
    // Lets the common part be written once for both directions.
    const auto step = [write](int parameter) { return write ? writeStep(parameter) : readStep(parameter); };
    // The mode goes ahead of the values. The 33 paced values after it add 33 * 40 = 1320 ms of
    // sleep.
    std::vector<PageStep> s{step(ignMode)};
    for (int i = 0; i < valueCount; ++i)
        s.insert(s.end(), {step(i), sleepStep(ignPauseMs), pumpStep()});
    // Both branches cover the same eleven parameters but break them up differently, so each has
    // its own list. The read goes in threes, with two left over, and sleeps 40 ms before pending
    // events run.
    if (!write) {
        s.insert(s.end(), {step(multispark), step(trigType), step(camType), sleepStep(ignPauseMs), pumpStep(),
                           step(crankType), step(camEdge), step(crankEdge), sleepStep(ignPauseMs), pumpStep(),
                           step(camDeg), step(crankDeg), step(missingToothDeg), sleepStep(ignPauseMs),
                           pumpStep(), step(camPosition), step(camMinLen)});
    } else {
        // The write goes in groups of four, three and four, runs pending events before each 50 ms
        // sleep, and ends with the group step once every value has been sent.
        s.insert(s.end(), {step(multispark), step(trigType), step(camType), step(crankType), pumpStep(),
                           sleepStep(ignGroupPauseMs), step(camEdge), step(crankEdge), step(camDeg),
                           pumpStep(), sleepStep(ignGroupPauseMs), step(crankDeg), step(missingToothDeg),
                           step(camPosition), step(camMinLen), groupStep(ignGroupCode)});
    }
    return s;
}

// At namespace scope the array behind an initializer_list lives as long as the list itself, so
// these lists stay valid for the whole run.
const std::initializer_list<const char*> trigTypes = {"CAM+CRANK", "CAM only", "CRANK only"};
const std::initializer_list<const char*> camTypes = {"Normal sync", "Nissan CAS", "1JZ VVTi",  "Subaru",
                                                     "Nissan Sync", "Lancia cam", "Mitsu Evo", "spare Sync7",
                                                     "spare Sync8", "spare Sync9"};
// The spare entries keep the indexes dense. "60-2" is 4 because four entries stand before it, so
// inserting a name changes the meaning of all later values.
const std::initializer_list<const char*> crankTypes = {"Normal ",       "Nissan CAS", "1JZ VVTi", "Subaru",
                                                       "60-2",          "Normal 2",   "TDC_2+1",  "12-1",
                                                       "Missing Tooth", "spare_9",    "spare_10"};
const std::initializer_list<const char*> edges = {"Falling edge", "Rising edge"};
const std::initializer_list<const char*> multisparks = {"NOT used", "2 pulses", "4 pulses",
                                                        "6 pulses", "8 pulses", "10 pulses"};
const std::initializer_list<const char*> ignModes = {"Seqventiaali", "Wasted Spark", "Distributor"};

// A selector filled with its entries (values by position) that shows a placeholder and has no
// selected entry until a value is read or chosen.
QComboBox* selector(QWidget* parent, const char* name, std::initializer_list<const char*> entries,
                    const char* placeholder) {
    // Index 0 matches the table rows, which refer to each selector by its name and element 0.
    auto* combo = controls::element(controls::list(parent, name), name, 0);
    for (const char* entry : entries)
        combo->addItem(QString::fromLatin1(entry));
    // Has to follow the fill, since the first entry added to an empty combo box becomes the
    // current one; the placeholder then goes into the cleared field.
    combo->setCurrentIndex(-1);
    combo->setEditText(QString::fromLatin1(placeholder));
    return combo;
}

// The index is the box's number in its array and in the table row, independent of the order in
// which boxes are created.
QLineEdit* valueBox(QWidget* parent, const char* name, int index, double left, double top, double width) {
    auto* box = controls::element(new QLineEdit(parent), name, index);
    controls::place(box, left, top, width, 315);
    return box;
}

} // namespace

frmVlk4IgnPar::frmVlk4IgnPar(QWidget* parent) : SequencePage("frmVlk4IgnPar", parent) {
    using namespace controls;
    resize(twipsToPixels(11550), twipsToPixels(10365));
    FrameMeas = named(new QGroupBox(this), "FrameMeas");
    place(FrameMeas, 0, 0, 11430, 8400);
    FrameMeas->hide(); // hidden in the design, shown by the load
    FrameTrig = named(new QGroupBox(QStringLiteral("Trigger"), FrameMeas), "FrameTrig");
    place(FrameTrig, 120, 240, 4935, 3960);

    // The trigger rows; "CRANK deg" and "Missing tooth deg" share a row.
    const char* const trigLabels[] = {"Type",         "CAM type",   "CRANK type", "CAM edge",
                                      "CRANK edge",   "CAM deg",    "CRANK deg",  "Missing tooth deg",
                                      "Cam position", "Cam Min Len"};
    const double trigRowTop[] = {360, 720, 1080, 1440, 1800, 2160, 2520, 2520, 2880, 3240};
    for (int i = 0; i < 10; ++i) {
        auto* caption = element(new QLabel(QString::fromLatin1(trigLabels[i]), FrameTrig), "Label1", i);
        place(caption, i == 7 ? 2520 : 120, trigRowTop[i], 1455, 285);
        Label1.push_back(caption);
    }
    ComboTrig = selector(FrameTrig, "ComboTrig", trigTypes, "not read");
    ComboCamtype = selector(FrameTrig, "ComboCamtype", camTypes, "not read");
    comboCrankktype = selector(FrameTrig, "comboCrankktype", crankTypes, "not read");
    ComboCamEdge = selector(FrameTrig, "ComboCamEdge", edges, "not read");
    CombocrankEdge = selector(FrameTrig, "CombocrankEdge", edges, "not read");
    QComboBox* const trigCombos[] = {ComboTrig, ComboCamtype, comboCrankktype, ComboCamEdge, CombocrankEdge};
    // One index serves labels and selectors, which works because the five selectors are listed in
    // the order of the first five captions. Boxes start 30 above their caption's top.
    for (int i = 0; i < 5; ++i)
        place(trigCombos[i], 1680, trigRowTop[i] - 30, 3135, 315);
    // Sized first because the boxes are stored by index, out of order. Box 4 is created right
    // after box 1, its neighbour on the row, since Qt's default tab order follows creation.
    TextTrigDeg.resize(5);
    TextTrigDeg[0] = valueBox(FrameTrig, "TextTrigDeg", 0, 1680, 2130, 735);
    TextTrigDeg[1] = valueBox(FrameTrig, "TextTrigDeg", 1, 1680, 2490, 735);
    TextTrigDeg[4] = valueBox(FrameTrig, "TextTrigDeg", 4, 4080, 2490, 735);
    TextTrigDeg[2] = valueBox(FrameTrig, "TextTrigDeg", 2, 1680, 2850, 735);
    TextTrigDeg[3] = valueBox(FrameTrig, "TextTrigDeg", 3, 1680, 3210, 735);

    // The engine rows, their boxes left to right.
    const char* const engineLabels[] = {"Cyl määrä",           "Cyl asteet",
                                        "Ignition Offset",     "(deg)",
                                        "Syt. järjestys [12]", "Syt Korj 1-> 0.1deg [12]",
                                        "Latausaika (us) [6]", "6-8-10-12-14-16V",
                                        "Multispark",          "Ignition Mode"};
    const double engineTop = 4440;
    const double rowHeight = 420;
    // Puts ten captions on eight rows: 2 and 3 share row 2, and 6 and 7 share row 5.
    const double rowOf[] = {0, 1, 2, 2, 3, 4, 5, 5, 6, 7};
    for (int i = 0; i < 10; ++i) {
        // These texts contain letters outside ASCII and are decoded as UTF-8; the trigger captions
        // are plain ASCII, for which Latin-1 is enough.
        auto* caption = element(new QLabel(QString::fromUtf8(engineLabels[i]), FrameMeas), "lbtext", i);
        const bool rightEnd = i == 3 || i == 7;
        // The charge-time row's two captions share their row up to the boxes.
        const double width = rowOf[i] == 5 ? 2745 : 2640;
        place(caption, 120, engineTop + rowOf[i] * rowHeight, width, 285);
        // Captions 3 and 7 occupy the same rectangle as the one before them, so they are pushed to
        // its right end to keep both texts readable. The wider row 5 ends at 120 + 2745 = 2865,
        // short of the boxes at 2880.
        if (rightEnd) caption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        lbtext.push_back(caption);
    }
    const double boxesLeft = 2880;
    const double boxWidth = 600;
    for (int i = 0; i < valueCount; ++i) {
        // Values 0 to 2 keep a row each in column 0. The tests run from the highest group down, so
        // each branch needs just its lower bound. For i = 20 the row is 4 and the column 5, which
        // puts the box at 2880 + 5 * 600 = 5880 across and 4440 - 30 + 4 * 420 = 6090 down.
        double row = i, column = 0;
        if (i >= chargeTimeFirst) {
            row = 5;
            column = i - chargeTimeFirst;
        } else if (i >= correctionFirst) {
            row = 4;
            column = i - correctionFirst;
        } else if (i >= firingOrderFirst) {
            row = 3;
            column = i - firingOrderFirst;
        }
        QLineEdit* box = valueBox(FrameMeas, "txtValue", i, boxesLeft + column * boxWidth,
                                  engineTop - 30 + row * rowHeight, boxWidth);
        // Gives each charge-time box its voltage: 27 shows "6volt" and 32 shows 6 + 2 * 5,
        // "16volt", in line with the row's caption.
        if (i >= chargeTimeFirst)
            box->setToolTip(QStringLiteral("%1volt").arg(6 + 2 * (i - chargeTimeFirst)));
        txtValue.push_back(box);
    }
    ComboMultispark = selector(FrameMeas, "ComboMultispark", multisparks, "not read");
    ComboMultispark->setToolTip(QStringLiteral("Fires small pulses after main spark. Works < 1000rpm."));
    // Rows 0 to 5 belong to the value boxes, so the two selectors take rows 6 and 7.
    place(ComboMultispark, boxesLeft, engineTop - 30 + 6 * rowHeight, 2400, 315);
    ComboIgnMode = selector(FrameMeas, "ComboIgnMode", ignModes, "Not read");
    place(ComboIgnMode, boxesLeft, engineTop - 30 + 7 * rowHeight, 2400, 315);

    btnReadIgn = button(FrameMeas, "btnReadIgn", QStringLiteral("read"));
    place(btnReadIgn, 5400, 360, 1095, 375);
    btnWriteIgn = button(FrameMeas, "btnWriteIgn", QStringLiteral("Write"));
    place(btnWriteIgn, 6600, 360, 1095, 375);
    // The earlier hide() marks the frame as explicitly hidden, and Qt would keep it so even when
    // the page is shown. This call brings it back with all its children.
    FrameMeas->show();

    bindTable(ignParameters);
    connectButtons(btnReadIgn, btnWriteIgn);
    // These texts are separate from the closing ones that readSequence and writeSequence put into
    // their own sequences.
    readDoneText = QStringLiteral("IGN read DONE. ");
    writeDoneText = QStringLiteral("IGN Write DONE. ");
}

// The done text and readsNotArrivedText are handed over together, as the two possible endings of a
// read.
Sequence frmVlk4IgnPar::readSequence() const {
    Sequence s = operation(ignSteps(false));
    s.readsAnswered(QStringLiteral("Ignition Parameters reading DONE. "), readsNotArrivedText, window());
    return s;
}

// ignSteps already ends with the group step, so nothing but the caption is added here.
Sequence frmVlk4IgnPar::writeSequence() const {
    Sequence s = operation(ignSteps(true));
    s.caption(QStringLiteral("Ignition Parameters writing DONE. "), window(), true);
    return s;
}
