// Typed EEPROM parameter requests: queued reads, their answers, the retry tick, and the
// values writeParam takes from controls and plain values.
#include "basic/numbers.h"
#include "data/legacyhook.h"
#include "link/binding.h"
#include "link/params.h"
#include "link/protocol.h"
#include "link_bench.h"
#include "platform/controls.h"
#include "platform/errors.h"
#include "support/errors.h"
#include "support/separators.h"
#include "support/user_input.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

using ecusim::Frame;
using Bytes = std::vector<uint8_t>;

// Checks typed parameter traffic from both ends: the frames readParam and writeParam send, and
// what an answer does to the waiting reads, the controls and the EEPROM image. Tests take sent
// frames from the LinkBench with sent(), feed answers in with receive() and age the reads with
// tick(). Offsets and sizes travel low byte first, as built here, while numeric values travel high
// byte first. The queue and the image are globals, so several loops reset them between cases to
// keep one case from satisfying the next. ParamWrite runs its tests under both decimal separators.
Frame readFrame(int offset, int size) {
    return Frame{reqParamRead,
                 {uint8_t(offset & 0xFF), uint8_t(offset >> 8), uint8_t(size & 0xFF), uint8_t(size >> 8)}};
}

// A page with one text box array element, as parameter pages hold them.
struct Page {
    // Both boxes have the same object name and differ only in their index, which is the last part
    // of their descriptors: frmVlk4GenPar;TextBox;txtGen;0 and the same ending in 1.
    Page() {
        window.setObjectName("frmVlk4GenPar");
        box = new QLineEdit(&window);
        box->setObjectName("txtGen");
        box->setProperty("index", 0);
        other = new QLineEdit(&window);
        other->setObjectName("txtGen");
        other->setProperty("index", 1);
    }
    // A list and a check box beside the text boxes, for tests over every kind of control.
    void addListAndCheck() {
        // The list gets no index property, so its descriptor ends in null, while the check box
        // below ends in 1.
        list = controls::list(&window, "ComboSerial2Mode");
        list->addItems({"OFF", "Penrak protocol", "Mega protocol "});
        check = new QCheckBox(&window);
        check->setObjectName("CheckCorMap");
        check->setProperty("index", 1);
    }
    // Owns the controls below as their Qt parent; the pointers are plain references and must not
    // be deleted.
    QWidget window;
    QLineEdit* box;
    QLineEdit* other;
    // Null until addListAndCheck is called, as is check.
    QComboBox* list = nullptr;
    QCheckBox* check = nullptr;
};

class ParamRead : public ::testing::Test {
  protected:
    // Declared before the page, so the page's controls are destroyed first, while the bench's host
    // and saved program state still exist.
    LinkBench bench;
    Page page;
};

TEST_F(ParamRead, QueuesPaintsSendsAndPaces) {
    // The tick takes EEtime from 6 to 7, so the stamp of 7 expected below can only be the current
    // tick count.
    bench.host.EEtime = 6;
    bench.tick();
    readParam(50, bench.txtInfo, parText, 0, 100);

    // The request of 100 bytes at offset 50 goes out as BB 52 00 04 32 00 64 00 EC.
    EXPECT_EQ(bench.host.port.takeWritten(), QByteArray::fromHex("BB52000432006400EC"));
    ASSERT_EQ(pendingEEReads.size(), 1u);
    const clsEEdata& e = pendingEEReads[0];
    EXPECT_EQ(e.obj, bench.txtInfo);
    EXPECT_EQ(e.offset, 50);
    EXPECT_EQ(e.parType, parText);
    EXPECT_EQ(e.Req_timestamp, 7);
    // Counts down by one with each resend. Once it has reached 1, the next due tick drops the read
    // instead of sending it.
    EXPECT_EQ(e.ReqCount, 3);
    EXPECT_EQ(e.size, 100);
    // The colour is checked twice: as the link records it for the control and as the palette
    // really paints it.
    EXPECT_EQ(controlBackColor(bench.txtInfo), waitingColor);
    EXPECT_EQ(bench.txtInfo->palette().color(QPalette::Base), waitingColor);
    // One request makes one pause of 5 ms; the bench's pacer only counts it.
    EXPECT_EQ(bench.pacer.sleeps, 1);
    EXPECT_EQ(bench.pacer.totalSleptMs, 5);
}

TEST_F(ParamRead, SizeFollowsTheType) {
    const struct {
        int16_t type;
        int size;
    } cases[] = {{parByte, 1},   {parWord, 2},  {parInt, 2}, {parLong, 4}, {parLongAlt, 4},
                 {parSingle, 4}, {parText, 19}, {9, 0},      {0, 0}};
    for (const auto& c : cases) {
        // The length 19 is passed for each type, but only a text uses it. Numbers ask for their
        // own width, and the unknown types 9 and 0 ask for 0 bytes.
        readParam(30, page.box, c.type, 0, 19);
        EXPECT_EQ(bench.sent(), std::vector<Frame>{readFrame(30, c.size)}) << c.type;
    }
    // An unknown type is queued all the same.
    EXPECT_EQ(pendingEEReads.size(), std::size(cases));
    ASSERT_FALSE(pendingEEReads.empty());
    EXPECT_EQ(pendingEEReads.back().parType, 0);
}

TEST_F(ParamRead, ClosedPortQueuesTheReadAndSendsNothing) {
    bench.host.port.setPortOpen(false);
    readParam(200, page.box, parWord);
    // Queueing does not depend on the port: the entry is there although no frame went out.
    EXPECT_EQ(pendingEEReads.size(), 1u);
    bench.host.port.setPortOpen(true);
    EXPECT_TRUE(bench.sent().empty());
}

// One answer to decode. The value holds only the bytes after the two offset bytes, which the test
// puts in front.
struct DecodeCase {
    const char* name;
    int16_t type;
    Bytes value;
    Value expected;
};

