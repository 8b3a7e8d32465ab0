// The watch on map cell writes on an in-memory line: the ECU's acknowledgements carry no cell, so
// they are matched to the writes by their order and by the runs the live records and a
// transfer's batch begin. A write a silence swallowed is said by its cell once the ECU answers
// again, a value the ECU acknowledged never, and a value the ECU is known to hold (a realtime
// resend of an unchanged cell) is no value typed.
#include "link/cellwrites.h"
#include "link/protocol.h"
#include "link_bench.h"
#include "platform/clock.h"

#include <gtest/gtest.h>

namespace {

using Bytes = std::vector<uint8_t>;

// Map 0 of 16-bit cells ("Fuel1 map").
constexpr uint8_t fuel = 0, words = 2;

class CellWrites : public ::testing::Test {
  protected:
    // Row 0 of the map as the ECU sends it: cell k holds 1000 + k.
    void readRow0() {
        Bytes block{fuel, words, 0, 100};
        for (int k = 0; k < 32; ++k) {
            block.push_back(uint8_t((1000 + k) >> 8));
            block.push_back(uint8_t((1000 + k) & 0xFF));
        }
        bench.receive(msgMapBlock, block);
    }
    // A realtime write of cell (row 0, column) with raw value.
    void write(int column, int value) {
        sendComPacket(reqMapCellWrite,
                      {fuel, words, 0, uint8_t(column), uint8_t(value >> 8), uint8_t(value)});
    }
    void ack() { bench.receive(msgWriteAck, {}); }
    void poll() { sendComPacket(reqLiveData, {1}); }
    void record() { bench.receive(msgLiveData, Bytes(31, 0)); }
    // Time goes by and the watch looks at what is overdue.
    void later(int ms) {
        clock.advance(ms);
        cellWriteWatch().check();
    }
    std::vector<int> said() const { return cellWriteWatch().unacknowledged(fuel, words); }

    LinkBench bench;
    FakeMonotonicClock clock{50000};
};

// The ECU falls silent while values are typed down a column (each followed by the unchanged cell
// below, as a key release sends it), answers again, and takes the next value typed.
TEST_F(CellWrites, ValuesASilenceSwallowedAreSaidByCellOnceTheEcuAnswersAgain) {
    readRow0();
    record();
    int changed = 0;
    QObject::connect(&cellWriteWatch(), &CellWriteWatch::changed, &bench.window, [&] { ++changed; });
    // Two polls on their way as the ECU falls silent: the record of one still comes.
    poll();
    poll();
    write(0, 6100);
    write(1, 1001); // unchanged
    write(2, 6200);
    write(3, 1003); // unchanged
    record();
    EXPECT_EQ(cellWriteWatch().typedUnanswered(), 2) << "unchanged values counted as typed";
    later(5000);
    EXPECT_EQ(said(), std::vector<int>{}) << "said while no record shows the ECU answering";

    record();
    record();
    write(5, 6500);
    ack();
    EXPECT_EQ(cellWriteWatch().typedUnanswered(), 2);
    later(cellAckWaitMs);
    record();
    record();
    later(0);
    EXPECT_EQ(said(), (std::vector<int>{0, 2})) << "the value acknowledged is said, or one lost is not";
    EXPECT_EQ(changed, 2);
    EXPECT_EQ(cellWriteWatch().typedUnanswered(), 0) << "counted as well as said by cell";

    // Sent again and acknowledged, or read back: no longer said (until then, said still).
    write(0, 6100);
    EXPECT_EQ(said(), (std::vector<int>{0, 2}));
    ack();
    EXPECT_EQ(said(), std::vector<int>{2});
    readRow0();
    EXPECT_EQ(said(), std::vector<int>{});
    EXPECT_EQ(changed, 4);
}

// Writes wait for their acknowledgement a while, the ECU answering meanwhile, before they are
// said; one said and then acknowledged (late) is said no more.
TEST_F(CellWrites, AWriteIsSaidOnlyOnceOverdueAndNoMoreOnceAcknowledged) {
    readRow0();
    write(4, 4000);
    record();
    record();
    later(cellAckWaitMs - 1);
    EXPECT_EQ(said(), std::vector<int>{}) << "said before its acknowledgement was due";
    later(1);
    EXPECT_EQ(said(), std::vector<int>{4});
    ack();
    EXPECT_EQ(said(), std::vector<int>{});

    // A record may answer a poll sent in the while before the write (not one sent earlier): one
    // more record than such polls is needed.
    poll();
    later(cellAckWaitMs);
    poll();
    write(6, 4001);
    record();
    later(5000);
    EXPECT_EQ(said(), std::vector<int>{});
    record();
    later(0);
    EXPECT_EQ(said(), std::vector<int>{6});

    // The line gone: nothing more will come.
    write(7, 4002);
    later(cellAckWaitMs);
    EXPECT_EQ(said(), std::vector<int>{6});
    bench.host.port.setPortOpen(false);
    later(0);
    EXPECT_EQ(said(), (std::vector<int>{6, 7}));
}

// A transfer's batch is a run of its own: its acknowledgements are its own, never those of writes
// a silence swallowed before it, and within it they come in order, a realtime write sent after
// the batch's last cell waiting for its own.
TEST_F(CellWrites, ABatchCountsItsOwnAcknowledgementsOnly) {
    readRow0();
    record();
    write(0, 6100); // typed while the ECU was silent
    write(1, 6101);
    CellWriteBatch batch;
    for (int c = 8; c < 12; ++c)
        batch.send({fuel, words, 0, uint8_t(c), 0, uint8_t(c)});
    write(1, 1001); // a realtime write in the batch's last pass
    for (int k = 0; k < 4; ++k)
        ack();
    EXPECT_EQ(batch.writes(), 4);
    EXPECT_EQ(batch.acknowledgedCount(), 4);
    for (int k = 0; k < 4; ++k)
        EXPECT_TRUE(batch.acknowledged(k)) << k;
    EXPECT_EQ(cellWriteWatch().typedUnanswered(), 1) << "the batch's cells counted as typed";
    ack(); // the realtime write's
    EXPECT_EQ(cellWriteWatch().typedUnanswered(), 1);
    record();
    record();
    later(cellAckWaitMs);
    EXPECT_EQ(said(), std::vector<int>{0});
}

} // namespace
