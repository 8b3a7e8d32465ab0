#pragma once
// The parameter window " Velkora4 parameters", one instance for the whole run. Its load creates
// the eleven page windows; the user's close only hides it, so its contents last; unloading it
// from code destroys it with its pages.
#include "platform/singlewindow.h"

#include <QWidget>
#include <vector>

class frmVlk4OutputPar;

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

    // The outputs page (tab 6).
    frmVlk4OutputPar* fOutputPar() const { return fOutputPar_; }

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    frmVlk4parameters();

    frmVlk4OutputPar* fOutputPar_ = nullptr;
};