TEST_F(ParamRead, AnswersAreDecodedByTheQueuedType) {
    Bytes abcBytes{'A', 'b', 'c'};
    // Padded with zeros to 19 bytes, the size the read asks for, as a short text fills its field.
    abcBytes.resize(19, 0);
    // The same bytes FF FE are 65534 as a word and -2 as an int; 00 01 86 A0 is 100000, and 3F C0
    // 00 00 is the single 1.5. With extra bytes only the type's width is used: 01 02 gives 258 and
    // the 03 is ignored.
    const DecodeCase cases[] = {
        {"byte", parByte, {200}, Value(200)},
        {"word", parWord, {0xFF, 0xFE}, Value(65534)},
        {"int", parInt, {0xFF, 0xFE}, Value(-2)},
        {"long", parLong, {0xFF, 0xFF, 0xFF, 0xFE}, Value(-2)},
        {"longAlt", parLongAlt, {0x00, 0x01, 0x86, 0xA0}, Value(100000)},
        {"single", parSingle, {0x3F, 0xC0, 0x00, 0x00}, Value(1.5f)},
        // The text ends at its first zero byte: no NUL reaches a control or the image.
        {"text", parText, abcBytes, Value("Abc")},
        {"text without zero", parText, {'x', 'y'}, Value("xy")},
        {"text, zero only last", parText, {'x', 'y', 0}, Value("xy")},
        {"text, zero inside", parText, {'x', 0, 'y', 0}, Value("x")},
        {"empty text", parText, {0, 0, 0}, Value("")},
        {"extra bytes", parWord, {0x01, 0x02, 0x03}, Value(258)},
    };
    for (const auto& c : cases) {
        // Empties the image, as every case uses offset 1234 and an earlier value could hide an
        // answer that was not filed.
        resetGlobals();
        readParam(1234, page.box, c.type, 0, 19);
        // The offset 1234 is 0x04D2, low byte first.
        Bytes data{0xD2, 0x04};
        data.insert(data.end(), c.value.begin(), c.value.end());
        bench.receive(msgParamValue, data);
        EXPECT_TRUE(pendingEEReads.empty()) << c.name;
        EXPECT_EQ(eeImage[1234].value, c.expected) << c.name;
        // Checked apart from the value, so the right number in the wrong kind fails too.
        EXPECT_EQ(eeImage[1234].value.kind(), c.expected.kind()) << c.name;
        EXPECT_EQ(eeImage[1234].offset, 1234) << c.name;
        EXPECT_EQ(page.box->text(), c.expected.toText()) << c.name;
        EXPECT_EQ(controlBackColor(page.box), answeredColor) << c.name;
    }
}

TEST_F(ParamRead, OneAnswerServesEveryReadOfItsOffset) {
    readParam(200, page.box, parWord);
    // Stands between two reads of offset 200, so taking served entries out of the queue must
    // neither skip the third read nor remove this one.
    readParam(204, bench.txtName, parWord);
    readParam(200, page.other, parWord);
    // C8 00 is offset 200 and 1B 58 is 7000; the single answer has to fill both boxes.
    bench.receive(msgParamValue, {0xC8, 0x00, 0x1B, 0x58});
    EXPECT_EQ(page.box->text(), "7000");
    EXPECT_EQ(page.other->text(), "7000");
    ASSERT_EQ(pendingEEReads.size(), 1u);
    EXPECT_EQ(pendingEEReads[0].offset, 204);
    EXPECT_EQ(controlBackColor(bench.txtName), waitingColor);
    // The image keeps the last served control's descriptor.
    EXPECT_EQ(eeImage[200].descriptor, "frmVlk4GenPar;TextBox;txtGen;1");
    // Errors in a received message are shown in the caption, so an unchanged caption means none
    // was raised.
    EXPECT_EQ(bench.host.caption, mainWindowCaption);
}

TEST_F(ParamRead, AnAnswerNobodyWaitsForChangesNoControl) {
    readParam(200, page.box, parWord);
    // C9 is offset 201, one past the waiting read. The value is not filed in the image either,
    // because no read names a control for it.
    bench.receive(msgParamValue, {0xC9, 0x00, 0x1B, 0x58});
    EXPECT_EQ(page.box->text(), "");
    EXPECT_EQ(pendingEEReads.size(), 1u);
    EXPECT_TRUE(eeImage[201].value.isEmpty());
}

