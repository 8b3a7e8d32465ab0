// The flasher window against the simulated ECU on a real pseudo-terminal, its timers scaled
// down: the reboot request, the handshake and the upload of a file made by srec_cat, the
// failures, and the main window handing its port over to it.
#include "flasher/frmProg.h"

#include "data/regstrings.h"
#include "flasher/bootguard.h"
#include "flasher/srecordcheck.h"
#include "platform/clock.h"
#include "platform/prompts.h"
#include "platform/serialport.h"
#include "pty_bench.h"
#include "receive_clicks.h"
#include "support/events.h"
#include "support/fixtures.h"
#include "support/message_log.h"
#include "support/shown_boxes.h"
#include "support/srecord_files.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace {

using ecusim::BootMode;
using ecusim::BootSpeed;

constexpr quint32 firmwareAddress = 0x8000;
constexpr int flashTimeoutMs = 30000;
const QString closingText = QStringLiteral("Programmed successfully! Restarting device....");
const QString cancelText = QStringLiteral("Ohjelmointi keskeytetty! Ole hyvä ja ohjelmoi laite uudelleen.\n"
                                          "Kytke laitteesta virrat pois ja takasin päälle!\n\n");

// Runs `opened` once, on the flasher, when it has opened as the modal window: the main window's
// cmdFlash_Click runs its modal loop, so the test acts from a timer that looks every 5 ms.
// The test never hangs on the modal flasher: one still open after 120 s is closed, failing it.
class WhenFlasherOpens {
  public:
    explicit WhenFlasherOpens(std::function<void(frmProg*)> opened) {
        look_.setInterval(5);
        QObject::connect(&look_, &QTimer::timeout, [this, opened = std::move(opened)] {
            auto* flasher = qobject_cast<frmProg*>(QApplication::activeModalWidget());
            if (!flasher) return;
            look_.stop();
            seen_ = flasher;
            opened(flasher);
        });
        look_.start();
        watchdog_.setSingleShot(true);
        QObject::connect(&watchdog_, &QTimer::timeout, [this] {
            if (!seen_ || !seen_->isVisible()) return;
            ADD_FAILURE() << "the flasher was still open after 120 s";
            seen_->done(QDialog::Rejected);
        });
        watchdog_.start(120000);
    }

  private:
    QTimer look_;
    QTimer watchdog_;
    QPointer<frmProg> seen_;
};

class FlasherPty : public ::testing::Test {
  protected:
    FlasherPty() {
        resetFlasherState();
        sim.bootloader().setRestartDelayMs(100);
        setRunPortMapping(1, QString::fromStdString(sim.slavePath()));
        saveRegString(flasherRegistryKey(), "ComPort", "1");
    }
    ~FlasherPty() override {
        window.reset();
        resetFlasherState();
    }

    // The window with every timer interval scaled, a firmware file chosen.
    frmProg& open(const QByteArray& firmware, double scale) {
        {
            ScopedTimerScale scaled(scale);
            window = std::make_unique<frmProg>();
        }
        // The simulator reads the line's speed as it takes bytes off the line. The flasher's
        // pause after the request leaves it ample time, but a machine loaded by a whole test run
        // may not run it for longer still: the test makes sure it has the request before the
        // port reopens at the bootloader's speed.
        window->afterRebootRequest = [this] { sim.waitForCommand(reqBootloader, 1, lineTimeoutMs); };
        QObject::connect(window.get(), &QWidget::windowTitleChanged,
                         [this](const QString& t) { captions << t; });
        const QString path = dir.filePath(QStringLiteral("firmware.srec"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(firmware);
        file.close();
        prompts.pushText(path);
        window->btnopenFile_Click();
        return *window;
    }
    bool waitFor(const std::function<bool()>& done, int timeoutMs = flashTimeoutMs) {
        return waitForEvents(done, timeoutMs);
    }
    std::vector<QString> messages() const {
        std::vector<QString> out;
        for (const PromptRequest& r : prompts.seen)
            if (r.kind == PromptKind::Message) out.push_back(r.text);
        return out;
    }
    bool shown(const QString& message) const {
        const auto all = messages();
        return std::find(all.begin(), all.end(), message) != all.end();
    }
    bool anyTimerActive() const {
        for (QTimer* t : {window->Timerresettobootprg, window->Timersendi, window->Timersendf,
                          window->TimerSendFile, window->TimerdotNotReceived})
            if (t->isActive()) return true;
        return false;
    }

    ProgramStateGuard programState;
    ScriptedPrompts prompts;
    QTemporaryDir dir;
    ecusim::EcuSimulator sim;
    std::unique_ptr<frmProg> window;
    QStringList captions;
};

QByteArray firmwareText(const QByteArray& binary) {
    return srecCat(binary, 3, firmwareAddress);
}

TEST_F(FlasherPty, RebootAndFlashProgramsTheBinaryByteForByte) {
    const QByteArray binary = fixedFirmware(1500);
    const QByteArray text = firmwareText(binary);
    const SRecordCheck check = checkSRecords(text);
    ASSERT_TRUE(check.good());
    ASSERT_GT(check.lineCount(), 40);
    frmProg& w = open(text, 0.2);

    w.Command6_Click();
    ASSERT_TRUE(waitFor([&] { return w.currentFlashState() == 0 && w.echoText().contains(closingText); }))
        << w.windowTitle().toStdString() << " / " << w.echoText().toStdString();
    ASSERT_TRUE(sim.bootloader().waitFor(
        [](const ecusim::BootloaderState& s) { return s.mode == BootMode::firmware; }, lineTimeoutMs));

    EXPECT_EQ(w.windowTitle(), "Velkora Tuner, progress: 100%");
    EXPECT_TRUE(captions.contains("Velkora Tuner, Bootprogram started"));
    EXPECT_TRUE(captions.contains("Velkora Tuner, Sending File"));
    EXPECT_TRUE(captions.contains("Velkora Tuner, PROGRAMMED"));
    const QString dots(check.lineCount() - 1, '.');
    EXPECT_TRUE(QRegularExpression("^>+_" + QRegularExpression::escape(dots + closingText))
                    .match(w.echoText())
                    .hasMatch())
        << w.echoText().toStdString();
    EXPECT_TRUE(messages().empty());

    const std::vector<std::uint8_t> raw = sim.rawReceived();
    ASSERT_GE(raw.size(), 9u);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(raw.data()), 9).toHex(' '),
              "bb 46 00 04 56 4c 4b 34 6b");
    const ecusim::BootloaderState state = sim.bootloader().state();
    EXPECT_EQ(state.entries, 1);
    EXPECT_EQ(state.programmings, 1);
    EXPECT_GE(state.pokes, 1);
    EXPECT_EQ(state.garbledBytes, 0u);
    EXPECT_EQ(state.speeds, (std::vector<BootSpeed>{{BootMode::restarting, 115200},
                                                    {BootMode::waitingForCommand, 57600},
                                                    {BootMode::receivingLines, 57600},
                                                    {BootMode::firmware, 57600}}));
    std::vector<std::string> sent;
    for (const QByteArray& line : check.lines)
        sent.push_back(line.toStdString());
    EXPECT_EQ(state.lines, sent);
    const std::vector<std::uint8_t> image =
        sim.bootloader().flashBytes(firmwareAddress, static_cast<std::size_t>(binary.size()));
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(image.data()), static_cast<qsizetype>(image.size())),
              binary);
    EXPECT_EQ(sim.bootloader().flash().size(), static_cast<std::size_t>(binary.size()));
}

