#include "serialport.h"

#include "comports.h"
#include "errors.h"
#include "pacer.h"
#include "portaccess.h"
#include "termios2_baud.h"

#include <QPointer>
#include <QSerialPort>
#include <QStringList>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {
constexpr int errInvalidPortNumber = 8002;
constexpr int errPortAlreadyOpen = 8005;
constexpr int errPortNotAvailable = 8010;
constexpr int errPortNotOpen = 8012;
constexpr int errInvalidProperty = 380;
constexpr int errNoInput = 8020;

// Our own look at a device before QSerialPort opens it: whether we may open it at all (the
// errno of the open, 0 when it opened) and whether another holder has made it exclusive. An
// exclusive hold keeps everyone else out with EBUSY, except root, who must be told here. The
// descriptor stays open while QSerialPort opens, so our close is never the device's last (a
// last close would drop the modem lines).
class DeviceProbe {
  public:
    explicit DeviceProbe(const QString& device) {
        fd_ = ::open(device.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (fd_ < 0) {
            error_ = errno;
            return;
        }
        int exclusive = 0;
        if (::ioctl(fd_, TIOCGEXCL, &exclusive) == 0 && exclusive != 0) error_ = EBUSY;
    }
    ~DeviceProbe() {
        if (fd_ >= 0) ::close(fd_);
    }
    DeviceProbe(const DeviceProbe&) = delete;
    DeviceProbe& operator=(const DeviceProbe&) = delete;
    int error() const { return error_; }

  private:
    int fd_ = -1;
    int error_ = 0;
};
} // namespace

namespace {
// Every port alive, for deliverWaitingInput.
std::vector<SerialPort*>& livePorts() {
    static std::vector<SerialPort*> ports;
    return ports;
}
} // namespace

SerialPort::SerialPort(QObject* parent) : QObject(parent) {
    livePorts().push_back(this);
}
SerialPort::~SerialPort() {
    std::erase(livePorts(), this);
    if (port_) port_->close();
}

namespace {
bool isLive(const SerialPort* port) {
    return std::find(livePorts().begin(), livePorts().end(), port) != livePorts().end();
}

// The event passes running, innermost last, each with the event loop level it runs at.
struct RunningPass {
    bool closesReceive = false;
    int loopLevel = 0;
};
std::vector<RunningPass>& runningPasses() {
    static std::vector<RunningPass> passes;
    return passes;
}
int currentLoopLevel() {
    return QThread::currentThread()->loopLevel();
}
} // namespace

bool SerialPort::inputHeld() {
    // Only the receive event's own pass holds: an event loop entered inside it (a modal box)
    // runs at a deeper level and takes bytes in.
    const std::vector<RunningPass>& passes = runningPasses();
    return !passes.empty() && passes.back().closesReceive && passes.back().loopLevel == currentLoopLevel();
}

SerialPort::EventPass::EventPass(bool closesReceive) {
    runningPasses().push_back({closesReceive, currentLoopLevel()});
}

SerialPort::EventPass::~EventPass() {
    const bool closedReceive = runningPasses().back().closesReceive;
    runningPasses().pop_back();
    if (!closedReceive) return;
    // What the pass held back is raised from the event loop, once the receive event it ended
    // has returned.
    const std::vector<SerialPort*> ports = livePorts();
    for (SerialPort* port : ports)
        if (std::exchange(port->drainHeld_, false)) port->scheduleDrain();
}

void SerialPort::deliverWaitingInput() {
    if (inputHeld()) return;
    // A copy: a receive event may open, close or destroy ports.
    const std::vector<SerialPort*> ports = livePorts();
    for (SerialPort* port : ports)
        if (isLive(port) && port->drainScheduled_) port->drainNow();
}

void SerialPort::setCommPort(int n) {
    if (portOpen()) throw ProgramError(errPortAlreadyOpen, QStringLiteral("Port already open"), name());
    if (n < 1 || n > 255)
        throw ProgramError(errInvalidPortNumber, QStringLiteral("Invalid port number"), name());
    commPort_ = n;
}

void SerialPort::setSettings(const QString& text) {
    const QStringList f = text.split(',');
    bool okBaud = false, okBits = false;
    const int baud = f.value(0).trimmed().toInt(&okBaud);
    const QString parity = f.value(1).trimmed().toUpper();
    const int bits = f.value(2).trimmed().toInt(&okBits);
    const QString stop = f.value(3).trimmed();
    if (f.size() != 4 || !okBaud || baud <= 0 || parity.size() != 1 ||
        !QStringLiteral("NEOMS").contains(parity) || !okBits || bits < 5 || bits > 8 ||
        (stop != "1" && stop != "1.5" && stop != "2"))
        throw ProgramError(errInvalidProperty, QStringLiteral("Invalid property value"), name());
    settings_ = text;
    baud_ = baud;
    parity_ = parity.at(0).toLatin1();
    dataBits_ = bits;
    stopBits_ = stop;
    if (port_ && port_->isOpen()) port_->setBaudRate(baud_);
}

