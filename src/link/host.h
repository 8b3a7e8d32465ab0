#pragma once
// What the link needs of the main window: its serial port, its caption (the program's status
// line) and its received-byte counter. The main window registers itself at load; the link
// reaches upward only through this.
#include <QString>
#include <cstdint>

class QWidget;
class SerialPort;

// The main window's caption, which the status line starts from.
inline const QString mainWindowCaption = QStringLiteral("Velkora Tuner v1.3 by Penrak");

class LinkHost {
  public:
    virtual ~LinkHost() = default;
    virtual SerialPort* comPort() = 0;
    virtual void setStatusCaption(const QString& text) = 0;
    virtual QString statusCaption() const = 0;
    virtual void countReceivedByte() = 0;
    // The main window itself (saved parameter values are restored into its controls too); by
    // default the host when it is a widget.
    virtual QWidget* hostWindow();
    // The main window's EEtime, the clock of the pending EEPROM reads.
    virtual int32_t eeTime() const { return 0; }
};

void setLinkHost(LinkHost* host);
LinkHost* linkHost();
