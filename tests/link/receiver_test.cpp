// The byte-wise receiver: framing, check errors, resynchronisation, failing and nested dispatches.
#include "link/compacket.h"
#include "link/dispatcher.h"
#include "link/receiver.h"
#include "platform/clock.h"
#include "platform/errors.h"
#include "platform/locale.h"
#include "platform/serialport.h"
#include "support/fake_host.h"
#include "support/program_state.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

namespace {

// Holds its own copy of the data, so a frame can still be compared after the receiver has gone on
// to the next one.
struct Seen {
    uint8_t command;
    int32_t length;
    std::vector<uint8_t> data;
};

// Wraps the data in five more bytes: 0xBB, the command, the length high byte first, and a check
// byte at the end. One data byte therefore makes a frame of 6.
QByteArray frame(uint8_t cmd, const std::vector<uint8_t>& data) {
    return comPacket(cmd, data.data(), static_cast<int>(data.size()));
}

class ReceiverFixture : public ::testing::Test {
  protected:
    ReceiverFixture() {
        host.port.setPortOpen(true);
        setPacketTap([this](uint8_t c, int32_t l, const std::vector<uint8_t>& d) {
            // The frame is recorded before the hook runs. A hook that throws still leaves its
            // frame in seen, and seen.size() inside the hook counts the frame being handled.
            seen.push_back({c, l, d});
            if (onDispatch) onDispatch();
        });
    }

    // Declared first, so it is constructed before the fake host and destroyed after it.
    ProgramStateGuard programState;
    FakeHost host;
    MemorySerialPort* port = &host.port;
    std::vector<Seen> seen;
    std::function<void()> onDispatch;
};

// Values count up from start and wrap after 255. With start 7, index 249 holds 0, so long frames
// contain every byte value.
std::vector<uint8_t> bytes(int n, uint8_t start = 0) {
    std::vector<uint8_t> v(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        v[static_cast<size_t>(i)] = static_cast<uint8_t>(start + i);
    return v;
}

TEST_F(ReceiverFixture, GoodFramesAreDispatchedWhole) {
    // Length 0 reaches the dispatcher with a one-byte array holding 0.
    port->feed(QByteArray::fromHex("BB78000078"));
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].command, 0x78);
    EXPECT_EQ(seen[0].length, 0);
    EXPECT_EQ(seen[0].data, std::vector<uint8_t>{0});

    // A live record: 31 data bytes.
    port->feed(frame(0x52, bytes(31)));
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].length, 31);
    EXPECT_EQ(seen[1].data, bytes(31));
    // The empty frame is 5 bytes and the one with 31 data bytes is 36.
    EXPECT_EQ(host.BytesReceived, 5 + 36);
    EXPECT_EQ(host.caption, mainWindowCaption);
}

TEST_F(ReceiverFixture, LargestFrameIsAcceptedAndHighByteEightIsAbandoned) {
    // 2047 is 0x07FF, the largest length whose high byte is still 07. One more would make the high
    // byte 08.
    port->feed(frame(0x66, bytes(2047, 7)));
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].length, 2047);
    EXPECT_EQ(seen[0].data, bytes(2047, 7));

    // High byte 08: abandoned at once, silently; the bytes after it are searched for 0xBB.
    port->feed(QByteArray::fromHex("BB7008") + QByteArray::fromHex("0102") + frame(0x41, {1, 2, 3}));
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].command, 0x41);
    EXPECT_EQ(host.caption, mainWindowCaption);
}

TEST_F(ReceiverFixture, GarbageBeforeAFrameIsCountedAndDropped) {
    port->feed(QByteArray::fromHex("00FF1234") + frame(0x77, {5}));
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].command, 0x77);
    // The four bytes dropped ahead of the frame count as received too, next to the 6 of the frame
    // itself.
    EXPECT_EQ(host.BytesReceived, 4 + 6);
}

