// The flasher window, its port and its controls. The bootloader dialogue is in
// frmProg_dialogue.cpp.
#include "frmProg.h"

#include "basic/datetext.h"
#include "basic/numbers.h"
#include "data/filedialogs.h"
#include "data/regstrings.h"
#include "flasher/bootguard.h"
#include "link/compacket.h"
#include "link/host.h"
#include "platform/clock.h"
#include "platform/controls.h"
#include "platform/errors.h"
#include "platform/pacer.h"
#include "platform/prompts.h"
#include "platform/serialport.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QStringList>

// Set by reportPortFailure and cleared by a successful open in togglePort. While it is set, Send
// and SendPacket drop what they are given and handleLineLost shows no message. It is global, so it
// outlives a window: a new one starts with the last state unless resetFlasherState is called.
bool portErrorFlag = false;

void resetFlasherState() {
    portErrorFlag = false;
}

namespace {

const QString comPortValueName = QStringLiteral("ComPort");

// The help box's lines, joined by CRLF; the trailing blanks are the text's own.
const QStringList helpLines = {
    QStringLiteral("Käyttöohje "),
    QStringLiteral("Valitse Com settings kohdasta oikea sarjaportin nopeus (57600) "),
    QStringLiteral("ja portin numero (yleensä 1-5). "),
    QStringLiteral("Paina Connect-nappia. Ruudun otsikkoon pitäisi ilmestyä "),
    QStringLiteral("Connect: true jos yhteys onnistui. "),
    QStringLiteral("Connect: Error/false tilanteessa tarkista nopeus, portti  ja kytkentä"),
    QStringLiteral("Paina browse-nappia. Etsi uusi ohjelmatiedosto (srec)."),
    QStringLiteral("paina START PROGRAMMING- nappia."),
    QStringLiteral("Kytke laitteen virrat pois päältä ja takaisin päälle minuutin sisällä."),
    QStringLiteral("Ohjelmointi alkaa.. Prosentit kasvavat ohjelmoinnin edetessä. "),
    QStringLiteral("Lopuksi ruutuun kuuluisi ilmestyä teksti: "),
    QStringLiteral("Programmed successfully! Restarting device...."),
    QStringLiteral("Ohjelmointi on tällöin onnistunut. Varsinainen ohjelma käynnistyy samalla."),
    QStringLiteral("Muissa tapauksissa yritä ohjelmointia uudelleen."),
    QStringLiteral("Speed-valikosta voidaan muutta ohjelmoinnin nopeutta. Hitain on aina varmin."),
};

// Upload pacing, in this order: AUTO waits for each line's "."; the others wait (k + 1) × 20 ms.
const QStringList speedItems = {
    QStringLiteral("AUTO  - fastest"),
    QStringLiteral("20  - fastest"),
    QStringLiteral("40"),
    QStringLiteral("60  - normal"),
    QStringLiteral("80"),
    QStringLiteral("100 - slowest"),
};

QLineEdit* textBox(QWidget* parent, const char* name, const QString& text) {
    auto* box = controls::named(new QLineEdit(text, parent), name);
    return box;
}

} // namespace

// The order matters: Form_Load fills boxes that createControls makes, and the methods that open or
// write to the port use MSComm1 without a null test, so it is set before the window can be used.
frmProg::frmProg(QWidget* parent) : QDialog(parent) {
    createControls();
    setMSComm1(new SerialPort(this));
    Form_Load();
}

frmProg::~frmProg() {
    stopDialogueTimers();
    closePort();
}

