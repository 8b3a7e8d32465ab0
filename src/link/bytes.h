#pragma once
// The numbers carried in the link's payloads. The ECU sends its values high byte first, singles
// as their IEEE bits high byte first; requests give EEPROM offsets and sizes low byte first.
// Reading past the end of a payload raises error 9, as any index outside an array does.
#include "platform/errors.h"

#include <QByteArray>
#include <algorithm>
#include <bit>
#include <concepts>
#include <cstdint>
#include <span>
#include <type_traits>
#include <vector>

enum class ByteOrder { littleEndian, bigEndian };

// A read-only view of one payload; the bytes must outlive it.
class PayloadReader {
  public:
    explicit PayloadReader(std::span<const uint8_t> bytes) : bytes_(bytes) {}
    // The first `length` bytes of a message's data (all of it when the buffer holds fewer).
    PayloadReader(const std::vector<uint8_t>& data, int32_t length)
        : bytes_(data.data(), std::min(data.size(), static_cast<size_t>(std::max<int32_t>(length, 0)))) {}
    PayloadReader(std::vector<uint8_t>&&, int32_t) = delete;
    explicit PayloadReader(const QByteArray& bytes)
        : bytes_(reinterpret_cast<const uint8_t*>(bytes.constData()), static_cast<size_t>(bytes.size())) {}
    explicit PayloadReader(QByteArray&&) = delete;

    qsizetype size() const { return static_cast<qsizetype>(bytes_.size()); }
    // Whether `count` bytes from `at` lie inside the payload.
    bool holds(qsizetype at, qsizetype count) const { return at >= 0 && count >= 0 && at <= size() - count; }

    // `count` bytes from `at`.
    std::span<const uint8_t> bytes(qsizetype at, qsizetype count) const {
        if (!holds(at, count)) throw subscriptOutOfRange();
        return bytes_.subspan(static_cast<size_t>(at), static_cast<size_t>(count));
    }

    // The whole number of T's width at `at`; signed types read as two's complement.
    template <std::integral T> T read(qsizetype at, ByteOrder order) const {
        using Bits = std::make_unsigned_t<T>;
        constexpr qsizetype width = sizeof(T);
        const std::span<const uint8_t> b = bytes(at, width);
        Bits bits = 0;
        for (qsizetype i = 0; i < width; ++i) {
            const qsizetype k = order == ByteOrder::bigEndian ? i : width - 1 - i;
            bits = static_cast<Bits>(static_cast<uint64_t>(bits) << 8 | b[static_cast<size_t>(k)]);
        }
        return static_cast<T>(bits);
    }

    // The ECU's own values are high byte first unless told otherwise.
    uint8_t u8(qsizetype at) const { return read<uint8_t>(at, ByteOrder::bigEndian); }
    int8_t s8(qsizetype at) const { return read<int8_t>(at, ByteOrder::bigEndian); }
    uint16_t u16(qsizetype at, ByteOrder order = ByteOrder::bigEndian) const {
        return read<uint16_t>(at, order);
    }
    int16_t s16(qsizetype at, ByteOrder order = ByteOrder::bigEndian) const {
        return read<int16_t>(at, order);
    }
    uint32_t u32(qsizetype at, ByteOrder order = ByteOrder::bigEndian) const {
        return read<uint32_t>(at, order);
    }
    int32_t s32(qsizetype at, ByteOrder order = ByteOrder::bigEndian) const {
        return read<int32_t>(at, order);
    }
    float single(qsizetype at, ByteOrder order = ByteOrder::bigEndian) const {
        return std::bit_cast<float>(u32(at, order));
    }

  private:
    std::span<const uint8_t> bytes_;
};

// Appending to a byte buffer (std::vector<uint8_t>, QByteArray): the low `width` bytes of value.
template <class Bytes> void appendUnsigned(Bytes& out, uint32_t value, int width, ByteOrder order) {
    for (int i = 0; i < width; ++i) {
        const int shift = 8 * (order == ByteOrder::bigEndian ? width - 1 - i : i);
        out.push_back(static_cast<typename Bytes::value_type>((value >> shift) & 0xFF));
    }
}
template <class Bytes> void append16(Bytes& out, uint16_t value, ByteOrder order) {
    appendUnsigned(out, value, 2, order);
}
template <class Bytes> void append32(Bytes& out, uint32_t value, ByteOrder order) {
    appendUnsigned(out, value, 4, order);
}
template <class Bytes> void appendSingle(Bytes& out, float value, ByteOrder order) {
    append32(out, std::bit_cast<uint32_t>(value), order);
}
