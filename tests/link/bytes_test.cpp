// Reading numbers out of payloads and packing them into byte buffers.
#include "link/bytes.h"
#include "platform/errors.h"

#include <QByteArray>
#include <gtest/gtest.h>
#include <optional>

namespace {

using Bytes = std::vector<uint8_t>;
constexpr ByteOrder big = ByteOrder::bigEndian;
constexpr ByteOrder little = ByteOrder::littleEndian;

// The whole number of the given width and signedness at `at`, widened for comparison.
long long readWhole(const PayloadReader& r, qsizetype at, int width, bool isSigned, ByteOrder order) {
    // A signed read is coded as the negative width, which lets one switch cover width and
    // signedness; the default branch takes the remaining case, -4.
    switch (isSigned ? -width : width) {
    case 1:
        return r.u8(at);
    case -1:
        return r.s8(at);
    case 2:
        return r.u16(at, order);
    case -2:
        return r.s16(at, order);
    case 4:
        return r.u32(at, order);
    default:
        return r.s32(at, order);
    }
}

// The number of the ProgramError `read` raises; nothing when it raises none.
template <class F> std::optional<int> raisedNumber(F&& read) {
    // Lets a check compare error numbers directly, with nothing meaning success. The description
    // is checked on the way, and exceptions of other types pass through to the test.
    try {
        read();
    } catch (const ProgramError& e) {
        EXPECT_EQ(e.description(), QStringLiteral("Subscript out of range"));
        return e.number();
    }
    return std::nullopt;
}

// The first byte has its top bit set and the pairs are not symmetric, so a wrong sign or byte
// order changes the result.
const Bytes payload{0x80, 0x01, 0xFE, 0xFF, 0x12, 0x34, 0x56, 0x78};

// Signed results are the same bits taken as two's complement: 0x8001 is 32769 unsigned and 32769 -
// 65536 = -32767 signed. Low byte first, the first four bytes give 0xFFFE0180, which is -130688 as
// a signed number.
TEST(PayloadReaderTest, WholeNumbersOfEachWidthSignednessAndOrder) {
    struct Case {
        int width;
        bool isSigned;
        ByteOrder order;
        qsizetype at;
        long long expected;
    };
    const Case cases[] = {
        {1, false, big, 0, 0x80},
        {1, true, big, 0, -128},
        {1, true, big, 3, -1},
        {1, true, big, 1, 1},
        {1, false, big, 7, 0x78}, // the last byte
        {2, false, big, 0, 0x8001},
        {2, false, little, 0, 0x0180},
        {2, true, big, 0, -32767},
        {2, true, big, 2, -257},
        {2, true, little, 2, -2},
        {2, true, big, 4, 0x1234},
        {2, false, big, 6, 0x5678}, // the last two bytes
        {2, false, little, 6, 0x7856},
        {4, false, big, 0, 0x8001FEFFLL},
        {4, false, little, 0, 0xFFFE0180LL},
        {4, true, big, 0, -2147352833LL},
        {4, true, little, 0, -130688},
        {4, true, big, 4, 0x12345678},
        {4, false, big, 4, 0x12345678}, // the last four bytes
        {4, false, little, 4, 0x78563412},
    };
    const PayloadReader r(payload, static_cast<int32_t>(payload.size()));
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "width " << c.width << (c.isSigned ? " signed" : " unsigned")
                                        << (c.order == big ? " big" : " little") << " at " << c.at);
        EXPECT_EQ(readWhole(r, c.at, c.width, c.isSigned, c.order), c.expected);
    }
}

