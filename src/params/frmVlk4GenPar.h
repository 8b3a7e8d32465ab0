#pragma once
// The General page ("General", tab 1): the rpm limits, two spare words and the protocol of the
// ECU's second serial port, and the read-all and write-all over the ten parameter pages.
#include "parameterpage.h"

#include <vector>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

class frmVlk4GenPar : public ParameterPage {
    Q_OBJECT
  public:
    explicit frmVlk4GenPar(QWidget* parent = nullptr);

    // Reads (writes) the ten parameter pages in tab order, the progress "Reading n/10"
    // ("Writing n/10") on the main window's caption. Ends with "Read all ECU parameters" there
    // and "ALL Parameters read DONE. " and the time on the parameter window's caption (writing:
    // "Write all ECU parameters", then "ALL Parameters writing DONE. " and the time, both on the
    // main window's caption; when not every write went out, writesNotAllText instead of the
    // DONE text). sequenceDone when it ran to its end.
    // The read-all waits a bounded time at its end for the answers still missing; when values
    // did not arrive (their controls stay yellow) the parameter window's caption says how many
    // instead of "DONE" (readsNotArrivedText), and valuesNotArrived() gives their number.
    int16_t ReadAll() override;
    int16_t WriteAll() override;
    // The values the last read-all of this page found missing at its end (0: all arrived).
    int valuesNotArrived() const { return valuesNotArrived_; }
    // How many of its writes the last write-all sent (also one that stopped part-way).
    WritesSent writesSent() const { return writesSent_; }

    QLabel* Label1 = nullptr;
    QGroupBox* Frame1 = nullptr;
    std::vector<QLineEdit*> txtGen; // 0..3
    std::vector<QLabel*> lblGen;    // 0..3
    QComboBox* ComboSerial2Mode = nullptr;
    QPushButton* btnGenRead = nullptr;
    QPushButton* btnGenWrite = nullptr;
    QPushButton* btnReadAllEcuParams = nullptr;
    QPushButton* btnWriteAllECUparams = nullptr;

  private:
    // The read-all (write-all) over the ten pages; progress on progress (null: the main
    // window's caption), as the page's own buttons show it on themselves.
    Sequence allPagesSequence(bool write, QWidget* progress) const;
    // The read-all (write-all) of the page's own button, its progress on that button.
    void runAllPages(bool write, QPushButton* button);
    int16_t readAllPages(QWidget* progress);

    int valuesNotArrived_ = 0;
    WritesSent writesSent_;
};
