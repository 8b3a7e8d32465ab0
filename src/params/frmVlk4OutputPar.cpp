/*
 * Builds the page for five relay rules, seven PID controllers and seven PWM outputs, and keeps its
 * live display current. One table lists every parameter with its address, type and control; the
 * step lists refer to parameters only by their position in that table. The constructor creates the
 * controls, binds the table to them, and gives each read or write button its step list. The same
 * lists, collected in readLists, make up the whole-page read. Apart from this, a timer copies
 * values from the shared parameterTable into the lamps and PWM labels. Controls, table and step
 * lists all use the same element index, so their counts and order must change together.
 */
#include "frmVlk4OutputPar.h"

#include "basic/numbers.h"
#include "data/globals.h"
#include "link/compacket.h"
#include "link/params.h"
#include "link/protocol.h"
#include "platform/controls.h"
#include "platform/errors.h"
#include "platform/picturebox.h"
#include "stateleds.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTimer>
#include <array>

namespace {

// These counts drive the table, the step lists and the control loops alike, so index i means the
// same rule, controller or output in all three.
constexpr int relayCount = 5;
constexpr int pidCount = 7;
constexpr int pwmCount = 7;

// One field of a block: its place in the block, its type and its control array.
struct Field {
    int at;
    int16_t type;
    const char* control;
};

// Blocks of 16 bytes from 3500; the last three fields lie only 2 bytes apart.
constexpr int relayBase = 3500, relayBlock = 16;
// A field's position here is the number that step() and relayParameter() take. It is not the order
// on screen: the value is field 1 and the function field 2, while the page shows the function
// above the value.
const Field relayFields[] = {
    {0, parInt, "Comboinputitem"}, {4, parInt, "txtOutputVal"}, {8, parInt, "ComboOutputFunc"},
    {10, parInt, "txtOutputVal2"}, {12, parInt, "comboOutIO"},
};
constexpr int pidBase = 3750, pidBlock = 32;
// Controller 1's setpoint is at 3750 + 32 + 8 = 3790. Fields 3 to 8 are the six text boxes, in the
// order the constructor lays them out.
const Field pidFields[] = {
    {0, parByte, "Combopidin"},        {4, parByte, "Combopidout"},      {6, parByte, "ComboSource"},
    {8, parSingle, "TextPidSetpoint"}, {12, parSingle, "TextPidMinOut"}, {16, parSingle, "TextPidMaxOut"},
    {20, parSingle, "TextPid_P"},      {24, parSingle, "TextPid_Ti"},    {28, parSingle, "TextPid_Td"},
};
constexpr int pwmBase = 4000, pwmBlock = 20;
// Output 3's frequency is at 4000 + 3 * 20 + 6 = 4066.
const Field pwmFields[] = {
    {0, parByte, "ComboPwmSource"}, {2, parByte, "ComboPwmSourceIndex"}, {4, parByte, "chkPwmInvert"},
    {6, parWord, "txtPWMFreq"},     {8, parWord, "txtPWMRPMMin"},        {10, parWord, "txtPWMRPMMax"},
};
constexpr int relayFieldCount = int(std::size(relayFields));
constexpr int pidFieldCount = int(std::size(pidFields));
constexpr int pwmFieldCount = int(std::size(pwmFields));

// The page's parameters: the relay rules, then the PID controllers, then the PWM outputs.
int relayParameter(int rule, int field) {
    // Rule 1's function is parameter 1 * 5 + 2 = 7.
    return rule * relayFieldCount + field;
}
int pidParameter(int pid, int field) {
    // Skips the 25 relay parameters first: controller 1's setpoint, field 3, is 25 + 9 + 3 = 37.
    return relayCount * relayFieldCount + pid * pidFieldCount + field;
}
int pwmParameter(int output, int field) {
    // Skips 25 relay and 63 PID parameters: field 4 of output 2 is 25 + 63 + 12 + 4 = 104.
    return relayCount * relayFieldCount + pidCount * pidFieldCount + output * pwmFieldCount + field;
}

// Lays out all 130 parameters (25 + 63 + 42), element by element and field by field within each.
// The three functions above compute positions in exactly this order, so a change here without one
// there would make steps read and write the wrong parameter.
std::vector<PageParameter> outputParameters() {
    std::vector<PageParameter> table;
    // Adds one kind of block: element i starts at base + size * i. Relay rule 2's output selector,
    // for instance, gets 3500 + 32 + 12 = 3544. The control name and i are the same pair the
    // constructor passes to element().
    auto block = [&table](int count, int base, int size, std::span<const Field> fields) {
        for (int i = 0; i < count; ++i)
            for (const Field& f : fields)
                table.push_back({int16_t(base + size * i + f.at), f.type, f.type, f.control, i});
    };
    // The order of these three calls fixes where each kind starts in the table: 0, 25 and 88.
    block(relayCount, relayBase, relayBlock, relayFields);
    block(pidCount, pidBase, pidBlock, pidFields);
    block(pwmCount, pwmBase, pwmBlock, pwmFields);
    return table;
}

// A pause lets the answers in first, then waits.
void pause(std::vector<PageStep>& steps, int ms) {
    steps.push_back(pumpStep());
    steps.push_back(sleepStep(ms));
}

// Every button's list, built once.
struct OutputSteps {
    std::array<std::vector<PageStep>, relayCount> relayRead, relayWrite;
    std::array<std::vector<PageStep>, pidCount> pidRead, pidWrite;
    std::vector<PageStep> pwmRead, pwmWrite;
};

// Builds the read and write lists side by side. The steps hold parameter numbers and no pointers
// to controls, so the lists can be made without a page.
OutputSteps buildOutputSteps() {
    OutputSteps s;
    for (int i = 0; i < relayCount; ++i) {
        // One pass makes the read list and one the write list, so both visit the fields in the
        // same order with the same pauses between them.
        for (bool write : {false, true}) {
            std::vector<PageStep>& steps = write ? s.relayWrite[size_t(i)] : s.relayRead[size_t(i)];
            auto step = [&](int field) {
                steps.push_back(write ? writeStep(relayParameter(i, field))
                                      : readStep(relayParameter(i, field)));
            };
            // The five fields go in two bursts, input and value first, then function, hysteresis
            // and output, with a pause of 50 between them.
            step(0);
            step(1);
            pause(steps, 50);
            step(2);
            step(3);
            step(4);
            // Only a write ends with the group code, and the pause before it lets the last burst
            // through first.
            if (write) {
                pause(steps, 50);
                steps.push_back(groupStep(4));
            }
        }
    }
    for (int i = 0; i < pidCount; ++i) {
        for (bool write : {false, true}) {
            std::vector<PageStep>& steps = write ? s.pidWrite[size_t(i)] : s.pidRead[size_t(i)];
            auto step = [&](int field) {
                steps.push_back(write ? writeStep(pidParameter(i, field)) : readStep(pidParameter(i, field)));
            };
            step(0);
            // The output selectors and all source selectors but the first have no entries:
            // they are read (the answer is filed) but never hold a value to write.
            if (!write) step(1);
            // Matches the constructor, which gives entries only to controller 0's source selector.
            // Giving another controller's selector entries means widening this condition too.
            if (!write || i == 0) step(2);
            // Sends fields 3 to 8 as the pairs 3-4, 5-6 and 7-8, each after its own pause. This
            // relies on an even number of fields from 3 on; with an odd number, field + 1 would
            // reach the next controller's first parameter.
            for (int field = 3; field < pidFieldCount; field += 2) {
                pause(steps, 40);
                step(field);
                step(field + 1);
            }
            if (write) steps.push_back(groupStep(4));
        }
    }
    // The PWM outputs share one read list and one write list covering all seven, unlike the
    // per-element lists above. Each output's six fields follow a pause, the first output's
    // included, and no group code is added.
    for (int i = 0; i < pwmCount; ++i) {
        pause(s.pwmRead, 35);
        pause(s.pwmWrite, 50);
        for (int field = 0; field < pwmFieldCount; ++field) {
            s.pwmRead.push_back(readStep(pwmParameter(i, field)));
            s.pwmWrite.push_back(writeStep(pwmParameter(i, field)));
        }
    }
    return s;
}

// Built on the first call and kept until the program ends, so a reference to one of the lists
// stays valid for as long as a page may use it.
const OutputSteps& outputSteps() {
    static const OutputSteps steps = buildOutputSteps();
    return steps;
}

const char* const relayFunctions[] = {" ---  ",   "Suurempi kuin", "pienempi kuin", "Fuel Pump",
                                      "Ignition", "Water Pump",    "ERROR Led"};
const char* const outputList[] = {" --- ", "rele 1", "rele 2", "rele 3", "rele 4", "rele 5", "PWM 1",
                                  "PWM 2", "PWM 3",  "PWM 4",  "PWM 5",  "PWM 6",  "PWM 7"};
const char* const pidSources[] = {" --- ", " PID ", " xMap ", " 3 ", " 4 "};
const char* const pwmSources[] = {"---", "PID",   "xMap",      "stepperMotor",
                                  "INJ", "Relay", "FUEL Pump", "ERROR LED"};
// The PID inputs: the input items up to "RPM ".
constexpr int pidInputEntries = 22;
const char* const pidRowLabels[] = {"input",      "output", "source", "tavoite", "min ohjaus",
                                    "max ohjaus", "P",      "Ti",     "Td"};
const char* const pidTabs[] = {"Idle", "Lambda", "Boost"};
const char* const pidValueCaptions[] = {"P", "I", "D", "v", "uc=", "outval"};

const QString notReadText = QStringLiteral("not read");
const QString designText = QStringLiteral("Combo1");

template <class Texts> QStringList entries(const Texts& texts) {
    QStringList out;
    for (const auto& text : texts)
        out << QString(text);
    return out;
}

// A selector of a control array; its entries, and what it shows: the entry `selected`, or
// `text` with no entry selected.
QComboBox* selector(QWidget* parent, const char* name, int index, const QStringList& items, int selected,
                    const QString& text = QString()) {
    // Creates the selector as element `index` of its control array. Callers push the result in
    // loop order, which keeps the vector index equal to the element index.
    QComboBox* combo = controls::element(controls::list(parent, name), name, index);
    combo->addItems(items);
    // Must follow addItems, because Qt selects the first entry by itself when an empty combo box
    // is filled. Passing -1 undoes that, so a value not yet read does not look like entry 0.
    combo->setCurrentIndex(selected);
    // Comes after the index change, which would otherwise replace the text. With an entry
    // selected, `text` is ignored.
    if (selected < 0) combo->setEditText(text);
    return combo;
}

QLineEdit* textBox(QWidget* parent, const char* name, int index) {
    return controls::element(new QLineEdit(parent), name, index);
}

// The caption is decoded as Latin-1, so it should stay plain ASCII; a UTF-8 "ä" would show as two
// characters.
QPushButton* elementButton(QWidget* parent, const char* name, int index, const char* caption) {
    return controls::element(controls::button(parent, name, QString::fromLatin1(caption)), name, index);
}

// The frames of a tab strip: the frame of the selected tab shows, the others hide.
template <class Frame> void showSelectedFrame(const QTabBar* strip, const std::vector<Frame*>& frames) {
    // With no tab selected this is -1, which equals no frame number, so all frames hide.
    const int selected = strip->currentIndex();
    for (size_t k = 0; k < frames.size(); ++k)
        skipOnError([&] { frames[k]->setVisible(int(k) == selected); });
}

} // namespace

