/*
 * Checks the frame format in both directions and how the decoder finds its way back after damaged
 * input. A frame is the start byte BB, a command, a two-byte length with the high byte first, the
 * data and a check byte. The check byte is the low byte of command plus length plus data, without
 * the start byte. The decoder keeps its state between calls, so a frame may arrive in pieces, and
 * its counters tell why bytes or frames were lost.
 */
#include "sim/sim_frame.h"

#include <gtest/gtest.h>

#include <numeric>

using ecusim::encodeFrame;
using ecusim::Frame;
using ecusim::FrameDecoder;
using Bytes = std::vector<std::uint8_t>;

namespace {

// The counter is a single byte and wraps from 255 to 0, so lengths above 256 repeat the pattern.
Bytes counting(std::size_t n, std::uint8_t first = 0) {
    Bytes data(n);
    std::iota(data.begin(), data.end(), first);
    return data;
}

Bytes concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const auto& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

} // namespace

TEST(SimFrame, WorkedFramesEncodeToTheirBytes) {
    // Check byte: 78 + 01 (length) + 01 (data) = 7A.
    EXPECT_EQ(encodeFrame(0x78, Bytes{1}), (Bytes{0xBB, 0x78, 0x00, 0x01, 0x01, 0x7A}));
    EXPECT_EQ(encodeFrame(0x52, Bytes{0x32, 0x00, 0x64, 0x00}),
              (Bytes{0xBB, 0x52, 0x00, 0x04, 0x32, 0x00, 0x64, 0x00, 0xEC}));
}

TEST(SimFrame, WorkedFramesDecode) {
    FrameDecoder decoder;
    const auto frames = decoder.feed(Bytes{0xBB, 0x78, 0x00, 0x01, 0x01, 0x7A, //
                                           0xBB, 0x52, 0x00, 0x04, 0x32, 0x00, 0x64, 0x00, 0xEC});
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0], (Frame{0x78, {1}}));
    EXPECT_EQ(frames[1], (Frame{0x52, {0x32, 0x00, 0x64, 0x00}}));
    EXPECT_EQ(decoder.checkErrors(), 0u);
    EXPECT_FALSE(decoder.inFrame());
}

TEST(SimFrame, EmptyFrameIsFiveBytes) {
    EXPECT_EQ(encodeFrame(0x78, Bytes{}), (Bytes{0xBB, 0x78, 0x00, 0x00, 0x78}));
    FrameDecoder decoder;
    const auto frames = decoder.feed(Bytes{0xBB, 0x78, 0x00, 0x00, 0x78});
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0], (Frame{0x78, {}}));
}

// The length enters the sum as one number: 0x10 + 0x012C = 0x013C, which leaves 3C. Adding its two
// bytes separately would give 3D, a difference that shows only from 256 data bytes up.
TEST(SimFrame, LengthHighByteDropsOutOfTheCheckByte) {
    const Bytes data(300, 0);
    const Bytes encoded = encodeFrame(0x10, data);
    ASSERT_EQ(encoded.size(), 305u);
    EXPECT_EQ(encoded[2], 0x01);
    EXPECT_EQ(encoded[3], 0x2C);
    EXPECT_EQ(encoded.back(), (0x10 + 0x2C) & 0xFF);
}

TEST(SimFrame, RoundTripOverLengths) {
    // The lengths cover an empty frame, both sides of the step to a second length byte, and 2047
    // (07 FF), the longest the decoder takes.
    for (std::size_t length : {0u, 1u, 31u, 255u, 256u, 300u, 2047u}) {
        SCOPED_TRACE(length);
        const Frame frame{0xA5, counting(length, 0xB0)}; // includes 0xBB bytes inside the data
        FrameDecoder decoder;
        const auto frames = decoder.feed(encodeFrame(frame));
        ASSERT_EQ(frames.size(), 1u);
        EXPECT_EQ(frames[0], frame);
    }
}

