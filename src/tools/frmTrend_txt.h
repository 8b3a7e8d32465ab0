#pragma once
// The data-log viewer, one instance, created on first use; closing it destroys it.
#include <QWidget>

class frmTrend_txt : public QWidget {
    Q_OBJECT
public:
    // The window when it is loaded, else nullptr.
    static frmTrend_txt* loaded();
    // Loads it (hidden) on first use; later calls return the same window.
    static frmTrend_txt& load();
    // Destroys it when it is loaded.
    static void unload();

    ~frmTrend_txt() override;

private:
    frmTrend_txt();
};
