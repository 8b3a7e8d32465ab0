#pragma once
// The parameter window " Velkora4 parameters", one instance for the whole run. The user's
// close only hides it, so its contents last; unloading it from code destroys it with its pages.
#include <QWidget>
#include <vector>

class frmVlk4parameters : public QWidget {
    Q_OBJECT
public:
    // The window when it is loaded, else nullptr.
    static frmVlk4parameters* loaded();
    // Loads it (hidden) on first use; later calls return the same window.
    static frmVlk4parameters& load();
    // Destroys it when it is loaded.
    static void unload();

    ~frmVlk4parameters() override;

    // The page windows in tab order; empty while the window has never been loaded.
    std::vector<QWidget*> parColl;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    frmVlk4parameters();
};
