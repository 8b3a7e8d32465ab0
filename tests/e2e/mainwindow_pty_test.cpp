// The main window's Connect, poll and Disconnect against the simulated ECU on a real
// pseudo-terminal.
#include "app/frmZorv2.h"
#include "basic/datetext.h"
#include "basic/numbers.h"
#include "data/globals.h"
#include "data/paramdefs.h"
#include "e2e/pty_bench.h"
#include "link/baudrate.h"
#include "link/dispatcher.h"
#include "link/params.h"
#include "link/protocol.h"
#include "link/receiver.h"
#include "platform/clock.h"
#include "platform/comports.h"
#include "platform/errors.h"
#include "platform/pacer.h"
#include "platform/picturebox.h"
#include "platform/portaccess.h"
#include "platform/programfolder.h"
#include "platform/prompts.h"
#include "platform/serialport.h"
#include "sim/ecu_simulator.h"
#include "support/events.h"
#include "support/program_state.h"
#include "support/windows.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTimer>
#include <cerrno>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <memory>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

std::vector<uint8_t> textBytes(const std::string& text) {
    std::vector<uint8_t> bytes(text.begin(), text.end());
    bytes.push_back(0);
    return bytes;
}

class MainWindowOnPty : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        unloadEveryWindow();
        setRunPortMapping(1, QString::fromStdString(sim.slavePath()));
        window = std::make_unique<frmZorv2>();
        window->ComboPort->setCurrentIndex(0);
        setPacketTap([this](uint8_t command, int32_t length, const std::vector<uint8_t>&) {
            if (command == msgLiveData && length == 31) ++liveRecords;
        });
    }
    void TearDown() override {
        if (window->Connected) window->btnConnect_Click();
        window.reset();
        // The live display a record sets off loads the windows it writes into.
        unloadEveryWindow();
    }

    // Runs the event loop until the condition holds (or a generous time passed).
    template <class F> bool pumpUntil(F done, int ms = 5000) { return waitForEvents(done, ms); }
    void connectAt(const char* baud) {
        window->ComboBaud->setCurrentIndex(window->ComboBaud->findText(baud));
        window->btnConnect_Click();
        ASSERT_TRUE(window->Connected) << window->windowTitle().toStdString();
        ASSERT_TRUE(sim.waitForConnection(true, 5000));
    }
    std::vector<ecusim::ReceivedFrame> framesOf(uint8_t command) const {
        std::vector<ecusim::ReceivedFrame> out;
        for (const auto& f : sim.received())
            if (f.command == command) out.push_back(f);
        return out;
    }

    ProgramStateGuard programState;
    QTemporaryDir dir;
    ecusim::EcuSimulator sim;
    std::unique_ptr<frmZorv2> window;
    int liveRecords = 0;
};

TEST_F(MainWindowOnPty, ConnectOpensAt57600AndRaisesTheTerminalTo115200) {
    connectAt("115200");
    EXPECT_EQ(window->MSComm1->settings(), "57600,N,8,1") << "opened with the fixed settings";
    EXPECT_EQ(sim.currentBaud(), 115200) << "read back from the terminal itself";
    EXPECT_EQ(getBaudRate(*window->MSComm1), 115200);
    EXPECT_EQ(window->btnConnect->text(), "Disconnect");
    window->Timer1_Timer();
    EXPECT_EQ(window->lblState->text(), "COM1; 115200 Connected");
    ASSERT_TRUE(pumpUntil([&] { return liveRecords >= 1; })) << "the ECU answers at the new speed";
}

TEST_F(MainWindowOnPty, Choosing57600KeepsThePortAt57600) {
    connectAt("57600");
    EXPECT_EQ(sim.currentBaud(), 57600);
    window->Timer1_Timer();
    EXPECT_EQ(window->lblState->text(), "COM1; 57600 Connected");
}

