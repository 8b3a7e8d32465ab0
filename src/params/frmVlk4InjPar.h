#pragma once
// The injection page ("Injection", tab 4): injection set-up, injector data, correction tables. Its parameters
// are not bound yet: its read-all and write-all run no request.
#include "parameterpage.h"

class frmVlk4InjPar : public ParameterPage {
    Q_OBJECT
  public:
    explicit frmVlk4InjPar(QWidget* parent = nullptr) : ParameterPage("frmVlk4InjPar", parent) {}
};
