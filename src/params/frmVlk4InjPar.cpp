/*
 * Builds the injection page and describes its traffic with the ECU as data. The constructor makes
 * the controls, then binds one parameter table: the set-up rows first, the rows of the correction
 * tables behind them. The steps of a read or a write name a row by its position in that table, so
 * the enum, setupParameters and the step lists have to agree on the order. readSequence and
 * writeSequence turn the set-up steps into a sequence, append the steps of the correction tables
 * and close with a caption.
 */
#include "frmVlk4InjPar.h"

#include "correctiontables.h"
#include "link/params.h"
#include "platform/controls.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

constexpr int openTimeCount = 6;
constexpr int cylinderCount = 12;

// The set-up parameters by position in the page's table; the tables' follow them.
enum : int {
    // Worked out with six opening times and twelve cylinders: openTimeFirst is 3, injSize 9,
    // fuelPressure 10, displacement 11, injCorFirst 12, injOrderFirst 24 and setupCount 36.
    injMode,
    startHelpTime,
    map2Correction,
    openTimeFirst,
    injSize = openTimeFirst + openTimeCount,
    fuelPressure,
    displacement,
    injCorFirst,
    injOrderFirst = injCorFirst + cylinderCount,
    setupCount = injOrderFirst + cylinderCount
};

// Pushes the rows in exactly the order of the enum above: 3 + 6 + 3 + 12 + 12 = 36 rows. A row
// added or moved here needs the same change in the enum, or the steps after it address the wrong
// parameter without any compile error.
std::vector<PageParameter> setupParameters() {
    std::vector<PageParameter> p{
        {5000, parByte, parByte, "Combomode", 0},
        {5004, parLongAlt, parLongAlt, "txtValue", 0, "0.001"},
        {5032, parWord, parWord, "txtValue", 1, "0.1"},
    };
    // The six opening times run from 5008 to 5028 in steps of 4, so they end just before the map-2
    // correction at 5032, whose row stands earlier in the table.
    for (int i = 0; i < openTimeCount; ++i)
        p.push_back({int16_t(5008 + 4 * i), parWord, parWord, "txtopenTime", i, "0.001"});
    p.push_back({5052, parWord, parWord, "txtInjSize", 0});
    p.push_back({5056, parWord, parWord, "txtFuelPressure", 0, "0.01"});
    p.push_back({5060, parWord, parWord, "txtEngDisplacement", 0});
    // The corrections run from 5100 to 5144 and the orders from 5148 to 5192; a thirteenth
    // cylinder would make the first range run into the second.
    for (int i = 0; i < cylinderCount; ++i)
        p.push_back({int16_t(5100 + 4 * i), parWord, parWord, "TextInjCor", i, "0.1"});
    for (int i = 0; i < cylinderCount; ++i)
        p.push_back({int16_t(5148 + 4 * i), parByte, parByte, "TextInjOrder", i});
    return p;
}

// The same array gives the CorrectionTables widget its contents and the parameter table its rows,
// which keeps the two in the same order.
const CorrectionTable injTables[correctionTableCount] = {
    {"Moottorin lämpö", "us", "0.1", ""},
    {"Imuilman lämpö", "%", "0.1", "0.1"},
    {"Ktype", "%", "", ""},
    {"Knock", "%", "", ""},
    {"Start Help", "us", "0.1", ""},
};
constexpr int injTablesBase = 6000;
constexpr int injReadPauseMs = 30;
constexpr int injWritePauseMs = 25;
constexpr int injGroupPauseMs = 50;
constexpr int injGroupCode = 8;

// The set-up part of "Read" and "Write": on the read the injector data come after the
// per-cylinder fields, on the write before them.
std::vector<PageStep> setupSteps(bool write) {
    std::vector<PageStep> s;
    // Appends three steps per parameter: the transfer, a pause and a pump. For the six opening
    // times of a write that makes 18 steps and 6 * 25 = 150 ms of pauses.
    const auto paced = [&s, write](int first, int count) {
        const int pause = write ? injWritePauseMs : injReadPauseMs;
        for (int i = first; i < first + count; ++i)
            s.insert(s.end(), {write ? writeStep(i) : readStep(i), sleepStep(pause), pumpStep()});
    };
    if (!write) {
        s = {readStep(injMode), sleepStep(injReadPauseMs), readStep(startHelpTime), readStep(map2Correction),
             pumpStep()};
        paced(openTimeFirst, openTimeCount);
        paced(injCorFirst, cylinderCount);
        paced(injOrderFirst, cylinderCount);
        // These three are read without a pause between them; the longer pause afterwards separates
        // the set-up from the correction tables that follow.
        s.insert(s.end(), {readStep(injSize), readStep(fuelPressure), readStep(displacement), pumpStep(),
                           sleepStep(injGroupPauseMs)});
    } else {
        s = {writeStep(injMode), writeStep(startHelpTime), writeStep(map2Correction)};
        paced(openTimeFirst, openTimeCount);
        s.insert(s.end(), {writeStep(injSize), writeStep(fuelPressure), writeStep(displacement)});
        paced(injCorFirst, cylinderCount);
        paced(injOrderFirst, cylinderCount);
    }
    return s;
}

// A caption with its unit at its right end.
QLabel* rowLabel(QWidget* parent, const char* name, int index, const char* caption, const char* unit,
                 double top) {
    auto* label = controls::element(new QLabel(QString::fromLatin1(caption), parent), name, index);
    controls::place(label, 120, top, 2520, 285);
    if (*unit) {
        // The unit is a child of the caption and covers its whole area, so it moves and hides with
        // it. The caption must be placed first, because rect() gives the size it has at this
        // moment.
        auto* unitText = new QLabel(QString::fromLatin1(unit), label);
        unitText->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        unitText->setGeometry(label->rect());
    }
    return label;
}

} // namespace