TEST_F(MainWindowOnPty, TheTwoTextReadsFillCarInfoThenCarName) {
    // Texts that fill the sizes asked for: car info 100 characters, car name 19.
    std::string info;
    while (info.size() < 100)
        info += "Track day setup, 98 octane, semi-slicks. ";
    info.resize(100);
    const std::string name = "Blue wagon, 2.0 16V";
    ASSERT_EQ(name.size(), 19u);
    sim.model().setEeprom(50, textBytes(info));
    sim.model().setEeprom(30, textBytes(name));
    connectAt("115200");
    ASSERT_TRUE(sim.waitForCommand(reqParamRead, 2, 5000));
    const auto reads = framesOf(reqParamRead);
    ASSERT_GE(reads.size(), 2u);
    EXPECT_EQ(reads[0].data, (std::vector<uint8_t>{50, 0, 100, 0}))
        << "car info first: offset 50, 100 characters";
    EXPECT_EQ(reads[1].data, (std::vector<uint8_t>{30, 0, 19, 0}))
        << "then car name: offset 30, 19 characters";
    ASSERT_TRUE(pumpUntil([&] { return window->txtName[0]->text() == QString::fromStdString(name); }))
        << window->txtName[0]->text().toStdString();
    EXPECT_EQ(window->txtInfo[0]->text(), QString::fromStdString(info));
    EXPECT_TRUE(pendingEEReads.empty());
}

// The car texts' "save" sends nothing when a text holds a character the ECU's Windows-1252 lacks
// (it would reach the ECU as "?"), and says so naming it; texts Windows-1252 holds reach the ECU
// as typed. The refused press is seen by the ECU as no write at all: the first writes it gets are
// those of the press that was not refused.
TEST_F(MainWindowOnPty, TheCarTextsSaveRefusesWhatTheEcuCannotHoldAndStoresWhatItCan) {
    ScriptedPrompts prompts;
    sim.model().setEeprom(30, textBytes("Old name"));
    connectAt("115200");
    window->txtInfo[0]->setText("Red one");
    window->txtName[0]->setText(QString::fromUtf8("λ-auto"));
    window->btnSaveInfo->click();
    EXPECT_EQ(
        prompts.takeMessages(),
        QStringList{QString::fromUtf8("Not saved: the ECU keeps the car name as Windows-1252 text, which has "
                                      "no \"λ\" (U+03BB). Nothing was sent: the ECU keeps its car info and "
                                      "car name.")});

    window->txtName[0]->setText(QString::fromUtf8("Äpp °C €"));
    window->btnSaveInfo->click();
    ASSERT_TRUE(sim.waitForCommand(reqParamWrite, 2, 5000));
    const std::vector<uint8_t> name = {0xC4, 0x70, 0x70, 0x20, 0xB0, 0x43, 0x20, 0x80, 0};
    const auto writes = framesOf(reqParamWrite);
    ASSERT_GE(writes.size(), 2u);
    EXPECT_EQ(writes[0].data, (std::vector<uint8_t>{50, 0, 8, 0, 'R', 'e', 'd', ' ', 'o', 'n', 'e', 0}));
    std::vector<uint8_t> nameWrite = {30, 0, 9, 0};
    nameWrite.insert(nameWrite.end(), name.begin(), name.end());
    EXPECT_EQ(writes[1].data, nameWrite);
    EXPECT_EQ(writes.size(), 2u);
    EXPECT_TRUE(pumpUntil([&] { return sim.model().eeprom(30, name.size()) == name; }))
        << "the ECU holds the name as typed";
    EXPECT_TRUE(prompts.seen.empty());
}

