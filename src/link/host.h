#pragma once
// What the rest of the program needs of the main window: its serial port and connection, its
// caption (the program's status line), its received-byte count, its live values and the live
// poll. The main window registers itself at load; the link and every window above it reach the
// main window only through this.
#include <QString>
#include <cstdint>

class QWidget;
class SerialPort;

// The main window's caption, which the status line starts from.
inline const QString mainWindowCaption = QStringLiteral("Velkora Tuner v1.3 by Penrak");
// The connection state once the port is closed; also what a window says when it needs the line
// and there is none.
inline const QString notConnectedText = QStringLiteral("Not connected");

class LinkHost {
  public:
    virtual ~LinkHost() = default;
    virtual SerialPort* comPort() = 0;
    virtual void setStatusCaption(const QString& text) = 0;
    virtual QString statusCaption() const = 0;
    virtual void countReceivedByte() = 0;
    // The main window itself (saved parameter values are restored into its controls too, and
    // the other windows take its icon); by default the host when it is a widget.
    virtual QWidget* hostWindow();
    // The main window's EEtime, the clock of the pending EEPROM reads.
    virtual int32_t eeTime() const { return 0; }

    // True while the port is held open by "Connect".
    virtual bool connected() const;
    // The "Connect"/"Disconnect" toggle.
    virtual void toggleConnection() {}
    // Serial bytes received since start, as the received-byte label shows them.
    virtual int32_t bytesReceived() const { return 0; }
    // Puts text in the received-byte label (the log replay shows its place there).
    virtual void showReceivedBytes(const QString& text) {}
    // The text of live value label i (0 RPM .. 12), empty where there is none.
    virtual QString liveValueText(int i) const { return QString(); }

    // The live-data poll timer: whether it runs, and switching it. Use PollPause rather than
    // these around a transfer.
    virtual bool livePollActive() const { return false; }
    virtual void setLivePollActive(bool active) {}
    // The poll's interval in milliseconds (0 where there is no poll), and changing it.
    virtual int livePollInterval() const { return 0; }
    virtual void setLivePollInterval(int ms) {}
};

void setLinkHost(LinkHost* host);
LinkHost* linkHost();
// The main window's serial port; nullptr while no main window is registered.
SerialPort* hostPort();
// True while the main window's port is open.
bool hostPortOpen();
// Puts text in the main window's caption (the status line); nothing while there is none.
void setHostCaption(const QString& text);

// Holds the live-data poll off for its lifetime and then puts it back as it was, on every way
// out of the scope (a raised error included): a poll that was off stays off.
class PollPause {
  public:
    explicit PollPause(LinkHost* host = linkHost());
    ~PollPause();
    PollPause(const PollPause&) = delete;
    PollPause& operator=(const PollPause&) = delete;

  private:
    LinkHost* host_;
    bool wasActive_ = false;
};

// Start-up state of every hook through which the link and the data layer reach windows above
// them (the host, the message windows, the map editors, the older settings window, the data-log
// name, the packet tap, the binding windows, the running sequence), and no notice standing. Tests
// call it between cases.
void resetHostHooks();