TEST(SimFrame, ByteByByteGivesTheFrameOnItsLastByte) {
    const Bytes encoded = encodeFrame(0x66, counting(10));
    FrameDecoder decoder;
    // Stops one byte short, so the check byte alone completes the frame.
    for (std::size_t i = 0; i + 1 < encoded.size(); ++i)
        EXPECT_FALSE(decoder.push(encoded[i]).has_value()) << i;
    const auto frame = decoder.push(encoded.back());
    ASSERT_TRUE(frame.has_value());
    EXPECT_EQ(frame->data, counting(10));
}

// The limit is what two length bytes can express. It is wider than the decoder's: a frame of 65535
// bytes can be encoded, but its high length byte makes the decoder abandon it.
TEST(SimFrame, TooLongDataIsRefused) {
    EXPECT_THROW(encodeFrame(0x01, Bytes(0x10000)), std::length_error);
    EXPECT_EQ(encodeFrame(0x01, Bytes(0xFFFF)).size(), 0xFFFFu + 5);
}

TEST(SimFrameDecoder, GarbageBeforeAndBetweenFramesIsDropped) {
    const Bytes first = encodeFrame(0x78, Bytes{1});
    const Bytes second = encodeFrame(0x52, counting(31));
    FrameDecoder decoder;
    // None of the stray bytes is BB, which would open a frame and take the following bytes as its
    // header. Three before and two between make the five dropped.
    const auto frames = decoder.feed(concat({{0x00, 0x13, 0xFF}, first, {0x42, 0x7A}, second}));
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0].command, 0x78);
    EXPECT_EQ(frames[1].data, counting(31));
    EXPECT_EQ(decoder.droppedBytes(), 5u);
}

TEST(SimFrameDecoder, HighLengthByteAbandonsTheFrameAndResynchronises) {
    struct Case {
        std::uint8_t high;
        bool abandoned;
    };
    // 07 is the highest accepted value. BB in this place is not taken as a new start: that would
    // read FF as a command and the next BB as a length, and abandon a second frame.
    for (const Case c : {Case{0x07, false}, Case{0x08, true}, Case{0xBB, true}, Case{0xFF, true}}) {
        SCOPED_TRACE(static_cast<int>(c.high));
        FrameDecoder decoder;
        const Bytes good = encodeFrame(0x78, Bytes{1});
        const auto frames = decoder.feed(concat({{0xBB, 0x52, c.high, 0xFF}, good}));
        if (c.abandoned) {
            EXPECT_EQ(decoder.abandonedFrames(), 1u);
            ASSERT_EQ(frames.size(), 1u);
            EXPECT_EQ(frames[0], (Frame{0x78, {1}}));
        } else {
            // 07 FF: 2047 data bytes expected, the following frame is swallowed as data.
            EXPECT_EQ(decoder.abandonedFrames(), 0u);
            EXPECT_TRUE(frames.empty());
            EXPECT_TRUE(decoder.inFrame());
        }
    }
}

TEST(SimFrameDecoder, WrongCheckByteDropsTheFrameOnly) {
    Bytes bad = encodeFrame(0x52, counting(31));
    // Adding one, with wrap-around, gives a wrong check byte whatever the right one was.
    bad.back() = static_cast<std::uint8_t>(bad.back() + 1);
    FrameDecoder decoder;
    const auto frames = decoder.feed(concat({bad, encodeFrame(0x78, Bytes{1})}));
    EXPECT_EQ(decoder.checkErrors(), 1u);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].command, 0x78);
}

// Data bytes are counted by the length and not escaped, so BB has a meaning only while the decoder
// hunts for a start.
TEST(SimFrameDecoder, StartByteInsideDataIsData) {
    const Frame frame{0x54, {0xBB, 0xBB, 0x00, 0xBB}};
    FrameDecoder decoder;
    const auto frames = decoder.feed(encodeFrame(frame));
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0], frame);
}

TEST(SimFrameDecoder, ResetReturnsToHunting) {
    FrameDecoder decoder;
    // Stops after the high length byte. Without the reset, the next frame's BB would be read as
    // the low length byte, and the decoder would wait for 187 data bytes.
    decoder.feed(Bytes{0xBB, 0x52, 0x00});
    EXPECT_TRUE(decoder.inFrame());
    decoder.reset();
    EXPECT_FALSE(decoder.inFrame());
    EXPECT_EQ(decoder.feed(encodeFrame(0x78, Bytes{1})).size(), 1u);
}