TEST_F(FlasherPty, ASilentBootloaderEndsTheWaitAfterTheCountdown) {
    sim.bootloader().setFaults({.silent = true});
    frmProg& w = open(firmwareText(fixedFirmware(300)), 0.02);
    w.Command6_Click();
    ASSERT_EQ(w.currentFlashState(), 1);
    ASSERT_TRUE(waitFor([&] { return w.currentFlashState() == 0; }));
    EXPECT_TRUE(w.echoText().endsWith("\nRestart to bootprogram failled!")) << w.echoText().toStdString();
    EXPECT_EQ(w.btnFlash->text(), "START PROGRAMMING");
    EXPECT_TRUE(w.btnFlash->isEnabled());
    EXPECT_GT(sim.bootloader().state().pokes, 10);
    EXPECT_TRUE(sim.bootloader().state().lines.empty());
    EXPECT_TRUE(messages().empty());
}

TEST_F(FlasherPty, NoAcknowledgementFailsTheProgramming) {
    sim.bootloader().setFaults({.answeredLines = 2});
    frmProg& w = open(firmwareText(fixedFirmware(600)), 0.2);
    w.Command6_Click();
    ASSERT_TRUE(waitFor([&] { return shown("Error: DOT Timeout") && w.currentFlashState() == 0; }));
    EXPECT_TRUE(captions.contains("Velkora Tuner, Programming FAILLED"));
    ASSERT_FALSE(prompts.seen.empty());
    EXPECT_EQ(prompts.seen.back().icon, MsgIcon::Critical);
    EXPECT_EQ(sim.bootloader().state().lines.size(), 3u);
    EXPECT_EQ(sim.bootloader().state().programmings, 0);
    EXPECT_EQ(w.btnFlash->text(), "START PROGRAMMING");
    EXPECT_TRUE(w.btnFlash->isEnabled());
}

TEST_F(FlasherPty, AHangUpIsEchoedThenTheFailureFollows) {
    sim.bootloader().setFaults({.hangUpAtLine = 4});
    frmProg& w = open(firmwareText(fixedFirmware(600)), 0.2);
    w.Command6_Click();
    ASSERT_TRUE(waitFor([&] { return shown("Error: DOT Timeout"); }));
    EXPECT_TRUE(w.echoText().contains(QRegularExpression("\nUpload stopped after line 4: .+\n")))
        << w.echoText().toStdString();
    const std::vector<QString> all = messages();
    EXPECT_EQ(all, (std::vector<QString>{"COM error 1001", "Error: DOT Timeout"}));
    EXPECT_TRUE(captions.contains("Velkora Tuner, Programming FAILLED"));
    EXPECT_FALSE(w.Connected);
    EXPECT_EQ(sim.bootloader().state().lines.size(), 4u);
}

