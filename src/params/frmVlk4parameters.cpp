/*
 * Hosts the eleven parameter pages under one tab strip and shows the page of the selected tab. The
 * tab captions, the tabs and parColl share one index, which the constructor sets up and
 * TabStrip1_Click relies on. Reading or writing everything is passed to the General page, and this
 * window only turns the outcome into its caption.
 */
#include "frmVlk4parameters.h"

#include "basic/datetext.h"
#include "frmGUIParams.h"
#include "frmVlk4ALSpar.h"
#include "frmVlk4GenPar.h"
#include "frmVlk4IdlePar.h"
#include "frmVlk4Ign2.h"
#include "frmVlk4IgnPar.h"
#include "frmVlk4InjPar.h"
#include "frmVlk4Inputs.h"
#include "frmVlk4MeasParNew.h"
#include "frmVlk4OutputPar.h"
#include "frmVlk4_xMapSettings.h"
#include "link/binding.h"
#include "link/host.h"
#include "link/sequence.h"
#include "platform/controls.h"
#include "platform/errors.h"

#include <QCloseEvent>
#include <QPointer>
#include <QTabBar>

namespace {
// Entry k is both the caption of tab k and the title of parColl[k], so a page added or moved here
// must be added or moved in parColl as well.
const char* const tabCaptions[] = {"General", "Ignition", "Ign2", "Injection", "Measurements", "Outputs",
                                   "Inputs",  "ALS",      "xMap", "Idle",      "Settings"};
} // namespace

frmVlk4parameters::frmVlk4parameters() {
    setObjectName(QStringLiteral("frmVlk4parameters"));
    setWindowFlags(Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    if (QWidget* main = linkHost() ? linkHost()->hostWindow() : nullptr) setWindowIcon(main->windowIcon());
    setOwnCaption(this, QStringLiteral(" Velkora4 parameters"));

    Toolbar1 = controls::named(new QWidget(this), "Toolbar1");
    TabStrip1 = controls::named(new QTabBar(Toolbar1), "TabStrip1");
    // The tabs are added before any signal is connected: the first one becomes current at once,
    // while parColl is still empty.
    for (const char* caption : tabCaptions)
        TabStrip1->addTab(QString::fromLatin1(caption));

    // The pages, each created and loaded (its selectors filled) in this order, living inside
    // this window.
    fGenPar_ = new frmVlk4GenPar(this);
    fIgnPar_ = new frmVlk4IgnPar(this);
    fIgnPar2_ = new frmVlk4Ign2(this);
    fInjPar_ = new frmVlk4InjPar(this);
    fMeasPar_ = new frmVlk4MeasParNew(this);
    fOutputPar_ = new frmVlk4OutputPar(this);
    fInputs_ = new frmVlk4Inputs(this);
    fALSPar_ = new frmVlk4ALSpar(this);
    fxMapPar_ = new frmVlk4_xMapSettings(this);
    fIdlePar_ = new frmVlk4IdlePar(this);
    fGUIpar_ = new frmGUIParams(this);
    parColl = {fGenPar_, fIgnPar_, fIgnPar2_, fInjPar_,  fMeasPar_, fOutputPar_,
               fInputs_, fALSPar_, fxMapPar_, fIdlePar_, fGUIpar_};
    for (size_t k = 0; k < parColl.size(); ++k) {
        QWidget* page = parColl[k];
        // Messages name a page by the caption of its tab.
        page->setWindowTitle(QString::fromLatin1(tabCaptions[k]));
        // Each registration is paired with the unregistration in the destructor.
        registerBindingWindow(page);
        page->move(twipsToPixels(50), twipsToPixels(600));
        // An explicit hide keeps the page from appearing together with its parent; TabStrip1_Click
        // then shows just the selected one.
        page->hide();
    }

    // The window gets its size first because the toolbar and the strip take their width from it.
    controls::setSizeTwips(this, 12000, 11000);
    Toolbar1->setGeometry(0, 0, width(), twipsToPixels(630));
    TabStrip1->setGeometry(0, 0, width(), twipsToPixels(630));
    // A click on the tab that is already current emits no currentChanged, so clicks are handled as
    // well. When a click does change the tab, TabStrip1_Click runs twice and sets the same
    // visibility again.
    connect(TabStrip1, &QTabBar::tabBarClicked, this, [this](int index) {
        TabStrip1->setCurrentIndex(index);
        TabStrip1_Click();
    });
    connect(TabStrip1, &QTabBar::currentChanged, this, [this](int) { TabStrip1_Click(); });
    // The first tab is selected at load.
    TabStrip1_Click();
}

frmVlk4parameters::~frmVlk4parameters() {
    // The pages are child widgets, destroyed by the base class after this body, so their pointers
    // are still valid here.
    for (QWidget* page : parColl)
        unregisterBindingWindow(page);
}

void frmVlk4parameters::TabStrip1_Click() {
    // Tab n shows the n-th page of parColl.
    const int selected = TabStrip1->currentIndex();
    // With no current tab the index is -1, which matches no page, and all of them are hidden.
    for (size_t i = 0; i < parColl.size(); ++i)
        skipOnError([&] { parColl[i]->setVisible(int(i) == selected); });
}

int16_t frmVlk4parameters::ReadAll() {
    const QPointer<frmVlk4parameters> self(this); // the run lets events run: the program may close
    // The result is kept in a local so that it can still be returned if the window was destroyed
    // during the run; members may be touched only after self has been tested.
    const int16_t result = fGenPar_->ReadAll();
    if (self && result == sequenceDone)
        setWindowTitle((valuesNotArrived() > 0 ? readsNotArrivedText.arg(valuesNotArrived())
                                               : QStringLiteral("ALL Parameters read DONE. ")) +
                       timeOfDayText());
    return result;
}

int frmVlk4parameters::valuesNotArrived() const {
    return fGenPar_ ? fGenPar_->valuesNotArrived() : 0;
}

int16_t frmVlk4parameters::WriteAll() {
    const QPointer<frmVlk4parameters> self(this);
    const int16_t result = fGenPar_->WriteAll();
    // A run that was refused or stopped leaves the caption as it is. One that reached its end
    // names the shortfall when writesSent() is not complete.
    if (self && result == sequenceDone)
        setWindowTitle((writesSent().all() ? QStringLiteral("ALL Parameters WRITE DONE. ")
                                           : writesNotAllText(writesSent())) +
                       timeOfDayText());
    return result;
}

WritesSent frmVlk4parameters::writesSent() const {
    return fGenPar_ ? fGenPar_->writesSent() : WritesSent();
}

void frmVlk4parameters::closeEvent(QCloseEvent* event) {
    // Because the event is ignored, QWidget::close() returns false to its caller although the
    // window disappears.
    event->ignore();
    hide();
}
