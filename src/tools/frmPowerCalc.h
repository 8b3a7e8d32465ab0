#pragma once
// The tuning helper, one instance, created on first use; closing it destroys it.
#include "platform/singlewindow.h"

#include <QWidget>

class frmPowerCalc : public QWidget, public SingleWindow<frmPowerCalc> {
    Q_OBJECT
    friend class SingleWindow<frmPowerCalc>;

  private:
    frmPowerCalc();
};
