#pragma once
// The maps window "Maps", container of the eight map editors. Created on first use into fMaps;
// the user's close only hides it, so its contents last until the main window unloads it.
#include <QPointer>
#include <QWidget>

class frmMaps_V4 : public QWidget {
    Q_OBJECT
  public:
    explicit frmMaps_V4(QWidget* parent = nullptr);
    ~frmMaps_V4() override;

  protected:
    void closeEvent(QCloseEvent* event) override;
};

// The one maps window, empty until "Kartat" or "Read ALL" creates it.
extern QPointer<frmMaps_V4> fMaps;