bool SerialPort::portOpen() const {
    return !lost_ && backendOpen();
}

void SerialPort::setPortOpen(bool open) {
    if (open && lost_) {
        // A lost line whose report is still queued is reported first: dropping the report would
        // leave its owner believing in the line that went (a poll running, reads waiting that
        // the new line would be sent again). Its handler may close or open the port itself.
        const QPointer<SerialPort> alive(this);
        reportPendingLoss();
        if (!alive) return;
    }
    if (open == portOpen()) {
        if (open) throw ProgramError(errPortAlreadyOpen, QStringLiteral("Port already open"), name());
        return;
    }
    if (open)
        openBackend();
    else
        closeBackend();
}

int SerialPort::inBufferCount() {
    return portOpen() ? static_cast<int>(backendAvailable()) : 0;
}

uint8_t SerialPort::readByte() {
    if (!portOpen()) throw ProgramError(errPortNotOpen, QStringLiteral("Port not open"), name());
    const int b = backendRead();
    if (b < 0) throw ProgramError(errNoInput, QStringLiteral("No input waiting"), name());
    return static_cast<uint8_t>(b);
}

void SerialPort::write(const QByteArray& bytes) {
    if (!portOpen()) throw ProgramError(errPortNotOpen, QStringLiteral("Port not open"), name());
    backendWrite(bytes);
    noteLineWrite();
}

bool SerialPort::readDeviceBaud(int& baud) {
    return portOpen() && backendReadBaud(baud);
}
bool SerialPort::writeDeviceBaud(int baud) {
    return portOpen() && baud > 0 && backendWriteBaud(baud);
}

void SerialPort::raiseComEvent() {
    // The handler's event passes may close the program, and this port with it.
    const QPointer<SerialPort> alive(this);
    emit onComm();
    if (alive && portOpen() && backendAvailable() > 0) scheduleDrain();
}

void SerialPort::reportLineLost(const QString& reason) {
    if (lost_ || !backendOpen()) return;
    lost_ = true;
    lostReason_ = reason;
    // Nothing when the loss was reported already (reportPendingLoss).
    QTimer::singleShot(0, this, [this] { reportPendingLoss(); });
}

void SerialPort::reportPendingLoss() {
    if (!lost_) return;
    closeBackend();
    lost_ = false;
    emit lineLost(std::exchange(lostReason_, QString()));
}

void SerialPort::scheduleDrain() {
    if (drainScheduled_) return;
    drainScheduled_ = true;
    QTimer::singleShot(0, this, [this] {
        if (drainScheduled_) drainNow();
    });
}

void SerialPort::drainNow() {
    drainScheduled_ = false;
    if (inputHeld()) {
        drainHeld_ = true;
        return;
    }
    if (portOpen() && backendAvailable() > 0) raiseComEvent();
}

// ---- the real device ----

