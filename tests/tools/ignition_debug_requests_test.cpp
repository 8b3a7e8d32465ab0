// The ignition debug window's requests on an in-memory line: test fire, the manual map-block
// request, the debug poll and the older protocol's "S" poll with the live poll held off.
#include "data/globals.h"
#include "platform/pacer.h"
#include "platform/prompts.h"
#include "support/fake_host.h"
#include "support/memory_line.h"
#include "support/prompt_texts.h"
#include "support/separators.h"
#include "support/window_test.h"
#include "tools/frmIGNDebug.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// The host's live poll as a switch the window flips.
class PollHost : public FakeHost {
  public:
    bool livePollActive() const override { return poll; }
    // Counts each call, even one that sets the value already held. A count of 0 therefore proves
    // that the window left the switch alone, which the final value by itself could not show.
    void setLivePollActive(bool active) override {
        poll = active;
        ++switches;
    }
    bool poll = false;
    int switches = 0;
};

using Rows = std::vector<std::string>;

// Each test runs once per decimal separator, so texts typed into the boxes must either read the
// same under both or go through local(). The prompts member records the messages, which lets a
// test check both that a refusal was explained and that a silent path stayed silent.
class IgnitionDebugRequests : public WindowTest<frmIGNDebug, SeparatorTest> {
  protected:
    // The port starts open because the window sends nothing to a closed one. Tests of the closed
    // state close it themselves, after a request has gone out, so that the silence has a single
    // cause.
    IgnitionDebugRequests() { host.port.setPortOpen(true); }

    PollHost host;
    ScriptedPrompts prompts;
};

TEST_P(IgnitionDebugRequests, DesignHasTheFourFramesAndTheirStartState) {
    frmIGNDebug& w = frmIGNDebug::load();
    EXPECT_EQ(w.Frame2->title(), "Fire sparks, (count*100 sparks)");
    EXPECT_EQ(w.Frame3->title(), "debug data");
    EXPECT_EQ(w.Frame4->title(), "Frame4");
    EXPECT_EQ(w.Frame1->title(), "");
    for (QLabel* l :
         {w.lblIgnErr, w.lblSparkErr, w.lblIgnDeb, w.lblSparkDeb, w.lblRPMticks, w.lblEnnakkoTicks})
        EXPECT_EQ(l->text(), "0") << l->objectName().toStdString();
    QStringList captions;
    // The value labels, named lbl..., were checked above. Skipping them leaves the fixed captions,
    // and the comparison also depends on the order in which findChildren returns them.
    for (const QLabel* l : w.Frame1->findChildren<QLabel*>())
        if (!l->objectName().startsWith("lbl")) captions << l->text();
    EXPECT_EQ(captions, (QStringList{"Errors", "IgnDebug", "SparkDebug", "rpm_t", "ennakko_t"}));
    EXPECT_EQ(w.Command1->text(), "Start");
    EXPECT_EQ(w.Command2->text(), "stop");
    EXPECT_EQ(w.Command3->text(), "Start");
    EXPECT_EQ(w.btnCleanSparkPlugs->text(), "TESTAA");
    EXPECT_EQ(w.Command4->text(), "Command4");
    ASSERT_EQ(w.ComboDevice->count(), 3);
    EXPECT_EQ(w.ComboDevice->itemText(2), "INJECTOR");
    EXPECT_EQ(w.ComboDevice->currentText(), "none");
    ASSERT_EQ(w.Comboign->count(), 9);
    EXPECT_EQ(w.Comboign->itemText(8), "8");
    EXPECT_EQ(w.Comboign->currentText(), "none");
    const std::vector<std::pair<QLineEdit*, QString>> texts = {
        {w.txtSparks, "100"}, {w.TextTestSpeed, "1000"}, {w.Textdeb, "50"}, {w.TextMap, "2"},
        {w.TextX, "0"},       {w.TextY, "111"}};
    for (const auto& [box, text] : texts)
        EXPECT_EQ(box->text(), text) << box->objectName().toStdString();
    EXPECT_FALSE(w.TimeruartDebug->isActive());
    EXPECT_FALSE(w.TimerIGN->isActive());
    EXPECT_EQ(w.TimerIGN->interval(), 10);
}

