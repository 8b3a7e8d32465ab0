// The flasher window: its controls, its port and the registry value that remembers it, the
// bootloader dialogue on an in-memory line (exact writes, sleeps and event pumps), and its
// failures.
#include "flasher/frmProg.h"

#include "basic/datetext.h"
#include "data/regstrings.h"
#include "flasher/bootguard.h"
#include "flasher_bench.h"
#include "platform/comports.h"
#include "platform/pacer.h"
#include "support/events.h"
#include "support/separators.h"
#include "support/shown_boxes.h"
#include "support/srecord_files.h"
#include "support/user_input.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <functional>
#include <gtest/gtest.h>
#include <optional>

namespace {

// Runs the flasher window against a scripted bootloader by calling its click and timer handlers
// directly, so each step of the dialogue happens when a test says so. A run goes from choosing a
// file, through connecting or the reboot request, to the "i" and "f" pokes and then the upload,
// which pumps events while it waits for answers. Tests steer the middle of an upload by queuing
// work from the device's onLine, which those pumps then run. The registry and the prompt responder
// outlive a window, so they are set up before the step that reads them.
const QString rebootFrame = QStringLiteral("write BB 46 00 04 56 4C 4B 34 6B");
const QString closingText = QStringLiteral("Programmed successfully! Restarting device....");
// Cancelling puts this text in front of the echo, not behind it, so the tests look for it with
// startsWith(), followed by what the dialogue had echoed until then.
const QString cancelText = QStringLiteral("Ohjelmointi keskeytetty! Ole hyvä ja ohjelmoi laite uudelleen.\n"
                                          "Kytke laitteesta virrat pois ja takasin päälle!\n\n");

// Words a write as the recording pacer's table does, for example "write 69" for the byte 'i', so
// that writes, sleeps and pumps can be compared in one ordered list.
std::string writeRow(const QByteArray& bytes) {
    return "write " + hexText(bytes);
}

class Flasher : public ::testing::Test {
  protected:
    FlasherBench bench;
    // Builds the window on first use and again after bench.window.reset(). Registry values that
    // the window reads as it loads must therefore be saved before the first call.
    frmProg& w() { return bench.open(); }
    // The countdown, the two pokes, the upload's start and the watchdog. A timer added to the
    // window has to be added here too, or the tests that expect nothing left running would not
    // notice it.
    std::vector<QTimer*> timers() {
        return {w().Timerresettobootprg, w().Timersendi, w().Timersendf, w().TimerSendFile,
                w().TimerdotNotReceived};
    }
    bool anyTimerActive() {
        for (QTimer* t : timers())
            if (t->isActive()) return true;
        return false;
    }
};

TEST_F(Flasher, LoadTakesThePortFromTheRegistryOrPortTwo) {
    struct Case {
        const char* stored;
        const char* box;
    };
    // Text that does not begin with a number other than zero gives port 2, while "12x" stays as it
    // was typed. The load also writes the outcome back, so the registry and the box agree
    // afterwards even when nothing was stored.
    const Case cases[] = {{"", "2"}, {"0", "2"}, {"abc", "2"}, {"7", "7"}, {"12x", "12x"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        saveRegString(flasherRegistryKey(), "ComPort", c.stored);
        frmProg window;
        window.iComPort = 4; // the main window's port never shows
        EXPECT_EQ(window.txtComPort->text(), c.box);
        EXPECT_EQ(getRegString(flasherRegistryKey(), "ComPort").toText(), c.box);
        EXPECT_FALSE(window.PortOpen());
    }
}

TEST_F(Flasher, ControlsCarryTheirDesignTexts) {
    frmProg& f = w();
    EXPECT_NE(qobject_cast<QDialog*>(&f), nullptr);
    EXPECT_EQ(f.objectName(), "frmProg");
    EXPECT_EQ(f.windowTitle(), "Penrak Flash Programmer");
    EXPECT_EQ(f.Frame1->title(), "Com settings");
    EXPECT_EQ(f.btnCon->text(), "Connect");
    EXPECT_EQ(f.txtComPort->toolTip(), "Com Port number");
    EXPECT_EQ(f.txtSpeed->text(), "57600");
    EXPECT_EQ(f.txtSpeed->toolTip(), "Port speed: 38400, 57600,76800");
    EXPECT_EQ(f.txtRefresh->text(), "333");
    EXPECT_TRUE(f.txtRefresh->isHidden());
    EXPECT_EQ(f.btnFlash->text(), "START PROGRAMMING");
    EXPECT_FALSE(f.btnFlash->isEnabled());
    EXPECT_EQ(f.Command6->text(), "REBOOT and FLASH");
    EXPECT_FALSE(f.Command6->isEnabled());
    EXPECT_EQ(f.Command5->text(), "Help");
    EXPECT_EQ(f.lblFilename->text(), "");
    EXPECT_EQ(f.btnopenFile->text(), "browse");
    EXPECT_EQ(f.Label1->text(), "Speed:");
    EXPECT_EQ(f.Command4->text(), "Clear screen");
    // These three buttons stay hidden, but their handlers still work and are called directly in
    // TheWindowsOwnSenders.
    for (auto [button, text] : {std::pair{f.Command1, "f"}, {f.Command2, "g"}, {f.Command3, "sFile"}}) {
        EXPECT_EQ(button->text(), text);
        EXPECT_TRUE(button->isHidden());
    }
    QStringList items;
    for (int i = 0; i < f.Combospeed->count(); ++i)
        items << f.Combospeed->itemText(i);
    EXPECT_EQ(items,
              QStringList({"AUTO  - fastest", "20  - fastest", "40", "60  - normal", "80", "100 - slowest"}));
    EXPECT_EQ(f.Combospeed->currentIndex(), 0);
    EXPECT_EQ(f.currentFlashState(), 0);
    EXPECT_EQ(f.secondsLeft(), 60);

    // The bench builds its window at a timer scale of a million, which would distort the
    // intervals. A second window made at scale 1 shows the real ones, in milliseconds.
    ScopedTimerScale real(1.0);
    frmProg unscaled;
    std::vector<int> intervals;
    for (QTimer* t : {unscaled.Timerresettobootprg, unscaled.Timersendi, unscaled.Timersendf,
                      unscaled.TimerSendFile, unscaled.TimerdotNotReceived}) {
        intervals.push_back(t->interval());
        EXPECT_FALSE(t->isActive());
    }
    // In the order of the list above: the countdown ticks once a second, "i" is sent every 5 ms,
    // "f" every 333 ms, the upload starts a second after it is armed, and the watchdog allows 3
    // seconds.
    EXPECT_EQ(intervals, (std::vector<int>{1000, 5, 333, 1000, 3000}));
}

// Return typed in the port or speed box presses no button: the window has no default button,
// so it neither connects nor starts anything, and the typing stays.
TEST_F(Flasher, ReturnInABoxPressesNoButton) {
    frmProg& f = w();
    f.show();
    int clicks = 0;
    // A dialog's push buttons are auto-default in Qt unless told otherwise, so Return in a line
    // edit could click one. Counting the clicks of all the buttons, hidden ones too, catches that
    // whichever button it would be.
    for (QPushButton* button : f.findChildren<QPushButton*>())
        QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });
    for (QLineEdit* box : {f.txtComPort, f.txtSpeed}) {
        SCOPED_TRACE(box->objectName().toStdString());
        box->setFocus();
        // Selecting first makes the typed 5 replace the old text, so the box must read exactly "5"
        // afterwards.
        box->selectAll();
        typeKeysInto(box, QStringLiteral("5"));
        // Qt reports the main Return key and the keypad's Enter as different keys, and a dialog
        // treats both as a press of its default button.
        for (int key : {Qt::Key_Return, Qt::Key_Enter})
            pressKey(box, key);
        QCoreApplication::processEvents();
        EXPECT_EQ(box->text(), "5");
    }
    EXPECT_EQ(clicks, 0);
    EXPECT_FALSE(f.Connected);
    // Still visible means that Return did not accept or reject the dialog either.
    EXPECT_TRUE(f.isVisible());
}

