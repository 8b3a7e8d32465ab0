// What a failed open or a failing line means: a port in use, a permission problem, a missing
// device, a lost line; serial lock files; and the in-memory port losing its line.
#include "platform/errors.h"
#include "platform/portaccess.h"
#include "platform/serialport.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>
#include <unistd.h>
#include <vector>

namespace {

// One failed open as the two sources describe it: Qt's error and the system's errno, where 0 means
// that the system gave none.
struct OpenFailureCase {
    const char* name;
    QSerialPort::SerialPortError error;
    int systemError;
    PortOpenFailure expected;
};

TEST(PortAccess, OpenFailuresAreToldApartByTheirCause) {
    using E = QSerialPort::SerialPortError;
    using F = PortOpenFailure;
    // Qt's PermissionError alone does not settle the cause, so the errno decides where there is
    // one: with EACCES it is a missing right, with EBUSY a port in use. With errno 0 it is taken
    // as another program's lock. The rows with NoError show that an errno is enough by itself.
    const OpenFailureCase cases[] = {
        {"no right to the device node", E::NoError, EACCES, F::PermissionDenied},
        {"open refused by the system", E::NoError, EPERM, F::PermissionDenied},
        {"Qt saw the refusal as well", E::PermissionError, EACCES, F::PermissionDenied},
        {"held exclusively by another program", E::NoError, EBUSY, F::InUse},
        {"exclusive hold as Qt reports it", E::PermissionError, EBUSY, F::InUse},
        {"Qt's serial lock of another copy", E::PermissionError, 0, F::InUse},
        {"device node missing", E::NoError, ENOENT, F::NotFound},
        {"driver without the device", E::NoError, ENODEV, F::NotFound},
        {"no such device or address", E::NoError, ENXIO, F::NotFound},
        {"Qt found no device", E::DeviceNotFoundError, 0, F::NotFound},
        {"hardware fault", E::NoError, EIO, F::Other},
        {"not a terminal", E::UnsupportedOperationError, 0, F::Other},
        {"unknown", E::UnknownError, 0, F::Other},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(classifyPortOpenFailure(c.error, c.systemError), c.expected);
    }
}

TEST(PortAccess, OnlyAPermissionProblemGivesTheDialoutHint) {
    const QString device = "/dev/ttyUSB0";
    const QString inUse = portOpenFailureText(PortOpenFailure::InUse, device, 3, "Device or resource busy");
    EXPECT_EQ(inUse, "COM3 (/dev/ttyUSB0) is in use by another program: close it there, then connect again");
    EXPECT_EQ(portOpenFailureText(PortOpenFailure::PermissionDenied, device, 3, "Permission denied"),
              "Permission denied on /dev/ttyUSB0 (COM3): add your user to the dialout group "
              "(sudo usermod -aG dialout $USER), then log out and in again");
    EXPECT_EQ(portOpenFailureText(PortOpenFailure::NotFound, device, 3, "No such file or directory"),
              "Port not available: /dev/ttyUSB0 (COM3) does not exist");
    EXPECT_EQ(portOpenFailureText(PortOpenFailure::Other, device, 3, "Input/output error"),
              "Port not available: /dev/ttyUSB0 (COM3): Input/output error");
    // The system's text says "Permission denied" on purpose: the hint must follow from the
    // classified failure, not from words found in that text.
    for (PortOpenFailure f : {PortOpenFailure::InUse, PortOpenFailure::NotFound, PortOpenFailure::Other})
        EXPECT_FALSE(portOpenFailureText(f, device, 3, "Permission denied").contains("dialout"));
}

// wouldBlock tells a full output buffer, which passes, from a real failure that Qt reports with
// the same error code.
struct LineErrorCase {
    QSerialPort::SerialPortError error;
    bool wouldBlock;
    bool lost;
};

TEST(PortAccess, ErrorsOfAGoneDeviceLoseTheLineAFullBufferDoesNot) {
    using E = QSerialPort::SerialPortError;
    // ResourceError and WriteError stand here twice because wouldBlock alone changes their
    // outcome. Errors that come from a wrong call or a timeout leave the line as it is.
    const LineErrorCase cases[] = {
        {E::ResourceError, false, true},
        {E::ResourceError, true, false},
        {E::WriteError, false, true},
        {E::WriteError, true, false},
        {E::ReadError, false, true},
        {E::PermissionError, false, true},
        {E::DeviceNotFoundError, false, true},
        {E::NoError, false, false},
        {E::TimeoutError, false, false},
        {E::NotOpenError, false, false},
        {E::UnsupportedOperationError, false, false},
        {E::OpenError, false, false},
        {E::UnknownError, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "error " << int(c.error) << " wouldBlock " << c.wouldBlock);
        EXPECT_EQ(errorLosesLine(c.error, c.wouldBlock), c.lost);
    }
}

// The text "1234" without a line end is four bytes long, just like a binary process id, so the
// length cannot tell the formats apart. Read as a little-endian number those digits would give
// 875770417 instead of 1234. A result of 0 means that the file names no process, which also covers
// zero and negative numbers.
TEST(PortAccess, LockFilesNameTheirProcessInEitherFormat) {
    const int32_t binaryPid = 4321;
    QByteArray binary(4, '\0');
    // The binary form is in the machine's own byte order, so the bytes are copied rather than
    // written out one by one.
    std::memcpy(binary.data(), &binaryPid, sizeof binaryPid);
    const std::pair<QByteArray, qint64> cases[] = {
        {"      1234\n", 1234},                // padded, as UUCP-style tools write it
        {"1234\n", 1234},                      // plain
        {"1234\nvelkora-tuner\nhost\n", 1234}, // Qt's own lock
        {"1234", 1234},                        // no line end
        {binary, 4321},                        // binary
        {"", 0},
        {"\n", 0},
        {"abc\n", 0},
        {"-5\n", 0},
        {"0\n", 0},
    };
    for (const auto& [content, pid] : cases)
        EXPECT_EQ(lockFileProcessId(content), pid) << content.toHex().toStdString();
}

TEST(PortAccess, ALockOfALiveProcessOtherThanThisOneHoldsTheDevice) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Each call replaces the whole file, and the file is closed when the lambda returns, so the
    // content is on disk before the next check reads it.
    auto lockWith = [&](const QString& name, const QByteArray& content) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(content);
    };
    // The folder that does not exist comes first, so the search has to go on past it to find any
    // lock at all.
    const QStringList dirs{dir.path() + "/missing", dir.path()};
    // The parent process serves as the other program: it is alive while the test runs and its id
    // differs from this one's.
    const QByteArray parent = QByteArray::number(qint64(::getppid()));
    const QByteArray self = QByteArray::number(qint64(::getpid()));

    EXPECT_FALSE(lockedByAnotherProgram("/dev/ttyUSB0", dirs)) << "no lock file";
    lockWith("LCK..ttyUSB0", "     " + parent + "\n");
    EXPECT_TRUE(lockedByAnotherProgram("/dev/ttyUSB0", dirs));
    EXPECT_FALSE(lockedByAnotherProgram("/dev/ttyUSB1", dirs)) << "another device's lock";
    lockWith("LCK..ttyUSB0", self + "\nvelkora-tuner\nhost\n");
    EXPECT_FALSE(lockedByAnotherProgram("/dev/ttyUSB0", dirs)) << "this program's own lock";
    // This number is far above the highest process id Linux hands out, so no running process can
    // have it by chance.
    lockWith("LCK..ttyUSB0", "2147483000\n");
    EXPECT_FALSE(lockedByAnotherProgram("/dev/ttyUSB0", dirs)) << "a process that has ended";
    lockWith("LCK..ttyUSB0", "garbage");
    EXPECT_FALSE(lockedByAnotherProgram("/dev/ttyUSB0", dirs));

    // The lock's name is the path below /dev with the slash turned into an underscore: pts/7
    // becomes pts_7.
    lockWith("LCK..pts_7", parent + "\n");
    EXPECT_TRUE(lockedByAnotherProgram("/dev/pts/7", dirs)) << "a terminal in a subfolder of /dev";

    // A link to the device is locked under the device's own name.
    QFile target(dir.filePath("ttyACM4"));
    ASSERT_TRUE(target.open(QIODevice::WriteOnly));
    target.close();
    ASSERT_TRUE(QFile::link(target.fileName(), dir.filePath("ecu-adapter")));
    // At this point no lock exists for ttyACM4, so the link counts as free; the lock written next,
    // under the target's name, is the only thing that changes the answer.
    EXPECT_FALSE(lockedByAnotherProgram(dir.filePath("ecu-adapter"), dirs));
    lockWith("LCK..ttyACM4", parent + "\n");
    EXPECT_TRUE(lockedByAnotherProgram(dir.filePath("ecu-adapter"), dirs));
}

