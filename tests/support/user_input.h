#pragma once
// The user's own input, as the widgets receive it (so the signals only the user raises fire).
#include "platform/flexgrid.h"
#include "platform/keycodes.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QString>
#include <memory>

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

// Presses and releases a key on a control, as the user's keyboard delivers it (an arrow key on a
// list, the space bar on a check box).
inline void pressKey(QWidget* target, int key) {
    for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
        QKeyEvent event(type, key, Qt::NoModifier);
        QApplication::sendEvent(target, &event);
    }
}

// Makes the keyboard layout named (as xkbcommon names it: "us", "fi", "de") the user's while it
// lives; the X server's is asked again afterwards. ok() is false when the layout could not be
// compiled (no keyboard data installed).
class UserKeyboardLayout {
  public:
    explicit UserKeyboardLayout(const char* names) : layout_(KeyboardLayout::fromNames(names)) {
        setKeyboardLayoutSource([layout = layout_] { return layout; });
    }
    ~UserKeyboardLayout() { setKeyboardLayoutSource({}); }
    UserKeyboardLayout(const UserKeyboardLayout&) = delete;
    UserKeyboardLayout& operator=(const UserKeyboardLayout&) = delete;
    bool ok() const { return layout_ != nullptr; }

  private:
    std::shared_ptr<const KeyboardLayout> layout_;
};

// A key as X11 reports it: the Qt key of the character it makes, the modifiers, the native scan
// code (the X key code), the keysym and the X modifier state (1: Shift), on the layout named.
struct X11Key {
    const char* name;
    int qtKey;
    quint32 scanCode;
    quint32 keysym;
    const char* text;
    int plusMinus; // what the editors take it as: 187 plus, 189 minus, 0 neither
    const char* layout;
};

// The main keyboard's plus and minus keys held with Shift on US, Nordic and German layouts, and
// keys with the same characters that are neither.
inline const X11Key shiftedPlusMinusKeys[] = {
    {"US Shift+minus", Qt::Key_Underscore, 20, 0x5f, "_", 189, "us"},
    {"Nordic Shift+minus", Qt::Key_Underscore, 61, 0x5f, "_", 189, "fi"},
    {"Nordic Shift+plus", Qt::Key_Question, 20, 0x3f, "?", 187, "fi"},
    {"US Shift+plus", Qt::Key_Plus, 21, 0x2b, "+", 187, "us"},
    {"US Shift+slash", Qt::Key_Question, 61, 0x3f, "?", 0, "us"},
    {"German Shift+plus", Qt::Key_Asterisk, 35, 0x2a, "*", 187, "de"},
    {"German Shift+minus", Qt::Key_Underscore, 61, 0x5f, "_", 189, "de"},
    {"German Shift+sharp s", Qt::Key_Question, 20, 0x3f, "?", 0, "de"},
};

// Presses (or releases) key with Shift held on target, as X11 delivers it with the key's layout.
inline void sendShiftedX11Key(QWidget* target, const X11Key& key, QEvent::Type type = QEvent::KeyPress) {
    const UserKeyboardLayout layout(key.layout);
    QKeyEvent event(type, key.qtKey, Qt::ShiftModifier, key.scanCode, key.keysym, 1,
                    QString::fromLatin1(key.text));
    QApplication::sendEvent(target, &event);
}

// Types text into grid cell (row, col) as the user does, a character at a time, and leaves its
// editor open with the text (no Return): the editor, nullptr when none opened.
inline QLineEdit* typeIntoOpenCell(FlexGrid& grid, int row, int col, const QString& text) {
    grid.setCurrentCell(row, col);
    grid.setFocus();
    QKeyEvent first(QEvent::KeyPress, 0, Qt::NoModifier, text.left(1));
    QApplication::sendEvent(&grid, &first);
    QLineEdit* editor = nullptr;
    for (QLineEdit* open : grid.viewport()->findChildren<QLineEdit*>())
        if (open->isVisible()) editor = open;
    if (editor) typeInto(editor, text.mid(1));
    return editor;
}

// Types text over what a list's edit field shows, as the user does after selecting its text.
inline void typeOver(QComboBox* list, const QString& text) {
    list->lineEdit()->selectAll();
    typeInto(list->lineEdit(), text);
    if (text.isEmpty()) {
        // Nothing to type: the selected text is cleared with Backspace, as the user clears it.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
        QApplication::sendEvent(list->lineEdit(), &press);
    }
}
