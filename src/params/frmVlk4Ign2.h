#pragma once
// The ignition correction tables ("Ign2", tab 3). Its parameters are not bound yet:
// its read-all and write-all run no request.
#include "parameterpage.h"

class frmVlk4Ign2 : public ParameterPage {
    Q_OBJECT
  public:
    explicit frmVlk4Ign2(QWidget* parent = nullptr) : ParameterPage("frmVlk4Ign2", parent) {}
};
