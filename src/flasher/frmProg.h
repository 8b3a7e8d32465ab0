#pragma once
// The firmware flasher window. It talks to the ECU's serial bootloader over a port of its own,
// never the main window's: it pokes the restarting device until the bootloader answers, asks it
// to take a file and writes a Motorola S-record file line by line, each line paced by the
// bootloader's "." or by a fixed delay, with the progress in the caption. "REBOOT and FLASH"
// first asks the running firmware to restart into its bootloader. The main window creates one
// for each use and shows it modally after closing its own port.
#include <QDialog>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTimer;
class ProgramError;
class SerialPort;
struct SRecordCheck;

// True after the flasher failed to open its port, false after an open succeeded. While it is
// set the flasher writes nothing and ignores what it receives. One for the whole program.
extern bool portErrorFlag;
// Start-up state of the flasher's program-wide values; tests call it between cases.
void resetFlasherState();

// The communication error the flasher reports when its line drops under it ("COM error 1001");
// communication errors are numbered above 1000.
inline constexpr int comErrorLineLost = 1001;

class frmProg : public QDialog {
    Q_OBJECT
  public:
    explicit frmProg(QWidget* parent = nullptr);
    ~frmProg() override;

    // ---- Public members ---------------------------------------------------------------------
    // True while the flasher's port is open.
    bool Connected = false;
    // The COM port number (n of COMn) the main window was using; the port box takes the
    // registry's value instead.
    int16_t iComPort = 0;

    bool PortOpen() const;
    // A new speed ("<baud>,n,8,1"); an open port is reopened with it.
    void setBaudRate(int16_t baud);
    // A new port number; an open port is reopened on it.
    void setComPort(int16_t port);
    // One character on the port, or its bitwise inverse; nothing while the port is closed or
    // portErrorFlag is set.
    void Send(uint8_t value, bool invert);
    // The older single-byte framing: the command, the element count, the elements and the
    // command XOR 255; with no data the command and one zero byte. Errors end it silently.
    void SendPacket(uint8_t command, const std::optional<QByteArray>& data = std::nullopt);
    // One frame on the flasher's own port; nothing while the port is closed.
    void sendComPacket(uint8_t cmd, const uint8_t* data, int16_t length);

    // The port; owned by the window, replaceable (tests put an in-memory line in).
    SerialPort* MSComm1 = nullptr;
    void setMSComm1(SerialPort* port);

    // Runs after the reboot request has been written and drained, before the port closes.
    // Empty in the program; a test on a pseudo-terminal waits there until its simulated device
    // has read the request at the old speed.
    std::function<void()> afterRebootRequest;

    // The dialogue's state (0 idle, 1 waiting for the bootloader, 2 bootloader started,
    // 3 sending), the seconds left to wait and the chosen file.
    int currentFlashState() const { return flashState; }
    int secondsLeft() const { return restartCountdown; }
    QString chosenFile() const { return firmwareFile; }
    double progress() const { return progressPercent; }
    // Lines of the file the last upload has written.
    int linesSent() const { return linesSent_; }

    // What the last programming left in the ECU when it did not end with the device's "P": the
    // bootloader answered, and the firmware was not written whole (or not confirmed); or the ECU
    // was asked to restart into its bootloader and no answer of the bootloader came. Empty when
    // nothing asked the ECU to leave its program or the programming ended well. The main window
    // says it once the flasher has closed.
    QString firmwareNotWrittenText() const;
    // What the last programming gave the ECU when it ended with the device's "P" and nothing
    // has asked the ECU to leave its program since: the firmware went in whole and the ECU
    // restarts with it. Empty otherwise. The main window says it once the flasher has closed.
    QString firmwareProgrammedText() const;
    // The question a close asks while programming runs.
    QString closeDuringProgrammingText() const;

    // ---- Controls ---------------------------------------------------------------------------
    QGroupBox* Frame1 = nullptr; // "Com settings"
    QPushButton* btnCon = nullptr;
    QLineEdit* txtComPort = nullptr;
    QLineEdit* txtSpeed = nullptr;
    QLineEdit* txtRefresh = nullptr;
    QPushButton* btnFlash = nullptr;
    QPushButton* Command6 = nullptr; // "REBOOT and FLASH"
    QPushButton* Command5 = nullptr; // "Help"
    QLabel* lblFilename = nullptr;
    QPushButton* btnopenFile = nullptr;
    QPlainTextEdit* txtbuffer = nullptr;
    QLabel* Label1 = nullptr;
    QComboBox* Combospeed = nullptr;
    QPushButton* Command4 = nullptr; // "Clear screen"
    QPushButton* Command1 = nullptr; // hidden "f"
    QPushButton* Command2 = nullptr; // hidden "g"
    QPushButton* Command3 = nullptr; // hidden "sFile"