// The whole value must fit, not just its first byte. With 8 bytes a 4-byte read works at offset 4
// and raises error 9 at 5, at 8 and at -1.
TEST(PayloadReaderTest, AReadPastEitherEndRaisesSubscriptOutOfRange) {
    const PayloadReader r(payload, static_cast<int32_t>(payload.size()));
    const qsizetype size = r.size();
    for (int width : {1, 2, 4}) {
        for (ByteOrder order : {big, little}) {
            for (bool isSigned : {false, true}) {
                SCOPED_TRACE(testing::Message() << "width " << width);
                // The last offset a value of this width fits at reads; one past it raises.
                EXPECT_EQ(raisedNumber([&] { readWhole(r, size - width, width, isSigned, order); }),
                          std::nullopt);
                EXPECT_EQ(raisedNumber([&] { readWhole(r, size - width + 1, width, isSigned, order); }), 9);
                EXPECT_EQ(raisedNumber([&] { readWhole(r, size, width, isSigned, order); }), 9);
                EXPECT_EQ(raisedNumber([&] { readWhole(r, -1, width, isSigned, order); }), 9);
            }
        }
    }
    EXPECT_EQ(raisedNumber([&] { r.single(size - 4); }), std::nullopt);
    EXPECT_EQ(raisedNumber([&] { r.single(size - 3); }), 9);
    // Three bytes from offset 6 would end at 9, one past the payload; the empty span at the very
    // end, checked next, is allowed.
    EXPECT_EQ(raisedNumber([&] { r.bytes(size - 2, 3); }), 9);
    EXPECT_EQ(raisedNumber([&] { r.bytes(size, 0); }), std::nullopt);
}

// The four bytes are reinterpreted and not converted, so exact comparison is right. 0xC1200000 has
// the sign bit set, exponent 130 - 127 = 3 and fraction 1.25, which is -1.25 x 8 = -10.
TEST(PayloadReaderTest, SinglesAreTheirIeeeBits) {
    struct Case {
        Bytes bytes;
        ByteOrder order;
        float expected;
    };
    const Case cases[] = {
        {{0x40, 0x49, 0x0F, 0xDB}, big, 3.14159274f}, {{0xDB, 0x0F, 0x49, 0x40}, little, 3.14159274f},
        {{0xC1, 0x20, 0x00, 0x00}, big, -10.0f},      {{0x3F, 0x80, 0x00, 0x00}, big, 1.0f},
        {{0x00, 0x00, 0x00, 0x00}, big, 0.0f},
    };
    for (const Case& c : cases) {
        const PayloadReader r(c.bytes, 4);
        EXPECT_EQ(r.single(0, c.order), c.expected);
    }
    // High byte first unless told otherwise, as the ECU sends them.
    const Bytes pi{0x40, 0x49, 0x0F, 0xDB};
    EXPECT_EQ(PayloadReader(pi, 4).single(0), 3.14159274f);
}

