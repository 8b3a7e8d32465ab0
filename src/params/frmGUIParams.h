#pragma once
// The program settings page ("Settings", tab 11). It is no parameter page: it is never part of
// read-all or write-all.
#include <QWidget>

class frmGUIParams : public QWidget {
    Q_OBJECT
  public:
    explicit frmGUIParams(QWidget* parent = nullptr) : QWidget(parent) {
        setObjectName(QStringLiteral("frmGUIParams"));
    }
};
