#pragma once
// The program's start: prepares the controls library and shows the main window.

class frmZorv2;

// True when the common controls were prepared without error (nothing to prepare here).
bool loadCommonControls();

// The main window as the program has it: deleted when it closes (its unload handler runs first).
frmZorv2* newMainWindow();
// Creates the main window and shows it; the program ends when that window has closed.
void Main();
