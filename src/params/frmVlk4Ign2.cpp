/*
 * Shows five correction tables with a read and a write button, and builds the sequences that
 * transfer them. The ign2Tables array shapes both the widget and the bound parameters from 8500
 * on, so screen and addresses keep one order. Both sequences append the same table steps and
 * differ in a direction flag; the write also adds a group step.
 */
#include "frmVlk4Ign2.h"

#include "correctiontables.h"
#include "platform/controls.h"

#include <QPushButton>

namespace {

const CorrectionTable ign2Tables[correctionTableCount] = {
    {"Moottorin lämpö", "", "0.1", "0.1"},
    {"Imuilman lämpö", "", "0.1", "0.1"},
    {"Ktype", "", "", "0.1"},
    {"Knock", "", "", "0.1"},
    {"Start Help", "", "", "0.1"},
};
constexpr int ign2Base = 8500;
constexpr int ign2PauseMs = 20;
constexpr int ign2GroupCode = 16;

} // namespace

frmVlk4Ign2::frmVlk4Ign2(QWidget* parent) : SequencePage("frmVlk4Ign2", parent) {
    using namespace controls;
    resize(twipsToPixels(11550), twipsToPixels(10365));
    tables = new CorrectionTables(this, ign2Tables);
    tables->move(twipsToPixels(120), twipsToPixels(120));
    // Follows the real width of the tables: 120 for their left margin and 120 for the gap before
    // the buttons.
    const double buttonsLeft = 240 + widthOf(tables);
    Command1 = button(this, "Command1", QStringLiteral("Read"));
    place(Command1, buttonsLeft, 360, 1095, 375);
    Command2 = button(this, "Command2", QStringLiteral("Write"));
    place(Command2, buttonsLeft, 840, 1095, 375);

    bindTable(correctionTableParameters(ign2Base, ign2Tables));
    connectButtons(Command1, Command2);
    readDoneText = QStringLiteral("IGN2 read DONE. ");
    writeDoneText = QStringLiteral("IGN2 Write DONE. ");
}

Sequence frmVlk4Ign2::readSequence() const {
    Sequence s;
    appendCorrectionTableSteps(s, parameters(), 0, false,
                               {QStringLiteral("Ignition Parameters reading. "), ign2PauseMs}, window());
    s.readsAnswered(QStringLiteral("Ignition Parameters reading DONE. "), readsNotArrivedText, window());
    return s;
}

Sequence frmVlk4Ign2::writeSequence() const {
    Sequence s;
    appendCorrectionTableSteps(s, parameters(), 0, true,
                               {QStringLiteral("Ignition Parameters sending. "), ign2PauseMs}, window());
    const PageStep group[] = {groupStep(ign2GroupCode)};
    // The group step comes after all the table values and before the caption that reports the
    // sending as done.
    s.extend(parameters(), group);
    s.caption(QStringLiteral("Ignition Parameters sending DONE. "), window(), true);
    return s;
}
