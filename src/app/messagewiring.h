#pragma once
// Connects the ECU messages to the windows they write into.
class frmZorv2;

// Fills the link's message-window entries: the main window's own members, and the other
// windows, each loaded (hidden) when its first message arrives. Routes the parameter answers
// to the older settings window (loaded hidden on first use).
void installMessageWindows(frmZorv2& mainWindow);