TEST_F(ReceiverFixture, ACheckByteWrongInAnySingleBitIsReportedAndTheNextFrameStillArrives) {
    const QByteArray right = frame(0x52, bytes(31));
    // The check byte is the low byte of the sum of command, length and data: 82 + 31 + 465 = 578 =
    // 0x242, so 0x42. With bit 0 flipped the caption ends in 43 42, received value first.
    const auto good = static_cast<uint8_t>(right.back());
    for (int bit = 0; bit < 8; ++bit) {
        SCOPED_TRACE(testing::Message() << "check byte flipped in bit " << bit);
        seen.clear();
        QByteArray bad = right;
        const auto received = static_cast<uint8_t>(good ^ (1u << bit));
        bad.back() = static_cast<char>(received);
        // Both frames come in one batch, so the receiver must find the next 0xBB right after the
        // bad check byte without losing a byte of the good frame.
        port->feed(bad + frame(0x54, {1, 0, 9}));
        ASSERT_EQ(seen.size(), 1u) << "the bad frame is not dispatched, the good one after it is";
        EXPECT_EQ(seen[0].command, 0x54);
        EXPECT_EQ(seen[0].data, (std::vector<uint8_t>{1, 0, 9}));
        const QString caption = host.caption;
        const QString tail =
            QString(" CRC error: cmd 52 len: 31 ~crc: %1 %2")
                .arg(QString::number(received, 16).toUpper(), QString::number(good, 16).toUpper());
        EXPECT_TRUE(caption.endsWith(tail)) << caption.toStdString();
        EXPECT_GT(caption.size(), tail.size()) << "the date and time come first";
        // Put back so that the next pass cannot succeed on the message left by this one.
        host.caption = mainWindowCaption;
    }
}

TEST_F(ReceiverFixture, ADataByteChangedInItsTopBitFailsTheCheck) {
    // The check byte is the one sent for the data before the change: the sums differ by 128.
    QByteArray changed = frame(0x52, bytes(31));
    // Data starts at index 4, after 0xBB, the command and two length bytes. Data byte 10 holds 10
    // and becomes 138.
    changed[4 + 10] = static_cast<char>(static_cast<uint8_t>(changed[4 + 10]) ^ 0x80);
    port->feed(changed + frame(0x54, {1, 0, 9}));
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].command, 0x54);
    EXPECT_TRUE(host.caption.contains(" CRC error: cmd 52 len: 31 ~crc: ")) << host.caption.toStdString();
}

TEST_F(ReceiverFixture, TwoFramesInOneBatchAreDispatchedInOrder) {
    port->feed(frame(0x52, {1}) + frame(0x54, {2, 3}));
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].command, 0x52);
    EXPECT_EQ(seen[1].command, 0x54);
}

TEST_F(ReceiverFixture, FailingDispatchIsReportedAndTheFrameBehindItArrivesNext) {
    onDispatch = [this] {
        // Just the first frame throws, because its record is already in seen when the hook looks
        // at the size.
        if (seen.size() == 1) throw ProgramError(9, "Subscript out of range");
    };
    setClock([] { return QDateTime(QDate(2024, 3, 7), QTime(14, 5, 9)); });
    // The Finnish locale separates the time with dots, which shows that the caption follows the
    // system's format and not a fixed one.
    ScopedSystemLocale finnish(QLocale(QLocale::Finnish, QLocale::Finland));
    port->feed(frame(0x51, {1, 2}) + frame(0x70, {3}));
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(host.caption, "14.05.09 newOnComm ERROR Subscript out of range")
        << "the time of day as the system writes it";
    // The failed frame must leave no partial state, or the bytes behind it would be taken as its
    // continuation.
    EXPECT_EQ(rxState.counter, 0);
    EXPECT_EQ(rxState.command, 0);
    EXPECT_EQ(rxState.length, 0);
    // The frame behind it was left waiting; the port raises the next receive event by itself.
    QCoreApplication::processEvents();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].command, 0x70);
}

TEST_F(ReceiverFixture, NestedReceiveDuringADispatchCannotCorruptTheFrame) {
    // While the first frame is being handled (a message box is up, say), more bytes arrive and a
    // nested receive event runs: half a frame, then the rest after the outer dispatch returns.
    const QByteArray second = frame(0x54, {9, 8, 7, 6});
    bool nested = false;
    std::vector<uint8_t> outerData;
    onDispatch = [&] {
        // The hook runs again when the second frame is dispatched. Without this return it would
        // feed the first half once more.
        if (nested) return;
        nested = true;
        // The second frame is 9 bytes long. Five of them, BB 54 00 04 09, are fed without raising
        // an event, and the direct newOnComm call below takes them in as the nested receive.
        port->feed(second.left(5), false);
        newOnComm();
        if (!seen.empty()) outerData = seen[0].data;
    };
    port->feed(frame(0x52, {1, 2, 3}));
    EXPECT_EQ(outerData, (std::vector<uint8_t>{1, 2, 3}));
    // The last four bytes complete the frame, so the half collected by the nested call must
    // survive the return of the outer dispatch.
    port->feed(second.mid(5));
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].command, 0x54);
    EXPECT_EQ(seen[1].data, (std::vector<uint8_t>{9, 8, 7, 6}));
}

} // namespace