TEST_F(Flasher, HelpShowsItsFifteenLinesAndClearScreenEmptiesTheEcho) {
    w().Command5_Click();
    ASSERT_EQ(bench.prompts.seen.size(), 1u);
    const PromptRequest& help = bench.prompts.seen[0];
    EXPECT_EQ(help.icon, MsgIcon::Information);
    const QStringList lines = help.text.split("\r\n");
    ASSERT_EQ(lines.size(), 15);
    EXPECT_EQ(lines[0], "Käyttöohje ");
    EXPECT_EQ(lines[5], "Connect: Error/false tilanteessa tarkista nopeus, portti  ja kytkentä");
    EXPECT_EQ(lines[11], "Programmed successfully! Restarting device....");
    EXPECT_EQ(lines[14], "Speed-valikosta voidaan muutta ohjelmoinnin nopeutta. Hitain on aina varmin.");

    bench.connect();
    // The byte E4 is not valid UTF-8 on its own. The echo has to take bytes as Latin-1, where it
    // is the letter ä, or the device's text would be garbled.
    bench.port->feed("abc\xe4");
    EXPECT_EQ(w().echoText(), QString::fromLatin1("abc\xe4"));
    w().Command4_Click();
    EXPECT_EQ(w().echoText(), "");
}

TEST_F(Flasher, ConnectToAMissingDeviceBlocksTheLineUntilAnOpenSucceeds) {
    saveRegString(flasherRegistryKey(), "ComPort", "7");
    // Port 7 is mapped to a path in the temporary directory where no file exists, so the open
    // fails the same way on any machine, whatever ports it has.
    setRunPortMapping(7, bench.dir.filePath("no-such-tty"));
    const QDateTime now(QDate(2026, 3, 5), QTime(14, 7, 59));
    // The failure caption carries the time of day, so the clock is held still for the comparison.
    setClock([now] { return now; });
    // A window of its own and not the bench's, because the bench swaps in an in-memory port at
    // once, and here the window's own port has to be the one that fails to open.
    frmProg window;
    window.btnCon_Click();
    const QString failure = QStringLiteral("Velkora Tuner, Connect:   Error ") + systemTimeText(now.time());
    EXPECT_TRUE(window.windowTitle().startsWith(failure)) << window.windowTitle();
    // The wording of the description depends on the system, so it is enough that some text follows
    // the time.
    EXPECT_GT(window.windowTitle().size(), failure.size()); // the description follows
    EXPECT_FALSE(window.Connected);
    EXPECT_TRUE(portErrorFlag);
    EXPECT_EQ(window.btnCon->text(), "Connect");

    // While the flag stands nothing is written or taken, even on a line that is open.
    auto* line = new MemorySerialPort(&window);
    // Changing the port does not clear portErrorFlag, which belongs to no single window or port.
    // The line is opened directly, past the window, so that the flag alone can be what holds the
    // bytes back.
    window.setMSComm1(line);
    line->setPortOpen(true);
    window.Send('i', false);
    window.SendPacket('x');
    line->feed(">");
    EXPECT_TRUE(line->takeWritten().isEmpty());
    EXPECT_EQ(window.echoText(), "");

    // Closed again so that the click has a port to open. The successful open is what clears the
    // flag.
    line->setPortOpen(false);
    window.btnCon_Click();
    EXPECT_FALSE(portErrorFlag);
    EXPECT_TRUE(window.Connected);
    EXPECT_EQ(window.windowTitle(), "Velkora Tuner, Connect: True");
    EXPECT_EQ(window.btnCon->text(), "Disconnect");
    // The speed comes from the speed box and the port number from the registry value saved at the
    // top, both applied to the new line by the click.
    EXPECT_EQ(line->settings(), "57600,n,8,1");
    EXPECT_EQ(line->commPort(), 7);
    EXPECT_EQ(getRegString(flasherRegistryKey(), "ComPort").toText(), "7");
    window.Send('i', false);
    EXPECT_EQ(line->takeWritten(), "i");

    window.btnCon_Click();
    EXPECT_EQ(window.windowTitle(), "Velkora Tuner, Connect: False");
    EXPECT_EQ(window.btnCon->text(), "Connect");
}

TEST_F(Flasher, StartNeedsAFileAndAnOpenPortRebootNeedsOnlyAFile) {
    struct Case {
        bool connect;
        bool choose;
        bool start;
        bool reboot;
    };
    const Case cases[] = {{false, false, false, false},
                          {true, false, false, false},
                          {false, true, false, true},
                          {true, true, true, true}};
    const QString file = bench.writeFile(joinLines(firmwareRecords(2)));
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "connected " << c.connect << ", file " << c.choose);
        // Each case needs a fresh window, because a chosen file and an enabled start button would
        // otherwise carry over from the case before.
        bench.window.reset();
        if (c.connect) bench.connect();
        if (c.choose) bench.choose(file);
        EXPECT_EQ(w().btnFlash->isEnabled(), c.start);
        EXPECT_EQ(w().Command6->isEnabled(), c.reboot);
        EXPECT_EQ(w().chosenFile(), c.choose ? file : QString());
    }

    // A file chosen first: Connect enables the start; Disconnect leaves it; pressing it then
    // only disables it; a cancelled dialog keeps the choice.
    bench.window.reset();
    bench.choose(file);
    bench.connect();
    EXPECT_TRUE(w().btnFlash->isEnabled());
    // The button toggles, so this second press disconnects.
    bench.connect();
    EXPECT_TRUE(w().btnFlash->isEnabled());
    w().btnFlash_Click();
    EXPECT_FALSE(w().btnFlash->isEnabled());
    EXPECT_EQ(w().currentFlashState(), 0);
    EXPECT_TRUE(bench.port->takeWritten().isEmpty());
    // An empty path is how the scripted user cancels the file dialog.
    bench.choose(QString());
    EXPECT_EQ(w().chosenFile(), file);
    EXPECT_EQ(w().lblFilename->text(), file);
    EXPECT_EQ(w().lblFilename->toolTip(), file);
    ASSERT_FALSE(bench.prompts.seen.empty());
    const PromptRequest& dialog = bench.prompts.seen.back();
    EXPECT_EQ(dialog.kind, PromptKind::OpenFile);
    EXPECT_EQ(dialog.text, "Open FLASH or EEPROM file");
    EXPECT_EQ(dialog.filter, "All Files (*.srec)");
}