// The user's edit of a control ends its read: an answer that comes after it (the read was
// retried, the ECU slow) leaves what the user made, for every kind of control, and the image
// takes nothing from it. A read of the same offset into another control is still served.
TEST_F(ParamRead, TheUsersEditEndsTheReadOfItsControl) {
    page.addListAndCheck();
    QComboBox* list = page.list;
    QCheckBox* check = page.check;
    // Starts with no entry chosen, so that the arrow key down lands on entry 0.
    list->setCurrentIndex(-1);
    // The edit acts as the user would, through keys; showsTheUsers tells whether the control still
    // holds the result, in whatever form its kind has.
    struct Case {
        const char* what;
        QWidget* control;
        std::function<void()> edit;
        std::function<bool()> showsTheUsers;
    };
    const Case cases[] = {
        {"text typed", page.box, [&] { typeInto(page.box, "6000"); },
         [&] { return page.box->text() == "6000"; }},
        {"entry chosen with the arrow key", list, [&] { pressKey(list, Qt::Key_Down); },
         [&] { return list->currentIndex() == 0; }},
        {"text typed over the list", list, [&] { typeOver(list, "Mega protocol "); },
         [&] { return list->currentText() == "Mega protocol "; }},
        {"box clicked with the space bar", check, [&] { pressKey(check, Qt::Key_Space); },
         [&] { return check->checkState() == Qt::Checked; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Drops the reads and image entries of the previous case; the controls are put back by
        // hand below, as they belong to the page.
        resetGlobals();
        page.box->clear();
        list->setCurrentIndex(-1);
        list->setEditText("not read");
        check->setCheckState(Qt::Unchecked);
        readParam(200, c.control, parWord);
        // A second read of the same offset into an untouched box. It shows that the edit ends only
        // its own control's read and that the late answer is still processed.
        readParam(200, page.other, parWord);
        ASSERT_EQ(pendingEEReads.size(), 2u);
        c.edit();
        ASSERT_TRUE(c.showsTheUsers());
        // A value the user made counts as known, although no answer ever filled the control.
        EXPECT_TRUE(controlKnown(c.control));
        ASSERT_EQ(pendingEEReads.size(), 1u);
        EXPECT_EQ(pendingEEReads[0].obj, page.other);
        EXPECT_EQ(controlBackColor(c.control), waitingColor) << "its value did not arrive";

        // Arrives after the edit with the value 2, which only the other box may take.
        bench.receive(msgParamValue, {0xC8, 0x00, 0x00, 0x02});
        EXPECT_TRUE(c.showsTheUsers()) << "the late answer replaced the user's value";
        EXPECT_TRUE(controlKnown(c.control));
        EXPECT_EQ(controlBackColor(c.control), waitingColor);
        EXPECT_EQ(page.other->text(), "2");
        EXPECT_TRUE(pendingEEReads.empty());
        // The descriptor is the other box's, so the edited control left no trace in the image.
        EXPECT_EQ(eeImage[200].descriptor, "frmVlk4GenPar;TextBox;txtGen;1");
        // No retry of the ended read either.
        for (int i = 0; i < 4; ++i)
            bench.tick();
        // Nothing was taken from the port since the two readParam calls, so these are their
        // requests. Four ticks are enough for a live read to be resent twice and dropped.
        EXPECT_TRUE(bench.sent().size() == 2u) << "only the two first requests";
    }
}

// Code that sets a control is no edit of the user's: the read goes on and its answer is shown.
TEST_F(ParamRead, AControlSetByCodeKeepsItsRead) {
    readParam(200, page.box, parWord);
    page.box->setText("6000");
    ASSERT_EQ(pendingEEReads.size(), 1u);
    // 0x1C20 is 7200 and must replace the 6000 set by code, because only the user's edits end a
    // read.
    bench.receive(msgParamValue, {0xC8, 0x00, 0x1C, 0x20});
    EXPECT_EQ(page.box->text(), "7200");
}

TEST_F(ParamRead, TheOlderSettingsWindowSeesEveryAnswer) {
    struct Seen {
        int32_t value, offset;
        bool bit16;
    };
    std::vector<Seen> seen;
    // The hook is called with the value, the offset and whether the value was a word. 06 02 below
    // is offset 518.
    setLegacyEEUpdateHook([&](int32_t v, int32_t o, bool b) { seen.push_back({v, o, b}); });
    bench.receive(msgParamValue, {0x06, 0x02, 0x12, 0x34});       // 4 data bytes: a word
    bench.receive(msgParamValue, {0x06, 0x02, 0x12});             // a byte
    bench.receive(msgParamValue, {0x06, 0x02, 0x12, 0x34, 0x56}); // anything else: its first byte
    // The answers before this had no read waiting for them and this one has; the hook must see
    // both sorts.
    readParam(518, page.box, parByte);
    bench.receive(msgParamValue, {0x06, 0x02, 0x07});
    // The hook holds a reference to the local vector, so it is removed before the test ends; a
    // later answer would write to a destroyed object.
    setLegacyEEUpdateHook(nullptr);
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[0].value, 0x1234);
    EXPECT_TRUE(seen[0].bit16);
    EXPECT_EQ(seen[1].value, 0x12);
    EXPECT_FALSE(seen[1].bit16);
    EXPECT_EQ(seen[2].value, 0x12);
    EXPECT_FALSE(seen[2].bit16);
    EXPECT_EQ(seen[3].value, 7);
    EXPECT_EQ(seen[3].offset, 518);
    EXPECT_EQ(page.box->text(), "7");
}

TEST_F(ParamRead, AFaultyAnswerIsReportedAndTheReadStaysPending) {
    // Each answer is shorter than its read needs, down to one that lacks half of its own offset.
    const struct {
        const char* name;
        int16_t type;
        Bytes data;
    } cases[] = {
        {"word with one byte", parWord, {0xC8, 0x00, 0x1B}},
        {"long with three bytes", parLong, {0xC8, 0x00, 1, 2, 3}},
        {"no value byte", parByte, {0xC8, 0x00}},
        {"offset byte only", parByte, {0xC8}},
    };
    for (const auto& c : cases) {
        resetParams();
        // The error text stays in the caption, so it is put back for each case; otherwise the
        // first error would satisfy all the others.
        bench.host.caption = mainWindowCaption;
        readParam(200, page.box, c.type, 0, 10);
        bench.receive(msgParamValue, c.data);
        EXPECT_TRUE(bench.host.caption.contains(" newOnComm ERROR ")) << c.name;
        // A faulty answer does not use up the read, so the retry tick can still ask again.
        EXPECT_EQ(pendingEEReads.size(), 1u) << c.name;
        EXPECT_EQ(controlBackColor(page.box), waitingColor) << c.name;
    }
    // An answer for an offset of 32768 or more without a value byte.
    resetParams();
    bench.host.caption = mainWindowCaption;
    // 00 80 is offset 32768 with nothing after it.
    bench.receive(msgParamValue, {0x00, 0x80});
    EXPECT_TRUE(bench.host.caption.contains(" newOnComm ERROR "));
}

// The older settings window's raw tools ask for any offset up to 65535; no page does.
TEST_F(ParamRead, AnOffsetOf32768OrMoreReachesOnlyTheOlderSettingsWindowUnsigned) {
    struct Seen {
        int32_t value, offset;
        bool bit16;
    };
    std::vector<Seen> seen;
    setLegacyEEUpdateHook([&](int32_t v, int32_t o, bool b) { seen.push_back({v, o, b}); });
    bench.receive(msgParamValue, {0x40, 0x9C, 0x2A});       // 40000: a byte
    bench.receive(msgParamValue, {0xFF, 0xFF, 0x12, 0x34}); // 65535: a word
    setLegacyEEUpdateHook(nullptr);
    EXPECT_EQ(bench.host.caption, mainWindowCaption);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].value, 42);
    // 40 9C is 0x9C40. Taken as a signed 16-bit number it would arrive here as -25536.
    EXPECT_EQ(seen[0].offset, 40000);
    EXPECT_FALSE(seen[0].bit16);
    EXPECT_EQ(seen[1].value, 0x1234);
    EXPECT_EQ(seen[1].offset, 65535);
    EXPECT_TRUE(seen[1].bit16);
}

