#include "sequencepage.h"

#include <QAbstractButton>

Sequence SequencePage::readAllSequence() const {
    Sequence s = readSequence();
    s.caption(readDoneText, window(), true);
    return s;
}

Sequence SequencePage::writeAllSequence() const {
    Sequence s = writeSequence();
    s.caption(writeDoneText, window(), true);
    return s;
}

void SequencePage::connectButtons(QAbstractButton* read, QAbstractButton* write) {
    registerSequenceStarter(read);
    registerSequenceStarter(write);
    connect(read, &QAbstractButton::clicked, this, [this] { runSequence(readSequence()); });
    connect(write, &QAbstractButton::clicked, this, [this] { runSequence(writeSequence()); });
}