TEST_F(Flasher, RebootAndFlashWritesTheRequestAtTheHighSpeedThenTalksToTheBootloader) {
    const QList<QByteArray> lines = firmwareRecords(2);
    // The file has CR LF line ends, while the rows expected below carry a line feed alone.
    bench.choose(bench.writeFile(joinLines(lines, "\r\n")));
    RecordingPacer pacer(bench.port);
    bool drainedFirst = false;
    // The hook must run while the port is still open and the reboot frame is the one write so far.
    // Later it would be too late to tell the request from the dialogue that follows it.
    w().afterRebootRequest = [&] { drainedFirst = bench.port->portOpen() && bench.writes.size() == 1; };

    // There is no connect before this: the handler opens the port itself, sends the request at
    // 115200 and goes on at the speed in the box.
    w().Command6_Click();
    EXPECT_TRUE(drainedFirst);
    EXPECT_EQ(w().currentFlashState(), 1);
    EXPECT_EQ(w().btnFlash->text(), "Waiting restart: 60");
    EXPECT_FALSE(w().btnFlash->isEnabled());
    EXPECT_TRUE(w().Timersendi->isActive());
    EXPECT_TRUE(w().Timerresettobootprg->isActive());
    w().Timersendi_Timer();
    FlasherBench::settle();
    EXPECT_EQ(w().windowTitle(), "Velkora Tuner, Bootprogram started");
    w().Timersendf_Timer();
    FlasherBench::settle();
    EXPECT_EQ(w().windowTitle(), "Velkora Tuner, Sending File");
    w().TimerSendFile_Timer();

    // The request is followed by a 50 ms sleep before the first poke. settle() runs the event loop
    // without the pacer, so the pump after each poke is the window's own, made as the answer is
    // received.
    std::vector<std::string> expected = {
        rebootFrame.toStdString(), "sleep 50", "write 69", "pump", "write 66", "pump"};
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const bool last = i + 1 == lines.size();
        // The answer comes in the first pump (the receive handler pumps once itself); the
        // last line's "P" ends the programming, so no pump follows its caption.
        for (const std::string& row : {writeRow(lines[i] + "\n"), std::string("sleep 5"), std::string("pump"),
                                       std::string("pump"), std::string("pump")})
            expected.push_back(row);
        // A line that is not the last gets a fourth pump, after its progress caption. With four
        // lines that makes rows of write, sleep and four pumps for three of them, and three pumps
        // for the last.
        if (!last) expected.push_back("pump");
    }
    EXPECT_EQ(pacer.table(), expected);

    // The reboot frame, "i" and "f" are three writes, and two data records with header and end
    // record are four lines, so seven in all.
    ASSERT_EQ(bench.writes.size(), 3u + lines.size());
    EXPECT_EQ(bench.writes[0].first, "115200,n,8,1");
    // The bench notes the port's settings at the moment of each write, so this proves that the
    // speed was lowered before the first poke and not merely by the end.
    for (size_t i = 1; i < bench.writes.size(); ++i)
        EXPECT_EQ(bench.writes[i].first, "57600,n,8,1") << i;
    // The "P" sets the caption to PROGRAMMED while the last line is still being paced. The upload
    // then writes its own progress caption over it.
    EXPECT_EQ(w().windowTitle(), "Velkora Tuner, progress: 100%");
    // Header and data records are acknowledged with a dot each, three here, and the end record
    // with the closing text instead of a dot.
    EXPECT_EQ(w().echoText(), ">_" + QString(lines.size() - 1, '.') + closingText);
    EXPECT_EQ(w().currentFlashState(), 0);
    EXPECT_EQ(w().btnFlash->text(), "START PROGRAMMING");
    EXPECT_FALSE(anyTimerActive());
    EXPECT_TRUE(bench.messages().empty());
    // The restart it asked for was answered and the device programmed: nothing to say after.
    EXPECT_EQ(w().firmwareNotWrittenText(), "");
}

TEST_F(Flasher, FixedPacingWaitsItsStepsWhateverTheDeviceAnswers) {
    // The device acknowledges no line; its "P" for the last line comes in that line's first
    // pump, and the upload ends after that line's pacing and caption.
    const QList<QByteArray> lines = firmwareRecords(1);
    bench.choose(bench.writeFile(joinLines(lines)));
    bench.connect();
    // No line gets its dot, so a pace that waited for one would hang here. The end record is still
    // answered, since the bootloader decides that before it looks at this count.
    bench.device.answeredLines = 0;
    // Index 0 is AUTO, which waits for the device, so the fixed paces begin at index 1.
    for (int k = 1; k <= 5; ++k) {
        SCOPED_TRACE(k);
        // The handshake runs before the pacer exists, which keeps the two pokes out of the table.
        // Doing it each round also shows that a finished programming leaves the window ready for
        // the next on the same open port.
        bench.handshake();
        ASSERT_EQ(w().currentFlashState(), 3);
        w().Combospeed->setCurrentIndex(k);
        RecordingPacer pacer(bench.port);
        w().TimerSendFile_Timer();
        std::vector<std::string> expected;
        for (qsizetype n = 0; n < lines.size(); ++n) {
            const bool last = n + 1 == lines.size();
            expected.push_back(writeRow(lines[n] + "\n"));
            // Entry k waits k + 1 steps of 20 ms. At "20 - fastest", index 1, a line gets two
            // sleeps, 40 ms in all, and at index 5 it gets six, 120 ms.
            for (int i = 0; i <= k; ++i) {
                expected.push_back("sleep 20");
                expected.push_back("pump");
                // The closing text arrives in the last line's first pump, and receiving it pumps
                // once more inside that one. The remaining steps are still waited out although the
                // programming has ended.
                if (last && i == 0) expected.push_back("pump"); // the receive handler's own
            }
            expected.push_back("pump");
            if (!last) expected.push_back("pump");
        }
        EXPECT_EQ(pacer.table(), expected);
        EXPECT_EQ(w().currentFlashState(), 0);
        EXPECT_EQ(w().windowTitle(), "Velkora Tuner, progress: 100%");
    }
}

TEST_F(Flasher, LineEndsOfAnyKindGoOutAsLineAndLineFeed) {
    const QList<QByteArray> lines = firmwareRecords(3);
    for (const char* end : {"\n", "\r", "\r\n"}) {
        SCOPED_TRACE(testing::PrintToString(std::string(end)));
        bench.window.reset();
        bench.writes.clear();
        // The bench outlives its window, so its records are emptied by hand each round. Otherwise
        // the lines of the round before would be compared too.
        bench.linesHeard = 0;
        bench.choose(bench.writeFile(joinLines(lines, end)));
        bench.connect();
        bench.handshake();
        w().TimerSendFile_Timer();
        // linesWritten() takes off just the final line feed, so a carriage return left over from
        // the file would show as a difference here.
        EXPECT_EQ(bench.linesWritten(), std::vector<QByteArray>(lines.begin(), lines.end()));
        EXPECT_EQ(w().windowTitle(), "Velkora Tuner, progress: 100%");
    }
}

// SeparatorTest supplies the decimal separator for each run, and local() writes a number with it,
// so the captions are checked with both.
class FlasherProgress : public SeparatorTest {
  protected:
    FlasherBench bench;
};

TEST_P(FlasherProgress, TwoHundredLinesRunFromHalfAPercentToAHundred) {
    // 198 data records with the header and the end record make 200 lines, half a percent each. The
    // steps then have one decimal, which a separator can show up in.
    const QList<QByteArray> lines = firmwareRecords(198);
    ASSERT_EQ(lines.size(), 200);
    bench.choose(bench.writeFile(joinLines(lines)));
    bench.connect();
    bench.handshake();
    frmProg& w = *bench.window;
    QStringList captions;
    // Captions are replaced as the upload goes on, so they are collected from the signal. The
    // filter leaves out those the dialogue itself sets, such as PROGRAMMED.
    QObject::connect(&w, &QWidget::windowTitleChanged, [&](const QString& t) {
        if (t.contains("progress")) captions << t;
    });
    FastPacer pacer;
    w.TimerSendFile_Timer();
    ASSERT_EQ(captions.size(), 200);
    EXPECT_EQ(captions.first(), "Velkora Tuner, progress: " + local("0.5") + "%");
    // The third caption is 3 of 200 lines, 1.5 percent. Counting starts at one, so the first is
    // 0.5 and the last a plain 100 without decimals.
    EXPECT_EQ(captions[2], "Velkora Tuner, progress: " + local("1.5") + "%");
    EXPECT_EQ(captions.last(), "Velkora Tuner, progress: 100%");
    EXPECT_DOUBLE_EQ(w.progress(), 100);
}

INSTANTIATE_FOR_BOTH_SEPARATORS(FlasherProgress);

