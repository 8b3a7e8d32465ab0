#pragma once
// The older generation's large map window. Nothing in the running program creates one, so the
// slot fMapsLarge stays empty; the main window's unload destroys what it holds and clears it.
#include <QPointer>
#include <QWidget>

class frmMaps_Large : public QWidget {
    Q_OBJECT
  public:
    explicit frmMaps_Large(QWidget* parent = nullptr);
    ~frmMaps_Large() override;

    // Moves the live cursor of the window's grids to the engine's operating point (mapPlace);
    // the grids come with the window itself, until then there is nothing to move.
    void updateMapPlace() {}
};

extern QPointer<frmMaps_Large> fMapsLarge;