// A read at a negative offset goes out as 32768 and up, and its answer comes back so: it serves
// the read whose 16-bit offset it is, and the older settings window still sees it unsigned. The
// value has no place in the EEPROM images.
TEST_F(ParamRead, AnAnswerAt32768OrMoreServesTheReadOfItsNegativeOffset) {
    struct Case {
        int16_t offset;
        int16_t type;
        Bytes answer;
        const char* shown;
        int32_t olderValue;
    };
    // The answer carries the offset plus 65536: -25536 returns as 40000, bytes 40 9C. The last
    // case separates the two receivers: the box decodes FF FE by its type and shows -2, while the
    // hook gets the unsigned 0xFFFE.
    const Case cases[] = {
        {-25536, parByte, {0x40, 0x9C, 0x5A}, "90", 0x5A},
        {-1, parWord, {0xFF, 0xFF, 0x9C, 0x40}, "40000", 40000},
        {-32768, parInt, {0x00, 0x80, 0xFF, 0xFE}, "-2", 0xFFFE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offset);
        resetParams();
        // A text none of the answers gives, so what is shown afterwards must have come from the
        // answer.
        page.box->setText("7");
        std::vector<std::pair<int32_t, int32_t>> seen;
        setLegacyEEUpdateHook([&](int32_t v, int32_t o, bool) { seen.push_back({v, o}); });
        readParam(c.offset, page.box, c.type);
        bench.receive(msgParamValue, c.answer);
        setLegacyEEUpdateHook(nullptr);
        EXPECT_EQ(bench.host.caption, mainWindowCaption);
        EXPECT_TRUE(pendingEEReads.empty());
        EXPECT_EQ(page.box->text(), c.shown);
        EXPECT_EQ(controlBackColor(page.box), answeredColor);
        EXPECT_TRUE(controlKnown(page.box));
        EXPECT_EQ(seen, (std::vector<std::pair<int32_t, int32_t>>{{c.olderValue, uint16_t(c.offset)}}));
        // The two ends of the non-negative 16-bit offsets, where a clamped offset would have been
        // filed.
        for (int32_t offset : {0, 32767})
            EXPECT_TRUE(eeImage[size_t(offset)].descriptor.isEmpty()) << offset;
        EXPECT_EQ(eeImage[40000].descriptor, "HW_TYPE") << "the image's own entry at 40000 stays";
        // Offset -25536 comes back as 40000, which is also a valid index of the image, so a value
        // filed by the unsigned offset would overwrite this entry.
        EXPECT_EQ(eeImage[40000].value, Value(int16_t(0)));
    }
}

TEST_F(ParamRead, FurtherReadsOfAShortAnswerAreServedWithoutAValue) {
    readParam(200, page.box, parByte);
    // Needs two bytes where the answer has one. It is queued second on purpose: the first read has
    // already been served when this one is reached.
    readParam(200, page.other, parWord);
    bench.receive(msgParamValue, {0xC8, 0x00, 0x05});
    EXPECT_TRUE(pendingEEReads.empty());
    EXPECT_EQ(page.box->text(), "5");
    EXPECT_EQ(page.other->text(), "");
    // The read is gone from the queue, but the colour still tells that no value arrived. Unlike a
    // first read that is too short, this raises no error.
    EXPECT_EQ(controlBackColor(page.other), waitingColor);
    EXPECT_EQ(bench.host.caption, mainWindowCaption);
}

TEST_F(ParamRead, AnUnknownTypeIsServedWithoutAValue) {
    readParam(200, page.box, 9);
    bench.receive(msgParamValue, {0xC8, 0x00, 0x05});
    // The unknown type has no decoding, so the read is taken off the queue instead of being asked
    // again, and neither box nor image changes.
    EXPECT_TRUE(pendingEEReads.empty());
    EXPECT_EQ(page.box->text(), "");
    EXPECT_EQ(controlBackColor(page.box), waitingColor);
    EXPECT_TRUE(eeImage[200].value.isEmpty());
}

TEST_F(ParamRead, AClosedWindowsControlIsNeverTouched) {
    auto closing = std::make_unique<QWidget>();
    closing->setObjectName("frmTrend_txt");
    auto* box = new QLineEdit(closing.get());
    box->setObjectName("txtValue");
    readParam(300, box, parWord);
    // A second read of the same box at another offset, which no answer will serve; it is left for
    // the tick.
    readParam(302, box, parWord);
    readParam(300, page.box, parWord);
    // Destroys the window and with it the box. The queue entries remain, but their control
    // pointers become null.
    closing.reset();
    ASSERT_EQ(pendingEEReads.size(), 3u);
    EXPECT_TRUE(pendingEEReads[0].obj.isNull());

    // The answer is served: the read of the destroyed control is dropped, the live one filled.
    bench.receive(msgParamValue, {0x2C, 0x01, 0x00, 0x09});
    EXPECT_EQ(page.box->text(), "9");
    // Both reads of offset 300 are served and the entry names the live box, whose read was queued
    // last.
    EXPECT_EQ(eeImage[300].descriptor, "frmVlk4GenPar;TextBox;txtGen;0");
    ASSERT_EQ(pendingEEReads.size(), 1u);
    // The tick drops the other one without resending it.
    bench.sent();
    // One tick is enough: a live read of this age would just keep waiting, but one whose control
    // is gone is dropped at once.
    bench.tick();
    EXPECT_TRUE(pendingEEReads.empty());
    EXPECT_TRUE(bench.sent().empty());
}

TEST_F(ParamRead, AnAnswerForAClosedWindowIsStillFiledUnderItsDescriptor) {
    auto closing = std::make_unique<QWidget>();
    closing->setObjectName("frmVlk4IgnPar");
    auto* box = new QLineEdit(closing.get());
    box->setObjectName("txtIgn");
    box->setProperty("index", 4);
    // The descriptor has to be taken now, while the box and its window still exist; after the
    // reset below their names can no longer be read.
    readParam(310, box, parInt);
    closing.reset();

    // 36 01 is offset 310 and FF FE is -2 as an int.
    bench.receive(msgParamValue, {0x36, 0x01, 0xFF, 0xFE});
    EXPECT_EQ(eeImage[310].value.toDouble(), -2) << "the value can still be saved";
    EXPECT_EQ(eeImage[310].descriptor, "frmVlk4IgnPar;TextBox;txtIgn;4") << "the descriptor of the read";
    EXPECT_EQ(eeImage[310].offset, 310);
    EXPECT_TRUE(pendingEEReads.empty());
}