// A loss has two steps: loseLine() closes the port at once, and the lineLost signal follows from
// the event loop. The handler therefore never runs inside the call that failed.
TEST(MemoryPort, ALostLineReadsClosedAtOnceAndIsReportedOnceFromTheEventLoop) {
    MemorySerialPort port;
    QStringList reasons;
    QObject::connect(&port, &SerialPort::lineLost, [&](const QString& reason) { reasons << reason; });
    port.setPortOpen(true);
    port.write("\xBB");
    port.loseLine("Input/output error");
    // A second loss before the report changes nothing: the first reason is the one reported, and
    // only once.
    port.loseLine("Broken pipe");
    EXPECT_FALSE(port.portOpen());
    EXPECT_EQ(port.bytesToWrite(), 0);
    try {
        port.write("\x78");
        // The write has to throw; returning normally would mean that bytes for a dead line were
        // accepted in silence.
        ADD_FAILURE() << "a write to a lost line was taken";
    } catch (const ProgramError& e) {
        EXPECT_EQ(e.number(), 8012);
    }
    EXPECT_EQ(port.takeWritten(), "\xBB") << "nothing was queued after the loss";
    EXPECT_TRUE(reasons.isEmpty()) << "not from inside the failing call";

    QCoreApplication::processEvents();
    EXPECT_EQ(reasons, QStringList{"Input/output error"});
    EXPECT_FALSE(port.portOpen());
    port.setPortOpen(true);
    EXPECT_TRUE(port.portOpen()) << "the port opens again";
    // This further pass shows that no second report was left in the queue to hit the newly opened
    // port.
    QCoreApplication::processEvents();
    EXPECT_EQ(reasons.size(), 1);
}

