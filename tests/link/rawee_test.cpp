// Raw EEPROM byte and word access: reads that queue nothing, word writes split into two byte
// writes, and the older generation's frames behind the wrappers.
#include "basic/numbers.h"
#include "link/params.h"
#include "link/protocol.h"
#include "link/rawee.h"
#include "link_bench.h"
#include "platform/errors.h"
#include "platform/pacer.h"
#include "support/errors.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using ecusim::Frame;

// Builds the frame expected for one byte written: the offset low byte first, a count of 1 as two
// bytes, then the value. Offset 300 with value 5 gives 2C 01 01 00 05.
Frame byteWrite(int offset, uint8_t value) {
    return Frame{reqParamWrite, {uint8_t(offset & 0xFF), uint8_t(offset >> 8), 1, 0, value}};
}

class RawEE : public ::testing::Test {
  protected:
    LinkBench bench;
};

TEST_F(RawEE, WordWriteSendsHighByteFirstAtTheLowerOffset) {
    // 1000 is 3 * 256 + 232, so 3 goes to offset 100 and 232 to offset 101.
    writeEEWord(100, 1000);
    EXPECT_EQ(bench.sent(), (std::vector<Frame>{byteWrite(100, 3), byteWrite(101, 232)}));
}

TEST_F(RawEE, TheImagesWordFlagDecidesUnlessForced) {
    writeEEBytes(300, 5, false);
    EXPECT_EQ(bench.sent(), std::vector<Frame>{byteWrite(300, 5)});
    // With force still false, the mark on entry 300 alone turns the next call into two frames.
    // Each call of sent() returns just the frames since the call before it.
    eeImage[300].is16bit = true;
    writeEEBytes(300, 0x1234, false);
    EXPECT_EQ(bench.sent(), (std::vector<Frame>{byteWrite(300, 0x12), byteWrite(301, 0x34)}));
    // Entry 400 carries no mark, so the last argument forces the split, and the small value 7
    // still sends its high byte 0 first.
    writeEEByte(400, 7, true);
    EXPECT_EQ(bench.sent(), (std::vector<Frame>{byteWrite(400, 0), byteWrite(401, 7)}));
    EXPECT_TRUE(pendingEEReads.empty());
}

TEST_F(RawEE, ValuesThatDoNotFitRaiseBeforeAnythingIsSent) {
    const struct {
        const char* name;
        // Offset -1 is the word 65535. A byte would fit there, but the second half of a word would
        // need offset 65536, which two bytes cannot carry.
        int16_t offset;
        int32_t value;
        bool force16;
        int error;
    } cases[] = {
        {"byte 300", 200, 300, false, errOverflow},
        {"byte -1", 200, -1, false, errOverflow},
        {"word 65536", 200, 65536, true, errOverflow},
        {"word -1", 200, -1, true, errOverflow},
        {"word at the last offset", -1, 1, true, errOverflow},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(errorNumberOf([&] { writeEEBytes(c.offset, c.value, c.force16); }), c.error) << c.name;
        EXPECT_TRUE(bench.sent().empty()) << c.name;
    }
}

TEST_F(RawEE, OffsetsAreTheWordTheFrameCarries) {
    // 32768 to 65535 come as negative 16-bit numbers; beyond the image nothing marks them 16-bit.
    writeEEBytes(int16_t(50000), 7, false);
    // This word straddles the sign boundary: its second byte goes to 32768, which an int16_t
    // cannot hold, so the next offset has to be reckoned as an unsigned word.
    writeEEBytes(32767, 0x0102, true);
    writeEEBytes(int16_t(65534), 0x0304, true);
    EXPECT_EQ(bench.sent(), (std::vector<Frame>{byteWrite(50000, 7), byteWrite(32767, 1), byteWrite(32768, 2),
                                                byteWrite(65534, 3), byteWrite(65535, 4)}));
}

TEST_F(RawEE, ClosedPortSendsNothingAndRaisesNothing) {
    bench.host.port.setPortOpen(false);
    // 70000 fits no byte and raises when the port is open. Error 0 here shows that a closed port
    // ends the call before the range check.
    EXPECT_EQ(errorNumberOf([] { writeEEBytes(100, 70000, false); }), 0);
    EXPECT_EQ(errorNumberOf([] { writeEEWord(32767, -5); }), 0);
    EXPECT_EQ(errorNumberOf([] { writeEEBytes(-1, 1, false); }), 0);
    bench.host.port.setPortOpen(true);
    EXPECT_TRUE(bench.sent().empty());
}