TEST_F(ParamRead, RetryTickResendsTwiceThenDrops) {
    bench.host.EEtime = 9;
    // Brings EEtime to 10, the stamp both reads get.
    bench.tick();
    readParam(200, page.box, parWord);
    readParam(30, bench.txtName, parText, 0, 19);
    bench.sent();

    std::vector<size_t> framesPerTick;
    for (int i = 0; i < 4; ++i) {
        bench.tick();
        const auto frames = bench.sent();
        framesPerTick.push_back(frames.size());
        for (const Frame& f : frames) {
            // Texts are asked again with the size of their first request.
            const bool text = f.data.at(0) == 30;
            EXPECT_EQ(f, readFrame(text ? 30 : 200, text ? 19 : 2));
        }
        if (i == 2) {
            ASSERT_EQ(pendingEEReads.size(), 2u);
            EXPECT_EQ(pendingEEReads[0].ReqCount, 1);
            // Resending does not renew the stamp. The age therefore keeps growing, and a read that
            // is two ticks old is sent again on every tick after that until its count runs out.
            EXPECT_EQ(pendingEEReads[0].Req_timestamp, 10);
        }
    }
    EXPECT_EQ(bench.host.EEtime, 14);
    // With the stamp 10: tick 11 is too early, 12 and 13 resend both reads, and 14 drops them.
    EXPECT_EQ(framesPerTick, (std::vector<size_t>{0, 2, 2, 0}));
    EXPECT_TRUE(pendingEEReads.empty());
    // A dropped read leaves its control in the waiting colour, so the user can see that its value
    // never came.
    EXPECT_EQ(controlBackColor(page.box), waitingColor);
}

TEST_F(ParamRead, ReadsQueuedAtDifferentTimesAgeApart) {
    bench.host.EEtime = 0;
    readParam(200, page.box, parWord);
    bench.tick(); // EEtime 1
    readParam(204, page.other, parWord);
    bench.sent();
    bench.tick(); // EEtime 2: only the first is old enough
    // The second read is only one tick old here, and a read is resent from an age of two.
    EXPECT_EQ(bench.sent(), std::vector<Frame>{readFrame(200, 2)});
    bench.tick();
    bench.tick(); // EEtime 4: the first is dropped, the second sent for the last time
    bench.sent();
    ASSERT_EQ(pendingEEReads.size(), 1u);
    EXPECT_EQ(pendingEEReads[0].offset, 204);
    // The second read was resent at 3 and at 4, so its count went from 3 to 1; the first had its
    // two resends at 2 and 3.
    EXPECT_EQ(pendingEEReads[0].ReqCount, 1);
}

// ---- writeParam --------------------------------------------------------------------------

class ParamWrite : public SeparatorTest {
  protected:
    // The value bytes of the one reqParamWrite sent, after checking its offset and size.
    Bytes written(int offset) {
        const auto frames = bench.sent();
        // An early return with ADD_FAILURE, because the fatal ASSERT macros cannot be used in a
        // function that returns a value. The empty result also keeps the code below from reading a
        // frame that is not there.
        if (frames.size() != 1) {
            ADD_FAILURE() << frames.size() << " frames";
            return {};
        }
        const Bytes& d = frames[0].data;
        EXPECT_EQ(frames[0].command, reqParamWrite);
        EXPECT_EQ(d.at(0) | d.at(1) << 8, offset);
        // The size field must match the value bytes really present after the four bytes of offset
        // and size.
        EXPECT_EQ(size_t(d.at(2) | d.at(3) << 8), d.size() - 4);
        return Bytes(d.begin() + 4, d.end());
    }

    LinkBench bench;
    Page page;
};

TEST_P(ParamWrite, TextBoxValueIsDividedByItsScale) {
    // The value sent is text divided by tag: 1.5 / 0.001 = 1500 = 05 DC and -12.5 / 0.1 = -125 =
    // FF 83. An empty tag divides by 1, and a single keeps its fraction: 0.75 / 0.5 = 1.5.
    const struct {
        const char* text;
        const char* tag;
        int16_t type;
        Bytes expected;
    } cases[] = {
        {"1.5", "0.001", parWord, {0x05, 0xDC}},
        {"1,5", "0,001", parWord, {0x05, 0xDC}}, // either separator, in the text and in the tag
        {"7", "", parByte, {7}},
        {"1.4", "0.2", parByte, {7}},
        {"-12.5", "0.1", parInt, {0xFF, 0x83}},
        {"0.75", "0.5", parSingle, {0x3F, 0xC0, 0x00, 0x00}},
    };
    for (const auto& c : cases) {
        page.box->setText(c.text);
        page.box->setProperty("tag", c.tag);
        writeParam(216, page.box, c.type);
        EXPECT_EQ(written(216), c.expected) << c.text << " / " << c.tag;
    }
}

