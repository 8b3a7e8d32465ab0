#include "frmVlk4parameters.h"

#include "frmVlk4OutputPar.h"
#include "link/binding.h"
#include "platform/controls.h"

#include <QCloseEvent>

namespace {
// A page without members of its own yet: a plain window under its page name.
QWidget* plainPage(const char* name, QWidget* parent) {
    return controls::named(new QWidget(parent), name);
}
} // namespace

frmVlk4parameters::frmVlk4parameters() {
    setObjectName(QStringLiteral("frmVlk4parameters"));
    setWindowTitle(QStringLiteral(" Velkora4 parameters"));
    setWindowFlags(Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    controls::setSizeTwips(this, 12000, 11000);

    // The pages, in tab order, living inside this window.
    fOutputPar_ = new frmVlk4OutputPar(this);
    parColl = {plainPage("frmVlk4GenPar", this),        plainPage("frmVlk4IgnPar", this),
               plainPage("frmVlk4Ign2", this),          plainPage("frmVlk4InjPar", this),
               plainPage("frmVlk4MeasParNew", this),    fOutputPar_,
               plainPage("frmVlk4Inputs", this),        plainPage("frmVlk4ALSpar", this),
               plainPage("frmVlk4_xMapSettings", this), plainPage("frmVlk4IdlePar", this),
               plainPage("frmGUIParams", this)};
    for (QWidget* page : parColl) {
        registerBindingWindow(page);
        page->move(twipsToPixels(50), twipsToPixels(600));
        page->hide();
    }
    // The first tab is selected at load.
    parColl.front()->show();
}

frmVlk4parameters::~frmVlk4parameters() {
    for (QWidget* page : parColl)
        unregisterBindingWindow(page);
}

void frmVlk4parameters::closeEvent(QCloseEvent* event) {
    event->ignore();
    hide();
}