void SerialPort::openBackend() {
    const QString device = resolveComPort(commPort_);
    if (device.isEmpty())
        throw ProgramError(errInvalidPortNumber,
                           QStringLiteral("Invalid port number: no serial device for COM%1").arg(commPort_),
                           name());
    const auto failure = [&](PortOpenFailure kind, const QString& detail) {
        return ProgramError(errPortNotAvailable, portOpenFailureText(kind, device, commPort_, detail),
                            name());
    };
    if (lockedByAnotherProgram(device)) throw failure(PortOpenFailure::InUse, {});
    const DeviceProbe probe(device);
    if (probe.error() != 0)
        throw failure(classifyPortOpenFailure(QSerialPort::NoError, probe.error()),
                      qt_error_string(probe.error()));
    auto port = std::make_unique<QSerialPort>();
    port->setPortName(device);
    port->setBaudRate(baud_);
    port->setDataBits(static_cast<QSerialPort::DataBits>(dataBits_));
    switch (parity_) {
    case 'E':
        port->setParity(QSerialPort::EvenParity);
        break;
    case 'O':
        port->setParity(QSerialPort::OddParity);
        break;
    case 'M':
        port->setParity(QSerialPort::MarkParity);
        break;
    case 'S':
        port->setParity(QSerialPort::SpaceParity);
        break;
    default:
        port->setParity(QSerialPort::NoParity);
        break;
    }
    port->setStopBits(stopBits_ == "2"     ? QSerialPort::TwoStop
                      : stopBits_ == "1.5" ? QSerialPort::OneAndHalfStop
                                           : QSerialPort::OneStop);
    port->setFlowControl(QSerialPort::NoFlowControl);
    if (!port->open(QIODevice::ReadWrite))
        throw failure(classifyPortOpenFailure(port->error(), 0), port->errorString());
    // Ours alone from here on: another program, or a second copy of this one, gets EBUSY.
    ::ioctl(static_cast<int>(port->handle()), TIOCEXCL);
    devicePath_ = device;
    port_ = std::move(port);
    // The receive event is raised from a queued call, never inside readyRead's own emission:
    // QSerialPort does not emit readyRead again while that emission runs, so a handler that
    // pumps events there (a transfer started by a click in the receiver's closing event pass)
    // would never see its answers. From a queued call, bytes arriving during any nested event
    // pass raise a nested receive event.
    connect(port_.get(), &QSerialPort::readyRead, this, &SerialPort::scheduleDrain);
    connect(port_.get(), &QSerialPort::errorOccurred, this, &SerialPort::portErrorOccurred);
    if (port_->bytesAvailable() > 0) scheduleDrain();
}

void SerialPort::portErrorOccurred() {
    if (!port_) return;
    // A hung-up terminal (device removed, peer closed) reads as the end of input, which Qt
    // reports with whatever text errno last held; the terminal itself says what happened.
    pollfd line{static_cast<int>(port_->handle()), POLLIN | POLLOUT, 0};
    const bool hungUp = ::poll(&line, 1, 0) == 1 && (line.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
    if (hungUp) {
        reportLineLost(QStringLiteral("the line hung up (device removed or closed at the other end)"));
        return;
    }
    // A full output buffer is reported with the text of EAGAIN; the rest of these errors mean
    // the device is gone.
    const QString text = port_->errorString();
    if (errorLosesLine(port_->error(), text == qt_error_string(EAGAIN))) reportLineLost(text);
}

void SerialPort::closeBackend() {
    if (!port_) return;
    port_->disconnect(this);
    port_->close();
    // Deleting the port from inside its own signal would pull the object out from under Qt.
    port_.release()->deleteLater();
}

bool SerialPort::backendOpen() const {
    return port_ && port_->isOpen();
}

qint64 SerialPort::backendAvailable() {
    return port_->bytesAvailable();
}

int SerialPort::backendRead() {
    char c;
    return port_->getChar(&c) ? static_cast<unsigned char>(c) : -1;
}

qint64 SerialPort::backendBytesToWrite() const {
    return port_->bytesToWrite();
}

void SerialPort::drainOutput(int timeoutMs) {
    if (portOpen()) backendDrain(timeoutMs);
}

void SerialPort::backendDrain(int timeoutMs) {
    if (port_->bytesToWrite() > 0) port_->waitForBytesWritten(timeoutMs);
    // What the system has taken may still sit in the driver's output queue.
    ::ioctl(static_cast<int>(port_->handle()), TCSBRK, 1); // tcdrain
}

void SerialPort::backendWrite(const QByteArray& bytes) {
    if (port_->write(bytes) != bytes.size())
        throw ProgramError(errPortNotOpen, QStringLiteral("Write failed: ") + port_->errorString(), name());
    port_->flush();
}

bool SerialPort::backendReadBaud(int& baud) {
    return termiosReadBaud(static_cast<int>(port_->handle()), baud);
}
bool SerialPort::backendWriteBaud(int baud) {
    return termiosWriteBaud(static_cast<int>(port_->handle()), baud);
}

// ---- in memory ----

void MemorySerialPort::feed(const QByteArray& bytes, bool raiseEvent) {
    if (pos_ > 0 && pos_ == input_.size()) {
        input_.clear();
        pos_ = 0;
    }
    input_ += bytes;
    if (raiseEvent && portOpen()) raiseComEvent();
}

int MemorySerialPort::backendRead() {
    if (pos_ >= input_.size()) return -1;
    return static_cast<unsigned char>(input_.at(pos_++));
}

void MemorySerialPort::backendWrite(const QByteArray& bytes) {
    written_ += bytes;
    emit written(bytes);
}

QByteArray MemorySerialPort::takeWritten() {
    QByteArray w;
    w.swap(written_);
    return w;
}