TEST_F(MainWindowOnPty, ThePollAsksForLiveRecordsAtTheChosenIntervalAndTheyReachTheLiveTable) {
    ecusim::LiveValues engine = ecusim::defaultLiveValues();
    engine.rpm = 3456;
    engine.lambdaHundredths = 93;
    engine.warningBits = 0x8001;
    sim.model().setLiveMoving(false);
    sim.model().setLiveValues(engine);

    window->ComboRefresh->setCurrentIndex(2); // "50"
    window->ComboRefresh_Click();
    EXPECT_EQ(window->TimerRequestData->interval(), 50);
    connectAt("115200");
    ASSERT_TRUE(pumpUntil([&] { return liveRecords >= 5; }));
    const auto polls = framesOf(reqLiveData);
    ASSERT_GE(polls.size(), 5u);
    for (const auto& p : polls)
        EXPECT_EQ(p.data, std::vector<uint8_t>{1});
    EXPECT_GE(window->BytesReceived, 5 * 36);

    EXPECT_EQ(parameterTable[0].raw, 3456);
    EXPECT_DOUBLE_EQ(parameterTable[6].value, 0.93);
    EXPECT_EQ(parameterTable[24].raw, 0x8001);
    window->Timer1_Timer();
    EXPECT_EQ(window->lblBytesRec->text(), QString::number(window->BytesReceived));
    EXPECT_EQ(window->imgStatus2Led[0]->picture(), ledGreen) << "warning word from the ECU";
    EXPECT_EQ(window->imgStatus2Led[15]->picture(), ledGreen);
    EXPECT_EQ(window->imgStatus2Led[1]->picture(), ledGrey);
}

TEST_F(MainWindowOnPty, AnEditedChannelFileIsReportedAtStartAndItsChannelsStillShowTheEngine) {
    // The program starts again over the shipped channel file edited as a user does: lines
    // deleted or emptied, a scale that is no number or reads as 0. The next start seeds the
    // shipped file again.
    window.reset();
    const QString file = programFile(parameterSettingsFileName);
    const auto reseed = qScopeGuard([&] { QFile::remove(file); });
    QFile seed(":/seed/" + parameterSettingsFileName);
    ASSERT_TRUE(seed.open(QIODevice::ReadOnly));
    QStringList lines = QString::fromLatin1(seed.readAll()).split("\r\n");
    // Section Par<channel>'s body becomes the given lines.
    const auto edit = [&](int channel, const QStringList& body) {
        const qsizetype at = lines.indexOf(QString("[Par%1]").arg(channel));
        ASSERT_TRUE(at >= 0 && lines.mid(at + 1, 5) ==
                                   QStringList({QString("name_%1").arg(channel), "\"\"", "1", "0", "9999"}));
        lines.remove(at + 1, 5);
        for (qsizetype k = 0; k < body.size(); ++k)
            lines.insert(at + 1 + k, body[k]);
    };
    edit(0, {"RPM", "rev/min"});                         // only the name and description
    edit(1, {"Water", "\"\"", "abc", "0", "9999"});      // a scale that is no number
    edit(5, {"Throttle", "", "1", "0", "9999"});         // the description emptied
    edit(7, {"Inj duty", "\"\"", "0", "9999"});          // the scale line deleted
    edit(11, {"Ign adv", "deg", "1e-400", "0", "9999"}); // a scale that reads as 0
    edit(14, {"Boost", "kPa", "0", "0", "9999"});        // a scale of 0
    // The line of section Par<channel>'s header in the file, from 1.
    const auto header = [&](int channel) { return int(lines.indexOf(QString("[Par%1]").arg(channel))) + 1; };
    QFile damaged(file);
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
    damaged.write(lines.join("\r\n").toLatin1());
    damaged.close();

    ScriptedPrompts prompts;
    parameterTable.fill(parameterRecord{}); // as the program starts: no definition yet
    window = std::make_unique<frmZorv2>();
    window->ComboPort->setCurrentIndex(0);
    QCoreApplication::processEvents();
    EXPECT_EQ(prompts.seen.size(), 1u);
    const QString shortOf =
        ": a definition has 5 lines (name, description, scale, offset, warning), this one ";
    EXPECT_EQ(prompts.seen.empty() ? QString() : prompts.seen[0].text,
              QDir::toNativeSeparators(file) +
                  ": some channel definitions cannot be read; those channels take the default scale (1), "
                  "offset (0) and warning limit (9999).\r\n\r\n" +
                  QString("line %1 (Par0)").arg(header(0)) + shortOf + "2\r\n" +
                  QString("line %1 (Par1, scale): \"abc\" is not a valid number\r\n").arg(header(1) + 3) +
                  QString("line %1 (Par7)").arg(header(7)) + shortOf + "4\r\n" +
                  QString("line %1 (Par11, scale): \"1e-400\" reads as 0, which shows every value as 0\r\n")
                      .arg(header(11) + 3) +
                  QString("line %1 (Par14, scale): \"0\" reads as 0, which shows every value as 0")
                      .arg(header(14) + 3))
        << (prompts.seen.empty() ? std::string() : prompts.seen[0].text.toStdString());
    const std::pair<int, const char*> names[] = {{0, "RPM"},      {1, "Water"},    {5, "Throttle"},
                                                 {7, "Inj duty"}, {11, "Ign adv"}, {14, "Boost"}};
    for (const auto& [channel, name] : names)
        EXPECT_EQ(parameterTable[size_t(channel)].name, name) << "the name stays with the default numbers";

    ecusim::LiveValues engine = ecusim::defaultLiveValues();
    engine.rpm = 3000;
    engine.channelB[ecusim::channelB::waterTemperature] = 87;
    engine.throttleHalfPercent = 80; // 40 %
    engine.injectorDuty = 5000;      // 5
    engine.advanceTenths = 155;      // 15.5 degrees
    engine.item14 = 321;
    sim.model().setLiveMoving(false);
    sim.model().setLiveValues(engine);
    connectAt("115200");
    const auto shown = [&] {
        return QStringList{window->lblValue[0]->text(),  window->lblValue[1]->text(),
                           window->lblValue[5]->text(),  window->lblValue[7]->text(),
                           window->lblValue[11]->text(), window->lblValueMux[2]->text()};
    };
    const QStringList engineShown{"3000", "87", "40", "5", numberText(15.5), "321"};
    EXPECT_TRUE(pumpUntil([&] { return shown() == engineShown; })) << shown().join(" / ").toStdString();
    EXPECT_EQ(prompts.seen.size(), 1u);
}

