/*
 * Builds the General page, binds its controls to the five parameters at 200 to 216, and runs the
 * read-all and write-all over the parameter pages. Two small step tables serve the page's own
 * buttons, its read and write lists and the all-pages run. allPagesSequence joins these steps with
 * those of the other pages found through the parameter window. The two "all" buttons run it with
 * progress on themselves, while ReadAll and WriteAll pass null and keep what the run reported for
 * later queries.
 */
#include "frmVlk4GenPar.h"

#include "frmVlk4parameters.h"
#include "link/params.h"
#include "platform/controls.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

namespace {

// The step tables below refer to these rows by position, so a row inserted in the middle shifts
// every number after it.
const PageParameter genParameters[] = {
    {200, parWord, parWord, "txtGen", 0},        {204, parWord, parWord, "txtGen", 1},
    {208, parWord, parWord, "txtGen", 2},        {212, parWord, parWord, "txtGen", 3},
    {216, parByte, parByte, "ComboSerial2Mode"},
};
// No pause of its own beyond the 5 ms after each read; no write-group code.
const PageStep genRead[] = {readStep(0), readStep(1), readStep(2), readStep(3), readStep(4)};
const PageStep genWrite[] = {writeStep(0), writeStep(1), writeStep(2), writeStep(3), writeStep(4)};

const char* const genLabels[] = {"Rpm limit (ign)", "Rpm limit (fuel)", "2", "3"};
const char* const serial2Modes[] = {"OFF", "Penrak protocol", "Mega protocol "};

// Counts this page as number 1, so the other nine are looked up at entries 1 to 9 of parColl.
constexpr int parameterPages = 10;

} // namespace

frmVlk4GenPar::frmVlk4GenPar(QWidget* parent) : ParameterPage("frmVlk4GenPar", parent) {
    using namespace controls;
    resize(twipsToPixels(11550), twipsToPixels(10365));
    Label1 = label(this, "Label1", QStringLiteral("General settings"));
    place(Label1, 240, 120, 3000, 375);
    Frame1 = named(new QGroupBox(this), "Frame1");
    place(Frame1, 240, 600, 5055, 3135);
    for (int i = 0; i < 4; ++i) {
        QLabel* caption = element(new QLabel(QString::fromLatin1(genLabels[i]), Frame1), "lblGen", i);
        place(caption, 120, 360 + i * 420, 2055, 285);
        lblGen.push_back(caption);
        auto* box = element(new QLineEdit(Frame1), "txtGen", i);
        place(box, 2280, 330 + i * 420, 1215, 315);
        txtGen.push_back(box);
    }
    ComboSerial2Mode = list(Frame1, "ComboSerial2Mode");
    place(ComboSerial2Mode, 2280, 2010, 2535, 315);
    btnGenRead = button(Frame1, "btnGenRead", QStringLiteral("read"));
    place(btnGenRead, 2280, 2580, 1095, 375);
    btnGenWrite = button(Frame1, "btnGenWrite", QStringLiteral("Write"));
    place(btnGenWrite, 3480, 2580, 1095, 375);
    btnReadAllEcuParams = button(this, "btnReadAllEcuParams", QStringLiteral("Read All ECU params"));
    place(btnReadAllEcuParams, 5640, 720, 2775, 495);
    btnWriteAllECUparams = button(this, "btnWriteAllECUparams", QStringLiteral("Write All ECU params"));
    place(btnWriteAllECUparams, 5640, 1320, 2775, 495);

    // The load: the protocol list is filled, and its text says it was not read.
    for (const char* mode : serial2Modes)
        ComboSerial2Mode->addItem(QString::fromLatin1(mode));
    // Adding the first entry to an empty combo box selects it, so the selection is cleared after
    // the fill. The text follows last because a change of index rewrites the edit field.
    ComboSerial2Mode->setCurrentIndex(-1);
    ComboSerial2Mode->setEditText(QStringLiteral("not read"));

    bindTable(genParameters);
    readLists = {genRead};
    writeLists = {genWrite};
    connectButton(btnGenRead, genRead);
    connectButton(btnGenWrite, genWrite);
    for (QPushButton* all : {btnReadAllEcuParams, btnWriteAllECUparams})
        registerSequenceStarter(all);
    connect(btnReadAllEcuParams, &QPushButton::clicked, this,
            [this] { runAllPages(false, btnReadAllEcuParams); });
    connect(btnWriteAllECUparams, &QPushButton::clicked, this,
            [this] { runAllPages(true, btnWriteAllECUparams); });
}

void frmVlk4GenPar::runAllPages(bool write, QPushButton* button) {
    // If the button is destroyed during the run, the pointer turns null and the caption is not put
    // back. The caption is saved first because the sequence overwrites it.
    const QPointer<QPushButton> shown(button);
    const QString caption = button->text();
    // A run that stopped part-way leaves no "Writing 4/10" on a button no run is behind.
    const int16_t result = write ? runSequence(allPagesSequence(true, button)) : readAllPages(button);
    if (result != sequenceDone && shown) shown->setText(caption);
}

Sequence frmVlk4GenPar::allPagesSequence(bool write, QWidget* progress) const {
    // When the top-level window is not a frmVlk4parameters the cast gives null, and only this page
    // contributes steps.
    const frmVlk4parameters* parameters = qobject_cast<const frmVlk4parameters*>(window());
    Sequence s;
    for (int n = 1; n <= parameterPages; ++n) {
        s.caption(QString::fromLatin1(write ? "Writing %1/%2" : "Reading %1/%2").arg(n).arg(parameterPages),
                  progress);
        // Page 1 is this page itself, so its steps come straight from the tables above and need no
        // parameter window.
        if (n == 1) {
            s.append(
                operation(write ? std::span<const PageStep>(genWrite) : std::span<const PageStep>(genRead)));
            continue;
        }
        // Entries count from 0, so page 2 is entry 1. An entry that is not a ParameterPage adds no
        // steps, though its number still appears in the progress.
        const auto* page =
            parameters ? qobject_cast<const ParameterPage*>(parameters->parColl.at(size_t(n - 1))) : nullptr;
        if (page) s.append(write ? page->writeAllSequence() : page->readAllSequence());
    }
    // The write's closing text follows the progress: this window for a button, null otherwise. The
    // read's goes to this window in both cases.
    if (write) {
        s.caption(QStringLiteral("Write all ECU parameters"), progress);
        s.writesDone(QStringLiteral("ALL Parameters writing DONE. "), progress ? window() : nullptr);
    } else {
        s.caption(QStringLiteral("Read all ECU parameters"), progress);
        s.readsAnswered(QStringLiteral("ALL Parameters read DONE. "), readsNotArrivedText, window());
    }
    return s;
}

int16_t frmVlk4GenPar::readAllPages(QWidget* progress) {
    const QPointer<frmVlk4GenPar> self(this);
    int notArrived = 0;
    const int16_t result = runSequence(allPagesSequence(false, progress), &notArrived);
    if (self) valuesNotArrived_ = notArrived;
    return result;
}

int16_t frmVlk4GenPar::ReadAll() {
    return readAllPages(nullptr);
}

int16_t frmVlk4GenPar::WriteAll() {
    const QPointer<frmVlk4GenPar> self(this);
    // Counted in a local, so that the run holds no pointer into a page that may be destroyed
    // before it ends. The count is stored whatever the result, as long as the page still exists.
    WritesSent writes;
    const int16_t result = runSequence(allPagesSequence(true, nullptr), nullptr, &writes);
    if (self) writesSent_ = writes;
    return result;
}
