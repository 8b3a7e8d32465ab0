#pragma once
// The program's start: prepares the controls library and shows the main window.

// True when the common controls were prepared without error (nothing to prepare here).
bool loadCommonControls();
// Creates the main window and shows it; the program ends when that window has closed.
void Main();
