#pragma once
// The ignition debug window, one instance, created on first use; closing it destroys it.
#include <QWidget>

class frmIGNDebug : public QWidget {
    Q_OBJECT
public:
    // The window when it is loaded, else nullptr.
    static frmIGNDebug* loaded();
    // Loads it (hidden) on first use; later calls return the same window.
    static frmIGNDebug& load();
    // Destroys it when it is loaded.
    static void unload();

    ~frmIGNDebug() override;

private:
    frmIGNDebug();
};
