#pragma once
// The idle, lambda and boost page ("Idle", tab 10). Its parameters are not bound yet:
// its read-all and write-all run no request.
#include "parameterpage.h"

class frmVlk4IdlePar : public ParameterPage {
    Q_OBJECT
  public:
    explicit frmVlk4IdlePar(QWidget* parent = nullptr) : ParameterPage("frmVlk4IdlePar", parent) {}
};