void frmProg::createControls() {
    using namespace controls;
    setObjectName(QStringLiteral("frmProg"));
    setWindowTitle(QStringLiteral("Penrak Flash Programmer"));
    // Naming the flags one by one gives the dialog a title, a system menu and a close button, but
    // no minimise or maximise button.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    // Twips are 1/1440 inch, so 9030 by 7905 is 602 by 527 pixels at 96 dpi.
    setSizeTwips(this, 9030, 7905);

    Frame1 = named(new QGroupBox(QStringLiteral("Com settings"), this), "Frame1");
    place(Frame1, 120, 60, 3720, 1140);
    // Controls inside Frame1 are placed from the frame's corner, not the window's.
    btnCon = button(Frame1, "btnCon", QStringLiteral("Connect"));
    place(btnCon, 120, 360, 1200, 495);
    txtComPort = textBox(Frame1, "txtComPort", QString());
    txtComPort->setToolTip(QStringLiteral("Com Port number"));
    place(txtComPort, 1440, 420, 600, 375);
    txtSpeed = textBox(Frame1, "txtSpeed", QStringLiteral("57600"));
    txtSpeed->setToolTip(QStringLiteral("Port speed: 38400, 57600,76800"));
    place(txtSpeed, 2160, 420, 960, 375);
    txtRefresh = textBox(Frame1, "txtRefresh", QStringLiteral("333"));
    place(txtRefresh, 3180, 420, 480, 375);
    txtRefresh->setVisible(false);

    btnFlash = button(this, "btnFlash", QStringLiteral("START PROGRAMMING"));
    place(btnFlash, 3960, 240, 2040, 615);
    btnFlash->setEnabled(false);
    Command6 = button(this, "Command6", QStringLiteral("REBOOT and FLASH"));
    place(Command6, 6120, 240, 1680, 615);
    // Choosing a file is enough to enable this button; btnFlash needs an open port as well.
    Command6->setEnabled(false);
    Command5 = button(this, "Command5", QStringLiteral("Help"));
    place(Command5, 7920, 240, 960, 615);

    lblFilename = label(this, "lblFilename", QStringLiteral("file"));
    lblFilename->setFrameShape(QFrame::Box);
    place(lblFilename, 120, 1320, 7440, 375);
    btnopenFile = button(this, "btnopenFile", QStringLiteral("browse"));
    place(btnopenFile, 7680, 1290, 1200, 435);

    txtbuffer = named(new QPlainTextEdit(this), "txtbuffer");
    txtbuffer->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    place(txtbuffer, 120, 1860, 8760, 5040);

    Label1 = label(this, "Label1", QStringLiteral("Speed:"));
    place(Label1, 120, 7080, 720, 315);
    Combospeed = named(new QComboBox(this), "Combospeed");
    place(Combospeed, 840, 7020, 2400, 315);
    Command4 = button(this, "Command4", QStringLiteral("Clear screen"));
    place(Command4, 7440, 7000, 1440, 435);

    Command1 = button(this, "Command1", QStringLiteral("f"));
    Command2 = button(this, "Command2", QStringLiteral("g"));
    Command3 = button(this, "Command3", QStringLiteral("sFile"));
    // Hidden, yet still connected to their handlers below, so code can trigger them through
    // click().
    for (QPushButton* hidden : {Command1, Command2, Command3})
        hidden->setVisible(false);

    Timerresettobootprg = timer(this, "Timerresettobootprg", scaledInterval(1000));
    Timersendi = timer(this, "Timersendi", scaledInterval(5));
    Timersendf = timer(this, "Timersendf", scaledInterval(333));
    TimerSendFile = timer(this, "TimerSendFile", scaledInterval(1000));
    TimerdotNotReceived = timer(this, "TimerdotNotReceived", scaledInterval(3000));
    connect(Timerresettobootprg, &QTimer::timeout, this, &frmProg::Timerresettobootprg_Timer);
    connect(Timersendi, &QTimer::timeout, this, &frmProg::Timersendi_Timer);
    connect(Timersendf, &QTimer::timeout, this, &frmProg::Timersendf_Timer);
    connect(TimerSendFile, &QTimer::timeout, this, &frmProg::TimerSendFile_Timer);
    connect(TimerdotNotReceived, &QTimer::timeout, this, &frmProg::TimerdotNotReceived_Timer);

    connect(btnCon, &QPushButton::clicked, this, [this] { btnCon_Click(); });
    connect(btnFlash, &QPushButton::clicked, this, [this] { btnFlash_Click(); });
    connect(Command6, &QPushButton::clicked, this, [this] { Command6_Click(); });
    connect(Command5, &QPushButton::clicked, this, [this] { Command5_Click(); });
    connect(btnopenFile, &QPushButton::clicked, this, [this] { btnopenFile_Click(); });
    connect(Command4, &QPushButton::clicked, this, [this] { Command4_Click(); });
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
    connect(Command3, &QPushButton::clicked, this, [this] { Command3_Click(); });
}

