#pragma once
// The inputs page ("Inputs", tab 7): five digital inputs and their assignments. Its parameters are not bound
// yet: its read-all and write-all run no request.
#include "parameterpage.h"

class frmVlk4Inputs : public ParameterPage {
    Q_OBJECT
  public:
    explicit frmVlk4Inputs(QWidget* parent = nullptr) : ParameterPage("frmVlk4Inputs", parent) {}
};