TEST_F(MainWindowOnPty, DisconnectStopsThePoll) {
    connectAt("57600");
    ASSERT_TRUE(pumpUntil([&] { return framesOf(reqLiveData).size() >= 2; }));
    window->btnConnect_Click();
    EXPECT_FALSE(window->Connected);
    EXPECT_FALSE(window->MSComm1->portOpen());
    EXPECT_FALSE(window->TimerRequestData->isActive());
    EXPECT_EQ(window->lblState->text(), notConnectedText);
    ASSERT_TRUE(sim.waitForConnection(false, 5000));
    sim.clearReceived();
    const int bytes = window->BytesReceived;
    pumpUntil([] { return false; }, 300);
    EXPECT_TRUE(framesOf(reqLiveData).empty()) << "no poll after Disconnect";
    window->Timer1_Timer();
    EXPECT_EQ(window->lblState->text(), notConnectedText);
    EXPECT_EQ(window->lblBytesRec->text(), QString::number(bytes));
}

TEST_F(MainWindowOnPty, APortThatCannotBeOpenedGivesTheErrorCaption) {
    setRunPortMapping(2, dir.filePath("no-such-serial-device"));
    window->ComboPort->setCurrentIndex(1);
    window->btnConnect_Click();
    static const QRegularExpression caption(
        QStringLiteral("^\\d\\d:\\d\\d:\\d\\d  Error Port not available: .*COM2"));
    EXPECT_TRUE(caption.match(window->windowTitle()).hasMatch()) << window->windowTitle().toStdString();
    EXPECT_FALSE(window->Connected);
    EXPECT_FALSE(window->MSComm1->portOpen());
    EXPECT_FALSE(window->TimerRequestData->isActive()) << "the poll is stopped";
    EXPECT_EQ(window->btnConnect->text(), "Connect");

    // The same window connects once a good port is chosen.
    window->ComboPort->setCurrentIndex(0);
    connectAt("57600");
    EXPECT_TRUE(window->TimerRequestData->isActive());
}