TEST_F(Flasher, EachCharacterActsByTheDialoguesState) {
    bench.choose(bench.writeFile(joinLines(firmwareRecords(2))));
    bench.connect();
    // Disabled by hand so that the button coming back can be put down to the received character.
    w().btnFlash->setEnabled(false);
    struct Step {
        const char* received;
        int state;
        const char* caption; // "" : unchanged
    };
    const QString idleCaption = w().windowTitle();
    bench.port->feed("x"); // idle: any character puts the start button back
    EXPECT_TRUE(w().btnFlash->isEnabled());
    w().btnFlash_Click();
    ASSERT_EQ(w().currentFlashState(), 1);
    // No timer is ticked here, so the device never hears a poke and these characters are the whole
    // dialogue. A character out of turn is echoed and changes nothing else: a second ">" in state
    // 2 or a "_" before any ">" is ignored, and only "P" leads from state 3 to 0.
    const Step steps[] = {
        {"_", 1, ""},
        {".", 1, ""},
        {">", 2, "Velkora Tuner, Bootprogram started"},
        {">", 2, ""},
        {".", 2, ""},
        {"_", 3, "Velkora Tuner, Sending File"},
        {">", 3, ""},
        {"_", 3, ""},
        {".", 3, ""},
        {"P", 0, "Velkora Tuner, PROGRAMMED"},
    };
    QString echo = "x";
    QString caption = idleCaption;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.received);
        bench.port->feed(s.received);
        echo += s.received;
        if (*s.caption) caption = s.caption;
        EXPECT_EQ(w().currentFlashState(), s.state);
        EXPECT_EQ(w().windowTitle(), caption);
        EXPECT_EQ(w().echoText(), echo);
        // Picks out the first ">" alone, as the second one also finds state 2 but has no caption.
        // That first answer turns the start button into CANCEL, ends the countdown and the "i"
        // pokes, and starts the "f" pokes and the watchdog.
        if (s.state == 2 && QString(s.received) == ">" && *s.caption) {
            EXPECT_EQ(w().btnFlash->text(), "CANCEL");
            EXPECT_TRUE(w().btnFlash->isEnabled());
            EXPECT_FALSE(w().Timersendi->isActive());
            EXPECT_FALSE(w().Timerresettobootprg->isActive());
            EXPECT_TRUE(w().Timersendf->isActive());
            EXPECT_TRUE(w().TimerdotNotReceived->isActive());
            EXPECT_EQ(w().secondsLeft(), 60);
        }
        if (s.state == 3 && *s.caption) EXPECT_TRUE(w().TimerSendFile->isActive());
    }
    EXPECT_EQ(w().btnFlash->text(), "START PROGRAMMING");
    EXPECT_TRUE(w().btnFlash->isEnabled());
    EXPECT_FALSE(w().TimerdotNotReceived->isActive());
}

TEST_F(Flasher, ASilentBootloaderFailsTheWaitAfterTheCountdown) {
    bench.device.answersPokes = false;
    bench.choose(bench.writeFile(joinLines(firmwareRecords(2))));
    bench.connect();
    // Text from before the attempt, to show that the failure message is added on a new line and
    // does not replace the echo.
    bench.port->feed("old");
    w().btnFlash_Click();
    // The count starts at 60, so the first tick shows 59 and the sixtieth shows 0. Reaching 0 is
    // not yet the failure, which takes one more tick.
    for (int left = 59; left >= 0; --left) {
        w().Timersendi_Timer();
        w().Timerresettobootprg_Timer();
        EXPECT_EQ(w().btnFlash->text(), "Waiting restart: " + QString::number(left));
        EXPECT_FALSE(w().btnFlash->isEnabled());
    }
    EXPECT_TRUE(w().Timersendi->isActive());
    w().Timersendi_Timer(); // the last poke; the pokes stop at 0
    EXPECT_FALSE(w().Timersendi->isActive());
    EXPECT_EQ(w().currentFlashState(), 1);
    w().Timerresettobootprg_Timer();
    EXPECT_EQ(w().currentFlashState(), 0);
    EXPECT_EQ(w().echoText(), "old\nRestart to bootprogram failled!");
    EXPECT_EQ(w().btnFlash->text(), "START PROGRAMMING");
    EXPECT_TRUE(w().btnFlash->isEnabled());
    EXPECT_FALSE(anyTimerActive());
    // Sixty pokes in the loop and one after it. The poke timer sends first and stops itself when
    // it finds the count at 0, hence 61.
    EXPECT_EQ(bench.port->takeWritten(), QByteArray(61, 'i'));
}

TEST_F(Flasher, NoAcknowledgementInTimeFailsTheProgramming) {
    // The first line gets its dot and the second does not. In AUTO the upload then pumps events
    // and waits, with nothing but the watchdog to end it.
    bench.device.answeredLines = 1;
    bench.choose(bench.writeFile(joinLines(firmwareRecords(3))));
    bench.connect();
    bench.handshake();
    // The upload waits for the second line's "." until the watchdog ends it.
    bench.device.onLine = [this](int line) {
        // Queued and not called at once, since onLine runs inside the window's own write. The tick
        // then comes from the upload's pump, as a real timer's would.
        if (line == 2) QTimer::singleShot(0, bench.window.get(), [this] { w().TimerdotNotReceived_Timer(); });
    };
    FastPacer pacer;
    w().TimerSendFile_Timer();
    // Two of five lines went out, which is the 40 percent of the caption below. A third would mean
    // that the upload took the timeout for an acknowledgement.
    EXPECT_EQ(bench.linesWritten().size(), 2u);
    EXPECT_EQ(w().windowTitle(), "Velkora Tuner, progress: 40%"); // the upload's caption comes last
    EXPECT_EQ(w().currentFlashState(), 0);
    EXPECT_EQ(w().btnFlash->text(), "START PROGRAMMING");
    EXPECT_TRUE(w().btnFlash->isEnabled());
    EXPECT_TRUE(runQueuedPrompts()); // what the event loop shows once the upload has returned
    ASSERT_EQ(bench.messages(), std::vector<QString>{"Error: DOT Timeout"});
    ASSERT_FALSE(bench.prompts.seen.empty());
    EXPECT_EQ(bench.prompts.seen.back().icon, MsgIcon::Critical);
    EXPECT_FALSE(anyTimerActive());

    // On its own (no upload running) the watchdog's caption stands.
    bench.device.onLine = nullptr;
    bench.handshake();
    w().TimerdotNotReceived_Timer();
    EXPECT_EQ(w().windowTitle(), "Velkora Tuner, Programming FAILLED");
}