// A typed number between two steps of its parameter would go out as the nearest step: it is
// refused, naming the step. The step's own single-precision rounding (0.2 is 0.200000003) does
// not refuse what is a whole number of steps.
TEST_P(ParamWrite, ATypedNumberBetweenTwoStepsIsRefused) {
    // Stands for no bytes expected and so marks the refused cases in the table.
    const Bytes refused;
    // A value is accepted when text divided by tag is whole: -1.4 / 0.2 = -7 goes out as FF F9,
    // while 1.5 / 0.2 = 7.5 is refused. The same 7.5 is sent as it is for a single, 40 F0 00 00.
    const struct {
        const char* text;
        const char* tag;
        int16_t type;
        Bytes expected; // empty: refused
        const char* step = "";
    } cases[] = {
        {"12", "", parWord, {0x00, 0x0C}},
        {"12.5", "", parWord, refused, "1"},
        {"12,5", "", parWord, refused, "1"},
        {"12.0", "", parWord, {0x00, 0x0C}},
        {"2.5", "", parByte, refused, "1"},
        {"0.1", "", parLong, refused, "1"},
        {"1.4", "0.2", parInt, {0x00, 0x07}},
        {"1,4", "0,2", parInt, {0x00, 0x07}},
        {"1.5", "0.2", parInt, refused, "0.2"},
        {"1,5", "0.2", parInt, refused, "0.2"},
        {"3", "0.2", parInt, {0x00, 0x0F}},
        {"0.2", "0.2", parByte, {1}},
        {"1.1", "0.2", parByte, refused, "0.2"},
        {"-1.4", "0.2", parInt, {0xFF, 0xF9}},
        {"-1.5", "0.2", parInt, refused, "0.2"},
        {"-0.1", "0.2", parInt, refused, "0.2"},
        {"-12", "", parInt, {0xFF, 0xF4}},
        {"-12.5", "", parInt, refused, "1"},
        {"-12.5", "0.1", parInt, {0xFF, 0x83}},
        {"-12.55", "0.1", parInt, refused, "0.1"},
        {"0.3", "0.1", parWord, {0x00, 0x03}},
        {"1.001", "0.001", parLongAlt, {0x00, 0x00, 0x03, 0xE9}},
        {"1.0005", "0.001", parLongAlt, refused, "0.001"},
        {"655.35", "0.01", parWord, {0xFF, 0xFF}},
        {"7.5", "2.5", parByte, {3}},
        {"5", "2.5", parByte, {2}},
        {"6", "2.5", parByte, refused, "2.5"},
        // A single holds any value; a text is no number.
        {"1.5", "0.2", parSingle, {0x40, 0xF0, 0x00, 0x00}},
        {"12.5", "", parText, {'1', '2', '.', '5', 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " / " + c.tag);
        page.box->setText(c.text);
        page.box->setProperty("tag", c.tag);
        if (!c.expected.empty()) {
            // The limit of 20 matters only for the text case, which also gets its closing zero.
            writeParam(216, page.box, c.type, 0, 20);
            EXPECT_EQ(written(216), c.expected);
            continue;
        }
        // Stays empty if nothing is raised, so the comparison below fails in that case as well.
        QString description;
        try {
            writeParam(216, page.box, c.type);
        } catch (const ProgramError& e) {
            EXPECT_EQ(e.number(), notAWholeStepNumber);
            description = e.description();
        }
        // The step in the message is written with the separator of the current run, whichever one
        // the tag used.
        EXPECT_EQ(description, "not a whole number of steps of " + local(c.step));
        EXPECT_TRUE(bench.sent().empty());
        EXPECT_EQ(page.box->text(), c.text); // the box keeps what was typed
        // Taking the value from the control already refuses it, before any frame is built.
        EXPECT_EQ(errorNumberOf([&] { controlWriteValue(page.box, c.type); }), notAWholeStepNumber);
    }
}

// Steps are counted with the step as written: 0.001 taken in single precision is 0.0010000000475,
// which over ten million steps is off by more than half a step. A whole number of steps goes out
// as that count however large; a count the parameter cannot hold is refused as too large, one
// between two steps as such.
TEST_P(ParamWrite, AWholeNumberOfStepsIsSentHoweverManyStepsItIs) {
    // The first two cases lie on either side of the point where the single-precision step is half
    // a step off: by 10526800 steps the error is just under 0.5, by 10526900 just over. The limits
    // are exact: 2147483.647 is the largest long, and one step more overflows. 1e300 / 1e-30 is
    // beyond even a double and must still be reported as overflow.
    const struct {
        const char* text;
        const char* tag;
        int16_t type;
        Bytes expected; // empty: refused with error
        int error = 0;
    } cases[] = {
        {"10526.8", "0.001", parLongAlt, {0x00, 0xA0, 0xA0, 0x50}},
        {"10526.9", "0.001", parLongAlt, {0x00, 0xA0, 0xA0, 0xB4}},
        {"20000", "0.001", parLongAlt, {0x01, 0x31, 0x2D, 0x00}},
        {"20000", "0,001", parLongAlt, {0x01, 0x31, 0x2D, 0x00}},
        {"20000.5", "0.001", parLongAlt, {0x01, 0x31, 0x2E, 0xF4}},
        {"20000,5", "0,001", parLongAlt, {0x01, 0x31, 0x2E, 0xF4}},
        {"16777.217", "0.001", parLongAlt, {0x01, 0x00, 0x00, 0x01}}, // 2^24 + 1 steps
        {"2147483.647", "0.001", parLongAlt, {0x7F, 0xFF, 0xFF, 0xFF}},
        {"-2147483.648", "0.001", parLongAlt, {0x80, 0x00, 0x00, 0x00}},
        {"214748364.7", "0.1", parLong, {0x7F, 0xFF, 0xFF, 0xFF}},
        {"214748364,7", "0,1", parLong, {0x7F, 0xFF, 0xFF, 0xFF}},
        {"2147483.648", "0.001", parLongAlt, {}, errOverflow},
        {"-2147483.649", "0.001", parLongAlt, {}, errOverflow},
        {"1e12", "0.001", parLongAlt, {}, errOverflow},
        {"1e300", "1e-30", parLongAlt, {}, errOverflow},
        {"655.36", "0.01", parWord, {}, errOverflow},
        {"20000.0005", "0.001", parLongAlt, {}, notAWholeStepNumber},
        {"20000,0005", "0,001", parLongAlt, {}, notAWholeStepNumber},
        {"-20000.0004", "0.001", parLongAlt, {}, notAWholeStepNumber},
        {"2147483.6475", "0.001", parLongAlt, {}, notAWholeStepNumber},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " / " + c.tag);
        page.box->setText(c.text);
        page.box->setProperty("tag", c.tag);
        // Error 0 marks a case that must be sent.
        if (c.error == 0) {
            writeParam(5004, page.box, c.type);
            EXPECT_EQ(written(5004), c.expected);
            continue;
        }
        EXPECT_EQ(errorNumberOf([&] { writeParam(5004, page.box, c.type); }), c.error);
        EXPECT_TRUE(bench.sent().empty());
    }
}

TEST_P(ParamWrite, ValueTakenIsReturned) {
    page.box->setText(local("1.5"));
    page.box->setProperty("tag", "0.001");
    const Value taken = writeParam(200, page.box, parWord);
    // Leaves room for the step in single precision: 1500 steps of it are about 0.00007 off.
    EXPECT_NEAR(taken.toDouble(), 1500, 1e-3);
    bench.sent();
    page.box->setText("");
    // An empty box is returned as the empty text, not as 0.
    EXPECT_EQ(writeParam(200, page.box, parWord), Value(""));
    EXPECT_EQ(writeParam(200, 3, parByte), Value(3));
}

