/*
 * Builds the page of the five digital inputs and runs two separate flows on it. One is the
 * parameter traffic: steps name rows of inputParameters by position, the read as one list, the
 * write in pieces with progress captions between them and a restart of the ECU at its end. The
 * write button and the write of all pages share writeSequence. The other flow is a timer that
 * shows the live input state on two columns of LEDs and takes no part in the reads and writes.
 */
#include "frmVlk4Inputs.h"

#include "data/globals.h"
#include "link/params.h"
#include "platform/controls.h"
#include "platform/picturebox.h"
#include "stateleds.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

namespace {

constexpr int inputCount = 5;
// The five inputs take two rows each, positions 0 to 9, so the two assignments follow at 10 and
// 11. Another input would move both.
constexpr int map2Parameter = 10;
constexpr int warningsParameter = 11;

// Input i: its active level is parameter 2i, its pull-up parameter 2i + 1.
const PageParameter inputParameters[] = {
    {1100, parByte, parByte, "ComboActivelevel", 0}, {1104, parByte, parByte, "ComboPullUp", 0},
    {1108, parByte, parByte, "ComboActivelevel", 1}, {1112, parByte, parByte, "ComboPullUp", 1},
    {1116, parByte, parByte, "ComboActivelevel", 2}, {1120, parByte, parByte, "ComboPullUp", 2},
    {1124, parByte, parByte, "ComboActivelevel", 3}, {1128, parByte, parByte, "ComboPullUp", 3},
    {1132, parByte, parByte, "ComboActivelevel", 4}, {1136, parByte, parByte, "ComboPullUp", 4},
    {1150, parByte, parByte, "ComboMAP2IO", 0},      {1162, parByte, parByte, "ComboWarningsOff", 0},
};

// The numbers are positions in inputParameters. The level and the pull-up of one input are read
// together, followed by 30 ms and a pump, which gives 150 ms of pauses for the five inputs.
const PageStep inputsRead[] = {
    readStep(0),
    readStep(1),
    sleepStep(30),
    pumpStep(),
    readStep(2),
    readStep(3),
    sleepStep(30),
    pumpStep(),
    readStep(4),
    readStep(5),
    sleepStep(30),
    pumpStep(),
    readStep(6),
    readStep(7),
    sleepStep(30),
    pumpStep(),
    readStep(8),
    readStep(9),
    sleepStep(30),
    pumpStep(),
    readStep(map2Parameter),
    readStep(warningsParameter),
};
// The write, in the pieces its captions stand between.
const PageStep inputWrite[inputCount][4] = {
    {writeStep(0), writeStep(1), sleepStep(30), pumpStep()},
    {writeStep(2), writeStep(3), sleepStep(30), pumpStep()},
    {writeStep(4), writeStep(5), sleepStep(30), pumpStep()},
    {writeStep(6), writeStep(7), sleepStep(30), pumpStep()},
    {writeStep(8), writeStep(9), sleepStep(30), pumpStep()},
};
// Kept apart from the inputs because no progress caption stands before these two.
const PageStep assignmentsWrite[] = {writeStep(map2Parameter), writeStep(warningsParameter)};
// The ECU takes the new input set-up when it starts again.
const PageStep restartAfterWrite[] = {restartStep(255)};

const QString notReadText = QStringLiteral("notRead");

// The order matters: filling an empty combo box selects its first entry, and clearing the
// selection empties the edit text. The text that marks a value as not read is no entry of the
// list, so it is set at the end.
QComboBox* selector(QWidget* parent, const char* name, int index, const QStringList& entries) {
    QComboBox* combo = controls::element(controls::list(parent, name), name, index);
    combo->addItems(entries);
    combo->setCurrentIndex(-1);
    combo->setEditText(notReadText);
    return combo;
}

} // namespace

