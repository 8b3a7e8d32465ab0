#pragma once
// The program's start: prepares the controls library and shows the main window.

class QObject;
class QuitSignals;
class frmZorv2;

// True when the common controls were prepared without error (nothing to prepare here).
bool loadCommonControls();

// The main window as the program has it: deleted when it closes (its unload handler runs first).
frmZorv2* newMainWindow();
// SIGTERM and SIGINT close window as the user's close does (frmZorv2::closeOnSignal), or end
// the program once it is gone, for as long as the object returned lives (owned by parent).
QuitSignals* takeQuitSignals(frmZorv2* window, QObject* parent = nullptr);
// Creates the main window and shows it; the program ends when that window has closed.
void Main();
// Runs the event loop until the program ends, then says what it has left to say
// (frmZorv2::sayWhatIsLeft); returns the exit code.
int runProgram();