TEST_P(ParamWrite, BadTextOrTagRaisesAndSendsNothing) {
    // The cases sit just outside the ranges: a byte takes 0 to 255, an int ends at 32767, a word
    // takes -32768 to 65535, and a single has no room for 1e39. Tag 0 would divide by zero.
    const struct {
        const char* text;
        const char* tag;
        int16_t type;
        int error;
    } cases[] = {
        {"abc", "", parWord, errTypeMismatch},    {"5", "x", parWord, errTypeMismatch},
        {"hello", "x", parText, errTypeMismatch}, // a text's tag is read all the same
        {"5", "0", parWord, errDivisionByZero},   {"256", "", parByte, errOverflow},
        {"-1", "", parByte, errOverflow},         {"32768", "", parInt, errOverflow},
        {"65536", "", parWord, errOverflow},      {"-32769", "", parWord, errOverflow},
        {"2147483648", "", parLong, errOverflow}, {"1e39", "", parSingle, errOverflow},
    };
    for (const auto& c : cases) {
        page.box->setText(local(c.text));
        page.box->setProperty("tag", c.tag);
        EXPECT_EQ(errorNumberOf([&] { writeParam(200, page.box, c.type); }), c.error)
            << c.text << " / " << c.tag;
        EXPECT_TRUE(bench.sent().empty()) << c.text;
    }
}

TEST_P(ParamWrite, WordKeepsItsRangeAndTwoComplementForNegatives) {
    // A word accepts signed and unsigned numbers, so -1 and 65535 give the same FF FF. A plain
    // 1000.5 is rounded to 1000; the refusal of values between steps is for typed text.
    const struct {
        double value;
        Bytes expected;
    } cases[] = {{65535, {0xFF, 0xFF}}, {-1, {0xFF, 0xFF}}, {-32768, {0x80, 0x00}}, {1000.5, {0x03, 0xE8}}};
    for (const auto& c : cases) {
        writeParam(200, c.value, parWord);
        EXPECT_EQ(written(200), c.expected) << c.value;
    }
    EXPECT_EQ(errorNumberOf([] { writeParam(200, 70000, parWord); }), errOverflow);
    EXPECT_TRUE(bench.sent().empty());
}

TEST_P(ParamWrite, PlainValuesKeepDoublePrecision) {
    // 16777217 has no single-precision form; 2^31 - 1 neither.
    writeParam(400, 16777217, parLong);
    EXPECT_EQ(written(400), (Bytes{0x01, 0x00, 0x00, 0x01}));
    writeParam(400, 2147483647.0, parLong);
    EXPECT_EQ(written(400), (Bytes{0x7F, 0xFF, 0xFF, 0xFF}));
    // A plain text is a number, with either separator.
    writeParam(400, Value("2,5"), parByte);
    EXPECT_EQ(written(400), Bytes{2});
    writeParam(400, Value("3.5"), parByte);
    // 3.5 goes up to 4 while 2.5 above went down to 2: a half is rounded to the even neighbour.
    EXPECT_EQ(written(400), Bytes{4});
    // A plain text is converted to a number even when the type is parText, so a word raises a type
    // mismatch. Texts have to come from a control.
    EXPECT_EQ(errorNumberOf([] { writeParam(400, Value("car"), parText); }), errTypeMismatch);
    // A literal 0 is a value, not a missing control.
    writeParam(400, 0, parByte);
    // The literal 0 also converts to a null pointer in C++, so this fails if the call ends up at
    // the form that takes a control.
    EXPECT_EQ(written(400), Bytes{0});
}

TEST_P(ParamWrite, OtherControlKinds) {
    QComboBox combo(&page.window);
    combo.setObjectName("ComboSerial2Mode");
    combo.addItems({"OFF", "Penrak protocol", "Mega protocol "});
    // Qt selects the first entry when items are added to an empty list, so the choice is taken
    // back here.
    combo.setCurrentIndex(-1);
    writeParam(216, &combo, parByte);
    EXPECT_TRUE(bench.sent().empty()) << "no entry selected";
    combo.setCurrentIndex(2);
    writeParam(216, &combo, parByte);
    // A list is written as the index of its entry, not as its text.
    EXPECT_EQ(written(216), Bytes{2});

    QCheckBox check(&page.window);
    const std::pair<Qt::CheckState, int> states[] = {
        {Qt::Checked, 1}, {Qt::Unchecked, 0}, {Qt::PartiallyChecked, 0}};
    for (auto [state, byte] : states) {
        // Needed for the partly checked state, which counts as 0 just like unchecked.
        check.setTristate(true);
        check.setCheckState(state);
        writeParam(220, &check, parByte);
        EXPECT_EQ(written(220), Bytes{uint8_t(byte)}) << state;
    }

    QLabel label(&page.window);
    writeParam(222, &label, parWord);
    EXPECT_TRUE(bench.sent().empty()) << "empty caption";
    label.setText(local("12.5"));
    writeParam(222, &label, parWord);
    // A label's 12.5 is rounded to the even 12 and sent; the same text typed into a box would be
    // refused.
    EXPECT_EQ(written(222), (Bytes{0x00, 0x0C}));

    QSpinBox spin(&page.window);
    spin.setValue(42);
    writeParam(224, &spin, parByte);
    EXPECT_EQ(written(224), Bytes{42});
}

TEST_P(ParamWrite, AListWithTextTypedOverItsEntryWritesNothing) {
    QComboBox* list = controls::list(&page.window, "ComboSerial2Mode");
    list->addItems({"OFF", "Penrak protocol", "Mega protocol "});
    list->setCurrentIndex(2);
    writeParam(216, list, parByte);
    EXPECT_EQ(written(216), Bytes{2});

    // The index stays 2, so the index alone cannot tell that the shown text is no longer an entry;
    // the text has to be looked at too.
    typeOver(list, "garbage");
    ASSERT_EQ(list->currentIndex(), 2) << "the entry stays chosen underneath";
    Value taken;
    // No value means there is nothing to write, and the value taken is reported as -1, the index
    // of no entry.
    EXPECT_EQ(controlWriteValue(list, parByte, &taken), std::nullopt);
    EXPECT_EQ(taken, Value(-1));
    writeParam(216, list, parByte);
    EXPECT_TRUE(bench.sent().empty());

    list->setCurrentIndex(1);
    writeParam(216, list, parByte);
    EXPECT_EQ(written(216), Bytes{1}) << "choosing an entry again writes it";
}

