#pragma once
// The main keyboard's plus and minus keys as the editors know them: key codes 187 and 189, taken
// by the key whatever Shift does to its character. Qt names the character a key makes, so
// Shift+minus arrives as an underscore and, on Nordic layouts, Shift+plus as a question mark;
// those two are told from the same characters of other keys by the key's native scan code.
#include <Qt>
#include <QtGlobal>

class QKeyEvent;

inline constexpr int mainPlusKeyCode = 187;
inline constexpr int mainMinusKeyCode = 189;

// Native scan codes of the keys (X11 and Wayland key codes, the evdev code + 8): the key right
// of 0, minus on US layouts and plus on Nordic ones, and the key left of the right Shift, minus
// on Nordic layouts.
inline constexpr quint32 scanCodeRightOfZero = 20;
inline constexpr quint32 scanCodeLeftOfRightShift = 61;

// 187 for the main keyboard's plus key, 189 for its minus key, with or without Shift; 0 for any
// other key, the numeric keypad's plus and minus included.
int mainPlusMinusCode(int qtKey, Qt::KeyboardModifiers modifiers, quint32 nativeScanCode);
int mainPlusMinusCode(const QKeyEvent& event);
