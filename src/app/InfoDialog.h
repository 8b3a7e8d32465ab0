#pragma once
// The notice window: a text in large red letters that closes itself after a given time, or
// when "OK" is pressed.
#include <QDialog>
#include <QString>
#include <cstdint>

class QLabel;
class QPushButton;
class QTimer;

class InfoDialog : public QDialog {
    Q_OBJECT
  public:
    explicit InfoDialog(QWidget* parent = nullptr);

    // Set by the opener before showing.
    QString infotext;
    // Milliseconds until the window closes itself; 0 means 3000.
    int16_t duration = 0;

    QLabel* lblInfo = nullptr;
    QPushButton* OKButton = nullptr;
    QTimer* Timer1 = nullptr; // stopped until the window is shown

  public slots:
    void OKButton_Click();
    void Timer1_Timer();

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void Form_Load();
    bool loaded_ = false;
};