frmVlk4InjPar::frmVlk4InjPar(QWidget* parent) : SequencePage("frmVlk4InjPar", parent) {
    using namespace controls;
    resize(twipsToPixels(11550), twipsToPixels(10365));
    FrameInjection = named(new QGroupBox(QStringLiteral("Injection"), this), "FrameInjection");
    place(FrameInjection, 0, 0, 11430, 9600);
    FrameInjection->hide(); // hidden in the design, shown by the load

    const double rowTop = 360;
    const double rowHeight = 360;
    const double boxesLeft = 2760;
    // Twelve boxes of this width starting at 2760 end at 2760 + 12 * 540 = 9240, which leaves them
    // clear of the two buttons at 9720.
    const double boxWidth = 540;
    const auto rowTopOf = [&](int row) { return rowTop + row * rowHeight; };
    const auto box = [&](const char* name, int index, int row, int column, double width) {
        auto* b = element(new QLineEdit(FrameInjection), name, index);
        place(b, boxesLeft + column * boxWidth, rowTopOf(row) - 30, width, 315);
        return b;
    };

    lbtext = {rowLabel(FrameInjection, "lbtext", 0, "Injection mode", "", rowTopOf(0)),
              rowLabel(FrameInjection, "lbtext", 1, "StartHelp Time", "s", rowTopOf(1)),
              rowLabel(FrameInjection, "lbtext", 2, "Inj Open time (ms)", "", rowTopOf(2)),
              rowLabel(FrameInjection, "lbtext", 3, "Map2 correction", "%", rowTopOf(3))};
    Label1 = {rowLabel(FrameInjection, "Label1", 0, "Injector Size", "cc/min", rowTopOf(4)),
              rowLabel(FrameInjection, "Label1", 1, "Fuel Pressure", "Bar", rowTopOf(5)),
              rowLabel(FrameInjection, "Label1", 2, "Enine Displacement", "cc", rowTopOf(6)),
              rowLabel(FrameInjection, "Label1", 3, "Injector correction 30-200%", "", rowTopOf(7)),
              rowLabel(FrameInjection, "Label1", 4, "Injector Order", "", rowTopOf(8))};

    Combomode = element(list(FrameInjection, "Combomode"), "Combomode", 0);
    place(Combomode, boxesLeft, rowTopOf(0) - 30, 2400, 315);
    // Element 1 stands in row 3, not 2, because row 2 holds the six opening times.
    txtValue = {box("txtValue", 0, 1, 0, 1080), box("txtValue", 1, 3, 0, 1080)};
    for (int i = 0; i < openTimeCount; ++i)
        txtopenTime.push_back(box("txtopenTime", i, 2, i, boxWidth));
    txtInjSize = box("txtInjSize", 0, 4, 0, 1080);
    txtFuelPressure = box("txtFuelPressure", 0, 5, 0, 1080);
    txtEngDisplacement = box("txtEngDisplacement", 0, 6, 0, 1080);
    for (int i = 0; i < cylinderCount; ++i) {
        TextInjCor.push_back(box("TextInjCor", i, 7, i, boxWidth));
        TextInjOrder.push_back(box("TextInjOrder", i, 8, i, boxWidth));
    }

    tables = new CorrectionTables(FrameInjection, injTables);
    tables->move(twipsToPixels(120), twipsToPixels(rowTopOf(9) + 120));
    Command1 = button(FrameInjection, "Command1", QStringLiteral("Read"));
    place(Command1, 9720, 360, 1095, 375);
    Command2 = button(FrameInjection, "Command2", QStringLiteral("Write"));
    place(Command2, 9720, 840, 1095, 375);

    // The load: the mode list is filled and says it was not read; the frame is shown.
    for (const char* mode : {"Seqvential ", "Wasted spark ", "Simultanous "})
        Combomode->addItem(QString::fromLatin1(mode));
    // Adding the first item to an empty combo box selects it, so the selection is cleared after
    // the filling. Clearing it also empties the edit text, which is why "not read" is set last.
    Combomode->setCurrentIndex(-1);
    Combomode->setEditText(QStringLiteral("not read"));
    FrameInjection->show();

    std::vector<PageParameter> table = setupParameters();
    const std::vector<PageParameter> tableRows = correctionTableParameters(injTablesBase, injTables);
    // The first table row lands at position setupCount, the number that both sequences hand to
    // appendCorrectionTableSteps. Rows put between the two parts would shift the tables.
    table.insert(table.end(), tableRows.begin(), tableRows.end());
    bindTable(table);
    connectButtons(Command1, Command2);
    readDoneText = QStringLiteral("INJ read DONE. ");
    writeDoneText = QStringLiteral("Injection Write DONE. ");
}

Sequence frmVlk4InjPar::readSequence() const {
    Sequence s = operation(setupSteps(false));
    appendCorrectionTableSteps(s, parameters(), setupCount, false,
                               {QStringLiteral("Injection Parameters reading. "), injReadPauseMs}, window());
    s.readsAnswered(QStringLiteral("Injection Parameters reading DONE. "), readsNotArrivedText, window());
    return s;
}

Sequence frmVlk4InjPar::writeSequence() const {
    Sequence s = operation(setupSteps(true));
    appendCorrectionTableSteps(s, parameters(), setupCount, true,
                               {QStringLiteral("Injection Parameters sending. "), injWritePauseMs}, window());
    // The group step follows the set-up writes and the table writes, so one step closes the whole
    // page.
    const PageStep group[] = {groupStep(injGroupCode)};
    s.extend(parameters(), group);
    s.caption(QStringLiteral("Injection Parameters saved. "), window(), true);
    return s;
}
