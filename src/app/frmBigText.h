#pragma once
// The big-value window: one live value in large digits. Every press of "Disp" opens another;
// each open one is kept in bigTextForms under its window handle written as a decimal number,
// from its load until it closes.
#include <QMap>
#include <QString>
#include <QWidget>

class frmBigText : public QWidget {
    Q_OBJECT
public:
    explicit frmBigText(QWidget* parent = nullptr);
    ~frmBigText() override;

    // The key it is kept under in bigTextForms.
    QString handleKey() const { return key_; }

private:
    QString key_;
};

// The open big-value windows by handle.
extern QMap<QString, frmBigText*> bigTextForms;
