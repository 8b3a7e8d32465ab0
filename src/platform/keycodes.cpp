#include "platform/keycodes.h"

#include <QKeyEvent>

int mainPlusMinusCode(int qtKey, Qt::KeyboardModifiers modifiers, quint32 nativeScanCode) {
    if (modifiers.testFlag(Qt::KeypadModifier)) return 0;
    switch (qtKey) {
    case Qt::Key_Plus:
    case Qt::Key_Equal: // the unshifted plus key of US layouts
        return mainPlusKeyCode;
    case Qt::Key_Minus:
        return mainMinusKeyCode;
    case Qt::Key_Underscore: // Shift+minus
        return nativeScanCode == scanCodeRightOfZero || nativeScanCode == scanCodeLeftOfRightShift
                   ? mainMinusKeyCode
                   : 0;
    case Qt::Key_Question: // Shift+plus on Nordic layouts; elsewhere Shift+slash, another key
        return nativeScanCode == scanCodeRightOfZero ? mainPlusKeyCode : 0;
    default:
        return 0;
    }
}

int mainPlusMinusCode(const QKeyEvent& event) {
    return mainPlusMinusCode(event.key(), event.modifiers(), event.nativeScanCode());
}
