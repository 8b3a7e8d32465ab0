// EEPROM parameter reads and writes between the program and the simulated ECU on a real
// pseudo-terminal: the bytes each write puts on the line, values read back into controls,
// the retry of unanswered reads, and raw word writes.
#include "app/frmZorv2.h"
#include "basic/numbers.h"
#include "data/globals.h"
#include "e2e/pty_bench.h"
#include "link/binding.h"
#include "link/compacket.h"
#include "link/dispatcher.h"
#include "link/params.h"
#include "link/protocol.h"
#include "link/rawee.h"
#include "link/receiver.h"
#include "platform/comports.h"
#include "platform/errors.h"
#include "platform/pacer.h"
#include "platform/serialport.h"
#include "sim/ecu_simulator.h"
#include "support/separators.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QScopeGuard>
#include <QTimer>
#include <atomic>
#include <gtest/gtest.h>
#include <memory>

namespace {

// ---- What each write puts on the line ----------------------------------------------------

struct WriteCase {
    const char* name;
    std::function<void(PtyBench&)> write;
    std::vector<Bytes> payloads; // of the reqParamWrite frames, in order
    int error = 0;
};

Bytes textPayload(int offset, const Bytes& text) {
    Bytes p{uint8_t(offset & 0xFF), uint8_t(offset >> 8), uint8_t((text.size() + 1) & 0xFF),
            uint8_t((text.size() + 1) >> 8)};
    p.insert(p.end(), text.begin(), text.end());
    p.push_back(0);
    return p;
}

class ParamWireFormat : public SeparatorTest {
  protected:
    PtyBench bench;
};

TEST_P(ParamWireFormat, WritesPutTheirBytesOnTheLine) {
    ASSERT_TRUE(bench.connected);
    const WriteCase cases[] = {
        {"parLong 100000",
         [](PtyBench&) { writeParam(300, 100000, parLong); },
         {{0x2C, 0x01, 0x04, 0x00, 0x00, 0x01, 0x86, 0xA0}}},
        {"parLong -2",
         [](PtyBench&) { writeParam(300, -2, parLong); },
         {{0x2C, 0x01, 0x04, 0x00, 0xFF, 0xFF, 0xFF, 0xFE}}},
        {"parByte 2.5", [](PtyBench&) { writeParam(310, 2.5, parByte); }, {{0x36, 0x01, 0x01, 0x00, 0x02}}},
        {"parByte 3.5", [](PtyBench&) { writeParam(311, 3.5, parByte); }, {{0x37, 0x01, 0x01, 0x00, 0x04}}},
        {"parInt 40000", [](PtyBench&) { writeParam(312, 40000, parInt); }, {}, errOverflow},
        {"parWord 70000", [](PtyBench&) { writeParam(314, 70000, parWord); }, {}, errOverflow},
        {"text of 3",
         [](PtyBench& b) {
             b.box->setText("Abc");
             writeParam(30, b.box, parText, 0, 19);
         },
         {textPayload(30, {'A', 'b', 'c'})}},
        {"text of 150",
         [](PtyBench& b) {
             b.box->setText(QString(150, 'x'));
             writeParam(50, b.box, parText, 0, 100);
         },
         {textPayload(50, Bytes(99, 'x'))}},
        {"tag 0.001 with 1.5",
         [](PtyBench& b) {
             b.box->setText(local("1.5"));
             b.box->setProperty("tag", local("0.001"));
             writeParam(5052, b.box, parWord);
             b.box->setProperty("tag", QVariant());
         },
         {{0xBC, 0x13, 0x02, 0x00, 0x05, 0xDC}}},
        {"empty box",
         [](PtyBench& b) {
             b.box->clear();
             writeParam(5060, b.box, parWord);
         },
         {}},
        {"check box ticked",
         [](PtyBench& b) {
             b.check->setChecked(true);
             writeParam(6100, b.check, parByte);
         },
         {{0xD4, 0x17, 0x01, 0x00, 0x01}}},
        {"check box clear",
         [](PtyBench& b) {
             b.check->setChecked(false);
             writeParam(6101, b.check, parByte);
         },
         {{0xD5, 0x17, 0x01, 0x00, 0x00}}},
    };
    for (const WriteCase& c : cases) {
        int error = 0;
        try {
            c.write(bench);
        } catch (const ProgramError& e) {
            error = e.number();
        }
        EXPECT_EQ(error, c.error) << c.name;
        ASSERT_TRUE(bench.mark()) << c.name;
    }
    for (size_t i = 0; i < std::size(cases); ++i) {
        std::vector<Bytes> payloads;
        for (const Frame& f : bench.between(static_cast<int>(i), reqParamWrite))
            payloads.push_back(f.data);
        EXPECT_EQ(payloads, cases[i].payloads) << cases[i].name;
    }
    // A text of 99 characters is the longest frame the program sends.
    EXPECT_EQ(bench.between(7, reqParamWrite).at(0).data.size(), 104u);

    // The simulated EEPROM took the writes.
    EXPECT_EQ(bench.sim.model().eeprom(300, 4), (Bytes{0xFF, 0xFF, 0xFF, 0xFE}));
    EXPECT_EQ(bench.sim.model().eeprom(30, 4), (Bytes{'A', 'b', 'c', 0}));
    EXPECT_EQ(bench.sim.model().eeprom(5052, 2), (Bytes{0x05, 0xDC}));
    EXPECT_EQ(bench.sim.model().eeprom(312, 4), (Bytes{0, 0, 0, 0}));
    EXPECT_EQ(bench.sim.model().eepromWrites(), 9);
}

TEST_P(ParamWireFormat, WrittenValuesComeBackIntoTheirControls) {
    ASSERT_TRUE(bench.connected);
    bench.sim.model().fillEeprom(0);
    QLineEdit scaled(&bench.page), single(&bench.page), text(&bench.page), signedBox(&bench.page);
    scaled.setProperty("tag", "0.001");
    writeParam(5052, 1.5 / 0.001, parWord);
    writeParam(400, Value(local("-2.75")), parSingle);
    writeParam(404, -300, parInt);
    bench.box->setText("Abc");
    writeParam(30, bench.box, parText, 0, 19);

    readParam(5052, &scaled, parWord);
    readParam(400, &single, parSingle);
    readParam(404, &signedBox, parInt);
    readParam(30, &text, parText, 0, 19);
    bench.check->setChecked(false);
    bench.sim.model().setEeprom(6100, {1});
    readParam(6100, bench.check, parByte);
    ASSERT_TRUE(bench.pumpUntil([] { return pendingEEReads.empty(); }));

    EXPECT_EQ(scaled.text(), local("1.5"));
    EXPECT_EQ(single.text(), local("-2.75"));
    EXPECT_EQ(signedBox.text(), "-300");
    EXPECT_EQ(text.text(), "Abc");
    EXPECT_EQ(eeImage[30].value, Value("Abc")) << "the padding after the text never reaches the image";
    EXPECT_TRUE(bench.check->isChecked());
    EXPECT_EQ(eeImage[5052].value, Value(1500));
    EXPECT_EQ(eeImage[6100].descriptor, "frmVlk4GenPar;CheckBox;CheckCorMap;1");
    for (QWidget* w : std::initializer_list<QWidget*>{&scaled, &single, &signedBox, &text})
        EXPECT_EQ(controlBackColor(w), answeredColor);
    EXPECT_EQ(controlBackColor(bench.check), buttonFaceColor());

    // Written back, the box sends its text and one 0 byte, as it was first written. Other frames
    // may reach the line meanwhile (the older settings window asks for offset 518 when the first
    // answer loads it), so the write is found by its command and offset, not by its position.
    const size_t framesBefore = bench.sim.received().size();
    writeParam(30, &text, parText, 0, 19);
    ASSERT_TRUE(bench.mark());
    const auto frames = bench.sim.received();
    std::vector<Bytes> textWrites;
    for (size_t i = framesBefore; i < frames.size(); ++i)
        if (frames[i].command == reqParamWrite && frames[i].data.size() >= 2 && frames[i].data[0] == 30 &&
            frames[i].data[1] == 0)
            textWrites.push_back(frames[i].data);
    EXPECT_EQ(textWrites, std::vector<Bytes>{textPayload(30, {'A', 'b', 'c'})});
}

INSTANTIATE_FOR_BOTH_SEPARATORS(ParamWireFormat);

// ---- Pending reads ---------------------------------------------------------------------

class PendingReads : public ::testing::Test {
  protected:
    // The reqParamRead frames of one offset recorded so far, as (offset, size) payloads.
    std::vector<Bytes> readsOf(int offset) const {
        std::vector<Bytes> out;
        for (const ReceivedFrame& f : bench.sim.received())
            if (f.command == reqParamRead && (f.data.at(0) | f.data.at(1) << 8) == offset)
                out.push_back(f.data);
        return out;
    }
    PtyBench bench;
};

TEST_F(PendingReads, AnUnansweredReadIsSentThreeTimesThenDropped) {
    ASSERT_TRUE(bench.connected);
    bench.sim.setSilent(true);
    readParam(200, bench.box, parWord);
    readParam(50, bench.window.txtInfo[0], parText, 0, 100);

    std::vector<size_t> sends;
    for (int tick = 1; tick <= 5; ++tick) {
        bench.window.TimerEEReadUpdater_Timer();
        ASSERT_TRUE(bench.mark());
        sends.push_back(readsOf(200).size());
        EXPECT_EQ(readsOf(50).size(), sends.back()) << tick;
        EXPECT_EQ(pendingEEReads.size(), tick < 4 ? 2u : 0u) << tick;
    }
    EXPECT_EQ(sends, (std::vector<size_t>{1, 2, 3, 3, 3}));
    // Every send asks for the size of the first: the text too.
    for (const Bytes& d : readsOf(200))
        EXPECT_EQ(d, (Bytes{0xC8, 0x00, 0x02, 0x00}));
    for (const Bytes& d : readsOf(50))
        EXPECT_EQ(d, (Bytes{0x32, 0x00, 0x64, 0x00}));
    EXPECT_EQ(controlBackColor(bench.box), waitingColor);
    EXPECT_EQ(controlBackColor(bench.window.txtInfo[0]), waitingColor);
    EXPECT_EQ(bench.window.EEtime, 5);
}

TEST_F(PendingReads, OneAnswerServesTwoReadsOfItsOffset) {
    ASSERT_TRUE(bench.connected);
    // Real sleeps, which let no event run: both reads are queued before any answer is taken.
    setPacer(nullptr);
    // The simulator's thread may still answer a later request after the test: the responder owns
    // what it counts, and neither it nor the tap outlives the test.
    auto asked = std::make_shared<std::atomic<int>>(0);
    bench.sim.setResponder(reqParamRead, [asked](const Frame& r) {
        if ((*asked)++ > 0) return std::vector<Frame>{};
        return std::vector<Frame>{Frame{msgParamValue, {r.data.at(0), r.data.at(1), 0x1B, 0x58}}};
    });
    int answers = 0;
    setPacketTap([&](uint8_t c, int32_t, const std::vector<uint8_t>&) { answers += c == msgParamValue; });
    const auto cleanUp = qScopeGuard([&] {
        setPacketTap(nullptr);
        bench.sim.setResponder(reqParamRead, {});
    });
    QLineEdit other(&bench.page), third(&bench.page);
    readParam(200, bench.box, parWord);
    readParam(200, &other, parWord);
    readParam(204, &third, parWord);
    ASSERT_TRUE(bench.sim.waitForCommand(reqParamRead, 3, lineTimeoutMs));
    ASSERT_TRUE(bench.pumpUntil([&] { return pendingEEReads.size() == 1; }));
    EXPECT_EQ(answers, 1);
    EXPECT_EQ(bench.box->text(), "7000");
    EXPECT_EQ(other.text(), "7000");
    EXPECT_EQ(pendingEEReads[0].offset, 204);
    EXPECT_EQ(controlBackColor(&third), waitingColor);
}

// ---- Raw word writes -------------------------------------------------------------------

TEST_F(PendingReads, WordWriteGoesOutAsTwoByteWritesAndNothingWhileClosed) {
    ASSERT_TRUE(bench.connected);
    writeEEWord(100, 1000);
    ASSERT_TRUE(bench.mark());
    std::vector<Bytes> payloads;
    for (const Frame& f : bench.between(0, reqParamWrite))
        payloads.push_back(f.data);
    EXPECT_EQ(payloads, (std::vector<Bytes>{{0x64, 0x00, 0x01, 0x00, 0x03}, {0x65, 0x00, 0x01, 0x00, 0xE8}}));
    EXPECT_EQ(bench.sim.model().eeprom(100, 2), (Bytes{0x03, 0xE8}));

    bench.window.MSComm1->setPortOpen(false);
    writeEEWord(100, 2000);
    writeParam(100, 5, parByte);
    readParam(100, bench.box, parByte);
    bench.window.MSComm1->setPortOpen(true);
    ASSERT_TRUE(bench.sim.waitForConnection(true, lineTimeoutMs));
    ASSERT_TRUE(bench.mark());
    EXPECT_TRUE(bench.between(1, reqParamWrite).empty());
    EXPECT_TRUE(bench.between(1, reqParamRead).empty());
    EXPECT_EQ(bench.sim.model().eeprom(100, 2), (Bytes{0x03, 0xE8}));
    // The read queued while closed still waits for its retry.
    EXPECT_EQ(pendingEEReads.size(), 1u);
}

} // namespace