TEST_F(Flasher, ABadFileIsNamedWithItsLineAndNothingIsSent) {
    QList<QByteArray> lines = firmwareRecords(8);
    lines[6][lines[6].size() - 1] = lines[6].endsWith('0') ? '1' : '0';
    const QList<QByteArray> whole = firmwareRecords(8);
    // Made by srec_cat, with its count record, one data line deleted.
    QList<QByteArray> withoutFifth = srecCat(fixedFirmware(320), 2).trimmed().split('\n');
    // A header, ten data records, the count record and the end record. The checks pin this layout,
    // because the line number expected for lost.srec depends on it.
    ASSERT_EQ(withoutFifth.size(), 13);
    ASSERT_TRUE(withoutFifth[11].startsWith("S5"));
    withoutFifth.removeAt(4);
    struct File {
        QString name;
        QByteArray text;
        const char* message;
    };
    const File files[] = {
        {"bad.srec", joinLines(lines),
         "Firmware file bad.srec, line 7: checksum does not match. Nothing was sent."},
        {"noend.srec", joinLines(whole.mid(0, 5)),
         "Firmware file noend.srec: no end record (S7, S8 or S9). Nothing was sent."},
        {"cut.srec", joinLines(whole.mid(0, 5)) + whole[5].left(20),
         "Firmware file cut.srec, line 6: the last line is not a whole record, the file may be cut short. "
         "Nothing was sent."},
        {"joined.srec", joinLines(whole) + joinLines(whole),
         "Firmware file joined.srec, line 20: more than one end record (S7, S8 or S9). Nothing was sent."},
        {"lost.srec", joinLines(withoutFifth),
         "Firmware file lost.srec, line 11: count record (S5, S6) does not match the data records before it, "
         "lines may be missing. Nothing was sent."},
        {"empty.srec", srecCat({}, 2),
         "Firmware file empty.srec, line 3: no data record (S1, S2 or S3) before the end record. Nothing was "
         "sent."},
    };
    struct Case {
        const char* what;
        bool connectFirst;
        void (frmProg::*press)();
    };
    // Both ways into programming must check the file first. The start needs an open port, while
    // the reboot request opens its own, so that case begins without a connection.
    const Case cases[] = {{"start", true, &frmProg::btnFlash_Click},
                          {"reboot and flash", false, &frmProg::Command6_Click}};
    for (const File& f : files)
        for (const Case& c : cases) {
            SCOPED_TRACE(f.name.toStdString() + " " + c.what);
            const QString file = bench.writeFile(f.text, f.name);
            bench.window.reset();
            bench.prompts.seen.clear();
            bench.choose(file);
            if (c.connectFirst) bench.connect();
            (w().*c.press)();
            ASSERT_EQ(bench.messages().size(), 1u);
            EXPECT_EQ(bench.messages()[0], f.message);
            EXPECT_TRUE(bench.port->takeWritten().isEmpty());
            // The reboot case must leave the port closed: a file that is refused may not even get
            // as far as opening it, let alone restart the device.
            EXPECT_EQ(bench.port->portOpen(), c.connectFirst);
            EXPECT_EQ(w().currentFlashState(), 0);
            EXPECT_FALSE(anyTimerActive());
        }
}

TEST_F(Flasher, TheRebootRequestCarriesTheStoredGuard) {
    struct Case {
        const char* stored;
        const char* frame; // "" : nothing sent
        const char* storedAfter;
    };
    // The last byte of the frame is the low byte of the sum of those after BB. For 01020304 that
    // is 46 + 00 + 04 + 01 + 02 + 03 + 04 = 54. With the default guard the sum is 16B, which
    // leaves 6B. The four guard bytes sit between the length 00 04 and that sum.
    const Case cases[] = {
        {"", "BB 46 00 04 56 4C 4B 34 6B", "564C4B34"},
        {"01020304", "BB 46 00 04 01 02 03 04 54", "01020304"},
        {"0102030", "", "0102030"},
        {"0x020304", "", "0x020304"},
    };
    const QString file = bench.writeFile(joinLines(firmwareRecords(2)));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        saveRegString(flasherRegistryKey(), "BootloaderGuard", c.stored);
        bench.window.reset();
        bench.prompts.seen.clear();
        bench.writes.clear();
        bench.choose(file);
        w().Command6_Click();
        // An empty value is replaced by the default as it is used, but a value that is no guard
        // stays as it stands, and the request is refused rather than sent with the default.
        EXPECT_EQ(getRegString(flasherRegistryKey(), "BootloaderGuard").toText(), c.storedAfter);
        if (*c.frame) {
            ASSERT_FALSE(bench.writes.empty());
            EXPECT_EQ(hexText(bench.writes[0].second), c.frame);
            EXPECT_TRUE(bench.messages().empty());
            EXPECT_EQ(w().currentFlashState(), 1);
        } else {
            EXPECT_TRUE(bench.writes.empty());
            EXPECT_FALSE(bench.port->portOpen());
            ASSERT_EQ(bench.messages().size(), 1u);
            // The message has to quote the stored text, so that the user can see what to correct.
            EXPECT_TRUE(bench.messages()[0].contains(c.stored)) << bench.messages()[0];
            EXPECT_EQ(w().currentFlashState(), 0);
        }
    }
}

TEST_F(Flasher, CancelWhileSendingStopsEverything) {
    bench.choose(bench.writeFile(joinLines(firmwareRecords(6))));
    bench.connect();
    bench.handshake();
    // Dots that arrive before the upload starts are echoed and leave the state at 3. They also
    // give the echo a known beginning to look for behind the cancel text.
    bench.port->feed("...");
    bench.device.onLine = [this](int line) {
        if (line == 2) QTimer::singleShot(0, bench.window.get(), [this] { w().btnFlash_Click(); });
    };
    ASSERT_EQ(w().btnFlash->text(), "CANCEL");
    FastPacer pacer;
    w().TimerSendFile_Timer();
    EXPECT_EQ(bench.linesWritten().size(), 2u);
    EXPECT_EQ(w().currentFlashState(), 0);
    EXPECT_EQ(w().btnFlash->text(), "START PROGRAMMING");
    EXPECT_TRUE(w().echoText().startsWith(cancelText + ">_...")) << w().echoText().toStdString();
    EXPECT_FALSE(anyTimerActive());
    // The count is taken before more events run, so that a write still pending after the cancel
    // would show up as a difference.
    const size_t written = bench.writes.size();
    FlasherBench::settle();
    EXPECT_EQ(bench.writes.size(), written);
    EXPECT_TRUE(bench.messages().empty());
}

TEST_F(Flasher, AHangUpMidUploadIsEchoedAndLeftToTheWatchdog) {
    bench.device.hangUpAtLine = 3;
    bench.choose(bench.writeFile(joinLines(firmwareRecords(6))));
    bench.connect();
    bench.handshake();
    FastPacer pacer;
    w().TimerSendFile_Timer();
    EXPECT_EQ(bench.linesWritten().size(), 3u);
    EXPECT_TRUE(w().echoText().endsWith("\nUpload stopped after line 3: the line hung up\n"))
        << w().echoText().toStdString();
    // The error box is queued while the upload runs, because a box opened in the middle of it
    // would hold it up.
    EXPECT_TRUE(runQueuedPrompts()); // what the event loop shows once the upload has returned
    EXPECT_EQ(bench.messages(), std::vector<QString>{"COM error 1001"});
    EXPECT_FALSE(w().Connected);
    EXPECT_EQ(w().btnCon->text(), "Connect");
    EXPECT_EQ(w().currentFlashState(), 0);
    // The hang-up ends the upload and puts the state back to 0, yet the watchdog keeps running and
    // has the last word on the caption.
    EXPECT_TRUE(w().TimerdotNotReceived->isActive());
    w().TimerdotNotReceived_Timer();
    EXPECT_EQ(w().windowTitle(), "Velkora Tuner, Programming FAILLED");
}

TEST_F(Flasher, TheWindowsOwnSenders) {
    bench.connect();
    // Empties what the connect may have written, so that the bytes compared below come from the
    // senders alone.
    bench.port->takeWritten();
    w().Send('i', false);
    w().Send('i', true);
    w().SendPacket('x', QByteArray("\x01\x02", 2));
    w().SendPacket('y');
    const uint8_t data[] = {1, 2, 3, 4, 5};
    // The array holds five bytes but the count says two, so no more than 01 02 may go out.
    w().sendComPacket('u', data, 2);
    w().Command1_Click();
    w().Command2_Click();
    // In order: 69 is 'i' and 96 its complement. 78 02 01 02 87 is 'x', a length, the data and the
    // complement of 78, and 79 00 86 is the same form without data. BB 75 00 02 01 02 7A has a
    // two-byte length and ends in the sum 75 + 00 + 02 + 01 + 02. 66 and 67 come from the two
    // hidden buttons.
    EXPECT_EQ(hexText(bench.port->takeWritten()), "69 96 78 02 01 02 87 79 00 86 BB 75 00 02 01 02 7A 66 67");
    // This button sends nothing itself. It arms the timer that starts the upload.
    w().Command3_Click();
    EXPECT_TRUE(w().TimerSendFile->isActive());

    bench.connect(); // closed: nothing
    w().Send('i', false);
    w().sendComPacket('u', data, 2);
    EXPECT_TRUE(bench.port->takeWritten().isEmpty());
}

