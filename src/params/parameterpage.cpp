/*
 * Turns a page's step lists into sequences over its bound parameters and runs them, either for one
 * button or for the whole page. A derived page calls bindTable once its controls exist and fills
 * the lists and texts; each sequence is then built afresh when it is needed.
 */
#include "parameterpage.h"

#include "link/binding.h"

#include <QAbstractButton>
#include <QComboBox>

ParameterPage::ParameterPage(const char* name, QWidget* parent) : QWidget(parent) {
    setObjectName(QString::fromLatin1(name));
}

void ParameterPage::bindTable(std::span<const PageParameter> table) {
    parameters_ = bindParameters(this, table);
}

Sequence ParameterPage::operation(std::span<const PageStep> steps) const {
    Sequence s;
    // Steps name parameters by their index in parameters_, so the table must be bound before a
    // sequence is built.
    s.append(parameters_, steps, window());
    return s;
}

void ParameterPage::connectButton(QAbstractButton* button, std::span<const PageStep> steps) {
    registerSequenceStarter(button);
    // The handler copies the span, not the steps, so the list behind it must live as long as the
    // page. The sequence is built at the click and uses the parameters bound by then.
    connect(button, &QAbstractButton::clicked, this, [this, steps] { runButton(operation(steps)); });
}

int16_t ParameterPage::runButton(Sequence s) const {
    s.endWithReadsAnswered(readsNotArrivedText, window());
    return runSequence(s);
}

Sequence ParameterPage::listsSequence(const std::vector<std::span<const PageStep>>& lists) const {
    Sequence s;
    for (std::span<const PageStep> steps : lists)
        s.append(parameters_, steps, window());
    return s;
}

Sequence ParameterPage::readAllSequence() const {
    Sequence s = listsSequence(readLists);
    s.readsAnswered(readDoneText, readsNotArrivedText, window());
    return s;
}

Sequence ParameterPage::writeAllSequence() const {
    Sequence s = listsSequence(writeLists);
    // An empty text adds no caption step, so the window keeps the caption it had.
    if (!writeDoneText.isEmpty()) s.caption(writeDoneText, window(), true);
    return s;
}

int16_t ParameterPage::ReadAll() {
    // The call is virtual: a page that overrides readAllSequence has its own sequence run here.
    return runSequence(readAllSequence());
}

int16_t ParameterPage::WriteAll() {
    return runSequence(writeAllSequence());
}

void fillSelector(QComboBox* selector, std::span<const QString> entries, const QString& placeholder) {
    for (const QString& entry : entries)
        selector->addItem(entry);
    // Adding entries to an empty selector can select the first one, so the selection is cleared.
    // The placeholder must follow, since clearing also empties the edit text.
    selector->setCurrentIndex(-1);
    selector->setEditText(placeholder);
}

// The position is the value: 0 is "nro 1", 4 is "nro 5" and 5 is "Allways ON".
const std::vector<QString> inputSelectorList{
    QStringLiteral("nro 1"),       QStringLiteral("nro 2"),       QStringLiteral("nro 3"),
    QStringLiteral("nro 4"),       QStringLiteral("nro 5"),       QStringLiteral("Allways ON"),
    QStringLiteral("Allways OFF"), QStringLiteral("Allways OFF"),
};

// The " - " entries hold places: without those at 22 to 24, " PID1 " would not stand at 25.
const std::vector<QString> inputItemList{
    QStringLiteral("KTYPE1"),     QStringLiteral("KTYPE2"),   QStringLiteral("VOLT 5V"),
    QStringLiteral("KNOCK1"),     QStringLiteral("KNOCK2"),   QStringLiteral("Throttle"),
    QStringLiteral("Pressure 2"), QStringLiteral("VOLT 12V"), QStringLiteral("Toil"),
    QStringLiteral("AD9"),        QStringLiteral("MAP"),      QStringLiteral("AD11"),
    QStringLiteral("LAMBDA"),     QStringLiteral("Tair2"),    QStringLiteral("Twater"),
    QStringLiteral("Tair"),       QStringLiteral(" - "),      QStringLiteral(" input 1"),
    QStringLiteral(" input 2"),   QStringLiteral(" input 3"), QStringLiteral(" input 4"),
    QStringLiteral("RPM "),       QStringLiteral(" - "),      QStringLiteral(" - "),
    QStringLiteral(" - "),        QStringLiteral(" PID1 "),   QStringLiteral(" PID2 "),
    QStringLiteral(" PID3 "),     QStringLiteral(" PID4 "),
};
