#pragma once
// The big-value window: one live value chosen from a list, in very large digits, turning red
// with yellow digits while the value is above its warning limit. Every press of "Disp" opens
// another; each open one is kept in bigTextForms under its window handle written as a decimal
// number, from its load until it closes.
#include <QMap>
#include <QString>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QTimer;

class frmBigText : public QWidget {
    Q_OBJECT
  public:
    explicit frmBigText(QWidget* parent = nullptr);
    ~frmBigText() override;

    // The key it is kept under in bigTextForms.
    QString handleKey() const { return key_; }

    QComboBox* Combo1 = nullptr; // the live items by name; typing leaves none chosen
    QCheckBox* Check1 = nullptr; // "Alarms", ticked at start
    QLabel* Label1 = nullptr;    // the value
    QTimer* Timer1 = nullptr;    // 200 ms, running from the start

  public slots:
    // Shows the chosen item's value and colours it against the item's warning limit.
    void Timer1_Timer();

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    // Keeps the value label three times as wide as it is high when the window is resized.
    void Form_Resize();

    QString key_;
    bool resizing_ = false;
};

// The open big-value windows by handle.
extern QMap<QString, frmBigText*> bigTextForms;
