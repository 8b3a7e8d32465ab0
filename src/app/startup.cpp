#include "startup.h"

#include "app/frmZorv2.h"
#include "platform/quitsignals.h"

#include <QApplication>
#include <QPointer>

bool loadCommonControls() {
    return true;
}

frmZorv2* newMainWindow() {
    auto* window = new frmZorv2;
    window->setAttribute(Qt::WA_DeleteOnClose);
    return window;
}

QuitSignals* takeQuitSignals(frmZorv2* window, QObject* parent) {
    const QPointer<frmZorv2> alive(window);
    return new QuitSignals(
        [alive](int) {
            // A signal after the window has gone finds the program on its way out already.
            if (alive) {
                alive->closeOnSignal();
            } else {
                // What its end has left to say is said as a signal's is.
                frmZorv2::signalAfterUnload();
                QCoreApplication::quit();
            }
        },
        parent);
}

void Main() {
    loadCommonControls();
    frmZorv2* window = newMainWindow();
    // Closing the main window ends the program, whatever other window is still open.
    QApplication::setQuitOnLastWindowClosed(false);
    QObject::connect(window, &frmZorv2::unloaded, qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    // Taken until the program's very end: a second Ctrl+C while the shut-down runs must not
    // cut it short.
    takeQuitSignals(window, qApp);
    window->show();
}

int runProgram() {
    const int exitCode = QApplication::exec();
    frmZorv2::closeAfterEventLoops();
    // Only now has everything the close was taken in unwound (a receive pass, a transfer, a
    // command's own loop): nothing says anything more.
    frmZorv2::sayWhatIsLeft();
    return exitCode;
}