// The six bytes after "!" are device, output, count and period, the last two as high byte then low
// byte. The period is 60000 / rpm in whole milliseconds: 1000 rpm gives 60, sent as 00 3C, and 100
// rpm gives 600, sent as 02 58.
TEST_P(IgnitionDebugRequests, TestFireSendsDeviceOutputCountAndPeriod) {
    frmIGNDebug& w = frmIGNDebug::load();
    struct Case {
        int device, output;
        QString count, rpm;
        std::string frame;
        // The window writes the count it really used back into the box, so a limited, rounded or
        // unreadable entry becomes visible to the user.
        QString countAfter;
    };
    // A count above 65000 is cut to 65000, which is FD E8, and 255.6 rounds to 256, which carries
    // into the high byte as 01 00. At 7000 rpm the period of 8.57 ms rounds to 9. At 1 rpm it is
    // 60000, or EA 60, which still fits two bytes.
    const std::vector<Case> cases = {
        {0, 0, "100", "1000", "! 00 00 00 64 00 3C", "100"},
        {1, 3, "300", "1000", "! 01 03 01 2C 00 3C", "300"},
        {2, 8, "70000", "1000", "! 02 08 FD E8 00 3C", "65000"},
        {0, 0, "100", "300", "! 00 00 00 64 00 C8", "100"},
        {0, 0, "100", "100", "! 00 00 00 64 02 58", "100"},
        {0, 0, "100", "100.9", "! 00 00 00 64 02 58", "100"}, // whole rpm only
        {0, 0, "255.6", "1000", "! 00 00 01 00 00 3C", "256"},
        {0, 0, "abc", "1", "! 00 00 00 00 EA 60", "0"},
        {0, 0, "0", "7000", "! 00 00 00 00 00 09", "0"},
        {0, 0, "100", "119999", "! 00 00 00 64 00 01", "100"}, // the fastest: 0.50000 ms rounds to 1
    };
    for (const Case& c : cases) {
        w.ComboDevice->setCurrentIndex(c.device);
        w.Comboign->setCurrentIndex(c.output);
        w.txtSparks->setText(c.count);
        w.TextTestSpeed->setText(c.rpm);
        w.btnCleanSparkPlugs->click();
        EXPECT_EQ(takeSentFrameTexts(host.port), Rows{c.frame})
            << c.count.toStdString() << " @ " << c.rpm.toStdString();
        EXPECT_EQ(w.txtSparks->text(), c.countAfter);
    }
    EXPECT_TRUE(prompts.seen.empty());

    // The whole frame is one write with no pause around it.
    RecordingPacer pacer(&host.port);
    // The last row left 119999 rpm in the speed box, so all four inputs are set again before the
    // raw bytes are compared.
    w.ComboDevice->setCurrentIndex(0);
    w.Comboign->setCurrentIndex(0);
    w.txtSparks->setText("100");
    w.TextTestSpeed->setText("1000");
    w.btnCleanSparkPlugs->click();
    // Here the framing shows as well: BB, the command 21, the length 00 06, the six data bytes and
    // a sum. The sum is the low byte of everything after BB: 21 + 06 + 64 + 3C = C7.
    EXPECT_EQ(pacer.table(), Rows{"write BB 21 00 06 00 00 00 64 00 3C C7"});
}

TEST_P(IgnitionDebugRequests, InputsThatFormNoRequestGiveAMessageAndSendNothing) {
    frmIGNDebug& w = frmIGNDebug::load();
    // One box is given a bad text while the others keep valid values, so the expected message can
    // only come from that box.
    struct Case {
        QLineEdit* box;
        QString text, message;
    };
    const QString noSpeed = "Test fire needs an engine speed of at least 1 rpm";
    const QString mapRange = "The map request values must be 0 to 255";
    const QString tooFast = "Test fire needs an engine speed below 120000 rpm";
    // The upper speed limit follows from the period: 60000 / 120000 is 0.5 ms, which rounds to 0,
    // while 119999 rpm still gives 1. Speeds are cut to whole rpm, so 0.9 counts as 0. Map values
    // are rounded first, so 255.5 becomes 256 and is refused. Texts such as 1e999, too large for a
    // double, must end in the ordinary range message too.
    const std::vector<std::pair<Case, QPushButton*>> cases = {
        {{w.TextTestSpeed, "0", noSpeed}, w.btnCleanSparkPlugs},
        {{w.TextTestSpeed, "0.9", noSpeed}, w.btnCleanSparkPlugs},
        {{w.TextTestSpeed, "-600", noSpeed}, w.btnCleanSparkPlugs},
        {{w.TextTestSpeed, "fast", noSpeed}, w.btnCleanSparkPlugs},
        {{w.TextTestSpeed, "1e999", tooFast}, w.btnCleanSparkPlugs},
        {{w.TextTestSpeed, "-1e999", noSpeed}, w.btnCleanSparkPlugs},
        {{w.txtSparks, "-1e999", "The count cannot be negative"}, w.btnCleanSparkPlugs},
        {{w.TextMap, "1e999", mapRange}, w.Command4},
        {{w.Textdeb, "1e999", "The debug interval must be 1 to 65535 ms"}, w.Command3},
        // 0.5 ms rounds to 0: no period.
        {{w.TextTestSpeed, "120000", tooFast}, w.btnCleanSparkPlugs},
        {{w.TextTestSpeed, "1e9", tooFast}, w.btnCleanSparkPlugs},
        {{w.txtSparks, "-1", "The count cannot be negative"}, w.btnCleanSparkPlugs},
        {{w.TextMap, "256", mapRange}, w.Command4},
        {{w.TextX, "-1", mapRange}, w.Command4},
        {{w.TextY, "255.5", mapRange}, w.Command4},
        {{w.Textdeb, "0", "The debug interval must be 1 to 65535 ms"}, w.Command3},
        {{w.Textdeb, "65536", "The debug interval must be 1 to 65535 ms"}, w.Command3},
    };
    for (const auto& [c, button] : cases) {
        const QString before = c.box->text();
        c.box->setText(c.text);
        prompts.seen.clear();
        button->click();
        EXPECT_EQ(promptTexts(prompts), QStringList{c.message}) << c.text.toStdString();
        EXPECT_TRUE(host.port.takeWritten().isEmpty()) << c.text.toStdString();
        // Checked for every row, but it matters most for the debug interval: a refused interval
        // must leave the poll stopped and the button still offering "Start".
        EXPECT_FALSE(w.TimeruartDebug->isActive());
        EXPECT_EQ(w.Command3->text(), "Start");
        // Putting the old text back keeps the next row down to one bad input. Otherwise an earlier
        // fault could produce the message first.
        c.box->setText(before);
    }
}

