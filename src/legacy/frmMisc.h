#pragma once
// The older generation's settings window, one instance. It is never shown while the framed
// protocol is selected; live code loads it hidden when it first touches it.
#include <QWidget>

class frmMisc : public QWidget {
    Q_OBJECT
public:
    // The window when it is loaded, else nullptr.
    static frmMisc* loaded();
    // Loads it (hidden) on first use; later calls return the same window.
    static frmMisc& load();
    // Destroys it when it is loaded.
    static void unload();

    ~frmMisc() override;

private:
    frmMisc();
};