    // ---- Timers -----------------------------------------------------------------------------
    QTimer* Timerresettobootprg = nullptr; // 1000 ms: the wait for the bootloader, counted down
    QTimer* Timersendi = nullptr;          // 5 ms: a poke on each tick while waiting
    QTimer* Timersendf = nullptr;          // 333 ms, once: "f" after the bootloader answered
    QTimer* TimerSendFile = nullptr;       // 1000 ms, once: the upload
    QTimer* TimerdotNotReceived = nullptr; // 3000 ms: no acknowledgement in time fails it

    // The echo box's text.
    QString echoText() const;

  signals:
    // A programming has ended, with the device's "P" or by the watchdog: what it left in the ECU
    // (firmwareNotWrittenText, firmwareProgrammedText) is known. Emitted before any box the end
    // raises.
    void programmingEnded();

  public slots:
    void btnCon_Click();
    void btnFlash_Click();
    void Command6_Click();
    void Command5_Click();
    void btnopenFile_Click();
    void Command4_Click();
    void Command1_Click();
    void Command2_Click();
    void Command3_Click();
    // Receive event of MSComm1.
    void MSComm1_OnComm();
    void Timerresettobootprg_Timer();
    void Timersendi_Timer();
    void Timersendf_Timer();
    void TimerSendFile_Timer();
    void TimerdotNotReceived_Timer();

    // Closing the window: every timer stops and the port closes, so nothing more reaches the
    // device once the window is gone.
    void done(int result) override;
    // The close button and Escape. While programming runs (the bootloader has answered), the
    // window asks first, without a modal loop of its own (the upload goes on under the
    // question), and stays open until answered: No keeps the programming going; Yes stops it as
    // "CANCEL" does and closes the window once the upload has returned. A programming that ends
    // before the answer takes the question back, and the window closes.
    void reject() override;
    // Closes without asking: a programming that runs stops as "CANCEL" stops it, the echo says
    // what the ECU was left with, and the window closes once the upload has returned. How the
    // program's shut-down closes the window: nobody may be there to answer.
    void closeStoppingProgramming();

  private:
    void createControls();
    void Form_Load();
    void openPort57600() { openPortAt(57600); }
    void openPort115200() { openPortAt(115200); }
    void openPortAt(int speed);
    void closePort();
    void togglePort();
    void reportPortFailure(const std::exception& e);
    // The serial line dropped under the window (device pulled, peer hung up).
    void handleLineLost(const QString& reason);

    // The dialogue.
    // The bootloader has answered and the programming has not ended: a close asks first.
    bool programmingRuns() const;
    void takeCharacter(char c);
    void setStatus(const QString& status);
    void cancelProgramming();
    void stopDialogueTimers();
    // Checks the chosen file; a bad one is reported with its line and reason.
    bool firmwareFileGood();
    // "Firmware file <name>, line <n>: <reason>".
    QString faultText(const SRecordCheck& check) const;
    // The error of an upload whose line is gone, with the reason the port gave.
    ProgramError lineGone() const;
    void paceLine();
    void appendEcho(const QString& text);

    int32_t portNumber = 0;
    int32_t portSpeed = 57600;
    QString firmwareFile;
    int32_t flashState = 0;
    int32_t restartCountdown = 60;
    bool dotReceived = false;
    double progressPercent = 0;

    QString lineLostReason_;
    bool echoEndsInCR_ = false; // the last character echoed was a carriage return

    // The last programming: the bootloader answered and no "P" has come since; the lines of the
    // upload written and in the file.
    bool bootloaderReached_ = false;
    // "REBOOT and FLASH" asked the running firmware to restart into its bootloader, and the
    // bootloader has not answered since: the ECU may sit there, no longer running its program.
    bool rebootRequested_ = false;
    // The file the last programming wrote whole, by the device's "P"; empty once the ECU was
    // asked into its bootloader again (a new programming, a reboot request).
    QString programmedFile_;
    int linesSent_ = 0;
    int linesInFile_ = 0;
    bool uploading_ = false;        // the upload's loop runs
    bool closeAsked_ = false;       // the close question is open
    bool closeAfterUpload_ = false; // closed with Yes: the window goes once the upload returned
};