// A file the bootloader would refuse, one that stops before its end record and two files
// joined with cat are refused before the device hears a byte: a line with a bad checksum, a file
// cut at the end of a line, a whole file without its end record, one broken off inside its last
// line, and two whole files in one (the device would end the programming at the first's end
// record and never take the second). So are a file that lost a data line, which the device would
// take with a hole in its program, and files made by srec_cat from no data at all.
TEST_F(FlasherPty, ABadCutOrJoinedFileIsReportedAndTheDeviceHearsNothing) {
    const QList<QByteArray> whole = checkSRecords(firmwareText(fixedFirmware(4000))).lines;
    ASSERT_GT(whole.size(), 100);
    ASSERT_TRUE(whole.last().startsWith("S8"));
    ASSERT_TRUE(whole[whole.size() - 2].startsWith("S5"));
    QList<QByteArray> withoutFifth = whole;
    withoutFifth.removeAt(4);
    QList<QByteArray> badChecksum = whole;
    QByteArray& bad = badChecksum[6];
    bad[bad.size() - 1] = bad.endsWith('0') ? '1' : '0';
    const QString noEnd =
        QStringLiteral("Firmware file firmware.srec: no end record (S7, S8 or S9). Nothing was sent.");
    auto crlf = [](const QList<QByteArray>& lines) {
        QByteArray text;
        for (const QByteArray& line : lines)
            text += line + "\r\n";
        return text;
    };
    struct Case {
        const char* what;
        QByteArray text;
        QString message;
    };
    const Case cases[] = {
        {"a bad checksum", crlf(badChecksum),
         "Firmware file firmware.srec, line 7: checksum does not match. Nothing was sent."},
        {"the first 50 lines", crlf(whole.mid(0, 50)), noEnd},
        {"all but the end record", crlf(whole.mid(0, whole.size() - 1)), noEnd},
        {"broken off inside line 51", crlf(whole.mid(0, 50)) + whole[50].left(30),
         "Firmware file firmware.srec, line 51: the last line is not a whole record, the file may be cut "
         "short. Nothing was sent."},
        {"two files joined with cat", fixtureBytes("flasher/fixtures/joined.srec"),
         "Firmware file firmware.srec, line 26: more than one end record (S7, S8 or S9). Nothing was sent."},
        {"one data line deleted (sed 5d)", crlf(withoutFifth),
         QStringLiteral("Firmware file firmware.srec, line %1: count record (S5, S6) does not match the data "
                        "records before it, lines may be missing. Nothing was sent.")
             .arg(withoutFifth.size() - 1)},
        {"only the header, count and end records", srecCat({}, 3, firmwareAddress),
         "Firmware file firmware.srec, line 3: no data record (S1, S2 or S3) before the end record. Nothing "
         "was "
         "sent."},
        {"only the header and end records",
         srecCat({}, 3, firmwareAddress, {QStringLiteral("-disable=data-count")}),
         "Firmware file firmware.srec, line 2: no data record (S1, S2 or S3) before the end record. Nothing "
         "was "
         "sent."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        prompts.seen.clear();
        const std::uint64_t bytesBefore = sim.bytesReceived();
        frmProg& w = open(c.text, 0.2);
        ASSERT_TRUE(clickThroughEventLoop(w.Command6, lineTimeoutMs)); // "REBOOT and FLASH"
        ASSERT_EQ(messages().size(), 1u);
        EXPECT_EQ(messages()[0], c.message);
        EXPECT_FALSE(w.PortOpen());
        runEventsFor(200);
        EXPECT_EQ(sim.bytesReceived(), bytesBefore);
        EXPECT_EQ(sim.bootloader().state().entries, 0);
        EXPECT_FALSE(sim.bootloader().active());
        EXPECT_FALSE(anyTimerActive());
    }
}

TEST_F(FlasherPty, CancelWhileSendingStopsTheLineAndEveryTimer) {
    frmProg& w = open(firmwareText(fixedFirmware(1500)), 0.2);
    w.Combospeed->setCurrentIndex(5); // 120 ms a line: the cancel lands mid-file
    QTimer press;
    press.setInterval(2);
    QObject::connect(&press, &QTimer::timeout, [&] {
        if (sim.bootloader().state().lines.size() < 3) return;
        press.stop();
        w.btnFlash_Click();
    });
    w.Command6_Click();
    press.start();
    ASSERT_TRUE(waitFor([&] { return !press.isActive() && w.currentFlashState() == 0; }));
    EXPECT_TRUE(w.echoText().startsWith(cancelText + ">")) << w.echoText().toStdString();
    EXPECT_EQ(w.btnFlash->text(), "START PROGRAMMING");
    EXPECT_FALSE(anyTimerActive());

    runEventsFor(300); // what was already written arrives
    const std::uint64_t heard = sim.bytesReceived();
    const std::size_t lines = sim.bootloader().state().lines.size();
    runEventsFor(3 * w.TimerdotNotReceived->interval());
    EXPECT_EQ(sim.bytesReceived(), heard);
    EXPECT_EQ(sim.bootloader().state().lines.size(), lines);
    EXPECT_LT(lines, checkSRecords(firmwareText(fixedFirmware(1500))).lines.size());
    EXPECT_TRUE(messages().empty());
    EXPECT_FALSE(captions.contains("Velkora Tuner, Programming FAILLED"));
    EXPECT_FALSE(anyTimerActive());
}

// The line goes while the flasher is connected and its loss is not reported yet when the user
// presses "Disconnect" (the button still reads so): the loss is reported, and the window stays
// disconnected, though the device's port could be opened again at once.
TEST_F(FlasherPty, DisconnectWithALostLineNotReportedYetStaysDisconnected) {
    frmProg& w = open(firmwareText(fixedFirmware(600)), 1.0);
    w.btnCon_Click();
    ASSERT_TRUE(w.Connected) << w.windowTitle().toStdString();
    ASSERT_TRUE(sim.waitForConnection(true, lineTimeoutMs));
    std::vector<std::string> order;
    QObject::connect(w.MSComm1, &SerialPort::lineLost, [&] { order.push_back("reported"); });
    QObject::connect(w.btnCon, &QPushButton::pressed, [&] {
        order.push_back(w.MSComm1->lossPending() ? "pressed, loss pending" : "pressed");
    });
    const QString deadLine = w.MSComm1->devicePath();

    sim.hangUp();
    ecusim::EcuSimulator back; // the device on a new line, where the flasher's port now leads
    setRunPortMapping(1, QString::fromStdString(back.slavePath()));
    // No event has run since the hang-up: the write finds the line gone, and the report of the
    // loss waits for the event loop.
    w.Send('i', false);
    ASSERT_TRUE(w.MSComm1->lossPending());
    ASSERT_EQ(w.btnCon->text(), "Disconnect");

    ASSERT_TRUE(clickThroughEventLoop(w.btnCon, lineTimeoutMs, Qt::HighEventPriority));
    EXPECT_EQ(order, (std::vector<std::string>{"pressed, loss pending", "reported"}));
    runEventsFor(100); // the report queued at the loss finds it made
    EXPECT_EQ(order.size(), 2u) << "reported once";
    EXPECT_FALSE(w.Connected);
    EXPECT_FALSE(w.PortOpen());
    EXPECT_EQ(w.MSComm1->devicePath(), deadLine) << "the click opened the port again";
    EXPECT_FALSE(back.waitForConnection(true, 200));
    EXPECT_EQ(w.btnCon->text(), "Connect");
    EXPECT_EQ(w.windowTitle(), "Velkora Tuner, Connect: False");
    EXPECT_EQ(messages(), std::vector<QString>{"COM error 1001"});
}

// The main window lets go of its port while the flasher is shown and takes it back after,
// when it had it.
TEST(FlasherHandOver, TheMainWindowsPortIsClosedWhileTheFlasherRunsAndReopenedAfter) {
    for (bool connected : {true, false}) {
        SCOPED_TRACE(connected ? "connected" : "disconnected");
        PtyBench bench;
        ScriptedPrompts prompts;
        resetFlasherState();
        ASSERT_TRUE(bench.connected);
        bench.window.ComboPort->setCurrentIndex(0);
        saveRegString(flasherRegistryKey(), "ComPort", "1");
        if (!connected) {
            bench.window.MSComm1->setPortOpen(false);
            ASSERT_TRUE(bench.sim.waitForConnection(false, lineTimeoutMs));
        }

        bool shownModal = false, mainOpen = true, flasherOpened = false;
        int handedPort = 0;
        const WhenFlasherOpens look([&](frmProg* flasher) {
            shownModal = true;
            mainOpen = bench.window.MSComm1->portOpen();
            handedPort = flasher->iComPort;
            flasher->btnCon_Click(); // the same device, on the flasher's own port
            flasherOpened = flasher->PortOpen();
            flasher->reject();
        });
        bench.window.cmdFlash_Click();

        EXPECT_TRUE(shownModal);
        EXPECT_FALSE(mainOpen);
        EXPECT_EQ(handedPort, 1);
        EXPECT_TRUE(flasherOpened);
        EXPECT_EQ(bench.window.MSComm1->portOpen(), connected);
        EXPECT_EQ(bench.window.Connected, connected);
        EXPECT_TRUE(bench.sim.waitForConnection(connected, lineTimeoutMs));
        if (bench.window.Connected) bench.window.btnConnect_Click();
        resetFlasherState();
    }
}

// The user who works the flasher from the main window: the file dialog gets the firmware file,
// the close question the answer the test gives (noting what the line had by then), every other
// box OK.
class FlasherUser : public PromptResponder {
  public:
    PromptAnswer answer(const PromptRequest& request) override {
        seen.push_back(request);
        if (request.kind == PromptKind::OpenFile) return {MsgAnswer::OK, file};
        if (request.buttons == MsgButtons::YesNo) {
            questions << request.text;
            if (onQuestion) onQuestion();
            return {closeAnswer, {}};
        }
        if (request.kind == PromptKind::Message) {
            messages << request.text;
            if (onMessage) onMessage();
        }
        return {MsgAnswer::OK, {}};
    }
    // Writes the firmware where the file dialog chooses it.
    bool chooseFirmware(const QTemporaryDir& dir, const QByteArray& text) {
        file = dir.filePath(QStringLiteral("firmware.srec"));
        QFile f(file);
        return f.open(QIODevice::WriteOnly) && f.write(text) == text.size();
    }

    QString file;
    MsgAnswer closeAnswer = MsgAnswer::No;
    std::vector<PromptRequest> seen;
    QStringList questions;
    QStringList messages;
    std::function<void()> onQuestion;
    std::function<void()> onMessage;
};

// The connected main window, set to hand its port to the flasher, whose bootloader comes up
// shortly after the reboot request.
void prepareHandOver(PtyBench& bench) {
    resetFlasherState();
    bench.sim.bootloader().setRestartDelayMs(100);
    bench.window.ComboPort->setCurrentIndex(0);
    saveRegString(flasherRegistryKey(), "ComPort", "1");
}

class FlasherCloseDuringUpload : public ::testing::TestWithParam<MsgAnswer> {};

// "Flash programmer" from the connected main window, "REBOOT and FLASH", and the flasher's close
// at a fifth of the upload, twice (a second click while the question is up): one question.
// No: the upload goes on, every line is acknowledged and the device says it is programmed.
// Yes: nothing more reaches the device after the answer, the echo box and then the main window
// say the firmware was not written whole, and the device waits in its bootloader.
TEST_P(FlasherCloseDuringUpload, AsksFirstAndDoesWhatTheAnswerSays) {
    PtyBench bench;
    ASSERT_TRUE(bench.connected);
    prepareHandOver(bench);
    QTemporaryDir dir;
    const QByteArray text = firmwareText(fixedFirmware(4000));
    const SRecordCheck check = checkSRecords(text);
    ASSERT_TRUE(check.good());
    const int total = check.lineCount();
    ASSERT_GT(total, 100);
    FlasherUser user;
    ASSERT_TRUE(user.chooseFirmware(dir, text));
    user.closeAnswer = GetParam();
    Prompts::setResponder(&user);

    QPointer<frmProg> flasher;
    bool closed = false;
    QString echoAtClose;
    int sentAtAnswer = -1;
    std::uint64_t heardAtAnswer = 0, heardAtReport = 0;
    QString mainCaptionAtReport;
    bool portOpenAtReport = true;
    user.onQuestion = [&] {
        // What the flasher wrote until now reaches the device; nothing may follow it.
        sentAtAnswer = flasher->linesSent();
        EXPECT_TRUE(bench.sim.bootloader().waitFor(
            [&](const ecusim::BootloaderState& s) { return int(s.lines.size()) >= sentAtAnswer; },
            lineTimeoutMs));
        heardAtAnswer = bench.sim.bytesReceived();
    };
    user.onMessage = [&] {
        heardAtReport = bench.sim.bytesReceived();
        mainCaptionAtReport = bench.window.windowTitle();
        portOpenAtReport = bench.window.MSComm1->portOpen();
    };

    const WhenFlasherOpens look([&](frmProg* shown) {
        flasher = shown;
        shown->afterRebootRequest = [&] { bench.sim.waitForCommand(reqBootloader, 1, lineTimeoutMs); };
        userClick(shown->btnopenFile); // the user chooses the file
        QObject::connect(shown, &QWidget::windowTitleChanged, shown, [&, shown] {
            if (closed || shown->currentFlashState() != 3 || shown->progress() < 20) return;
            closed = true;
            for (int i = 0; i < 2; ++i)
                QMetaObject::invokeMethod(shown, &QWidget::close, Qt::QueuedConnection);
        });
        QObject::connect(shown, &QDialog::finished, shown, [&, shown] { echoAtClose = shown->echoText(); });
        postClick(shown->Command6); // "REBOOT and FLASH"
    });
    // Once the programming has ended well (the answer was No), the user closes the window.
    QTimer closeWhenDone;
    closeWhenDone.setInterval(20);
    QObject::connect(&closeWhenDone, &QTimer::timeout, [&] {
        if (flasher && closed && flasher->currentFlashState() == 0 &&
            flasher->echoText().contains(closingText))
            flasher->close();
    });
    closeWhenDone.start();
    bench.window.cmdFlash_Click();
    Prompts::setResponder(nullptr);

    ASSERT_TRUE(closed) << "the upload never reached a fifth of the file";
    ASSERT_EQ(user.questions.size(), 1) << user.questions.join(" | ").toStdString();
    EXPECT_TRUE(
        QRegularExpression("^Programming is running: \\d+ of " + QString::number(total) +
                           " lines of the firmware are sent\\. Closing stops it and leaves the ECU in its "
                           "bootloader with part of the firmware\\. Close anyway\\?$")
            .match(user.questions[0])
            .hasMatch())
        << user.questions[0].toStdString();
    EXPECT_TRUE(bench.window.MSComm1->portOpen()) << "the main window took its port back";
    const ecusim::BootloaderState state = bench.sim.bootloader().state();
    if (GetParam() == MsgAnswer::No) {
        std::vector<std::string> sent;
        for (const QByteArray& line : check.lines)
            sent.push_back(line.toStdString());
        EXPECT_EQ(state.lines, sent);
        EXPECT_TRUE(state.refusedLines.empty());
        EXPECT_EQ(state.programmings, 1);
        EXPECT_TRUE(
            QRegularExpression("^>+_" + QRegularExpression::escape(QString(total - 1, '.') + closingText))
                .match(echoAtClose)
                .hasMatch())
            << echoAtClose.toStdString();
        EXPECT_TRUE(user.messages.isEmpty()) << user.messages.join(" | ").toStdString();
    } else {
        const QString notWritten =
            QStringLiteral("Firmware not written whole: the programming stopped after %1 of "
                           "%2 lines. The ECU waits in its bootloader with part of the "
                           "firmware; program it again.")
                .arg(sentAtAnswer)
                .arg(total);
        ASSERT_GT(sentAtAnswer, 0);
        EXPECT_LT(sentAtAnswer, total);
        EXPECT_EQ(int(state.lines.size()), sentAtAnswer) << "lines reached the device after the answer";
        EXPECT_EQ(heardAtReport, heardAtAnswer) << "bytes reached the device after the answer";
        EXPECT_EQ(state.programmings, 0);
        EXPECT_EQ(state.mode, BootMode::receivingLines);
        EXPECT_TRUE(echoAtClose.startsWith(cancelText)) << echoAtClose.toStdString();
        // The device's acknowledgement of the last line may follow it.
        EXPECT_TRUE(echoAtClose.contains("\n" + notWritten + "\n")) << echoAtClose.toStdString();
        EXPECT_EQ(user.messages, QStringList{notWritten});
        EXPECT_FALSE(portOpenAtReport) << "said after the main window took the port back";
        EXPECT_EQ(mainCaptionAtReport, notWritten.section(". ", 0, 0));
    }
    resetFlasherState();
}

INSTANTIATE_TEST_SUITE_P(Answers, FlasherCloseDuringUpload, ::testing::Values(MsgAnswer::No, MsgAnswer::Yes),
                         [](const auto& info) { return info.param == MsgAnswer::No ? "No" : "Yes"; });

// "Flash programmer" from the connected main window, "REBOOT and FLASH", and the flasher's close
// at a fifth of the upload, asked in the real box and left unanswered while the programming ends:
// by the device's closing text, or by the watchdog once the bootloader stops acknowledging. The
// question goes with the programming and the close goes on. After the failure, "Error: DOT
// Timeout" and then the main window's report are read, the warning in its caption from the
// first of them on, before the main window takes its port back; its first poll goes out with the
// warning still in its caption. After the closing text the main window says, in its caption and
// once in the message log, that the firmware was programmed.
enum class UploadEnd { programmed, dotTimeout };

class FlasherQuestionLeftOpen : public ::testing::TestWithParam<UploadEnd> {};

TEST_P(FlasherQuestionLeftOpen, EndsWithTheProgrammingAndTheReportComesBeforeThePortIsTakenBack) {
    const bool fails = GetParam() == UploadEnd::dotTimeout;
    PtyBench bench;
    ASSERT_TRUE(bench.connected);
    prepareHandOver(bench);
    QTemporaryDir dir;
    const QByteArray text = firmwareText(fixedFirmware(3000));
    const SRecordCheck check = checkSRecords(text);
    ASSERT_TRUE(check.good());
    const int total = check.lineCount();
    const int acknowledged = total / 2;
    if (fails) bench.sim.bootloader().setFaults({.answeredLines = acknowledged});
    FlasherUser user;
    ASSERT_TRUE(user.chooseFirmware(dir, text));
    Prompts::setResponder(&user);
    const qsizetype logBefore = messageLogLines(currentDateTime()).size();

    QPointer<frmProg> flasher;
    QString question;
    bool asked = false, questionShown = false, questionOpenAtMessage = false;
    QStringList captionsAtMessages;
    std::vector<bool> portOpenAtMessages;
    user.onMessage = [&] {
        questionOpenAtMessage = questionOpenAtMessage || shownMessageBox(question);
        captionsAtMessages << bench.window.windowTitle();
        portOpenAtMessages.push_back(bench.window.MSComm1->portOpen());
    };
    const WhenFlasherOpens look([&](frmProg* shown) {
        flasher = shown;
        shown->afterRebootRequest = [&] { bench.sim.waitForCommand(reqBootloader, 1, lineTimeoutMs); };
        userClick(shown->btnopenFile); // the user chooses the file
        QObject::connect(shown, &QWidget::windowTitleChanged, shown, [&, shown] {
            if (asked || shown->currentFlashState() != 3 || shown->progress() < 20) return;
            asked = true;
            // The user's click on the close button, answered by nobody.
            QTimer::singleShot(0, shown, [&, shown] {
                question = shown->closeDuringProgrammingText();
                Prompts::setResponder(nullptr);
                shown->close();
                Prompts::setResponder(&user);
                questionShown = shownMessageBox(question);
            });
        });
        postClick(shown->Command6); // "REBOOT and FLASH"
    });
    // A question that stays up once the programming has ended keeps the flasher open: it fails
    // the test after a few seconds, and the flasher is closed.
    QElapsedTimer endedFor;
    QTimer stuck;
    stuck.setInterval(50);
    QObject::connect(&stuck, &QTimer::timeout, [&] {
        if (!flasher || !asked || flasher->currentFlashState() != 0) return endedFor.invalidate();
        if (!endedFor.isValid()) endedFor.start();
        if (!endedFor.hasExpired(5000)) return;
        stuck.stop();
        ADD_FAILURE() << "the flasher stayed open under its question after the programming ended";
        flasher->done(QDialog::Rejected);
    });
    stuck.start();
    // The first poll of the main window once it has its port back.
    QString captionAtFirstPoll;
    QObject::connect(bench.window.TimerRequestData, &QTimer::timeout, &bench.window, [&] {
        if (captionAtFirstPoll.isEmpty()) captionAtFirstPoll = bench.window.windowTitle();
    });
    bench.window.cmdFlash_Click();

    ASSERT_TRUE(asked) << "the upload never reached a fifth of the file";
    EXPECT_TRUE(questionShown) << "the real box did not open";
    EXPECT_TRUE(user.questions.isEmpty()) << "answered: " << user.questions.join(" | ").toStdString();
    EXPECT_FALSE(questionOpenAtMessage) << "a box opened while the question was still up";
    EXPECT_FALSE(shownMessageBox(question)) << "the question outlived the flasher";
    EXPECT_TRUE(bench.window.MSComm1->portOpen()) << "the main window did not take its port back";
    const ecusim::BootloaderState state = bench.sim.bootloader().state();
    if (!fails) {
        EXPECT_EQ(state.programmings, 1);
        EXPECT_TRUE(user.messages.isEmpty()) << user.messages.join(" | ").toStdString();
        const QString programmed = QStringLiteral(
            "Firmware programmed: the ECU reported firmware.srec programmed and restarts with it");
        EXPECT_EQ(bench.window.windowTitle().toStdString(), programmed.toStdString());
        const QStringList logged = messageLogLines(currentDateTime()).mid(logBefore);
        EXPECT_EQ(logged.filter(programmed).size(), 1) << logged.join('\n').toStdString();
        EXPECT_TRUE(waitForEvents([&] { return !captionAtFirstPoll.isEmpty(); }, lineTimeoutMs)) << "no poll";
        EXPECT_EQ(captionAtFirstPoll.toStdString(), programmed.toStdString());
        Prompts::setResponder(nullptr);
        bench.window.btnConnect_Click();
        resetFlasherState();
        return;
    }
    const QString notWritten =
        QStringLiteral("Firmware not written whole: the programming stopped after %1 of "
                       "%2 lines. The ECU waits in its bootloader with part of the "
                       "firmware; program it again.")
            .arg(acknowledged + 1)
            .arg(total);
    const QString warning = notWritten.section(". ", 0, 0);
    EXPECT_EQ(state.programmings, 0);
    EXPECT_EQ(user.messages, (QStringList{"Error: DOT Timeout", notWritten}));
    EXPECT_EQ(portOpenAtMessages, (std::vector<bool>{false, false})) << "said after the port was taken back";
    EXPECT_EQ(captionsAtMessages, (QStringList{warning, warning})) << "a box came before the warning";
    EXPECT_EQ(bench.window.windowTitle().toStdString(), warning.toStdString())
        << "the reconnect took the warning out of the caption";
    EXPECT_TRUE(waitForEvents([&] { return !captionAtFirstPoll.isEmpty(); }, lineTimeoutMs)) << "no poll";
    EXPECT_EQ(captionAtFirstPoll.toStdString(), warning.toStdString());
    Prompts::setResponder(nullptr);
    bench.window.btnConnect_Click();
    resetFlasherState();
}

INSTANTIATE_TEST_SUITE_P(Ends, FlasherQuestionLeftOpen,
                         ::testing::Values(UploadEnd::programmed, UploadEnd::dotTimeout),
                         [](const auto& info) {
                             return info.param == UploadEnd::programmed ? "Programmed" : "DotTimeout";
                         });

// "Flash programmer" from the connected main window and "REBOOT and FLASH": the ECU restarts into
// a bootloader that never answers, and the user closes the flasher while it still pokes. The main
// window says that the ECU was asked into its bootloader and no firmware was sent, and what to do,
// before it takes its port back.
TEST(FlasherHandOver, ClosedBeforeTheRequestedBootloaderAnsweredTheMainWindowSaysWhereTheEcuMayBe) {
    PtyBench bench;
    ASSERT_TRUE(bench.connected);
    prepareHandOver(bench);
    bench.sim.bootloader().setFaults({.silent = true});
    QTemporaryDir dir;
    FlasherUser user;
    ASSERT_TRUE(user.chooseFirmware(dir, firmwareText(fixedFirmware(300))));
    Prompts::setResponder(&user);
    QString mainCaptionAtReport;
    bool portOpenAtReport = true;
    user.onMessage = [&] {
        if (!mainCaptionAtReport.isEmpty()) return;
        mainCaptionAtReport = bench.window.windowTitle();
        portOpenAtReport = bench.window.MSComm1->portOpen();
    };

    QPointer<frmProg> flasher;
    const WhenFlasherOpens look([&](frmProg* shown) {
        flasher = shown;
        shown->afterRebootRequest = [&] { bench.sim.waitForCommand(reqBootloader, 1, lineTimeoutMs); };
        userClick(shown->btnopenFile); // the user chooses the file
        postClick(shown->Command6);    // "REBOOT and FLASH"
    });
    // The user closes the flasher once the restarted device has heard its pokes unanswered.
    bool closedWaiting = false;
    QTimer closeWhenPoked;
    closeWhenPoked.setInterval(5);
    QObject::connect(&closeWhenPoked, &QTimer::timeout, [&] {
        if (!flasher || flasher->currentFlashState() != 1 || bench.sim.bootloader().state().pokes < 3) return;
        closeWhenPoked.stop();
        closedWaiting = true;
        flasher->close();
    });
    closeWhenPoked.start();
    bench.window.cmdFlash_Click();
    Prompts::setResponder(nullptr);

    const QString notSent = QStringLiteral("Firmware not sent: the ECU was asked to restart into its "
                                           "bootloader, and the flasher closed before the "
                                           "bootloader answered. No firmware was sent. If the ECU does not "
                                           "answer, switch it off and on, or open the "
                                           "flasher and program it.");
    ASSERT_TRUE(closedWaiting) << "the flasher never waited for the restart it asked for";
    ASSERT_FALSE(user.messages.isEmpty());
    EXPECT_EQ(user.messages[0], notSent);
    EXPECT_EQ(mainCaptionAtReport, notSent.section(". ", 0, 0));
    EXPECT_FALSE(portOpenAtReport) << "said after the main window took the port back";
    EXPECT_TRUE(bench.window.MSComm1->portOpen()) << "the main window took its port back";
    const ecusim::BootloaderState state = bench.sim.bootloader().state();
    EXPECT_EQ(state.entries, 1);
    EXPECT_TRUE(state.lines.empty());
    EXPECT_EQ(state.programmings, 0);
    resetFlasherState();
}

// The flasher opened by a click taken while a live record is handled opens once that handling
// has returned, and a box raised while it is open is shown while it is open: a bootloader that
// stops acknowledging ends the programming with "Error: DOT Timeout", raised in the middle of
// the upload and shown once the upload has returned, while the user is still in the flasher; the
// main window's caption already says where the ECU was left.
TEST(FlasherHandOver, OpenedByAClickDuringAReceiveItShowsTheBoxesRaisedWhileItIsOpen) {
    PtyBench bench;
    ScriptedPrompts prompts;
    resetFlasherState();
    ASSERT_TRUE(bench.connected);
    bench.window.ComboPort->setCurrentIndex(0);
    saveRegString(flasherRegistryKey(), "ComPort", "1");
    bench.sim.bootloader().setRestartDelayMs(100);
    bench.sim.bootloader().setFaults({.answeredLines = 2});
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("firmware.srec"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(firmwareText(fixedFirmware(600)));
    file.close();
    bench.window.show();
    bench.window.TimerRequestData->setInterval(10);
    bench.window.TimerRequestData->start();
    const ScopedTimerScale scaled(0.2); // the flasher's timers
    ReceiveClicks clicks(bench.window);
    const auto timedOut = [&] {
        for (const PromptRequest& r : prompts.seen)
            if (r.text == QStringLiteral("Error: DOT Timeout")) return true;
        return false;
    };

    bool opened = false, failed = false, shownWhileOpen = false;
    QString mainCaptionWhileOpen;
    const WhenFlasherOpens look([&](frmProg* flasher) {
        opened = true;
        flasher->afterRebootRequest = [&] { bench.sim.waitForCommand(reqBootloader, 1, lineTimeoutMs); };
        prompts.pushText(path);
        userClick(flasher->btnopenFile); // the user chooses the file
        flasher->Command6_Click();
        failed = waitForEvents([&] { return flasher->currentFlashState() == 0; }, flashTimeoutMs);
        // The user reads the box in the flasher (the watchdog closes no window).
        shownWhileOpen = waitForEvents(timedOut, lineTimeoutMs);
        mainCaptionWhileOpen = bench.window.windowTitle();
        flasher->reject();
    });
    ASSERT_TRUE(clicks.clickDuringReceive(bench.window.cmdFlash));
    EXPECT_TRUE(waitForEvents([&] { return opened && !QApplication::activeModalWidget(); }, flashTimeoutMs));
    bench.window.TimerRequestData->stop();

    EXPECT_TRUE(opened);
    EXPECT_TRUE(failed);
    EXPECT_TRUE(shownWhileOpen) << "held until the flasher closed";
    EXPECT_EQ(bench.sim.bootloader().state().programmings, 0);
    EXPECT_TRUE(runQueuedPrompts());
    QStringList texts;
    for (const PromptRequest& r : prompts.seen)
        texts << r.text;
    // Once the flasher has closed, the main window says what the failed programming left.
    ASSERT_EQ(texts.size(), 3) << texts.join(" | ").toStdString();
    EXPECT_EQ(texts.mid(0, 2), (QStringList{"Open FLASH or EEPROM file", "Error: DOT Timeout"}));
    EXPECT_TRUE(texts[2].startsWith("Firmware not written whole: ")) << texts[2].toStdString();
    EXPECT_EQ(mainCaptionWhileOpen.toStdString(), texts[2].section(". ", 0, 0).toStdString());
    resetFlasherState();
}

} // namespace
