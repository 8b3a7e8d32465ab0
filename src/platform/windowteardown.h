#pragma once
// What a window's destructor does first, while the window's own members still exist.
class QWidget;

// Takes the keyboard focus out of the window without telling the control that had it: neither
// its focus-out handlers nor its signals run. Left in place, the focus would leave that control
// while the widgets are torn down, after the window's members are gone, and reach handlers of a
// window that no longer exists.
void dropFocusForTeardown(QWidget* window);