TEST(MemoryPort, OpeningAgainBeforeTheReportReportsTheLossFirstAndKeepsTheNewLine) {
    MemorySerialPort port;
    std::vector<bool> openAtReport;
    // The handler notes the port's state at the moment of the report, which a check after the call
    // could not show.
    QObject::connect(&port, &SerialPort::lineLost, [&] { openAtReport.push_back(port.portOpen()); });
    port.setPortOpen(true);
    port.loseLine("Input/output error");
    EXPECT_TRUE(port.lossPending());
    // Opening with a loss pending sends the report first and opens afterwards, so a handler that
    // reacts to the loss sees the old, closed line. The report still queued in the event loop must
    // then do nothing, or the new line would be taken for lost.
    port.setPortOpen(true);
    EXPECT_EQ(openAtReport, std::vector<bool>{false}) << "reported while the lost line was closed";
    EXPECT_FALSE(port.lossPending());
    QCoreApplication::processEvents();
    EXPECT_EQ(openAtReport.size(), 1u) << "reported once";
    EXPECT_TRUE(port.portOpen()) << "the new line stays open";
    port.loseLine("Closed port");
    port.setPortOpen(false);
    // The port is closed by now, so this call adds no report: the loss before the close brings the
    // total from 1 to 2, and it stays there.
    port.loseLine("Closed port");
    QCoreApplication::processEvents();
    EXPECT_EQ(openAtReport.size(), 2u);
}

// reportPendingLoss() sends the signal from inside the call, without waiting for the event loop,
// and clears the pending state so that the same loss is not reported again.
TEST(MemoryPort, APendingLossIsReportedAtOnceWhenAsked) {
    MemorySerialPort port;
    QStringList reasons;
    QObject::connect(&port, &SerialPort::lineLost, [&](const QString& reason) { reasons << reason; });
    port.setPortOpen(true);
    port.reportPendingLoss();
    EXPECT_TRUE(reasons.isEmpty()) << "no loss, no report";
    port.loseLine("Input/output error");
    port.reportPendingLoss();
    EXPECT_EQ(reasons, QStringList{"Input/output error"});
    EXPECT_FALSE(port.lossPending());
    EXPECT_FALSE(port.portOpen());
    QCoreApplication::processEvents();
    EXPECT_EQ(reasons.size(), 1) << "the queued report finds it reported";
}

} // namespace
