// The program settings page: the Bluetooth module's requests and their lock, raw EEPROM access at
// a typed offset, the list of bound offsets, and the channel editor that saves to
// Settings_par.ini.
#include "data/globals.h"
#include "data/inifile.h"
#include "data/paramdefs.h"
#include "data/regstrings.h"
#include "link/binding.h"
#include "link/compacket.h"
#include "link/host.h"
#include "link/params.h"
#include "link/protocol.h"
#include "link/sequence.h"
#include "params/frmGUIParams.h"
#include "params/frmVlk4parameters.h"
#include "platform/pacer.h"
#include "platform/programfolder.h"
#include "platform/prompts.h"
#include "support/events.h"
#include "support/fake_host.h"
#include "support/files.h"
#include "support/memory_line.h"
#include "support/separators.h"
#include "support/user_input.h"
#include "support/window_test.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <optional>
#include <unistd.h>

namespace {

using Bytes = std::vector<uint8_t>;

// Converts the characters without the terminating NUL, because the range ends at strlen: "8739"
// gives the four bytes 38 37 33 39.
Bytes ascii(const char* text) {
    return Bytes(text, text + std::strlen(text));
}
// Takes the first vector by value, so the append works on a copy and the caller's own vector stays
// as it was.
Bytes concat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(BluetoothData, SubCodeThenTheLowByteOfEachCharacterAtMostSixteen) {
    struct Case {
        uint8_t subCode;
        QString text;
        Bytes data;
    };
    // Each expected vector is the sub-code followed by one byte per character. Only the low byte
    // of a character's code survives: "Ä" is U+00C4 and gives C4, while "€" is U+20AC and gives
    // AC, its high byte 20 being dropped. A twenty-letter name is cut after its sixteenth letter,
    // "P", and an empty text leaves the sub-code alone.
    const Case cases[] = {
        {btTestVersion, "", {0x00}},
        {btSetName, "Spgwud_534", concat({0x01}, ascii("Spgwud_534"))},
        {btSetName, "", {0x01}},
        {btSetName, "ABCDEFGHIJKLMNOPQRST", concat({0x01}, ascii("ABCDEFGHIJKLMNOP"))},
        {btSetName, QString::fromUtf8("Ä"), {0x01, 0xC4}},
        {btSetName, QString::fromUtf8("€"), {0x01, 0xAC}},
        {btSetPin, "8739", {0x02, 0x38, 0x37, 0x33, 0x39}},
        {btSetBaud, "", {0x03}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(bluetoothData(c.subCode, c.text), c.data) << c.text.toStdString();
    // 17 is the sub-code plus the sixteen characters kept out of twenty.
    EXPECT_EQ(bluetoothData(btSetName, QString(20, 'x')).size(), 17u);
}

TEST(BluetoothData, APinIsExactlyFourDigits) {
    for (const char* pin : {"8739", "0000", "1234"})
        EXPECT_TRUE(isBluetoothPin(pin)) << pin;
    // " 873" and "8.73" have the right length and still fail, so four characters are not enough:
    // each must be a digit, and a leading space is not trimmed away.
    for (const char* pin : {"873", "87a9", "87391", "", " 873", "8.73"})
        EXPECT_FALSE(isBluetoothPin(pin)) << pin;
}

TEST(RawOffset, LeadingNumberWithAPointRoundedHalvesToEvenWithinSixteenBits) {
    struct Case {
        const char* text;
        std::optional<int16_t> offset;
    };
    // Reading stops at the first character that does not belong to the number, so "12abc" gives 12
    // and "50,5" gives 50, and a text with no leading number counts as 0. Halves go to the even
    // neighbour: 50.5 becomes 50 and 51.5 becomes 52. The range is checked after rounding, which
    // is why 32767.5 has no offset: it rounds to 32768, one above the largest int16_t.
    const Case cases[] = {
        {"", 0},       {"50.5", 50},   {"51.5", 52},       {"abc", 0},       {"1100", 1100},
        {"12abc", 12}, {"50,5", 50},   {"-32768", -32768}, {"32767", 32767}, {"32767.5", {}},
        {"40000", {}}, {"-32769", {}}, {"1e400", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(rawOffsetOf(c.text), c.offset) << c.text;
}

// Runs the settings page inside its real main window, against a fake host whose port the tests can
// read from and feed, with prompts recorded in prompts.seen instead of being answered by a user.
class SettingsPage : public WindowTest<frmVlk4parameters> {
  protected:
    // The port has to be open before a button is clicked, since the page sends nothing through a
    // closed one. The host member is already constructed when this body runs.
    SettingsPage() { host.port.setPortOpen(true); }
    // Goes through load() on each call, so after an unload() the next call reaches the page of the
    // newly loaded window. A reference taken earlier does not follow it.
    frmGUIParams& page() { return *frmVlk4parameters::load().fGUIpar(); }
    // Takes the frames out of the port as well as returning them, so a second call reports only
    // what was sent after the first.
    std::vector<ecusim::Frame> frames() { return takeSentFrames(host.port); }
    std::vector<QPushButton*> bluetoothButtons() {
        frmGUIParams& p = page();
        return {p.btnTest115200, p.btnSetName, p.btnSetPin, p.btnSetBaud};
    }
    // The lock has two sides that must agree: the four buttons are disabled exactly while TimerBT
    // runs. If only one side changed, the buttons would either stay dead or come back too early.
    void expectBluetoothLocked(bool locked) {
        for (QPushButton* b : bluetoothButtons())
            EXPECT_EQ(b->isEnabled(), !locked) << b->objectName().toStdString();
        EXPECT_EQ(page().TimerBT->isActive(), locked);
    }

    FakeHost host;
    ScriptedPrompts prompts;
};

TEST_F(SettingsPage, ItsControlsStartAsDesigned) {
    frmGUIParams& p = page();
    EXPECT_EQ(p.btnTest115200->text(), "Test Version");
    EXPECT_EQ(p.btnTest115200->toolTip(), "Testaa versio");
    EXPECT_EQ(p.btnSetName->toolTip(), "Aseta bluetooth modulin nimi");
    EXPECT_EQ(p.btnSetPin->toolTip(), "Aseta Bluetooth pin koodi");
    EXPECT_EQ(p.btnSetBaud->text(), "SET Baud 115200");
    EXPECT_EQ(p.txtName->text(), "Spgwud_534");
    EXPECT_EQ(p.txtPin->text(), "8739") << "no PIN stored yet";
    EXPECT_EQ(p.txtPin->maxLength(), 4);
    EXPECT_EQ(p.TimerBT->interval(), 5000);
    EXPECT_FALSE(p.TimerBT->isActive());
    EXPECT_FALSE(p.Text1->isEnabled());
    EXPECT_EQ(p.Text1->toPlainText(),
              QString::fromUtf8("Testaa ensin versio. Jos se \nonnistuu, voit asettaa "
                                "modulille \nuuden nimen ja pin koodin. Jos \nversion "
                                "luku ei onnistu yritä \nasettaa nopeus 115200.\nECU "
                                "ver 4.048->"));
    EXPECT_EQ(p.Command2->text(), "EE Read");
    EXPECT_EQ(p.Command1->text(), "EE Write");
    EXPECT_EQ(p.lblDoNotUse->text(), QString::fromUtf8("Älä käytä!"));
    EXPECT_EQ(p.btnEEread16bit->text(), "EE Read 16bit");
    EXPECT_EQ(p.btnWriteEE16bit->text(), "EE Write 16bit");
    EXPECT_EQ(p.btnSaveParam->text(), "Save Param");
    EXPECT_EQ(p.Command3->text(), "Save program settings");
    // The same descriptor text is what a 16-bit raw read writes into eeImage for its offset, so
    // renaming the control changes the binding too.
    EXPECT_EQ(controlDescriptor(p.TextArvo), "frmGUIParams;TextBox;TextArvo;null");
    EXPECT_TRUE(controlTag(p.TextArvo).isEmpty());
    ASSERT_EQ(p.ListView1->columnCount(), 2);
    EXPECT_EQ(p.ListView1->headerItem()->text(0), "Parameter name");
    EXPECT_EQ(p.ListView1->headerItem()->text(1), "address");
    EXPECT_EQ(p.ListView1->topLevelItemCount(), 0) << "nothing bound when the window was created";
    // An assertion rather than an expectation, because the loop below indexes both the list and
    // parameterTable by the same number.
    ASSERT_EQ(p.Combo1->count(), parameterCount);
    for (int i = 0; i < parameterCount; ++i)
        EXPECT_EQ(p.Combo1->itemText(i), parameterTable[size_t(i)].name) << i;
    // The first record is chosen from the start, and its name already stands in the name field
    // without a click.
    EXPECT_EQ(p.Combo1->currentIndex(), 0);
    EXPECT_EQ(p.txtParName->text(), parameterTable[0].name);
}

TEST_F(SettingsPage, BluetoothButtonsSendTheirRequestAndLockForFiveSeconds) {
    struct Case {
        QPushButton* frmGUIParams::*button;
        QString name, pin;
        Bytes data;
    };
    // The buttons are given as pointers to members, so the table does not depend on a loaded page;
    // p.*c.button picks the real button later. The name and PIN boxes are filled in every row, and
    // the expected data shows that the version and baud requests carry neither of them.
    const Case cases[] = {
        {&frmGUIParams::btnTest115200, "Spgwud_534", "8739", {0x00}},
        {&frmGUIParams::btnSetName, "Spgwud_534", "8739", concat({0x01}, ascii("Spgwud_534"))},
        {&frmGUIParams::btnSetName, "", "8739", {0x01}},
        {&frmGUIParams::btnSetName, "ABCDEFGHIJKLMNOPQRST", "8739",
         concat({0x01}, ascii("ABCDEFGHIJKLMNOP"))},
        {&frmGUIParams::btnSetName, QString::fromUtf8("Ä"), "8739", {0x01, 0xC4}},
        {&frmGUIParams::btnSetPin, "", "8739", {0x02, 0x38, 0x37, 0x33, 0x39}},
        {&frmGUIParams::btnSetBaud, "", "8739", {0x03}},
    };
    frmGUIParams& p = page();
    for (const Case& c : cases) {
        p.txtName->setText(c.name);
        p.txtPin->setText(c.pin);
        (p.*c.button)->click();
        // Kept in a variable because reading the frames also removes them; the checks on count,
        // command and data need the same frame.
        const std::vector<ecusim::Frame> sent = frames();
        ASSERT_EQ(sent.size(), 1u) << c.name.toStdString();
        EXPECT_EQ(sent[0].command, reqBluetooth);
        EXPECT_EQ(sent[0].data, c.data) << c.name.toStdString();
        expectBluetoothLocked(true);
        // All four are tried, not just the one clicked before, since one request locks the whole
        // group. Qt ignores click() on a disabled button.
        for (QPushButton* b : bluetoothButtons())
            b->click();
        EXPECT_TRUE(frames().empty()) << "locked buttons send nothing";
        // Calls the timer's handler directly instead of waiting out the 5000 ms interval.
        // Unlocking here also lets the next row's click get through.
        p.TimerBT_Timer();
        expectBluetoothLocked(false);
    }
    EXPECT_TRUE(prompts.seen.empty());
}

TEST_F(SettingsPage, APinSentIsKeptAndAShortOneIsRefused) {
    frmGUIParams& p = page();
    // One PIN is too short and the other has the right length with a letter in it. Both must be
    // stopped before anything is sent, so there is no frame, no lock and, as checked after the
    // loop, no stored PIN.
    for (const char* bad : {"873", "87a9"}) {
        p.txtPin->setText(bad);
        p.btnSetPin->click();
        EXPECT_TRUE(frames().empty()) << bad;
        ASSERT_EQ(prompts.seen.size(), 1u) << bad;
        EXPECT_EQ(prompts.seen[0].text, bluetoothPinRefusedText);
        prompts.seen.clear();
        expectBluetoothLocked(false);
    }
    EXPECT_TRUE(getRegString(regSettingsKey(), bluetoothPinValueName).toText().isEmpty());

    p.txtPin->setText("1234");
    p.btnSetPin->click();
    ASSERT_EQ(frames().size(), 1u);
    EXPECT_EQ(getRegString(regSettingsKey(), bluetoothPinValueName).toText(), "1234");
    // Reloading the window proves that the PIN comes back from the stored setting and not from the
    // old text box. From here on the test asks page() again, as p still refers to the page of the
    // unloaded window.
    frmVlk4parameters::unload();
    EXPECT_EQ(page().txtPin->text(), "1234") << "the next start shows the PIN last sent";
}

TEST_F(SettingsPage, BluetoothWithThePortClosedSendsNothingAndDoesNotLock) {
    frmGUIParams& p = page();
    host.port.setPortOpen(false);
    for (QPushButton* b : bluetoothButtons()) {
        // Cleared for each button, so that every one of them has to put up the message itself
        // rather than pass on the text left by the one before.
        host.caption.clear();
        b->click();
        EXPECT_EQ(host.caption, notConnectedText) << b->objectName().toStdString();
        expectBluetoothLocked(false);
    }
    EXPECT_TRUE(host.port.takeWritten().isEmpty());
    // The PIN box holds a valid PIN here, so only the closed port keeps it from being stored: a
    // PIN is remembered when it has been sent, not when it has been typed.
    EXPECT_TRUE(getRegString(regSettingsKey(), bluetoothPinValueName).toText().isEmpty());
    EXPECT_TRUE(p.TimerBT->interval() == 5000);
}

TEST_F(SettingsPage, RawReadsAndWritesAtTheTypedOffset) {
    frmGUIParams& p = page();
    // "EE Read 16bit" at 1100: two bytes, shown unsigned, and the offset now belongs to TextArvo.
    p.TextOs->setText("1100");
    {
        RecordingPacer pacer(&host.port);
        p.btnEEread16bit->click();
        // In the frame, 52 is the letter R, 00 04 the length of the data, 4C 04 the offset 1100
        // (0x044C) with its low byte first, and 02 00 the two bytes wanted. The last byte is the
        // low byte of the sum of everything after BB: 52 + 00 + 04 + 4C + 04 + 02 + 00 = A8.
        EXPECT_EQ(pacer.table(), (std::vector<std::string>{"write BB 52 00 04 4C 04 02 00 A8", "sleep 5"}));
    }
    // Throws away the request already checked above, so that the first row of the table below sees
    // only its own frame.
    frames();
    EXPECT_EQ(controlBackColor(p.TextArvo), waitingColor);
    // The reply repeats the offset with its low byte first, but the value has its high byte first:
    // 9C 40 is 0x9C40, or 40000. Read as a signed word it would come out as -25536.
    receiveFrame(host.port, msgParamValue, {0x4C, 0x04, 0x9C, 0x40});
    EXPECT_EQ(p.TextArvo->text(), "40000");
    EXPECT_EQ(eeImage[1100].descriptor, "frmGUIParams;TextBox;TextArvo;null");

    struct Case {
        const char* offset;
        const char* value;
        QPushButton* frmGUIParams::*button;
        std::vector<std::string> frames;
    };
    // In the frame texts the offset and the count come low byte first: 1200 is 0x04B0, written B0
    // 04. A written value comes high byte first, so 40001 is 9C 41, and 77 as a single byte is 4D.
    // Offsets follow the rounding of rawOffsetOf, so "51.5" reads at 52 (34). An empty list means
    // the click must send nothing.
    const Case cases[] = {
        {"", "", &frmGUIParams::Command2, {"R 00 00 01 00"}},
        {"50.5", "", &frmGUIParams::Command2, {"R 32 00 01 00"}},
        {"51.5", "", &frmGUIParams::btnEEread16bit, {"R 34 00 02 00"}},
        {"abc", "", &frmGUIParams::Command2, {"R 00 00 01 00"}},
        {"1200", "77", &frmGUIParams::Command1, {"W B0 04 01 00 4D"}},
        {"1200", "40001", &frmGUIParams::btnWriteEE16bit, {"W B0 04 02 00 9C 41"}},
        {"1200", "300", &frmGUIParams::Command1, {}},
        {"1200", "-1", &frmGUIParams::btnWriteEE16bit, {}},
        {"40000", "", &frmGUIParams::Command2, {}},
        {"40000", "5", &frmGUIParams::Command1, {}},
    };
    for (const Case& c : cases) {
        p.TextOs->setText(c.offset);
        // The box is emptied first because typing adds to what is there, and the value of the row
        // before would otherwise become part of the new one.
        p.TextArvo->clear();
        typeInto(p.TextArvo, c.value);
        (p.*c.button)->click();
        EXPECT_TRUE(runQueuedPrompts()); // what the event loop shows before the next click
        EXPECT_EQ(takeSentFrameTexts(host.port), c.frames) << c.offset << " " << c.value;
    }
    // Each refusal said so: 300 is no byte, -1 no word, 40000 no offset (twice).
    ASSERT_EQ(prompts.seen.size(), 4u);
    EXPECT_TRUE(prompts.seen[0].text.contains("\"300\"")) << prompts.seen[0].text.toStdString();
    EXPECT_TRUE(prompts.seen[1].text.contains("\"-1\"")) << prompts.seen[1].text.toStdString();
    // The read and the write at 40000 give the same text, as both check the offset before sending:
    // it lies above 32767, the largest offset accepted.
    EXPECT_EQ(prompts.seen[2].text, rawOffsetRefusedText);
    EXPECT_EQ(prompts.seen[3].text, rawOffsetRefusedText);

    // An empty value box writes nothing.
    prompts.seen.clear();
    p.TextOs->setText("1200");
    p.TextArvo->clear();
    p.Command1->click();
    EXPECT_TRUE(frames().empty());
    ASSERT_EQ(prompts.seen.size(), 1u);
    // An empty box is reported as one skipped write instead of being taken as 0, which would
    // overwrite the byte at 1200.
    EXPECT_EQ(prompts.seen[0].text, skippedWritesText(1));

    // Port closed: nothing is asked for.
    host.port.setPortOpen(false);
    // The reads sent from the table above got no reply, so the queue is emptied first; otherwise
    // the check below could not tell an old entry from a new one.
    pendingEEReads.clear();
    p.Command2->click();
    EXPECT_TRUE(pendingEEReads.empty());
    EXPECT_EQ(host.caption, notConnectedText);
}

TEST_F(SettingsPage, TheListShowsTheBoundOffsetsOfItsCreationAndAClickTakesOne) {
    // The bindings must be in place before page() is first called, because the list is filled when
    // the page is created. Offsets 0 and 3001 are bound as well and must stay out of the list,
    // while 3000 must be in it, which fixes the upper end.
    eeImage[0].descriptor = "frmZorv2;TextBox;never;null";
    eeImage[30].descriptor = "frmZorv2;TextBox;txtCarName;null";
    eeImage[50].descriptor = "frmZorv2;TextBox;txtCarInfo;null";
    eeImage[3000].descriptor = "frmVlk4GenPar;TextBox;txtGen;0";
    eeImage[3001].descriptor = "frmZorv2;TextBox;never;null";
    frmGUIParams& p = page();
    // Rows come in order of offset, and the address is padded to four digits: 30 is shown as
    // "0030".
    const std::pair<const char*, const char*> rows[] = {{"frmZorv2;TextBox;txtCarName;null", "0030"},
                                                        {"frmZorv2;TextBox;txtCarInfo;null", "0050"},
                                                        {"frmVlk4GenPar;TextBox;txtGen;0", "3000"}};
    ASSERT_EQ(p.ListView1->topLevelItemCount(), int(std::size(rows)));
    for (int i = 0; i < int(std::size(rows)); ++i) {
        EXPECT_EQ(p.ListView1->topLevelItem(i)->text(0), rows[i].first);
        EXPECT_EQ(p.ListView1->topLevelItem(i)->text(1), rows[i].second);
    }
    // Offset 60 lies between two listed ones, so a list that was filled again would show a fourth
    // row.
    eeImage[60].descriptor = "frmZorv2;TextBox;later;null";
    EXPECT_EQ(p.ListView1->topLevelItemCount(), 3) << "filled once, at load";

    // No row chosen: a message, nothing changes.
    p.TextOs->setText("7");
    // Calls the handler directly while no row is current, a state that a mouse click on a row
    // would not produce.
    p.ListView1_Click();
    ASSERT_EQ(prompts.seen.size(), 1u);
    EXPECT_EQ(prompts.seen[0].text, noListRowText);
    EXPECT_EQ(p.TextOs->text(), "7");

    p.ListView1->setCurrentItem(p.ListView1->topLevelItem(1));
    p.ListView1_Click();
    // The address goes into the offset box as a plain number: the row shows "0050" and the box
    // gets "50".
    EXPECT_EQ(p.TextOs->text(), "50");
    EXPECT_EQ(prompts.seen.size(), 1u);
}

// Runs the channel editor once per decimal separator. Tests write numbers with a point and pass
// them through local() wherever the page shows or reads them. The port is not opened here, unlike
// in SettingsPage, so a test that feeds data does that itself.
class ChannelEditor : public WindowTest<frmVlk4parameters, SeparatorTest> {
  protected:
    frmGUIParams& page() { return *frmVlk4parameters::load().fGUIpar(); }
    QString parFile() const { return programFile(parameterSettingsFileName); }
    // Selects the entry and then calls the click handler, which copies the record into the edit
    // fields. Calling it again for the same entry therefore discards whatever a test had put in
    // them.
    void choose(int k) {
        page().Combo1->setCurrentIndex(k);
        page().Combo1_Click();
    }

    FakeHost host;
    ScriptedPrompts prompts;
};

TEST_P(ChannelEditor, ARecordIsShownInTheSystemFormatAndSavedUnchanged) {
    // The scale and offset have fractions, so they look different under the two separators, while
    // the whole number 120 has to appear without any decimals.
    parameterTable[5].scale = 0.01;
    parameterTable[5].offset = -2.5;
    parameterTable[5].warning = 120;
    frmGUIParams& p = page();
    const QString oldName = p.Combo1->itemText(5);
    choose(5);
    EXPECT_EQ(p.txtParName->text(), parameterTable[5].name);
    EXPECT_EQ(p.txtParDesc->text(), parameterTable[5].description);
    EXPECT_EQ(p.txtParScale->text(), local("0.01"));
    EXPECT_EQ(p.txtParOffset->text(), local("-2.5"));
    EXPECT_EQ(p.txtParWarning->text(), "120");

    p.txtParName->setText("Boost");
    p.txtParDesc->setText("after the turbo");
    p.btnSaveParam->click();
    EXPECT_TRUE(prompts.seen.empty());
    const parameterRecord& r = parameterTable[5];
    EXPECT_EQ(r.name, "Boost");
    EXPECT_EQ(r.description, "after the turbo");
    // The comparison is exact on purpose: 0.01 has gone through its text form and back, and saving
    // a record whose numbers were not touched must not shift them, however often it is done.
    EXPECT_EQ(r.scale, 0.01);
    EXPECT_EQ(r.offset, -2.5);
    EXPECT_EQ(r.warning, 120);
    EXPECT_EQ(p.Combo1->itemText(5), "Boost") << "was " << oldName.toStdString();
    EXPECT_EQ(p.Combo1->currentText(), "Boost");

    int16_t status = 0;
    const QStringList lines = readIniSection(parFile(), "Par5", status);
    ASSERT_EQ(status, iniSectionFound);
    ASSERT_GE(lines.size(), 5);
    EXPECT_EQ(lines[0], "Boost");
    double scale = 0;
    // Reads the scale the way definitions are read from the file. The result must be 0.01 under
    // either separator, or a file saved on one system would mean something else on another.
    ASSERT_TRUE(definitionNumber(lines[2], scale));
    EXPECT_EQ(scale, 0.01);
}

// Each of the three numbers typed over the one shown reaches the channel's definition, its line
// in the channel's section, and the value the next live record gives the channel.
TEST_P(ChannelEditor, ATypedNumberReachesTheRecordItsLineAndTheLiveValue) {
    struct Case {
        QLineEdit* frmGUIParams::*box;
        const char* typed;
        double offset, scale, warning; // the definition after "Save Param"
    };
    // Each row changes one number and expects the other two to keep the values set at the start of
    // the loop: offset -2.5, scale 0.5 and warning limit 120. A field saved into its neighbour's
    // place would show up as two wrong values.
    const Case cases[] = {
        {&frmGUIParams::txtParOffset, "-40", -40, 0.5, 120},
        {&frmGUIParams::txtParScale, "0.25", -2.5, 0.25, 120},
        {&frmGUIParams::txtParWarning, "90.5", -2.5, 0.5, 90.5},
    };
    host.port.setPortOpen(true);
    frmGUIParams& p = page();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // The record is reset before choose(5), which copies it into the fields. In the other
        // order the fields would still hold the numbers saved by the previous row.
        parameterTable[5].offset = -2.5;
        parameterTable[5].scale = 0.5;
        parameterTable[5].warning = 120;
        choose(5);
        QLineEdit* box = p.*c.box;
        box->setFocus();
        // Selecting everything makes the typed text replace the old number instead of being
        // inserted into it.
        box->selectAll();
        typeInto(box, local(c.typed));
        ASSERT_EQ(box->text(), local(c.typed));
        p.btnSaveParam->click();
        // The streamed message is evaluated only when the assertion fails, and then there is a
        // first prompt to read.
        ASSERT_TRUE(prompts.seen.empty()) << prompts.seen[0].text.toStdString();

        const parameterRecord& r = parameterTable[5];
        EXPECT_EQ(r.offset, c.offset);
        EXPECT_EQ(r.scale, c.scale);
        EXPECT_EQ(r.warning, c.warning);

        // The section's lines: name, description, scale, offset, warning limit.
        int16_t status = 0;
        const QStringList lines = readIniSection(parFile(), "Par5", status);
        ASSERT_EQ(status, iniSectionFound);
        ASSERT_EQ(lines.size(), 5);
        // Follows the order of the file, where scale comes before offset, so that filed[i] belongs
        // to lines[2 + i].
        const double filed[] = {c.scale, c.offset, c.warning};
        for (int i = 0; i < 3; ++i) {
            double n = 0;
            ASSERT_TRUE(definitionNumber(lines[2 + i], n)) << lines[2 + i].toStdString();
            EXPECT_EQ(n, filed[i]) << "line " << 2 + i;
        }

        // The throttle's byte 100 is the raw value 50: shown as (50 + offset) x scale.
        std::vector<uint8_t> record(31, 0);
        record[6] = 100;
        host.port.feed(comPacket(msgLiveData, record.data(), int(record.size())));
        EXPECT_EQ(r.raw, 50);
        // The first row gives (50 - 40) x 0.5 = 5, the second (50 - 2.5) x 0.25 = 11.875 and the
        // third 47.5 x 0.5 = 23.75. Binary floating point holds all three exactly, so an exact
        // comparison works. Since r is a reference, it sees the value the record has just brought.
        EXPECT_EQ(r.value, (50 + c.offset) * c.scale);
    }
}

TEST_P(ChannelEditor, AFieldThatIsNoNumberOrAZeroScaleOrNoEntryChangesNothing) {
    frmGUIParams& p = page();
    choose(3);
    p.btnSaveParam->click(); // the file holds the section from now on
    prompts.seen.clear();
    const QByteArray before = fileBytes(parFile());
    // A copy, not a reference, so it keeps the definition as it was and can be compared with the
    // table after every refused save.
    const parameterRecord record = parameterTable[3];

    struct Case {
        QLineEdit* frmGUIParams::*box;
        const char* text;
        QString message;
    };
    // A zero is a valid number, so the scale has a check and a message of its own. The other rows
    // must name the field and repeat the text just as it was typed, even when it is empty.
    const Case cases[] = {
        {&frmGUIParams::txtParScale, "abc", notANumberText("Scale", "abc")},
        {&frmGUIParams::txtParScale, "", notANumberText("Scale", "")},
        {&frmGUIParams::txtParOffset, "1x", notANumberText("Offset", "1x")},
        {&frmGUIParams::txtParWarning, "--3", notANumberText("Warning", "--3")},
        {&frmGUIParams::txtParScale, "0", zeroScaleRefusedText},
    };
    for (const Case& c : cases) {
        choose(3);
        // A valid change goes along with the bad one: if fields were stored one by one before all
        // had been checked, the new name would reach the record and the comparison below would
        // catch it.
        p.txtParName->setText("Changed");
        (p.*c.box)->setText(c.text);
        p.btnSaveParam->click();
        ASSERT_EQ(prompts.seen.size(), 1u) << c.text;
        EXPECT_EQ(prompts.seen[0].text, c.message);
        prompts.seen.clear();
        EXPECT_EQ(parameterTable[3], record) << c.text;
        EXPECT_EQ(fileBytes(parFile()), before) << c.text;
    }

    // The user typed into the list's edit field: no entry is chosen.
    choose(3);
    p.Combo1->setEditText("Params");
    p.txtParName->setText("Changed");
    p.btnSaveParam->click();
    ASSERT_EQ(prompts.seen.size(), 1u);
    EXPECT_EQ(prompts.seen[0].text, noRecordChosenText);
    EXPECT_EQ(parameterTable[3], record);
    EXPECT_EQ(fileBytes(parFile()), before);
}

// A save the file does not take (a read-only file, a full disk, a folder where the file was, a
// name the file's Windows-1252 text cannot hold) is said, with the file and why, and nothing shows
// it as done: the channel keeps its definition, the list its name, and the file its bytes.
TEST_P(ChannelEditor, ASaveTheFileDoesNotTakeIsSaidAndChangesNothing) {
    frmGUIParams& p = page();
    choose(5);
    p.btnSaveParam->click(); // the file holds the section from now on
    ASSERT_TRUE(prompts.seen.empty());
    const QByteArray before = fileBytes(parFile());
    const parameterRecord record = parameterTable[5];
    const QString name = p.Combo1->itemText(5);
    const QString notWritten =
        "Not saved: " + QDir::toNativeSeparators(parFile()) + " could not be written (";
    struct Case {
        const char* name;
        bool readOnly;    // the file is made read-only
        rlim_t diskLimit; // or files may grow no larger than this (0: no limit)
        bool folder;      // or a folder stands where the file was
        QString typed;    // the name typed
        QString said;     // what is said; "" the file could not be written, and the system's why
    };
    // The rows differ in what blocks the write. The full disk is imitated by a limit of 16 bytes
    // on the size of a file. The λ row needs no obstacle, as the text itself cannot be stored, and
    // its message is known in full because it contains no wording from the system.
    const Case cases[] = {
        {"a read-only file", true, 0, false, "Boost", ""},
        {"a full disk", false, 16, false, "Boost", ""},
        {"a folder in the file's place", false, 0, true, "Boost", ""},
        {"a name Windows-1252 cannot hold", false, 0, false, QString::fromUtf8("λ-anturi"),
         "Not saved: " + QDir::toNativeSeparators(parFile()) +
             " is read as Windows-1252 text (it has no UTF-8 byte-order mark), which has no \"" +
             QString::fromUtf8("λ") + "\" (U+03BB). The channel keeps its earlier definition."},
    };
    // Taken once: the program folder seeds a missing Settings_par.ini whenever it is asked for.
    const QString file = parFile();
    const QString away = file + ".away";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The superuser writes a read-only file all the same: that case holds for other users.
        if (c.readOnly && geteuid() == 0) continue;
        choose(5);
        p.txtParName->setText(c.typed);
        // The scale is changed too, so the record comparison would notice a number that had been
        // taken over although the save failed.
        p.txtParScale->setText(local("0.25"));
        if (c.readOnly) {
            ASSERT_TRUE(QFile::setPermissions(file, QFileDevice::ReadOwner));
        }
        if (c.folder) {
            ASSERT_TRUE(QFile::rename(file, away));
            ASSERT_TRUE(QDir().mkdir(file));
        }
        {
            // The inner block ends the size limit right after the click, so that it covers the
            // save alone and not the clean-up and checks that follow.
            std::optional<FileSizeLimit> disk;
            if (c.diskLimit) disk.emplace(c.diskLimit);
            p.btnSaveParam->click();
        }
        // Runs for every row, whether or not it was read-only, so that the next save can write the
        // file again.
        QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        if (c.folder) {
            EXPECT_TRUE(QDir(file).isEmpty()) << "nothing was written in the folder";
            // rmdir removes only an empty folder, so a file left behind in it would stop the test
            // here instead of passing on to the next row.
            ASSERT_TRUE(QDir().rmdir(file));
            ASSERT_TRUE(QFile::rename(away, file));
        }
        ASSERT_EQ(prompts.seen.size(), 1u);
        const QString said = prompts.seen[0].text;
        prompts.seen.clear();
        if (c.said.isEmpty()) {
            const QString end = "). The channel keeps its earlier definition.";
            // The system's reason stands between the two fixed parts and its wording varies, so
            // the test asks only that something is there: the whole must be longer than the two
            // parts together.
            EXPECT_TRUE(said.startsWith(notWritten) && said.endsWith(end) &&
                        said.size() > notWritten.size() + end.size())
                << said.toStdString();
        } else {
            EXPECT_EQ(said, c.said);
        }
        EXPECT_EQ(fileBytes(file), before);
        EXPECT_EQ(parameterTable[5], record);
        EXPECT_EQ(p.Combo1->itemText(5), name);
        EXPECT_EQ(p.Combo1->currentText(), name);
    }
}

// The user renames a channel on the settings tab: the list shows the new name at once, in its
// box and in its entries, and the renamed entry still chooses its record.
TEST_P(ChannelEditor, ARenamedChannelIsListedByItsNewName) {
    frmVlk4parameters& w = frmVlk4parameters::load();
    w.show();
    const int settingsTab = w.TabStrip1->count() - 1;
    ASSERT_EQ(w.TabStrip1->tabText(settingsTab), "Settings");
    postClick(w.TabStrip1, w.TabStrip1->tabRect(settingsTab).center());
    frmGUIParams& p = page();
    // The click was only posted, so the tab changes when the event loop gets to it; the test has
    // to wait for the page before it can send keys to it.
    ASSERT_TRUE(waitForEvents([&] { return p.isVisible(); }, 5000));

    // Channel 5 chosen from the keyboard, its name typed over.
    p.Combo1->setFocus();
    // Five steps down from entry 0, which is chosen when the page is created, lead to entry 5.
    for (int i = 0; i < 5; ++i)
        postKey(p.Combo1, Qt::Key_Down);
    ASSERT_TRUE(waitForEvents([&] { return p.Combo1->currentIndex() == 5; }, 5000));
    EXPECT_EQ(p.txtParName->text(), parameterTable[5].name);
    ASSERT_TRUE(typeOverThroughEventLoop(p.txtParName, "Throttle", 5000))
        << p.txtParName->text().toStdString();
    ASSERT_TRUE(clickThroughEventLoop(p.btnSaveParam, 5000));
    // Lets the event loop deliver whatever the click has queued, so that a late prompt would be
    // seen by the check below.
    QCoreApplication::processEvents();
    EXPECT_TRUE(prompts.seen.empty());
    EXPECT_EQ(parameterTable[5].name, "Throttle");

    EXPECT_EQ(p.Combo1->currentText(), "Throttle");
    ASSERT_NE(p.Combo1->lineEdit(), nullptr);
    EXPECT_EQ(p.Combo1->lineEdit()->text(), "Throttle") << "the box shows the new name";
    // The edit line and the entries in the drop-down are separate texts, and changing one does not
    // prove the other, so the entry is read from the view's own model.
    EXPECT_EQ(p.Combo1->view()->model()->index(5, 0).data().toString(), "Throttle")
        << "and so does its entry";

    // Away and back by the keyboard: the renamed entry chooses its record.
    postKey(p.Combo1, Qt::Key_Down);
    ASSERT_TRUE(waitForEvents([&] { return p.Combo1->currentIndex() == 6; }, 5000));
    EXPECT_EQ(p.txtParName->text(), parameterTable[6].name);
    postKey(p.Combo1, Qt::Key_Up);
    ASSERT_TRUE(waitForEvents([&] { return p.Combo1->currentIndex() == 5; }, 5000));
    EXPECT_EQ(p.txtParName->text(), "Throttle");
    p.txtParDesc->setText("pedal");
    ASSERT_TRUE(clickThroughEventLoop(p.btnSaveParam, 5000));
    QCoreApplication::processEvents();
    EXPECT_TRUE(prompts.seen.empty()) << "the renamed entry is a chosen record";
    EXPECT_EQ(parameterTable[5].description, "pedal");
}

// Value-parameterized tests run only for the values given here; this line gives every
// ChannelEditor test both separators.
INSTANTIATE_FOR_BOTH_SEPARATORS(ChannelEditor);

} // namespace
