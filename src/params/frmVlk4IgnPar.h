#pragma once
// The ignition page ("Ignition", tab 2): trigger set-up, cylinders, firing order, dwell. Its parameters are
// not bound yet: its read-all and write-all run no request.
#include "parameterpage.h"

class frmVlk4IgnPar : public ParameterPage {
    Q_OBJECT
  public:
    explicit frmVlk4IgnPar(QWidget* parent = nullptr) : ParameterPage("frmVlk4IgnPar", parent) {}
};
