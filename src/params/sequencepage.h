#pragma once
// A parameter page with one read and one write button whose sequences the page builds itself,
// because they show progress captions between their steps or end with a caption of their own.
// ReadAll and WriteAll run the same sequences, then the page's read or write text and the time.
#include "parameterpage.h"

class QAbstractButton;

class SequencePage : public ParameterPage {
    Q_OBJECT
  public:
    using ParameterPage::ParameterPage;

    Sequence readAllSequence() const override;
    Sequence writeAllSequence() const override;

  protected:
    // The sequences of the read and of the write button.
    virtual Sequence readSequence() const = 0;
    virtual Sequence writeSequence() const = 0;
    // The buttons run them when clicked, and are disabled while any sequence runs.
    void connectButtons(QAbstractButton* read, QAbstractButton* write);
};