void frmProg::Form_Load() {
    firmwareFile.clear();
    // Replaces the label's initial "file" with an empty text, since no firmware is chosen yet.
    lblFilename->setText(firmwareFile);
    restartCountdown = 60;
    txtComPort->setText(QString::number(iComPort));
    if (LinkHost* host = linkHost())
        if (QWidget* main = host->hostWindow()) setWindowIcon(main->windowIcon());
    Combospeed->addItems(speedItems);
    Combospeed->setCurrentIndex(0);
    // The port a flasher last opened, else port 2: never the main window's number.
    txtComPort->setText(getRegString(flasherRegistryKey(), comPortValueName).toText());
    // Starts at 0 so that a text no number can be read from is treated like a stored 0: both put
    // port 2 into the box and the registry.
    double stored = 0;
    skipOnError([&] { stored = leadingNumber(txtComPort->text()); });
    if (stored == 0) {
        txtComPort->setText(QStringLiteral("2"));
        saveRegString(flasherRegistryKey(), comPortValueName, QStringLiteral("2"));
    }
}

// Swaps the port object. The old one is disconnected first, so it can no longer report into this
// window, and it is deleted only if this window is its parent; a port owned elsewhere is left to
// its owner. The new port must not be null.
void frmProg::setMSComm1(SerialPort* port) {
    // Without this return, setting the current port again would schedule the very object in use
    // for deletion.
    if (MSComm1 == port) return;
    if (MSComm1) {
        MSComm1->disconnect(this);
        // deleteLater rather than delete, because the swap may run inside a signal handler of the
        // old port, which must still be able to return.
        if (MSComm1->parent() == this) MSComm1->deleteLater();
    }
    MSComm1 = port;
    connect(port, &SerialPort::onComm, this, &frmProg::MSComm1_OnComm);
    connect(port, &SerialPort::lineLost, this, &frmProg::handleLineLost);
}

bool frmProg::PortOpen() const {
    return MSComm1->portOpen();
}

// Takes the port number from the text box and the speed from the caller, sets up the port while it
// is closed, then lets togglePort open it.
void frmProg::openPortAt(int speed) {
    try {
        // togglePort only flips the state, so a port left open here would be disconnected at the
        // end instead of opened.
        if (MSComm1->portOpen()) MSComm1->setPortOpen(false);
        // Halves go to the even neighbour: 2.5 opens port 2 and 3.5 opens port 4.
        portNumber = toInt32(roundHalfEven(leadingNumber(txtComPort->text())));
        portSpeed = speed;
        MSComm1->setCommPort(portNumber);
        // A speed of 57600 gives "57600,n,8,1": no parity, eight data bits, one stop bit.
        MSComm1->setSettings(QString::number(portSpeed) + QStringLiteral(",n,8,1"));
    } catch (const std::exception& e) {
        // A port number that is no port fails like an open that fails.
        reportPortFailure(e);
        return;
    }
    togglePort();
}

// Touches only the port. Connected, the title and the button text stay as they are, so callers
// such as done and reportPortFailure set Connected themselves.
void frmProg::closePort() {
    skipOnError([&] {
        if (MSComm1 && MSComm1->portOpen()) MSComm1->setPortOpen(false);
    });
}