TEST_F(MainWindowOnPty, AHangUpClosesTheConnectionAndAFreshConnectGetsLiveValues) {
    setClock([] { return QDateTime(QDate(2024, 3, 7), QTime(14, 5, 9)); });
    int reports = 0;
    connectAt("57600");
    QObject::connect(window->MSComm1, &SerialPort::lineLost, [&] { ++reports; });
    ASSERT_TRUE(pumpUntil([&] { return liveRecords >= 2; }));
    // A read the ECU leaves unanswered, held by a still retry tick.
    window->TimerEEReadUpdater->stop();
    sim.setSilent(true);
    readParam(50, window->txtInfo[0], parText, 0, 100);
    ASSERT_FALSE(pendingEEReads.empty());

    sim.hangUp();
    ASSERT_TRUE(pumpUntil([&] { return !window->Connected; })) << window->windowTitle().toStdString();
    EXPECT_EQ(window->windowTitle(),
              systemTimeText(QTime(14, 5, 9)) +
                  "  Error Connection lost: the line hung up (device removed or closed at the other end)");
    EXPECT_FALSE(window->MSComm1->portOpen());
    EXPECT_EQ(window->MSComm1->bytesToWrite(), 0) << "no poll is left in the write buffer";
    EXPECT_FALSE(window->TimerRequestData->isActive()) << "the poll stops";
    EXPECT_TRUE(pendingEEReads.empty()) << "no read is left to retry";
    EXPECT_EQ(window->btnConnect->text(), "Connect");
    EXPECT_EQ(window->lblState->text(), notConnectedText);

    // Nothing queues up behind the lost line, and it is reported once.
    window->TimerRequestData_Timer();
    window->TimerEEReadUpdater_Timer();
    window->Timer1_Timer();
    EXPECT_EQ(window->MSComm1->bytesToWrite(), 0);
    EXPECT_EQ(window->lblState->text(), notConnectedText);
    pumpUntil([] { return false; }, 100);
    EXPECT_EQ(reports, 1);

    // The ECU is back (on a new terminal): Connect works again and live values come in.
    ecusim::EcuSimulator fresh;
    fresh.model().setLiveMoving(false);
    ecusim::LiveValues engine = ecusim::defaultLiveValues();
    engine.rpm = 2345;
    fresh.model().setLiveValues(engine);
    setRunPortMapping(1, QString::fromStdString(fresh.slavePath()));
    window->btnConnect_Click();
    ASSERT_TRUE(window->Connected) << window->windowTitle().toStdString();
    EXPECT_TRUE(window->TimerRequestData->isActive());
    liveRecords = 0;
    ASSERT_TRUE(pumpUntil([&] { return liveRecords >= 2; }));
    EXPECT_EQ(parameterTable[0].raw, 2345);
    window->btnConnect_Click();
}

