#pragma once
// The one place where the main window connects the link and the data layer to the windows above
// them: the link's host, the windows ECU messages write into, the older settings window's
// parameter hand-over, the data-log name and the buttons that start transfers.
class frmZorv2;

// Installs every hook for mainWindow; the windows it names are loaded (hidden) on first use.
void installHostHooks(frmZorv2& mainWindow);
// Takes back what belonged to mainWindow (the host, the data-log name) as it goes.
void uninstallHostHooks(frmZorv2& mainWindow);

// The large map windows' reach into the map views: the lambda statistics behind the analyser
// page and its "Show Injection analyser" switch, and the injector rescaling dialog.
void installLargeMapHooks();
void uninstallLargeMapHooks();