frmVlk4OutputPar::frmVlk4OutputPar(QWidget* parent) : ParameterPage("frmVlk4OutputPar", parent) {
    using namespace controls;
    // Sizes are in twips, 1440 to the inch: at 96 dots per inch 11550 by 10365 is 770 by 691
    // pixels.
    resize(twipsToPixels(11550), twipsToPixels(10365));

    // ---- Relay rules
    FrameOnOff = named(new QGroupBox(QStringLiteral("ON / OFF ohjaukset"), this), "FrameOnOff");
    place(FrameOnOff, 120, 120, 5520, 3720);
    TabStripRelay = named(new QTabBar(FrameOnOff), "TabStripRelay");
    place(TabStripRelay, 120, 300, 5280, 375);
    const QStringList inputItems(inputItemList.begin(), inputItemList.end());
    const QStringList functions = entries(relayFunctions);
    const QStringList outputs = entries(outputList);
    const char* const measLabels[] = {"Input Item", "Func", "Value", "Output"};
    for (int i = 0; i < relayCount; ++i) {
        TabStripRelay->addTab(QStringLiteral("Relay %1").arg(i + 1));
        auto* frame = element(new QGroupBox(FrameOnOff), "FrameRelay", i);
        place(frame, 120, 720, 5280, 2880);
        FrameRelay.push_back(frame);
        showsUnderTab(frame, TabStripRelay, i);
        // Shows just the rule's own number, " 1 " for rule 0. It has no entry in relayFields and
        // so takes no part in reading or writing.
        ComboOutput.push_back(selector(frame, "ComboOutput", i, {QStringLiteral(" %1 ").arg(i + 1)}, 0));
        place(ComboOutput.back(), 120, 240, 900, 315);
        // Label rows start at 780 and are 480 apart, 30 below the top of the control they name,
        // which puts the text level with it. Label j of rule i is element 4 * i + j, so rule 2's
        // "Func" is 9.
        for (int j = 0; j < 4; ++j) {
            QString caption = QString::fromLatin1(measLabels[j]);
            if (i == 0 && j == 2) caption = QStringLiteral("Value       hyster.");
            lblMeas.push_back(element(new QLabel(caption, frame), "lblMeas", 4 * i + j));
            // The value label with "hyster." reaches up to its boxes.
            place(lblMeas.back(), 120, 780 + j * 480, i == 0 && j == 2 ? 1200 : 1140, 255);
        }
        Comboinputitem.push_back(selector(frame, "Comboinputitem", i, inputItems, -1, designText));
        place(Comboinputitem.back(), 1320, 750, 2100, 315);
        ComboOutputFunc.push_back(selector(frame, "ComboOutputFunc", i, functions, -1, notReadText));
        place(ComboOutputFunc.back(), 1320, 1230, 2100, 315);
        txtOutputVal.push_back(textBox(frame, "txtOutputVal", i));
        place(txtOutputVal.back(), 1320, 1710, 1000, 315);
        txtOutputVal2.push_back(textBox(frame, "txtOutputVal2", i));
        txtOutputVal2.back()->setToolTip(QStringLiteral("hystereesi"));
        place(txtOutputVal2.back(), 2420, 1710, 1000, 315);
        comboOutIO.push_back(selector(frame, "comboOutIO", i, outputs, 0));
        place(comboOutIO.back(), 1320, 2190, 2100, 315);
        btnReadOutput.push_back(elementButton(frame, "btnReadOutput", i, "read"));
        place(btnReadOutput.back(), 3720, 750, 1095, 375);
        btnWriteOutput.push_back(elementButton(frame, "btnWriteOutput", i, "Write"));
        place(btnWriteOutput.back(), 3720, 1230, 1095, 375);
    }

    // ---- PID controllers
    FramePidControl = named(new QGroupBox(QStringLiteral("PID ohjaukset"), this), "FramePidControl");
    place(FramePidControl, 120, 3960, 7440, 4800);
    TabStripPid = named(new QTabBar(FramePidControl), "TabStripPid");
    place(TabStripPid, 1200, 360, 2640, 375);
    for (const char* tab : pidTabs)
        TabStripPid->addTab(QString::fromLatin1(tab));
    // The row labels belong to the group box and not to the controllers' frames, so one set serves
    // whichever frame is showing.
    for (int r = 0; r < int(std::size(pidRowLabels)); ++r) {
        lblPidRow.push_back(
            element(new QLabel(QString::fromLatin1(pidRowLabels[r]), FramePidControl), "lblPidRow", r));
        place(lblPidRow.back(), 120, 930 + r * 360, 1020, 255);
    }
    // Taking the list from its start keeps an entry's index the same here as in the full input
    // list.
    const QStringList pidInputs = inputItems.mid(0, pidInputEntries);
    const QStringList sources = entries(pidSources);
    // There are seven controllers but three tabs. Frames 3 to 6 match no tab and stay hidden, yet
    // their controls are bound and their lists belong to the whole-page operations.
    for (int i = 0; i < pidCount; ++i) {
        auto* frame = element(new QGroupBox(FramePidControl), "FramePid", i);
        place(frame, 1200, 840, 2640, 3840);
        FramePid.push_back(frame);
        showsUnderTab(frame, TabStripPid, i);
        // Row r is at 60 + 360 * r in a frame that begins at 840, thus at 900 + 360 * r in the
        // group box, 30 above the label of the same row.
        auto row = [frame](QWidget* control, int r) { place(control, 60, 60 + r * 360, 2460, 315); };
        Combopidin.push_back(selector(frame, "Combopidin", i, pidInputs, -1, notReadText));
        row(Combopidin.back(), 0);
        Combopidout.push_back(selector(frame, "Combopidout", i, {}, -1, designText));
        row(Combopidout.back(), 1);
        ComboSource.push_back(i == 0 ? selector(frame, "ComboSource", i, sources, 0)
                                     : selector(frame, "ComboSource", i, {}, -1, designText));
        row(ComboSource.back(), 2);
        // Pairs each member vector with its control array name so one loop can fill all six. The
        // order must match pidRowLabels from row 3 on: b = 3 is TextPid_P in row 6, labelled "P".
        const std::pair<std::vector<QLineEdit*>*, const char*> boxes[] = {
            {&TextPidSetpoint, "TextPidSetpoint"}, {&TextPidMinOut, "TextPidMinOut"},
            {&TextPidMaxOut, "TextPidMaxOut"},     {&TextPid_P, "TextPid_P"},
            {&TextPid_Ti, "TextPid_Ti"},           {&TextPid_Td, "TextPid_Td"},
        };
        for (int b = 0; b < int(std::size(boxes)); ++b) {
            boxes[b].first->push_back(textBox(frame, boxes[b].second, i));
            row(boxes[b].first->back(), 3 + b);
        }
        btnreadpid.push_back(elementButton(frame, "btnreadpid", i, "read"));
        place(btnreadpid.back(), 60, 3360, 1140, 375);
        btnwritepid.push_back(elementButton(frame, "btnwritepid", i, "write"));
        place(btnwritepid.back(), 1320, 3360, 1140, 375);
    }
    FramePidValues = named(new QGroupBox(FramePidControl), "FramePidValues");
    place(FramePidValues, 4080, 840, 3120, 2760);
    Command1 = button(FramePidValues, "Command1", QStringLiteral("pid arvot"));
    place(Command1, 120, 240, 1500, 375);
    for (int i = 0; i < 6; ++i) {
        auto* label =
            element(new QLabel(QString::fromLatin1(pidValueCaptions[i]), FramePidValues), "Labelpidval", i);
        place(label, 120, 720 + i * 300, 2880, 255);
        Labelpidval.push_back(label);
    }

    // ---- PWM outputs
    TabStripPWM = named(new QTabBar(this), "TabStripPWM");
    place(TabStripPWM, 5760, 120, 5640, 375);
    FramePwmOutputs = named(new QWidget(this), "FramePwmOutputs");
    place(FramePwmOutputs, 5760, 480, 5640, 3360);
    const QStringList pwmSourceList = entries(pwmSources);
    QStringList sourceIndexes;
    // Entries "#0" to "#8", so an entry's index is also the number it shows.
    for (int n = 0; n <= 8; ++n)
        sourceIndexes << QStringLiteral("#%1").arg(n);
    for (int i = 0; i < pwmCount; ++i) {
        const QString caption = QStringLiteral("PWM%1").arg(i + 1);
        TabStripPWM->addTab(caption);
        auto* frame = element(new QGroupBox(caption, FramePwmOutputs), "FramePWM", i);
        place(frame, 100, 100, 5400, 2520);
        FramePWM.push_back(frame);
        showsUnderTab(frame, TabStripPWM, i);
        ComboPwmSource.push_back(selector(frame, "ComboPwmSource", i, pwmSourceList, -1, notReadText));
        place(ComboPwmSource.back(), 120, 360, 1920, 315);
        ComboPwmSourceIndex.push_back(
            selector(frame, "ComboPwmSourceIndex", i, sourceIndexes, -1, notReadText));
        place(ComboPwmSourceIndex.back(), 2160, 360, 1200, 315);
        chkPwmInvert.push_back(
            element(checkBox(frame, "chkPwmInvert", QStringLiteral("invert")), "chkPwmInvert", i));
        place(chkPwmInvert.back(), 3480, 360, 1200, 315);
        place(label(frame, "lblPwmFreq", QStringLiteral("Freq")), 120, 900, 720, 255);
        txtPWMFreq.push_back(textBox(frame, "txtPWMFreq", i));
        place(txtPWMFreq.back(), 960, 870, 1080, 315);
        place(label(frame, "lblPwmRpm", QStringLiteral("RPM")), 120, 1380, 720, 255);
        txtPWMRPMMin.push_back(textBox(frame, "txtPWMRPMMin", i));
        place(txtPWMRPMMin.back(), 960, 1350, 1080, 315);
        txtPWMRPMMax.push_back(textBox(frame, "txtPWMRPMMax", i));
        place(txtPWMRPMMax.back(), 2160, 1350, 1080, 315);
    }
    // These two buttons sit below the frames and outside them, so they remain visible on every tab
    // and act on all seven outputs at once.
    CommandReadPwm = button(FramePwmOutputs, "CommandReadPwm", QStringLiteral("read"));
    place(CommandReadPwm, 100, 2760, 1095, 375);
    CommandwritePwm = button(FramePwmOutputs, "CommandwritePwm", QStringLiteral("write"));
    place(CommandwritePwm, 1320, 2760, 1095, 375);

    // ---- Live display
    FrameLive = named(new QGroupBox(this), "FrameLive");
    place(FrameLive, 7680, 3960, 3720, 4800);
    for (int k = 0; k < 5; ++k) {
        const double top = 300 + k * 360;
        imgLed.push_back(element(new ImageBox(FrameLive), "imgLed", k));
        place(imgLed.back(), 120, top, 255, 255);
        place(label(FrameLive, "lblRele", QStringLiteral("rele %1").arg(k + 1)), 480, top, 960, 255);
        imgLedOhj.push_back(element(new ImageBox(FrameLive), "imgLedOhj", k));
        place(imgLedOhj.back(), 1680, top, 255, 255);
        place(label(FrameLive, "lblOhj", QStringLiteral("Ohj %1").arg(k + 1)), 2040, top, 960, 255);
    }
    // All lamps start grey and keep that picture until the timer first calls showStateLeds.
    for (ImageBox* led : imgLed)
        led->setPicture(ledGrey);
    for (ImageBox* led : imgLedOhj)
        led->setPicture(ledGrey);
    place(label(FrameLive, "lblPidMeas", QStringLiteral("PID ohjaukset")), 120, 2160, 2400, 255);
    QFont valueFont(QStringLiteral("Arial"), 12);
    valueFont.setBold(true);
    // Row k shows parameterTable[30 + k] in Timerupdate_Timer, so another row here would run into
    // entry 37, which holds the lamp states.
    for (int k = 0; k < 7; ++k) {
        const double top = 2460 + k * 315;
        place(label(FrameLive, "lblPwm", QStringLiteral("PWM%1").arg(k + 1)), 120, top, 720, 285);
        auto* value = element(label(FrameLive, "LabelPidMeas", QString(), true), "LabelPidMeas", k);
        value->setAlignment(Qt::AlignCenter);
        value->setFont(valueFont);
        place(value, 960, top, 1800, 300);
        LabelPidMeas.push_back(value);
    }

    btnReadAll = button(this, "btnReadAll", QStringLiteral("Lue KAIKKI"));
    place(btnReadAll, 120, 8880, 1800, 495);

    // ---- Bindings and lists
    const std::vector<PageParameter> table = outputParameters();
    // The steps address parameters by position in this table, so it has to be bound in the order
    // outputParameters gives it.
    bindTable(table);
    const OutputSteps& steps = outputSteps();
    // Each list goes both to its button and to readLists or writeLists. The push order, rules,
    // controllers, then PWM, is the order in which readWholePage goes through the page.
    for (int i = 0; i < relayCount; ++i) {
        connectButton(btnReadOutput[size_t(i)], steps.relayRead[size_t(i)]);
        connectButton(btnWriteOutput[size_t(i)], steps.relayWrite[size_t(i)]);
        readLists.push_back(steps.relayRead[size_t(i)]);
        writeLists.push_back(steps.relayWrite[size_t(i)]);
    }
    for (int i = 0; i < pidCount; ++i) {
        connectButton(btnreadpid[size_t(i)], steps.pidRead[size_t(i)]);
        connectButton(btnwritepid[size_t(i)], steps.pidWrite[size_t(i)]);
        readLists.push_back(steps.pidRead[size_t(i)]);
        writeLists.push_back(steps.pidWrite[size_t(i)]);
    }
    connectButton(CommandReadPwm, steps.pwmRead);
    connectButton(CommandwritePwm, steps.pwmWrite);
    readLists.push_back(steps.pwmRead);
    writeLists.push_back(steps.pwmWrite);
    readDoneText = QStringLiteral("OUTPUTS read DONE. ");
    writeDoneText = QStringLiteral("OUTPUT Writing DONE. ");
    registerSequenceStarter(btnReadAll);
    // The sequence is put together at the click, from readLists as filled above.
    connect(btnReadAll, &QPushButton::clicked, this, [this] { runButton(readWholePage()); });
    connect(Command1, &QPushButton::clicked, this, &frmVlk4OutputPar::Command1_Click);

    // ---- Tabs: the first frame of each strip shows.
    connect(TabStripRelay, &QTabBar::currentChanged, this, &frmVlk4OutputPar::TabStripRelay_Click);
    connect(TabStripPid, &QTabBar::currentChanged, this, &frmVlk4OutputPar::TabStripPid_Click);
    connect(TabStripPWM, &QTabBar::currentChanged, this, &frmVlk4OutputPar::TabStripPWM_Click);
    // The strips selected their first tab when it was added, before the signals were connected, so
    // the handlers are called once by hand to hide the other frames.
    TabStripRelay_Click();
    TabStripPid_Click();
    TabStripPWM_Click();

    // Runs from the load to the unload, shown or hidden, connected or not.
    Timerupdate = timer(this, "Timerupdate", 200);
    connect(Timerupdate, &QTimer::timeout, this, &frmVlk4OutputPar::Timerupdate_Timer);
    Timerupdate->start();
}