// The user presses "Disconnect" in the turn of the event loop in which the port has found the
// line hung up but not yet reported it: a poll's write found the line gone, and the click, handed
// over by the window system in that turn, comes before the report queued in it. The loss is
// reported as it is without the click, and the click leaves the window disconnected: it opens
// no port, not even with the ECU back on a new line. The read left on the dead line is not sent
// on the next one.
TEST_F(MainWindowOnPty, DisconnectPressedBeforeAHangUpIsReportedReportsItAndStaysDisconnected) {
    setClock([] { return QDateTime(QDate(2024, 3, 7), QTime(14, 5, 9)); });
    window->show();
    connectAt("57600");
    ASSERT_TRUE(pumpUntil([&] { return liveRecords >= 2 && pendingEEReads.empty(); })) << "the car texts";
    std::vector<std::string> order;
    QObject::connect(window->MSComm1, &SerialPort::lineLost, [&] { order.push_back("reported"); });
    QObject::connect(window->btnConnect, &QPushButton::pressed, [&] {
        order.push_back(window->MSComm1->lossPending() ? "pressed, loss pending" : "pressed");
    });
    // Only the test's own requests from here: the poll and the reads' retry clock held still.
    window->TimerRequestData->stop();
    window->TimerEEReadUpdater->stop();
    sim.setSilent(true);
    readParam(120, window->txtInfo[0], parText, 0, 10); // the read the dead line leaves unanswered
    ASSERT_TRUE(sim.waitForCommand(reqParamRead, 3, lineTimeoutMs));
    ASSERT_EQ(pendingEEReads.size(), 1u);
    const QString deadLine = window->MSComm1->devicePath();

    sim.hangUp();
    ecusim::EcuSimulator back; // the ECU on a new line, where COM1 now leads
    setRunPortMapping(1, QString::fromStdString(back.slavePath()));
    // No event has run since the hang-up: the poll's write finds the line gone, the port reads
    // closed at once and its report waits for the event loop.
    window->TimerRequestData_Timer();
    ASSERT_TRUE(window->MSComm1->lossPending());
    ASSERT_FALSE(window->MSComm1->portOpen());
    ASSERT_TRUE(window->Connected);
    ASSERT_EQ(window->btnConnect->text(), "Disconnect");

    ASSERT_TRUE(clickThroughEventLoop(window->btnConnect, lineTimeoutMs, Qt::HighEventPriority));
    EXPECT_EQ(order, (std::vector<std::string>{"pressed, loss pending", "reported"}));
    EXPECT_EQ(window->windowTitle(),
              systemTimeText(QTime(14, 5, 9)) +
                  "  Error Connection lost: the line hung up (device removed or closed at the other end)");
    EXPECT_FALSE(window->Connected);
    EXPECT_FALSE(window->MSComm1->portOpen());
    EXPECT_EQ(window->MSComm1->devicePath(), deadLine) << "the click opened no port";
    EXPECT_EQ(window->btnConnect->text(), "Connect");
    EXPECT_FALSE(window->TimerRequestData->isActive()) << "the poll stops";
    EXPECT_EQ(window->lblState->text(), notConnectedText);
    EXPECT_TRUE(pendingEEReads.empty()) << "no read is left to retry";
    QCoreApplication::processEvents(); // the report queued at the loss finds it made
    EXPECT_EQ(order.size(), 2u) << "reported once";

    // "Connect": the new line gets the car-text reads of the connect, and nothing of the dead
    // line, however often the reads' retry clock ticks.
    ASSERT_TRUE(clickThroughEventLoop(window->btnConnect, lineTimeoutMs));
    ASSERT_TRUE(window->Connected) << window->windowTitle().toStdString();
    ASSERT_TRUE(back.waitForConnection(true, lineTimeoutMs));
    window->TimerRequestData->stop();
    ASSERT_TRUE(pumpUntil([] { return pendingEEReads.empty(); }, lineTimeoutMs)) << "the car texts";
    for (int tick = 0; tick < 4; ++tick)
        window->TimerEEReadUpdater_Timer();
    ASSERT_TRUE(markLine(back, 0));
    std::vector<std::vector<uint8_t>> reads;
    for (const ReceivedFrame& f : back.received())
        if (f.command == reqParamRead) reads.push_back(f.data);
    EXPECT_EQ(reads, (std::vector<std::vector<uint8_t>>{{50, 0, 100, 0}, {30, 0, 19, 0}}));
    window->btnConnect_Click();
}