// Opens a closed port or closes an open one, then shows the result in the title. Anything thrown
// on the way, in closing too, ends in reportPortFailure.
void frmProg::togglePort() {
    try {
        if (MSComm1->portOpen()) {
            Connected = false;
            MSComm1->setPortOpen(false);
            btnCon->setText(QStringLiteral("Connect"));
        } else {
            // Opening comes first: if it throws, Connected is not set, the error flag is not
            // cleared and the registry keeps the number of the last port that did open.
            MSComm1->setPortOpen(true);
            Connected = true;
            btnCon->setText(QStringLiteral("Disconnect"));
            portErrorFlag = false;
            lineLostReason_.clear();
            saveRegString(flasherRegistryKey(), comPortValueName,
                          numberText(leadingNumber(txtComPort->text())));
        }
        setWindowTitle(programTitle + QStringLiteral(", Connect: ") +
                       (Connected ? QStringLiteral("True") : QStringLiteral("False")));
    } catch (const std::exception& e) {
        reportPortFailure(e);
    }
}

// Shows the failure in the title only, with the time and the error's description, and no message
// box. The flag it sets mutes Send and SendPacket until a later open succeeds.
void frmProg::reportPortFailure(const std::exception& e) {
    Connected = false;
    setWindowTitle(programTitle + QStringLiteral(", Connect: ") + QStringLiteral("  Error ") +
                   systemTimeText(currentDateTime().time()) + errorDescription(e));
    closePort();
    portErrorFlag = true;
}

void frmProg::handleLineLost(const QString& reason) {
    // The port has closed itself; the window follows as for "Disconnect". An upload under way
    // finds the port closed and reports it with this reason.
    lineLostReason_ = reason;
    Connected = false;
    btnCon->setText(QStringLiteral("Connect"));
    // The message comes last, so the state and the button already read as disconnected while it is
    // shown. It is left out when a port failure was reported before.
    if (!portErrorFlag) Prompts::message(QStringLiteral("COM error ") + QString::number(comErrorLineLost));
}

// Changes the speed, closing and reopening the port around the change if it was open; a closed
// port stays closed. The parameter ends at 32767, so 57600 has to go through openPortAt, which
// takes an int. Nothing is caught here: port errors reach the caller.
void frmProg::setBaudRate(int16_t baud) {
    portSpeed = baud;
    const bool wasOpen = MSComm1->portOpen();
    if (wasOpen) MSComm1->setPortOpen(false);
    MSComm1->setSettings(QString::number(portSpeed) + QStringLiteral(",n,8,1"));
    if (wasOpen) MSComm1->setPortOpen(true);
}

// Works like setBaudRate, for the port number. The text box and the registry are not updated, so
// the next openPortAt goes back to the number in the box.
void frmProg::setComPort(int16_t port) {
    portNumber = port;
    const bool wasOpen = MSComm1->portOpen();
    if (wasOpen) MSComm1->setPortOpen(false);
    MSComm1->setCommPort(portNumber);
    if (wasOpen) MSComm1->setPortOpen(true);
}

// Drops the byte silently when the port is closed or has failed. With invert the bits are flipped:
// 'f' (0x66) goes out as 0x99.
void frmProg::Send(uint8_t value, bool invert) {
    if (portErrorFlag || !MSComm1->portOpen()) return;
    MSComm1->writeByte(invert ? static_cast<uint8_t>(value ^ 0xFF) : value);
}

// Sends the command, a length byte, the data and the inverted command. Command 0x10 with data 01
// 02 gives 10 02 01 02 EF; no data and empty data both give 10 00 EF. The length is a single byte,
// so data may hold at most 255 bytes.
void frmProg::SendPacket(uint8_t command, const std::optional<QByteArray>& data) {
    if (portErrorFlag) return;
    skipOnError([&] {
        QByteArray bytes(1, static_cast<char>(command));
        if (data) {
            bytes += static_cast<char>(data->size());
            bytes += *data;
        } else {
            bytes += '\0';
        }
        bytes += static_cast<char>(command ^ 0xFF);
        MSComm1->write(bytes);
    });
}

// Uses the framing of comPacket, not that of SendPacket. It tests only whether the port is open,
// not portErrorFlag, and leaves errors to the caller.
void frmProg::sendComPacket(uint8_t cmd, const uint8_t* data, int16_t length) {
    if (!MSComm1->portOpen()) return;
    MSComm1->write(comPacket(cmd, data, length));
}

