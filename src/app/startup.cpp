#include "startup.h"

#include "app/frmZorv2.h"

#include <QApplication>

bool loadCommonControls() {
    return true;
}

frmZorv2* newMainWindow() {
    auto* window = new frmZorv2;
    window->setAttribute(Qt::WA_DeleteOnClose);
    return window;
}

void Main() {
    loadCommonControls();
    frmZorv2* window = newMainWindow();
    // Closing the main window ends the program, whatever other window is still open.
    QApplication::setQuitOnLastWindowClosed(false);
    QObject::connect(window, &frmZorv2::unloaded, qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    window->show();
}