TEST_F(Flasher, ClosingTheWindowStopsItsTimersAndPort) {
    bench.choose(bench.writeFile(joinLines(firmwareRecords(2))));
    bench.connect();
    bench.handshake();
    // Makes sure that the handshake left timers running, or their being stopped after the close
    // would prove nothing.
    ASSERT_TRUE(anyTimerActive());
    w().reject(); // asked first (the bootloader is ready); the scripted user answers Yes
    FlasherBench::settle();
    EXPECT_FALSE(anyTimerActive());
    EXPECT_FALSE(bench.port->portOpen());
}

// A user who notes each question as it is asked and answers it from the queue.
class QuestionUser : public ScriptedPrompts {
  public:
    // The hook runs before the answer is given, so what it records is the state at the moment of
    // asking, untouched by what the answer sets off.
    PromptAnswer answer(const PromptRequest& request) override {
        if (request.buttons == MsgButtons::YesNo && onQuestion) onQuestion(request);
        return ScriptedPrompts::answer(request);
    }
    std::function<void(const PromptRequest&)> onQuestion;
};

class FlasherClose : public Flasher, public ::testing::WithParamInterface<MsgAnswer> {};

// The close button pressed twice while the third of eight lines is acknowledged: one question,
// asked without a modal loop while the upload goes on. No: every line goes and the device's "P"
// ends it well. Yes: nothing more is written, the echo box says the firmware was not written
// whole, and the window closes once the upload has returned.
TEST_P(FlasherClose, ClosingWhileSendingAsksFirstAndDoesWhatTheAnswerSays) {
    const QList<QByteArray> lines = firmwareRecords(6);
    bench.choose(bench.writeFile(joinLines(lines)));
    bench.connect();
    bench.handshake();
    w().show();
    QuestionUser user;
    // One answer is queued for the one question expected.
    user.pushButton(GetParam());
    QStringList questions;
    size_t writesAtAnswer = 0;
    user.onQuestion = [&](const PromptRequest& r) {
        questions << r.text;
        // Taken as the question is asked. With Yes, the total at the end must equal this number.
        writesAtAnswer = bench.writes.size();
    };
    bench.device.onLine = [this](int line) {
        // The bootloader queues its dot for a line before it calls this hook, so the third dot is
        // received first and the close comes after it.
        if (line != 3) return;
        for (int i = 0; i < 2; ++i)
            QTimer::singleShot(0, bench.window.get(), [this] { w().close(); });
    };
    FastPacer pacer;
    // The call returns when the upload is over, with both closes and the answer handled by its
    // pumps. The settle that follows lets a window whose close was put off until then go away.
    w().TimerSendFile_Timer();
    FlasherBench::settle();

    ASSERT_EQ(questions.size(), 1) << questions.join(" | ").toStdString();
    EXPECT_EQ(questions[0],
              "Programming is running: 3 of 8 lines of the firmware are sent. Closing stops it and "
              "leaves the ECU in its bootloader with part of the firmware. Close anyway?");
    if (GetParam() == MsgAnswer::No) {
        // After No, the eight lines all go out: a header, six data records and an end record. The
        // open question may neither drop nor repeat one.
        EXPECT_EQ(bench.linesWritten().size(), size_t(lines.size()));
        EXPECT_TRUE(w().echoText().endsWith(closingText)) << w().echoText().toStdString();
        EXPECT_EQ(w().currentFlashState(), 0);
        EXPECT_TRUE(w().isVisible());
        EXPECT_EQ(w().firmwareNotWrittenText(), "");
        // Closed now that the programming has ended: no question.
        w().close();
        EXPECT_FALSE(w().isVisible());
        EXPECT_EQ(questions.size(), 1);
    } else {
        const QString notWritten =
            "Firmware not written whole: the programming stopped after 3 of 8 lines. The "
            "ECU waits in its bootloader with part of the firmware; program it again.";
        EXPECT_EQ(bench.writes.size(), writesAtAnswer) << "written after the answer";
        EXPECT_EQ(bench.linesWritten().size(), 3u);
        EXPECT_FALSE(w().isVisible());
        EXPECT_FALSE(bench.port->portOpen());
        EXPECT_FALSE(anyTimerActive());
        // The three dots are the acknowledgements of the lines sent before the close, behind the
        // ">" and "_" of the handshake.
        EXPECT_TRUE(w().echoText().startsWith(cancelText + ">_...")) << w().echoText().toStdString();
        EXPECT_TRUE(w().echoText().endsWith("\n" + notWritten + "\n")) << w().echoText().toStdString();
        EXPECT_EQ(w().firmwareNotWrittenText(), notWritten);
    }
    EXPECT_EQ(user.takeMessages().size(), 1) << "only the question";
}

INSTANTIATE_TEST_SUITE_P(Answers, FlasherClose, ::testing::Values(MsgAnswer::No, MsgAnswer::Yes),
                         [](const auto& info) { return info.param == MsgAnswer::No ? "No" : "Yes"; });

// The close question left open while the programming ends, by the device's "P" or by the
// watchdog: it is taken back unanswered, and the close it was asked for goes on. The real box
// stays open until then, the upload going on under it; the scripted user, who answers in the
// next pass of events, finds the programming ended by then and is never asked. Whatever the end
// said ("Error: DOT Timeout") is shown once the question has gone; that the programming ended is
// told once, before that box (the main window puts where the ECU was left in its caption then).
enum class ProgrammingEnd { programmed, dotTimeout };
// One way for the programming to end under an open question. linesWritten counts what went out by
// then, and notWritten is the report expected afterwards, empty when the device said it was
// programmed.
struct QuestionEndCase {
    const char* name;
    bool realBox;
    ProgrammingEnd end;
    size_t linesWritten;
    QString notWritten;
};

// GoogleTest finds this by argument lookup and prints the case by its name. Without it a failure
// would show the raw bytes of the struct.
void PrintTo(const QuestionEndCase& c, std::ostream* os) {
    *os << c.name;
}

class FlasherQuestionEnds : public Flasher, public ::testing::WithParamInterface<QuestionEndCase> {};

