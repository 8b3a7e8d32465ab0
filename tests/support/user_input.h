#pragma once
// The user's own input, as the widgets receive it (so the signals only the user raises fire).
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QString>

// Types text into a box, one key at a time.
inline void typeInto(QLineEdit* box, const QString& text) {
    for (QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(box, &press);
    }
}

// Types text into a box with a key press and a key release for each character, so that handlers
// of released keys run as well.
inline void typeKeysInto(QLineEdit* box, const QString& text) {
    for (QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(box, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(box, &release);
    }
}

// Types text over what a list's edit field shows, as the user does after selecting its text.
inline void typeOver(QComboBox* list, const QString& text) {
    list->lineEdit()->selectAll();
    typeInto(list->lineEdit(), text);
}
