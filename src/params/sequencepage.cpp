/*
 * Wraps the sequences a derived page builds itself, adding the closing captions for whole-page
 * runs and running them bare from the buttons.
 */
#include "sequencepage.h"

#include <QAbstractButton>

Sequence SequencePage::readAllSequence() const {
    Sequence s = readSequence();
    s.readsAnswered(readDoneText, readsNotArrivedText, window());
    return s;
}

Sequence SequencePage::writeAllSequence() const {
    Sequence s = writeSequence();
    // Unlike the base class, this adds the caption step even for an empty text.
    s.caption(writeDoneText, window(), true);
    return s;
}

void SequencePage::connectButtons(QAbstractButton* read, QAbstractButton* write) {
    registerSequenceStarter(read);
    registerSequenceStarter(write);
    connect(read, &QAbstractButton::clicked, this, [this] { runButton(readSequence()); });
    connect(write, &QAbstractButton::clicked, this, [this] { runButton(writeSequence()); });
}
