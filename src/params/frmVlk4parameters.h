#pragma once
// The parameter window " Velkora4 parameters", one instance for the whole run. Its load creates
// the eleven page windows under one tab strip; the user's close only hides it, so its contents
// last; unloading it from code destroys it with its pages.
#include "link/sequence.h"
#include "platform/singlewindow.h"

#include <QWidget>
#include <cstdint>
#include <vector>

class QTabBar;
class frmGUIParams;
class frmVlk4ALSpar;
class frmVlk4GenPar;
class frmVlk4IdlePar;
class frmVlk4Ign2;
class frmVlk4IgnPar;
class frmVlk4InjPar;
class frmVlk4Inputs;
class frmVlk4MeasParNew;
class frmVlk4OutputPar;
class frmVlk4_xMapSettings;

class frmVlk4parameters : public QWidget, public SingleWindow<frmVlk4parameters> {
    Q_OBJECT
    friend class SingleWindow<frmVlk4parameters>;

  public:
    ~frmVlk4parameters() override;

    // The page windows in tab order: frmVlk4GenPar, frmVlk4IgnPar, frmVlk4Ign2, frmVlk4InjPar,
    // frmVlk4MeasParNew, frmVlk4OutputPar, frmVlk4Inputs, frmVlk4ALSpar, frmVlk4_xMapSettings,
    // frmVlk4IdlePar, frmGUIParams. Each is a binding window, so parameter answers file their
    // controls under the page's name and saved values find them again.
    std::vector<QWidget*> parColl;

    frmVlk4GenPar* fGenPar() const { return fGenPar_; }
    frmVlk4IgnPar* fIgnPar() const { return fIgnPar_; }
    frmVlk4InjPar* fInjPar() const { return fInjPar_; }
    frmVlk4MeasParNew* fMeasPar() const { return fMeasPar_; }
    frmVlk4OutputPar* fOutputPar() const { return fOutputPar_; }
    frmVlk4Ign2* fIgnPar2() const { return fIgnPar2_; }
    frmVlk4Inputs* fInputs() const { return fInputs_; }
    frmVlk4ALSpar* fALSPar() const { return fALSPar_; }
    frmVlk4_xMapSettings* fxMapPar() const { return fxMapPar_; }
    frmVlk4IdlePar* fIdlePar() const { return fIdlePar_; }
    frmGUIParams* fGUIpar() const { return fGUIpar_; }

    // Writes (reads) the ten parameter pages through the General page, then sets the caption
    // to "ALL Parameters WRITE DONE. " ("ALL Parameters read DONE. ") and the time. 100 when
    // the run went to its end; a run refused (closed port, a value that cannot be written,
    // another transfer running) returns 0 and says no "DONE".
    // A read-all that ran to its end but did not get every value says how many did not arrive
    // instead of "DONE" (readsNotArrivedText) and still returns 100; a write-all that ran to
    // its end but did not send every value (skipped) says how many it sent (writesNotAllText).
    int16_t WriteAll();
    int16_t ReadAll();
    // The values the last read-all found missing at its end.
    int valuesNotArrived() const;
    // How many of its writes the last write-all sent (also one that stopped part-way).
    WritesSent writesSent() const;

    QWidget* Toolbar1 = nullptr;
    QTabBar* TabStrip1 = nullptr;

    // Shows the page of the selected tab and hides the others.
    void TabStrip1_Click();

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    frmVlk4parameters();

    frmVlk4GenPar* fGenPar_ = nullptr;
    frmVlk4IgnPar* fIgnPar_ = nullptr;
    frmVlk4InjPar* fInjPar_ = nullptr;
    frmVlk4MeasParNew* fMeasPar_ = nullptr;
    frmVlk4OutputPar* fOutputPar_ = nullptr;
    frmVlk4Ign2* fIgnPar2_ = nullptr;
    frmVlk4Inputs* fInputs_ = nullptr;
    frmVlk4ALSpar* fALSPar_ = nullptr;
    frmVlk4_xMapSettings* fxMapPar_ = nullptr;
    frmVlk4IdlePar* fIdlePar_ = nullptr;
    frmGUIParams* fGUIpar_ = nullptr;
};