frmVlk4Inputs::frmVlk4Inputs(QWidget* parent) : ParameterPage("frmVlk4Inputs", parent) {
    using namespace controls;
    resize(twipsToPixels(11550), twipsToPixels(10365));

    const QStringList levels{QStringLiteral("Low"), QStringLiteral("High"), QStringLiteral("error")};
    const QStringList resistors{QStringLiteral("No"), QStringLiteral("Yes"), QStringLiteral("error")};
    for (int i = 0; i < inputCount; ++i) {
        auto* frame = element(new QGroupBox(QStringLiteral("input %1").arg(i + 1), this), "FrameInput", i);
        // Frames are 2100 wide at a spacing of 2220, which leaves gaps of 120. The fifth runs from
        // 9000 to 11100 and still fits the page width of 11550.
        place(frame, 120 + i * 2220, 120, 2100, 1560);
        FrameInput.push_back(frame);
        // The labels are numbered like the parameters, 2i for the level and 2i + 1 for the
        // pull-up: the third input has 4 and 5. The two push_back calls below keep that order, so
        // the place in Label2 equals the element index.
        QLabel* level = element(new QLabel(QStringLiteral("Aktiivinen taso"), frame), "Label2", 2 * i);
        place(level, 120, 300, 1860, 255);
        ComboActivelevel.push_back(selector(frame, "ComboActivelevel", i, levels));
        place(ComboActivelevel.back(), 120, 570, 1860, 315);
        QLabel* pullUp = element(new QLabel(QStringLiteral("Ylösvetovastus"), frame), "Label2", 2 * i + 1);
        place(pullUp, 120, 930, 1860, 255);
        ComboPullUp.push_back(selector(frame, "ComboPullUp", i, resistors));
        place(ComboPullUp.back(), 120, 1200, 1860, 315);
        Label2.push_back(level);
        Label2.push_back(pullUp);
    }

    const QStringList inputs(inputSelectorList.begin(), inputSelectorList.end());
    FrameMap2 = named(new QGroupBox(QStringLiteral("Kartta2 aktivointi"), this), "FrameMap2");
    place(FrameMap2, 120, 1920, 3300, 960);
    place(label(FrameMap2, "lblInputNro", QStringLiteral(" Input nro#")), 120, 420, 1200, 255);
    ComboMAP2IO.push_back(selector(FrameMap2, "ComboMAP2IO", 0, inputs));
    place(ComboMAP2IO[0], 1440, 390, 1680, 315);
    FrameWarnings = named(new QGroupBox(QStringLiteral("Turvatoinnot pois päältä"), this), "FrameWarnings");
    place(FrameWarnings, 3600, 1920, 3300, 960);
    place(label(FrameWarnings, "lblInputNro", QStringLiteral(" Input nro#")), 120, 420, 1200, 255);
    ComboWarningsOff.push_back(selector(FrameWarnings, "ComboWarningsOff", 0, inputs));
    place(ComboWarningsOff[0], 1440, 390, 1680, 315);

    FrameLeds = named(new QGroupBox(QStringLiteral("Inputs"), this), "FrameLeds");
    place(FrameLeds, 7080, 1920, 2400, 2400);
    Label1 = label(FrameLeds, "Label1", QStringLiteral("  IO  #nro      Act"));
    QFont bold = Label1->font();
    bold.setBold(true);
    Label1->setFont(bold);
    place(Label1, 120, 270, 2160, 255);
    for (int i = 0; i < inputCount; ++i) {
        // The fifth row starts at 630 + 4 * 330 = 1950 and ends at 2205, inside the frame height
        // of 2400.
        const double top = 630 + i * 330;
        imgLed.push_back(element(new ImageBox(FrameLeds), "imgLed", i));
        place(imgLed.back(), 240, top, 255, 255);
        Label4.push_back(element(new QLabel(QStringLiteral("input %1").arg(i + 1), FrameLeds), "Label4", i));
        place(Label4.back(), 660, top, 1080, 255);
        imgActLed.push_back(element(new ImageBox(FrameLeds), "imgActLed", i));
        place(imgActLed.back(), 1860, top, 255, 255);
    }
    // Grey stands until the first tick of the timer, which comes one interval after its start.
    for (ImageBox* led : imgLed)
        led->setPicture(ledGrey);
    for (ImageBox* led : imgActLed)
        led->setPicture(ledGrey);

    btnRead = button(this, "btnRead", QStringLiteral("read"));
    place(btnRead, 120, 3120, 1095, 375);
    btnWrite = button(this, "btnWrite", QStringLiteral("Write"));
    place(btnWrite, 1320, 3120, 1095, 375);

    // The table names its controls by name and index, so it is bound after they have been made.
    bindTable(inputParameters);
    readLists = {inputsRead};
    readDoneText = QStringLiteral("INPUTS read DONE. ");
    connectButton(btnRead, inputsRead);
    // The other button takes a plain step list. This write has captions between its steps, so the
    // button is registered separately and the sequence is built anew at each click.
    registerSequenceStarter(btnWrite);
    connect(btnWrite, &QPushButton::clicked, this, [this] { runSequence(writeSequence()); });

    // Runs from the load to the unload, shown or hidden, connected or not.
    TimerUpdate = timer(this, "TimerUpdate", 500);
    connect(TimerUpdate, &QTimer::timeout, this, &frmVlk4Inputs::TimerUpdate_Timer);
    TimerUpdate->start();
}

Sequence frmVlk4Inputs::writeSequence() const {
    Sequence s;
    for (int i = 0; i < inputCount; ++i) {
        // Shows the share done before the input is sent: 0% ahead of the first and 80% ahead of
        // the fifth. Only %1 is replaced; the second percent sign stays as text.
        s.caption(QStringLiteral("INPUT Parameters sending. %1% ").arg(20 * i), window(), true);
        s.extend(parameters(), inputWrite[i]);
    }
    s.extend(parameters(), assignmentsWrite);
    s.caption(QStringLiteral("INPUT Parameters sent. "), window(), true);
    // The restart has to stay behind every write: the ECU takes the set-up when it starts, so a
    // value sent later would miss that start.
    s.extend(parameters(), restartAfterWrite);
    return s;
}

Sequence frmVlk4Inputs::writeAllSequence() const {
    // Includes the restart step, so the closing caption stands behind it.
    Sequence s = writeSequence();
    s.caption(QStringLiteral("INPUTS Writing DONE. "), window(), true);
    return s;
}

void frmVlk4Inputs::TimerUpdate_Timer() {
    // Takes the value as it stands in the shared table; the tick starts no sequence of its own.
    showStateLeds(parameterTable[38].value, imgLed, imgActLed);
}
