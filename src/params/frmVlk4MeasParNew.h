#pragma once
// The measurements page ("Measurements", tab 5): peak values, analogue channels, warnings. Its parameters are
// not bound yet: its read-all and write-all run no request.
#include "parameterpage.h"

class frmVlk4MeasParNew : public ParameterPage {
    Q_OBJECT
  public:
    explicit frmVlk4MeasParNew(QWidget* parent = nullptr) : ParameterPage("frmVlk4MeasParNew", parent) {}
};