TEST_P(FlasherQuestionEnds, TheCloseQuestionIsTakenBackWhenTheProgrammingEnds) {
    const QuestionEndCase& c = GetParam();
    bench.choose(bench.writeFile(joinLines(firmwareRecords(6))));
    bench.connect();
    bench.handshake();
    w().show();
    if (c.realBox && c.end == ProgrammingEnd::dotTimeout) bench.device.answeredLines = 4;
    const QString question =
        "Programming is running: 3 of 8 lines of the firmware are sent. Closing stops it and "
        "leaves the ECU in its bootloader with part of the firmware. Close anyway?";
    // Ends the programming from outside, as the device's closing text or as the watchdog. Which
    // one is used depends on the case, and both must take the question back.
    const auto endProgramming = [this, &c] {
        if (c.end == ProgrammingEnd::programmed)
            bench.port->feed(closingText.toLatin1());
        else
            w().TimerdotNotReceived_Timer();
    };
    bool shownReal = false;
    bench.device.onLine = [&](int line) {
        if (line == 3)
            QTimer::singleShot(0, bench.window.get(), [&] {
                // The close and the end happen in the same call, before the scripted user's turn
                // in the next pass of events. By then there is no question left to answer.
                if (!c.realBox) {
                    w().close();
                    endProgramming();
                    return;
                }
                // Without a responder the window opens a real message box. The responder is put
                // back straight after the close, so that later boxes, such as the timeout's, are
                // answered by the script and do not wait for a person.
                Prompts::setResponder(nullptr);
                w().close();
                Prompts::setResponder(&bench.prompts);
                // Just noted here and checked at the end, because this runs inside the upload's
                // event pump.
                shownReal = shownMessageBox(question) != nullptr;
            });
        if (c.realBox && c.end == ProgrammingEnd::dotTimeout && line == 5)
            QTimer::singleShot(0, bench.window.get(), endProgramming);
    };
    std::vector<size_t> messagesWhenEnded;
    // Notes how many message boxes had been asked for at each signal. A single 0 is expected,
    // which says both that the end was told once and that it was told before the timeout box.
    QObject::connect(&w(), &frmProg::programmingEnded,
                     [&] { messagesWhenEnded.push_back(bench.messages().size()); });
    FastPacer pacer;
    w().TimerSendFile_Timer();
    // Nobody closes the window here. The close that raised the question must finish on its own
    // once the question is gone, so the test waits up to 2 seconds for that.
    EXPECT_TRUE(waitForEvents([&] { return !w().isVisible(); }, 2000)) << "the window stayed open";
    EXPECT_TRUE(runQueuedPrompts());

    if (c.realBox) EXPECT_TRUE(shownReal) << "the real box did not open";
    EXPECT_FALSE(shownMessageBox(question)) << "the question outlived the programming";
    EXPECT_EQ(bench.messages(), c.end == ProgrammingEnd::dotTimeout
                                    ? std::vector<QString>{"Error: DOT Timeout"}
                                    : std::vector<QString>{});
    EXPECT_EQ(bench.linesWritten().size(), c.linesWritten);
    EXPECT_EQ(w().currentFlashState(), 0);
    EXPECT_FALSE(bench.port->portOpen());
    EXPECT_FALSE(anyTimerActive());
    if (c.end == ProgrammingEnd::programmed) EXPECT_TRUE(w().echoText().endsWith(closingText));
    EXPECT_EQ(w().firmwareNotWrittenText(), c.notWritten);
    EXPECT_EQ(w().firmwareProgrammedText(),
              c.end == ProgrammingEnd::programmed
                  ? "Firmware programmed: the ECU reported firmware.srec programmed and restarts with it"
                  : QString());
    EXPECT_EQ(messagesWhenEnded, std::vector<size_t>{0}) << "told after the box, or not once";
}

// The report for a file of six data records, eight lines with header and end record.
QString notWrittenAfter(int lines) {
    return QStringLiteral(
               "Firmware not written whole: the programming stopped after %1 of 8 lines. The ECU waits in "
               "its bootloader with part of the firmware; program it again.")
        .arg(lines);
}

INSTANTIATE_TEST_SUITE_P(
    Ends, FlasherQuestionEnds,
    ::testing::Values(
        QuestionEndCase{"RealBoxProgrammed", true, ProgrammingEnd::programmed, 8, {}},
        QuestionEndCase{"RealBoxDotTimeout", true, ProgrammingEnd::dotTimeout, 5, notWrittenAfter(5)},
        QuestionEndCase{"ScriptedProgrammed", false, ProgrammingEnd::programmed, 3, {}},
        QuestionEndCase{"ScriptedDotTimeout", false, ProgrammingEnd::dotTimeout, 3, notWrittenAfter(3)}),
    [](const auto& info) { return std::string(info.param.name); });

// A user who notes each message box as it is shown and answers it from the queue.
class MessageUser : public ScriptedPrompts {
  public:
    // The hook sees the box before it is answered, which is the moment when the main window's
    // caption must already be right.
    PromptAnswer answer(const PromptRequest& request) override {
        if (request.kind == PromptKind::Message && onMessage) onMessage(request);
        return ScriptedPrompts::answer(request);
    }
    std::function<void(const PromptRequest&)> onMessage;
};

// The watchdog with no close question open and no upload running: the end is told before the
// "Error: DOT Timeout" box opens, so the main window's caption already says where the ECU was left
// while the box shows, whether the scripted user answers it at once or the real box waits.
TEST_F(Flasher, AWatchdogOutsideTheUploadTellsItsEndBeforeItsBox) {
    struct Case {
        const char* what;
        std::function<void()> reach; // from a connected flasher with a file chosen
        bool realBox;
        QString notWritten;
    };
    const QString noLineSent =
        "Firmware not written: the programming stopped before its first line was sent. "
        "The ECU waits in its bootloader; program it again.";
    const auto bootloaderReady = [this] { bench.handshake(); };
    // Leaves the window as a hang-up does: upload ended, port lost, watchdog still running. The
    // box for the lost line is shown and cleared here, so that it is not taken for the timeout's.
    const auto cutByAHangUp = [this] {
        bench.device.hangUpAtLine = 3;
        bench.handshake();
        FastPacer pacer;
        w().TimerSendFile_Timer();
        ASSERT_TRUE(runQueuedPrompts()); // the lost line's box
        bench.prompts.seen.clear();
    };
    const Case cases[] = {
        {"the bootloader ready, scripted box", bootloaderReady, false, noLineSent},
        {"the bootloader ready, real box", bootloaderReady, true, noLineSent},
        {"an upload cut by a hang-up, scripted box", cutByAHangUp, false, notWrittenAfter(3)},
        {"an upload cut by a hang-up, real box", cutByAHangUp, true, notWrittenAfter(3)},
    };
    const QString dotTimeout = "Error: DOT Timeout";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bench.window.reset();
        bench.device = {};
        bench.linesHeard = 0;
        bench.prompts.seen.clear();
        Prompts::setResponder(&bench.prompts);
        bench.choose(bench.writeFile(joinLines(firmwareRecords(6))));
        bench.connect();
        c.reach();
        w().show();
        // The main window's stand-in: its caption takes what the flasher left at the signal.
        QString mainCaption;
        int ends = 0;
        // Exists just in the scripted cases, so that a real-box case has no scripted user at all,
        // and can be ended before the bench's own prompts take over again.
        std::optional<MessageUser> user;
        if (!c.realBox) user.emplace();
        // Connected after reach(), so the signal of an earlier step is not counted. The text is
        // copied at the signal, as a window that reads it just once would do.
        QObject::connect(&w(), &frmProg::programmingEnded, [&] {
            ++ends;
            mainCaption = w().firmwareNotWrittenText();
        });
        // Kept optional to tell a box that never showed from one that showed while the caption was
        // still empty.
        std::optional<QString> captionWhileBoxShows;
        QTimer look;
        if (c.realBox) {
            Prompts::setResponder(nullptr);
            // The real box holds up the watchdog call below until it is closed. This timer runs
            // from the box's event loop, looks every 5 ms, notes the caption while the box is up
            // and then presses OK.
            QObject::connect(&look, &QTimer::timeout, [&] {
                if (QMessageBox* box = shownMessageBox(dotTimeout)) {
                    captionWhileBoxShows = mainCaption;
                    box->done(QMessageBox::Ok);
                }
            });
            look.start(5);
        } else {
            user->onMessage = [&](const PromptRequest& r) {
                if (r.text == dotTimeout) captionWhileBoxShows = mainCaption;
            };
        }
        w().TimerdotNotReceived_Timer();
        look.stop();
        user.reset();
        Prompts::setResponder(&bench.prompts);

        ASSERT_TRUE(captionWhileBoxShows.has_value()) << "the box did not show";
        EXPECT_EQ(*captionWhileBoxShows, c.notWritten) << "the end was told only after the box";
        EXPECT_EQ(ends, 1);
        EXPECT_EQ(w().windowTitle(), "Velkora Tuner, Programming FAILLED");
        EXPECT_EQ(w().firmwareNotWrittenText(), c.notWritten);
    }
}

