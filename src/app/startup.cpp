#include "startup.h"

#include "app/frmZorv2.h"

#include <QApplication>

bool loadCommonControls() {
    return true;
}

void Main() {
    loadCommonControls();
    auto* window = new frmZorv2;
    window->setAttribute(Qt::WA_DeleteOnClose);
    // Closing the main window ends the program, whatever other window is still open.
    QApplication::setQuitOnLastWindowClosed(false);
    QObject::connect(window, &frmZorv2::unloaded, qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    window->show();
}
