#pragma once
// The anti-lag, launch and flat-shift page ("ALS", tab 8). Its parameters are not bound yet:
// its read-all and write-all run no request.
#include "parameterpage.h"

class frmVlk4ALSpar : public ParameterPage {
    Q_OBJECT
  public:
    explicit frmVlk4ALSpar(QWidget* parent = nullptr) : ParameterPage("frmVlk4ALSpar", parent) {}
};
