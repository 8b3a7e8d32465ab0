#pragma once
// The extra-map rules page ("xMap", tab 9). Its parameters are not bound yet:
// its read-all and write-all run no request.
#include "parameterpage.h"

class frmVlk4_xMapSettings : public ParameterPage {
    Q_OBJECT
  public:
    explicit frmVlk4_xMapSettings(QWidget* parent = nullptr)
        : ParameterPage("frmVlk4_xMapSettings", parent) {}
};