// The readable size is the smaller of message length and buffer size, and not below 0. With length
// 3 the byte at offset 3 exists in the buffer, but reading it must still raise the error.
TEST(PayloadReaderTest, AMessageLengthShorterThanItsBufferEndsThePayload) {
    struct Case {
        int32_t length;
        qsizetype size;
    };
    // Longer than the buffer: the buffer ends it; negative: nothing is readable.
    const Case cases[] = {{3, 3}, {8, 8}, {20, 8}, {0, 0}, {-1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        const PayloadReader r(payload, c.length);
        EXPECT_EQ(r.size(), c.size);
        EXPECT_EQ(raisedNumber([&] { r.u8(c.size); }), 9);
        // An empty payload has no last byte, and size - 1 would be a negative offset.
        if (c.size > 0) {
            EXPECT_EQ(r.u8(c.size - 1), payload[static_cast<size_t>(c.size - 1)]);
        }
    }
}

TEST(PayloadReaderTest, ReadsSpansAndByteArraysAlike) {
    const QByteArray text("\x01\x02\xFF\x7F", 4);
    const PayloadReader fromText(text);
    // The view ends after four bytes although the array behind it has eight, so holds(1, 4) is
    // false: 1 + 4 = 5 is past its end.
    const PayloadReader fromSpan(std::span<const uint8_t>(payload).first(4));
    // No order is given here, so the high byte comes first.
    EXPECT_EQ(fromText.u16(0), 0x0102);
    EXPECT_EQ(fromText.s16(2, little), 0x7FFF);
    EXPECT_EQ(fromSpan.u32(0), 0x8001FEFFu);
    const std::span<const uint8_t> middle = fromSpan.bytes(1, 2);
    EXPECT_EQ(Bytes(middle.begin(), middle.end()), (Bytes{0x01, 0xFE}));
    EXPECT_TRUE(fromSpan.holds(0, 4));
    EXPECT_FALSE(fromSpan.holds(1, 4));
    EXPECT_FALSE(fromSpan.holds(-1, 1));
}

// Packs the same number into both buffer types and reads one of them back, so packer and reader
// are also checked against each other.
TEST(BytePackerTest, EachWidthAndOrderIntoVectorsAndByteArrays) {
    struct Case {
        uint32_t value;
        int width;
        ByteOrder order;
        Bytes expected;
    };
    const Case cases[] = {
        {0x1234, 2, big, {0x12, 0x34}},
        {0x1234, 2, little, {0x34, 0x12}},
        {static_cast<uint16_t>(-2), 2, big, {0xFF, 0xFE}},
        {0x12345678, 4, big, {0x12, 0x34, 0x56, 0x78}},
        {0x12345678, 4, little, {0x78, 0x56, 0x34, 0x12}},
        {static_cast<uint32_t>(-130688), 4, little, {0x80, 0x01, 0xFE, 0xFF}},
        {0xABCD12, 1, big, {0x12}}, // only the low bytes of the width
        {0xABCD12, 2, little, {0x12, 0xCD}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.value << " width " << c.width);
        // Both buffers start with one byte of their own; it must still be in front afterwards,
        // which shows that packing appends and does not overwrite.
        Bytes out{0xAA}; // appended after what is there
        QByteArray array("x");
        if (c.width == 2) {
            append16(out, static_cast<uint16_t>(c.value), c.order);
            append16(array, static_cast<uint16_t>(c.value), c.order);
        } else if (c.width == 4) {
            append32(out, c.value, c.order);
            append32(array, c.value, c.order);
        } else {
            // The value is passed uncut, so it is appendUnsigned that has to drop the bytes above
            // the width: 0xABCD12 at width 1 leaves 0x12.
            appendUnsigned(out, c.value, c.width, c.order);
            appendUnsigned(array, c.value, c.width, c.order);
        }
        Bytes expected{0xAA};
        expected.insert(expected.end(), c.expected.begin(), c.expected.end());
        EXPECT_EQ(out, expected);
        EXPECT_EQ(array, QByteArray("x") + QByteArray(reinterpret_cast<const char*>(c.expected.data()),
                                                      static_cast<qsizetype>(c.expected.size())));
        // What is packed reads back.
        const PayloadReader back(std::span<const uint8_t>(out).subspan(1));
        // The mask keeps the low bytes of the width: width 2 shifts by 16 and gives 0xFFFF, so
        // 0xABCD12 must read back as 0xCD12. Width 4 shifts by 0 and keeps the full value.
        EXPECT_EQ(readWhole(back, 0, c.width, false, c.order), c.value & (0xFFFFFFFFu >> (32 - 8 * c.width)));
    }
}

// Two calls on one buffer with different orders: the second number follows the first, its bytes
// reversed, so -10 ends in 0x20, 0xC1.
TEST(BytePackerTest, SinglesGoAsTheirIeeeBits) {
    Bytes out;
    appendSingle(out, 3.14159274f, big);
    appendSingle(out, -10.0f, little);
    EXPECT_EQ(out, (Bytes{0x40, 0x49, 0x0F, 0xDB, 0x00, 0x00, 0x20, 0xC1}));
    QByteArray array;
    appendSingle(array, 1.0f, big);
    // The length is given because the text holds zero bytes; without it the array would stop at
    // the first of them.
    EXPECT_EQ(array, QByteArray("\x3F\x80\x00\x00", 4));
}

} // namespace