TEST_P(IgnitionDebugRequests, MapBlockRequestSendsTheThreeBoxesAroundKindTwo) {
    frmIGNDebug& w = frmIGNDebug::load();
    w.Command4->click();
    // The boxes start as 2, 0 and 111, and 111 is 6F. The first two bytes are equal here, so only
    // the next request, with map 7, shows which is the box and which is the fixed kind.
    EXPECT_EQ(takeSentFrameTexts(host.port), Rows{"f 02 02 00 6F"});
    w.TextMap->setText("7");
    // 2.5 rounds to 2 and not to 3. The text is written with the separator under test, because a
    // box holding a fraction is read by that separator.
    w.TextX->setText(local("2.5"));
    w.TextY->setText("255");
    w.Command4->click();
    EXPECT_EQ(takeSentFrameTexts(host.port), Rows{"f 07 02 02 FF"}) << "leading number, halves to even";
    // A closed port is no input error: the click sends nothing and, unlike a value out of range,
    // raises no message.
    host.port.setPortOpen(false);
    w.Command4->click();
    EXPECT_TRUE(host.port.takeWritten().isEmpty());
    EXPECT_TRUE(prompts.seen.empty());
}

TEST_P(IgnitionDebugRequests, DebugPollRequestsWhileThePortIsOpenAndToggles) {
    frmIGNDebug& w = frmIGNDebug::load();
    // A fraction is accepted and gives 12 ms under either separator.
    w.Textdeb->setText("12.5");
    w.Command3->click();
    EXPECT_TRUE(w.TimeruartDebug->isActive());
    EXPECT_EQ(w.TimeruartDebug->interval(), 12);
    EXPECT_EQ(w.Command3->text(), "Stop");

    // The timer's handler is called directly, so the test neither waits for real ticks nor depends
    // on their timing.
    w.TimeruartDebug_Timer();
    EXPECT_EQ(takeSentFrameTexts(host.port), Rows{"d 01"});
    host.port.setPortOpen(false);
    w.TimeruartDebug_Timer();
    EXPECT_TRUE(host.port.takeWritten().isEmpty());

    // The same button starts and stops the poll, and it must still stop it after a tick that found
    // the port closed.
    w.Command3->click();
    EXPECT_FALSE(w.TimeruartDebug->isActive());
    EXPECT_EQ(w.Command3->text(), "Start");
    EXPECT_TRUE(prompts.seen.empty());
}