void frmProg::btnCon_Click() {
    if (MSComm1->lossPending()) {
        // The line went, but its loss is not reported yet: the button still reads "Disconnect".
        // The loss is reported now and the window stays disconnected, as the user asked: the
        // port is not opened again.
        MSComm1->reportPendingLoss();
        // Set here because handleLineLost changes the button but not the title.
        setWindowTitle(programTitle + QStringLiteral(", Connect: False"));
    } else if (MSComm1->portOpen()) {
        togglePort();
    } else {
        openPort57600();
    }
    // Whichever branch ran, the programming dialogue starts over from its first state.
    flashState = 0;
    restartCountdown = 0;
    btnFlash->setText(QStringLiteral("START PROGRAMMING"));
    // Programming needs both an open port and a chosen file. Whichever comes second enables the
    // button: connecting does it here, choosing a file in btnopenFile_Click.
    if (MSComm1->portOpen() && !firmwareFile.isEmpty()) btnFlash->setEnabled(true);
}

void frmProg::btnopenFile_Click() {
    // Pressed during an upload (or the handling of what the device sent): the dialog waits
    // until that has ended, so that the upload never waits on it.
    if (Prompts::askWhenNotHeld(this, [this] { btnopenFile_Click(); })) return;
    const QString path = Prompts::openFile(QStringLiteral("Open FLASH or EEPROM file"),
                                           qtNameFilter(QStringLiteral("All Files (*.srec)|*.srec")));
    // Cancelling the dialog keeps the file chosen earlier.
    if (path.isEmpty()) return;
    firmwareFile = path;
    lblFilename->setText(path);
    lblFilename->setToolTip(path);
    if (MSComm1->portOpen()) btnFlash->setEnabled(true);
    Command6->setEnabled(true);
}

void frmProg::Command5_Click() {
    Prompts::message(helpLines.join(QStringLiteral("\r\n")), MsgButtons::OK, MsgIcon::Information);
}

void frmProg::Command4_Click() {
    txtbuffer->clear();
    // Forgets a carriage return that was just cleared away; otherwise a line feed arriving next
    // would be swallowed as its second half.
    echoEndsInCR_ = false;
}

void frmProg::Command1_Click() {
    Send('f', false);
    // Waiting events run inside this call, so other handlers of the window can be entered before
    // the click returns.
    doEvents();
}

void frmProg::Command2_Click() {
    Send('g', false);
    doEvents();
}

void frmProg::Command3_Click() {
    // Nothing is sent yet: TimerSendFile_Timer runs when the interval has passed, and another
    // click before then starts the interval again.
    TimerSendFile->start();
}

// QDialog brings accept, reject and the close button here, so each way of dismissing the window
// stops the timers and frees the port. The base call comes last because it emits finished, whose
// receivers then find the port closed.
void frmProg::done(int result) {
    stopDialogueTimers();
    flashState = 0;
    closePort();
    Connected = false;
    QDialog::done(result);
}

QString frmProg::echoText() const {
    return txtbuffer->toPlainText();
}

// The carriage return is remembered in a member, so a pair split between two calls still makes one
// break: "A\r" then "\nB" shows A, one break, B. "\r\r\n" makes two breaks.
void frmProg::appendEcho(const QString& text) {
    // A carriage return and line feed make one line break, as either alone does.
    QString shown;
    for (QChar c : text) {
        if (c == '\n' && echoEndsInCR_) {
            echoEndsInCR_ = false;
            continue;
        }
        echoEndsInCR_ = c == '\r';
        shown += echoEndsInCR_ ? QChar('\n') : c;
    }
    QTextCursor cursor = txtbuffer->textCursor();
    // insertPlainText writes at the cursor and replaces a selection, so the cursor is moved to the
    // end first, wherever the user has clicked or selected.
    cursor.movePosition(QTextCursor::End);
    txtbuffer->setTextCursor(cursor);
    txtbuffer->insertPlainText(shown);
}