// The pseudo-terminal held open by someone else, as another serial program holds a port.
class HeldTerminal {
  public:
    explicit HeldTerminal(const std::string& path)
        : fd_(::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK)) {}
    ~HeldTerminal() {
        if (fd_ < 0) return;
        // A terminal keeps its exclusive flag past the last close; a program lets go of it.
        ::ioctl(fd_, TIOCNXCL);
        ::close(fd_);
    }
    HeldTerminal(const HeldTerminal&) = delete;
    HeldTerminal& operator=(const HeldTerminal&) = delete;
    bool exclusive() const { return fd_ >= 0 && ::ioctl(fd_, TIOCEXCL) == 0; }

  private:
    int fd_;
};

// A serial lock file for the terminal naming another live process (this test's parent), as a
// terminal program writes it; removed again at the end.
class ForeignLockFile {
  public:
    explicit ForeignLockFile(const QString& device) {
        QString name = device.mid(QStringLiteral("/dev/").size());
        name.replace('/', '_');
        for (const QString& dir : serialLockDirectories()) {
            if (!QFileInfo(dir).isWritable()) continue;
            QFile lock(dir + "/LCK.." + name);
            if (lock.exists() || !lock.open(QIODevice::WriteOnly)) continue;
            lock.write(QByteArray::number(qint64(::getppid())).rightJustified(10) + "\n");
            path_ = lock.fileName();
            return;
        }
    }
    ~ForeignLockFile() {
        if (!path_.isEmpty()) QFile::remove(path_);
    }
    ForeignLockFile(const ForeignLockFile&) = delete;
    ForeignLockFile& operator=(const ForeignLockFile&) = delete;
    bool made() const { return !path_.isEmpty(); }

  private:
    QString path_;
};

TEST_F(MainWindowOnPty, APortHeldByAnotherProgramIsReportedAsInUse) {
    const QString device = QString::fromStdString(sim.slavePath());
    const QString inUse = QStringLiteral("  Error COM1 (%1) is in use by another program").arg(device);
    auto expectRefused = [&] {
        window->btnConnect_Click();
        EXPECT_TRUE(window->windowTitle().contains(inUse)) << window->windowTitle().toStdString();
        EXPECT_FALSE(window->windowTitle().contains("dialout")) << "not a permission problem";
        EXPECT_FALSE(window->Connected);
        EXPECT_FALSE(window->MSComm1->portOpen());
        EXPECT_EQ(window->btnConnect->text(), "Connect");
    };
    {
        SCOPED_TRACE("held exclusively");
        HeldTerminal other(sim.slavePath());
        ASSERT_TRUE(other.exclusive());
        expectRefused();
    }
    {
        SCOPED_TRACE("its lock file");
        ForeignLockFile lock(device);
        if (!lock.made()) GTEST_SKIP() << "no writable lock directory";
        expectRefused();
    }
    connectAt("57600");
    ASSERT_TRUE(pumpUntil([&] { return liveRecords >= 1; })) << "free again, the port connects";
}

TEST_F(MainWindowOnPty, TheConnectedPortIsHeldExclusively) {
    connectAt("57600");
    const int fd = ::open(sim.slavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        EXPECT_EQ(errno, EBUSY) << "another program is kept out";
    } else {
        // Root may open an exclusive terminal; the hold is still visible.
        int exclusive = 0;
        EXPECT_EQ(::ioctl(fd, TIOCGEXCL, &exclusive), 0);
        EXPECT_NE(exclusive, 0);
        ::close(fd);
    }

    // A second copy of the program on the same port is told the port is in use.
    SerialPort second;
    second.setCommPort(1);
    try {
        second.setPortOpen(true);
        ADD_FAILURE() << "two programs on one port";
    } catch (const ProgramError& e) {
        EXPECT_TRUE(e.description().contains("is in use by another program"))
            << e.description().toStdString();
    }
    EXPECT_FALSE(second.portOpen());
    EXPECT_TRUE(window->MSComm1->portOpen()) << "the first keeps its line";
    liveRecords = 0;
    ASSERT_TRUE(pumpUntil([&] { return liveRecords >= 1; }));
}

} // namespace