// The framed protocol sends a request as one write. The older one writes byte by byte and ends
// with the complement of the command byte: 64 gives 9B and 21 gives DE. That closing byte does not
// cover the data, so it stays DE whatever the count.
TEST_P(IgnitionDebugRequests, DebugPollAndTestFireSpeakTheSelectedProtocol) {
    frmIGNDebug& w = frmIGNDebug::load();
    w.txtSparks->setText("200");
    const auto poll = [&w] { w.TimeruartDebug_Timer(); };
    const auto fire = [&w] { w.btnCleanSparkPlugs->click(); };
    const struct {
        const char* name;
        int16_t newCommunication;
        std::function<void()> action;
        Rows table;
    } cases[] = {
        {"framed debug poll", 1, poll, {"write BB 64 00 01 01 66"}},
        {"older debug poll", 0, poll, {"write 64", "write 00", "write 9B"}},
        {"framed test fire", 1, fire, {"write BB 21 00 06 00 00 00 C8 00 3C 2B"}},
        // The older ECU takes output 1 and the count, and no speed.
        {"older test fire", 0, fire, {"write 21", "write 01", "write C8", "write DE"}},
    };
    for (const auto& c : cases) {
        // The protocol is switched while the window is already open, so the window has to look at
        // this global for each request and not once at load.
        newCommunication = c.newCommunication;
        // A new recorder per row keeps the writes of one protocol out of the next row's
        // comparison.
        RecordingPacer pacer(&host.port);
        c.action();
        EXPECT_EQ(pacer.table(), c.table) << c.name;
    }
    EXPECT_TRUE(prompts.seen.empty());

    // The older test fire needs no engine speed, but a count that fits one byte.
    newCommunication = 0;
    RecordingPacer pacer(&host.port);
    // A speed of 0 is refused in the framed protocol, so a sent request here proves that the older
    // path does not check the box.
    w.TextTestSpeed->setText("0");
    w.txtSparks->setText("255");
    fire();
    EXPECT_EQ(pacer.table(), (Rows{"write 21", "write 01", "write FF", "write DE"}));
    pacer.clear();
    // 255 went out as FF, the largest single byte. 256 would need a second one, so it is refused
    // with a message and not cut down as the framed protocol does above 65000.
    w.txtSparks->setText("256");
    fire();
    EXPECT_TRUE(pacer.table().empty());
    EXPECT_EQ(promptTexts(prompts), QStringList{"The older ECU takes a count of 0 to 255"});

    // Nothing goes to a closed port.
    host.port.setPortOpen(false);
    // A count of 5 is valid in the older protocol, which leaves the closed port as the only reason
    // for sending nothing.
    w.txtSparks->setText("5");
    poll();
    fire();
    EXPECT_TRUE(pacer.table().empty());
    // The protocol choice is a global that outlives this test, and other tests in this program
    // expect framed requests, so it is set back to framed.
    newCommunication = 1;
}

TEST_P(IgnitionDebugRequests, SPollWritesThreeRawBytesAndHoldsTheLivePollOff) {
    frmIGNDebug& w = frmIGNDebug::load();
    // The live poll must be on beforehand, or its being off after the click would prove nothing.
    host.poll = true;
    w.Command1->click();
    EXPECT_TRUE(w.TimerIGN->isActive());
    EXPECT_FALSE(host.poll);

    RecordingPacer pacer(&host.port);
    w.TimerIGN_Timer();
    w.TimerIGN_Timer();
    // Each tick writes 53, which is "S", then 00 and the complement AC, as three separate writes.
    // Two ticks give the same three bytes again, so no state is carried from one tick to the next.
    EXPECT_EQ(pacer.table(), (Rows{"write 53", "write 00", "write AC", "write 53", "write 00", "write AC"}));
    host.port.setPortOpen(false);
    pacer.clear();
    w.TimerIGN_Timer();
    EXPECT_TRUE(pacer.table().empty());

    w.Command2->click();
    EXPECT_FALSE(w.TimerIGN->isActive());
    EXPECT_TRUE(host.poll);

    // "stop" starts the live poll even when it was off before.
    host.poll = false;
    w.Command2->click();
    EXPECT_TRUE(host.poll);
}

TEST_P(IgnitionDebugRequests, ClosingTheWindowDuringTheSPollGivesTheLivePollBack) {
    frmIGNDebug& w = frmIGNDebug::load();
    w.show();
    w.Command1->click();
    EXPECT_FALSE(host.poll);
    w.close();
    // Closing only schedules the deletion. No event loop runs in the test, so the deferred delete
    // has to be delivered by hand. From here on w refers to a destroyed window and must not be
    // used.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(frmIGNDebug::loaded(), nullptr) << "closing destroys the window";
    // The live poll was off before the "S" poll began, so closing acts like "stop": it switches
    // the live poll on and does not restore an earlier state.
    EXPECT_TRUE(host.poll);

    // Closing without the "S" poll leaves the live poll as it is.
    host.switches = 0;
    host.poll = false;
    frmIGNDebug::load();
    frmIGNDebug::unload();
    EXPECT_FALSE(host.poll);
    EXPECT_EQ(host.switches, 0);
}

INSTANTIATE_FOR_BOTH_SEPARATORS(IgnitionDebugRequests);

} // namespace