// Once a file was programmed, the flasher no longer says so after the ECU was asked into its
// bootloader again: a reboot request, a new handshake, or a new handshake that then times out.
// The main window reads what it says at each end of a programming and as the flasher closes.
TEST_F(Flasher, AProgrammingSaidWholeIsNoLongerSaidOnceTheEcuWasAskedAgain) {
    struct Case {
        const char* what;
        std::function<void()> after;
        QString notWritten;
    };
    const QString rebootNotAnswered =
        "Firmware not sent: the ECU was asked to restart into its bootloader, and the flasher closed before "
        "the bootloader answered. No firmware was sent. If the ECU does not answer, switch it off and on, "
        "or open the flasher and program it.";
    const QString noLineSent =
        "Firmware not written: the programming stopped before its first line was sent. "
        "The ECU waits in its bootloader; program it again.";
    // The reboot case ends with the bootloader not heard from, so its report differs from the
    // other two, where the ">" was answered and the ECU is known to wait in its bootloader.
    const Case cases[] = {
        {"a reboot request", [this] { w().Command6_Click(); }, rebootNotAnswered},
        {"a new handshake", [this] { bench.handshake(); }, noLineSent},
        {"a new handshake, then a DOT timeout",
         [this] {
             bench.handshake();
             w().TimerdotNotReceived_Timer();
         },
         noLineSent},
    };
    const QString programmed =
        "Firmware programmed: the ECU reported firmware.srec programmed and restarts with it";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bench.window.reset();
        bench.device = {};
        bench.linesHeard = 0;
        bench.choose(bench.writeFile(joinLines(firmwareRecords(2))));
        bench.connect();
        bench.handshake();
        {
            // The pacer lasts for the upload alone and is gone before the step under test runs.
            FastPacer pacer;
            w().TimerSendFile_Timer();
        }
        FlasherBench::settle();
        ASSERT_TRUE(w().echoText().endsWith(closingText));
        // Checks the starting point: if the success had never been reported, its being gone later
        // would prove nothing.
        ASSERT_EQ(w().firmwareProgrammedText(), programmed);

        std::vector<QString> saidAtEnds;
        // Connected after the successful programming, so it catches only the ends that the new
        // step causes.
        QObject::connect(&w(), &frmProg::programmingEnded,
                         [&] { saidAtEnds.push_back(w().firmwareProgrammedText()); });
        c.after();
        FlasherBench::settle();
        EXPECT_EQ(w().firmwareProgrammedText(), "");
        EXPECT_EQ(w().firmwareNotWrittenText(), c.notWritten);
        // A step that ends no programming leaves this list empty and passes. The two checks above
        // cover it.
        for (const QString& said : saidAtEnds)
            EXPECT_EQ(said, "");
        // The bench's prompts live across the cases, so the boxes of this one are dropped before
        // the next.
        bench.prompts.seen.clear();
    }
}

// The program ends while the third line is acknowledged (the shut-down closes the flasher as the
// main window registered it, without a question): nobody is asked, nothing more is written, and
// the window closes once the upload has returned, saying the firmware was not written whole.
TEST_F(Flasher, TheProgramsEndWhileProgrammingStopsItWithoutAQuestion) {
    const QList<QByteArray> lines = firmwareRecords(6);
    bench.choose(bench.writeFile(joinLines(lines)));
    bench.connect();
    bench.handshake();
    w().show();
    QuestionUser user;
    QStringList questions;
    user.onQuestion = [&](const PromptRequest& r) { questions << r.text; };
    bench.device.onLine = [this](int line) {
        if (line != 3) return;
        // The prompts are told of the shut-down before the close is queued, the order in which the
        // window would meet them at a real one.
        Prompts::beginClosing();
        QTimer::singleShot(0, bench.window.get(), [this] { w().closeStoppingProgramming(); });
    };
    FastPacer pacer;
    w().TimerSendFile_Timer();
    FlasherBench::settle();
    // The closing state belongs to Prompts and not to this window, so it has to be ended here or
    // later tests would run in it.
    Prompts::endClosing();

    // The user would have noted a question. An empty list shows that closeStoppingProgramming()
    // went ahead without asking, although three lines were already out.
    EXPECT_TRUE(questions.isEmpty()) << questions.join(" | ").toStdString();
    EXPECT_EQ(bench.linesWritten().size(), 3u);
    EXPECT_FALSE(w().isVisible());
    EXPECT_FALSE(bench.port->portOpen());
    EXPECT_FALSE(anyTimerActive());
    EXPECT_EQ(w().firmwareNotWrittenText(),
              "Firmware not written whole: the programming stopped after 3 of 8 lines. The "
              "ECU waits in its bootloader with part of the firmware; program it again.");
}

// Which closes ask: only while programming runs, from the bootloader's first answer on. Before
// (idle, waiting for the restart) the window closes at once; with the bootloader ready and no
// line sent, the question and the report say so. A close after "REBOOT and FLASH" asked the ECU
// to restart, before its bootloader answered, asks nothing but says where that may leave the ECU;
// a wait for a device switched off and on by hand was no request, and says nothing.
TEST_F(Flasher, OnlyAClosingWhileProgrammingRunsAsks) {
    struct Case {
        const char* what;
        std::function<void()> reach;
        QString question; // empty: none
        QString notWritten;
    };
    const QString rebootNotAnswered = "Firmware not sent: the ECU was asked to restart into its bootloader, "
                                      "and the flasher closed before the "
                                      "bootloader answered. No firmware was sent. If the ECU does not "
                                      "answer, switch it off and on, or open the "
                                      "flasher and program it.";
    const Case cases[] = {
        {"idle", [] {}, {}, {}},
        {"waiting for the restart", [this] { w().btnFlash_Click(); }, {}, {}},
        {"waiting for the restart it asked for", [this] { w().Command6_Click(); }, {}, rebootNotAnswered},
        {"the wait it asked for failed",
         [this] {
             bench.device.answersPokes = false;
             w().Command6_Click();
             // Sixty-one ticks: sixty bring the count from 60 down to 0, and one more fails the
             // wait. The request was still made, so the report is the same as for a close during
             // the wait.
             for (int tick = 0; tick <= 60; ++tick)
                 w().Timerresettobootprg_Timer();
             ASSERT_TRUE(w().echoText().endsWith("Restart to bootprogram failled!"));
         },
         {},
         rebootNotAnswered},
        {"bootloader ready",
         [this] {
             // Stops after the ">" is answered and before any "f" is sent. This is the earliest
             // point from which a close has to ask.
             w().btnFlash_Click();
             w().Timersendi_Timer();
             FlasherBench::settle();
         },
         "Programming is running: the ECU's bootloader is ready and no line of the firmware is sent yet. "
         "Closing "
         "stops it and leaves the ECU in its bootloader. Close anyway?",
         "Firmware not written: the programming stopped before its first line was sent. The ECU waits in its "
         "bootloader; program it again."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bench.window.reset();
        // Puts the device's answers back to normal, since the failed wait above switched off its
        // reply to "i".
        bench.device = {};
        Prompts::setResponder(&bench.prompts);
        bench.choose(bench.writeFile(joinLines(firmwareRecords(2))));
        bench.connect();
        c.reach();
        w().show();
        // Created after reach(), so it notes just the questions that the close itself raises.
        QuestionUser user;
        QStringList questions;
        user.onQuestion = [&](const PromptRequest& r) { questions << r.text; };
        w().close();
        // A question is answered in a later pass of events, so the window that asked closes here
        // and not within close().
        FlasherBench::settle();
        EXPECT_EQ(questions, c.question.isEmpty() ? QStringList() : QStringList{c.question});
        EXPECT_FALSE(w().isVisible());
        EXPECT_FALSE(anyTimerActive());
        EXPECT_EQ(w().firmwareNotWrittenText(), c.notWritten);
    }
}

} // namespace