void frmVlk4OutputPar::setPidLabel(int index, const QString& caption) {
    // Accepts 0 to 5, the six labels made in the constructor. The size is made signed before 1 is
    // taken off, so an empty vector would give -1 and not a huge bound.
    checkSubscript(index, static_cast<long long>(Labelpidval.size()) - 1);
    Labelpidval[static_cast<size_t>(index)]->setText(caption);
}

// Sends nothing itself: it turns each of the thirteen read lists into an operation and joins them
// into one sequence for the caller to run.
Sequence frmVlk4OutputPar::readWholePage() const {
    Sequence s;
    for (std::span<const PageStep> steps : readLists)
        s.append(operation(steps));
    return s;
}

void frmVlk4OutputPar::Command1_Click() {
    // Tabs "Idle", "Lambda", "Boost" are controllers 0, 1, 2.
    const int controller = TabStripPid->currentIndex();
    // Without a selected tab the index is -1, which the cast below would turn into controller 255.
    // With "Lambda" selected the two data bytes are 1 and 0.
    if (controller < 0) return;
    sendComPacket(reqPidValues, {uint8_t(controller), 0}, 2);
}

void frmVlk4OutputPar::Timerupdate_Timer() {
    // Entry 37 feeds both lamp columns, and entries 30 to 36 the PWM labels. This only displays
    // what the table holds at that moment and requests nothing from the ECU.
    showStateLeds(parameterTable[37].value, imgLed, imgLedOhj);
    for (size_t k = 0; k < LabelPidMeas.size(); ++k)
        LabelPidMeas[k]->setText(numberText(parameterTable[30 + k].value));
}

// Qt drops the index that currentChanged carries, since this takes no argument. The handler asks
// the strip instead, which is what lets the constructor call it directly.
void frmVlk4OutputPar::TabStripRelay_Click() {
    showSelectedFrame(TabStripRelay, FrameRelay);
}

void frmVlk4OutputPar::TabStripPid_Click() {
    showSelectedFrame(TabStripPid, FramePid);
}

void frmVlk4OutputPar::TabStripPWM_Click() {
    showSelectedFrame(TabStripPWM, FramePWM);
}
