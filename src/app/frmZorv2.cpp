#include "frmZorv2.h"

#include "link/receiver.h"
#include "platform/serialport.h"

#include <QLineEdit>
#include <QTimer>

namespace {
frmZorv2*& current() {
    static frmZorv2* w = nullptr;
    return w;
}
} // namespace

frmZorv2::frmZorv2(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("frmZorv2"));
    setWindowTitle(mainWindowCaption);
    current() = this;
    setLinkHost(this);
    Form_Load();
}

frmZorv2::~frmZorv2() {
    if (linkHost() == this) setLinkHost(nullptr);
    if (current() == this) current() = nullptr;
}

frmZorv2* frmZorv2::instance() { return current(); }

namespace {
QLineEdit* arrayTextBox(QWidget* parent, const char* name) {
    auto* box = new QLineEdit(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setProperty("index", 0);
    return box;
}
} // namespace

void frmZorv2::Form_Load() {
    // The serial port exists from load on and stays closed until "Connect".
    setMSComm1(new SerialPort(this));
    txtName = {arrayTextBox(this, "txtName")};
    txtInfo = {arrayTextBox(this, "txtInfo")};
    TimerEEReadUpdater = new QTimer(this);
    TimerEEReadUpdater->setObjectName(QStringLiteral("TimerEEReadUpdater"));
    TimerEEReadUpdater->setInterval(400);
    connect(TimerEEReadUpdater, &QTimer::timeout, this, &frmZorv2::TimerEEReadUpdater_Timer);
    TimerEEReadUpdater->start();
}

void frmZorv2::TimerEEReadUpdater_Timer() { ++EEtime; }

void frmZorv2::setMSComm1(SerialPort* port) {
    if (MSComm1 == port) return;
    if (MSComm1) {
        MSComm1->disconnect(this);
        if (MSComm1->parent() == this) MSComm1->deleteLater();
    }
    MSComm1 = port;
    if (!port) return;
    port->setObjectName(QStringLiteral("MSComm1"));
    if (!port->parent()) port->setParent(this);
    connect(port, &SerialPort::onComm, this, &frmZorv2::MSComm1_OnComm);
}

void frmZorv2::setStatusCaption(const QString& text) { setWindowTitle(text); }
QString frmZorv2::statusCaption() const { return windowTitle(); }

void frmZorv2::MSComm1_OnComm() { newOnComm(); }