TEST_F(RawEE, ReadsQueueNothingAndRepliesAskNothing) {
    readEEByte(518, Value("anything"), false);
    readEEWord(520, Value(), false);
    // Offset 518 is 0x0206 and travels as 06 02. The two bytes after it are the count, 1 for a
    // byte and 2 for a word.
    EXPECT_EQ(bench.sent(), (std::vector<Frame>{Frame{reqParamRead, {0x06, 0x02, 1, 0}},
                                                Frame{reqParamRead, {0x08, 0x02, 2, 0}}}));
    EXPECT_TRUE(pendingEEReads.empty());
    EXPECT_EQ(bench.pacer.sleeps, 0);
    readEEByte(518, Value(), true);
    readEEWord(518, Value(), true);
    requestEEByte(518, Value(), true);
    requestEEWord(518, Value(), true);
    EXPECT_TRUE(bench.sent().empty());
    // The answer reaches no control.
    bench.receive(msgParamValue, {0x06, 0x02, 0x09});
    // No read of 518 is queued, so the arriving 9 is not filed and the entry stays empty.
    EXPECT_TRUE(eeImage[518].value.isEmpty());
}

// The older generation's writers on the line, one case a call: every frame and pause as the
// recording pacer sees them.
TEST_F(RawEE, OlderProtocolFramesAndPausesWhenTheFramedOneIsOff) {
    newCommunication = 0;
    // The mark also affects the word writer. Writing 0x0107 to 300 sends 07 through the byte path,
    // which adds a 0 for 301, and then the word's own high byte 1 overwrites that 0.
    eeImage[300].is16bit = true;
    const struct {
        const char* name;
        std::function<void()> call;
        // In these rows the last byte is the command inverted, as 52 gives AD and 57 gives A8.
        // Writes carry the value twice, and a word goes low byte first, the reverse of the framed
        // order.
        std::vector<std::string> table;
    } cases[] = {
        {"byte read", [] { readEEByte(0x0102, Value(), false); }, {"write 52 02 01 AD"}},
        {"word read", [] { readEEWord(0x0102, Value(), false); }, {"write 55 02 01 AA"}},
        {"byte write", [] { writeEEByte(0x0102, 0x42, false); }, {"write 57 02 01 42 42 A8"}},
        {"byte write to an entry marked 16-bit",
         [] { writeEEByte(300, 5, false); },
         {"write 57 2C 01 05 05 A8", "pump", "sleep 50", "write 57 2D 01 00 00 A8"}},
        {"byte write forced to 16 bits",
         [] { writeEEByte(0x0102, 0x1234, true); },
         {"write 57 02 01 34 34 A8", "pump", "sleep 50", "write 57 03 01 12 12 A8"}},
        {"word write",
         [] { writeEEWord(0x0102, 0x1234); },
         {"write 57 02 01 34 34 A8", "write 57 03 01 12 12 A8"}},
        {"negative word",
         [] { writeEEWord(0x0102, -2); },
         {"write 57 02 01 FE FE A8", "write 57 03 01 FF FF A8"}},
        {"word over an entry marked 16-bit",
         [] { writeEEWord(300, 0x0107); },
         {"write 57 2C 01 07 07 A8", "pump", "sleep 50", "write 57 2D 01 00 00 A8",
          "write 57 2D 01 01 01 A8"}},
        {"a reply asks nothing", [] { readEEByte(1, Value(), true); }, {}},
    };
    for (const auto& c : cases) {
        // A fresh recorder for each case starts with an empty table, so the rows compared belong
        // to that call alone.
        RecordingPacer pacer(&bench.host.port);
        c.call();
        EXPECT_EQ(pacer.table(), c.table) << c.name;
    }
    EXPECT_TRUE(bench.sent().empty()) << "nothing framed";
    newCommunication = 1;
}

TEST_F(RawEE, OlderWritesThatDoNotFitRaiseBeforeAnythingIsSent) {
    // The older word writer takes a signed value, so 32768 is already too large. A 16-bit write at
    // 32767 fails because its second offset would be 32768.
    newCommunication = 0;
    const struct {
        const char* name;
        std::function<void()> call;
        int error;
    } cases[] = {
        {"byte 300", [] { writeEEByte(200, 300, false); }, errOverflow},
        {"forced word 65536", [] { writeEEByte(200, 65536, true); }, errOverflow},
        {"forced word at the last offset", [] { writeEEByte(32767, 1, true); }, errOverflow},
        {"offset outside the image", [] { writeEEByte(-5, 1, false); }, 9},
        {"word 32768", [] { writeEEWord(200, 32768); }, errOverflow},
        {"word at the last offset", [] { writeEEWord(32767, 1); }, errOverflow},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(errorNumberOf(c.call), c.error) << c.name;
        // The raw bytes on the port are checked, since older messages have no frame around them.
        // Empty means the first half of a word was not sent before the error.
        EXPECT_TRUE(bench.host.port.takeWritten().isEmpty()) << c.name;
    }
    newCommunication = 1;
}

TEST_F(RawEE, CheckPortOpenHasNoEffect) {
    checkPortOpen();
    bench.host.port.setPortOpen(false);
    checkPortOpen();
    EXPECT_TRUE(bench.host.port.takeWritten().isEmpty());
}

} // namespace
