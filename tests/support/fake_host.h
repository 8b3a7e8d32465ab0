#pragma once
// The main window as the link sees it, without the main window: its port is an in-memory line
// whose receive event runs the receiver, its caption is a string, and it counts received bytes
// and retry ticks. Registered as the link's host while it lives. Every stand-in for the link's
// host (the tests', the receiver's fuzz harness's) is this one class, so a change of the host
// interface lands here alone.
#include "link/host.h"
#include "link/receiver.h"
#include "platform/serialport.h"

#include <QString>
#include <cstdint>

class FakeHost : public LinkHost {
  public:
    FakeHost() {
        QObject::connect(&port, &SerialPort::onComm, &port, [] { newOnComm(); });
        setLinkHost(this);
    }
    ~FakeHost() override {
        if (linkHost() == this) setLinkHost(nullptr);
    }
    FakeHost(const FakeHost&) = delete;
    FakeHost& operator=(const FakeHost&) = delete;

    SerialPort* comPort() override { return &port; }
    void setStatusCaption(const QString& text) override { caption = text; }
    QString statusCaption() const override { return caption; }
    void countReceivedByte() override { ++BytesReceived; }
    QWidget* hostWindow() override { return window; }
    int32_t eeTime() const override { return EEtime; }

    MemorySerialPort port;
    QString caption = mainWindowCaption;
    int32_t BytesReceived = 0;
    int32_t EEtime = 0;
    // The widget standing for the main window, whose controls saved values are restored into
    // (none by default). Not owned.
    QWidget* window = nullptr;
};
