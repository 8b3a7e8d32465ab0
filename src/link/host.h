#pragma once
// What the link needs of the main window: its serial port, its caption (the program's status
// line) and its received-byte counter. The main window registers itself at load; the link
// reaches upward only through this.
#include <QString>
#include <cstdint>

class SerialPort;

class LinkHost {
public:
    virtual ~LinkHost() = default;
    virtual SerialPort* comPort() = 0;
    virtual void setStatusCaption(const QString& text) = 0;
    virtual QString statusCaption() const = 0;
    virtual void countReceivedByte() = 0;
};

void setLinkHost(LinkHost* host);
LinkHost* linkHost();
