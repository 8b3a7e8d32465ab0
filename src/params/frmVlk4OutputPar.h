#pragma once
// The outputs page ("Outputs", tab 6 of the parameter window): relay rules, PID controllers and
// PWM outputs. Created by the parameter window's load; it lives as long as that window.
#include "parameterpage.h"

#include <QString>
#include <vector>

class QLabel;

class frmVlk4OutputPar : public ParameterPage {
    Q_OBJECT
  public:
    explicit frmVlk4OutputPar(QWidget* parent = nullptr);

    // Internal values of one PID controller as the ECU last sent them: labels 0..5, design
    // captions "P", "I", "D", "v", "uc=", "outval".
    std::vector<QLabel*> Labelpidval;

    // Sets the caption of Labelpidval(index); a label that does not exist raises error 9.
    void setPidLabel(int index, const QString& caption);
};
