#pragma once
// The tuning helper, one instance, created on first use; closing it destroys it.
#include <QWidget>

class frmPowerCalc : public QWidget {
    Q_OBJECT
public:
    // The window when it is loaded, else nullptr.
    static frmPowerCalc* loaded();
    // Loads it (hidden) on first use; later calls return the same window.
    static frmPowerCalc& load();
    // Destroys it when it is loaded.
    static void unload();

    ~frmPowerCalc() override;

private:
    frmPowerCalc();
};