// A value written from a control that shows a parameter is filed in the image as a read of it
// would now answer, with the control's descriptor, so a map file saved afterwards holds what the
// ECU was sent; the backup image (answers of a backup only) takes nothing.
TEST_P(ParamWrite, AWrittenValueIsFiledInTheImageAsAnAnswerIs) {
    page.addListAndCheck();
    QComboBox* list = page.list;
    QCheckBox* check = page.check;
    // show brings the control to the state to be written. filed is the value the image must hold
    // afterwards, in steps and in the kind of the parameter's type.
    struct Case {
        const char* what;
        QWidget* control;
        std::function<void()> show;
        int16_t offset;
        int16_t type;
        int16_t maxLen;
        Value filed;
        const char* descriptor;
    };
    // What is filed is what was sent: 1.5 at step 0.001 is filed as the word 1500, and 1.4 at 0.2
    // as exactly 7. A text is filed as cut, here to five characters, without the closing zero.
    const Case cases[] = {
        {"scaled text box", page.box,
         [&] {
             page.box->setProperty("tag", "0.001");
             page.box->setText(local("1.5"));
         },
         200, parWord, 0, Value(uint16_t(1500)), "frmVlk4GenPar;TextBox;txtGen;0"},
        {"word of a step taken in single precision, written as its whole number", page.box,
         [&] {
             page.box->setProperty("tag", "0.2");
             page.box->setText(local("1.4"));
         },
         200, parWord, 0, Value(uint16_t(7)), "frmVlk4GenPar;TextBox;txtGen;0"},
        {"single", page.box,
         [&] {
             page.box->setProperty("tag", "");
             page.box->setText(local("0.75"));
         },
         5000, parSingle, 0, Value(0.75f), "frmVlk4GenPar;TextBox;txtGen;0"},
        {"list", list, [&] { list->setCurrentIndex(0); }, 216, parByte, 0, Value(uint8_t(0)),
         "frmVlk4GenPar;ComboBox;ComboSerial2Mode;null"},
        {"check box", check, [&] { check->setCheckState(Qt::Checked); }, 6000, parByte, 0, Value(uint8_t(1)),
         "frmVlk4GenPar;CheckBox;CheckCorMap;1"},
        {"text cut to its limit", bench.txtName, [&] { bench.txtName->setText("MyLongCarName"); }, 30,
         parText, 5, Value("MyLon"), "frmZorv2;TextBox;txtName;0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        resetGlobals();
        // Marks the control as one that shows a parameter; without it the write is sent but not
        // filed. It comes before show, which then changes the control by code.
        trackUserEdits(c.control);
        c.show();
        // Backup mode is switched on just for the write, so that the empty backup image below
        // proves something: even then a write must not reach it.
        eeBackupMode = true;
        writeParam(c.offset, c.control, c.type, 0, c.maxLen);
        eeBackupMode = false;
        ASSERT_EQ(bench.sent().size(), 1u);
        EXPECT_EQ(eeImage[size_t(c.offset)].value, c.filed);
        EXPECT_EQ(eeImage[size_t(c.offset)].value.kind(), c.filed.kind());
        EXPECT_EQ(eeImage[size_t(c.offset)].descriptor, c.descriptor);
        EXPECT_EQ(eeImage[size_t(c.offset)].offset, c.offset);
        EXPECT_TRUE(eeBackupImage[size_t(c.offset)].value.isEmpty());
    }
}

// Nothing is filed for a write that did not go out (the port closed, nothing to send), for a
// plain value (it names no control) or for a control that shows no parameter (one only a write
// ever reaches, as the axis editor's boxes).
TEST_P(ParamWrite, WritesThatNameNoParameterOrNeverWentOutFileNothing) {
    // The box is tracked, so the first two writes would be filed if they had gone out; only the
    // closed port and the empty text keep them from it.
    trackUserEdits(page.box);
    page.box->setText("7000");
    bench.host.port.setPortOpen(false);
    writeParam(200, page.box, parWord);
    bench.host.port.setPortOpen(true);
    EXPECT_TRUE(bench.sent().empty());
    page.box->clear();
    writeParam(200, page.box, parWord);
    EXPECT_TRUE(bench.sent().empty());
    writeParam(200, Value(7000), parWord);
    // This write and the untracked one below do go out, which shows that sending alone does not
    // file a value.
    EXPECT_EQ(bench.sent().size(), 1u);
    QLineEdit untracked(&page.window);
    untracked.setObjectName("txtXSectors");
    untracked.setText("7000");
    writeParam(200, &untracked, parWord);
    EXPECT_EQ(bench.sent().size(), 1u);
    // Checked once at the end, as all four writes use offset 200 and any of them would have left
    // its value here.
    EXPECT_TRUE(eeImage[200].value.isEmpty());
    EXPECT_TRUE(eeImage[200].descriptor.isEmpty());
}

TEST_P(ParamWrite, TextsAreCutToTheirLimitAndEndWithZero) {
    page.box->setText("Abc");
    writeParam(30, page.box, parText, 0, 19);
    EXPECT_EQ(written(30), (Bytes{'A', 'b', 'c', 0}));
    page.box->setText(QString(150, 'x'));
    writeParam(50, page.box, parText, 0, 100);
    // A limit of 100 gives 100 bytes in all, 99 letters and the closing zero.
    Bytes expected(99, 'x');
    expected.push_back(0);
    EXPECT_EQ(written(50), expected);
    page.box->setText("Hyvä");
    writeParam(30, page.box, parText, 0, 3);
    // The zero can also come on top of the limit: a limit of 3 keeps three letters and sends four
    // bytes.
    EXPECT_EQ(written(30), (Bytes{'H', 'y', 'v', 0}));
    page.box->setText("ä");
    writeParam(30, page.box, parText, 0, 19);
    // Each character is sent as one Latin-1 byte, E4 here; UTF-8 would have taken two.
    EXPECT_EQ(written(30), (Bytes{0xE4, 0}));
    page.box->setText("5");
    writeParam(30, page.box, 9);
    // The frame is still sent, with its offset and a size of 0, so written() finds one frame
    // without value bytes.
    EXPECT_EQ(written(30), Bytes{}) << "unknown type: size 0";
}

// Without this line the TEST_P bodies above would not run at all; it creates them for each decimal
// separator, which is why they build their texts with local().
INSTANTIATE_FOR_BOTH_SEPARATORS(ParamWrite);

} // namespace
