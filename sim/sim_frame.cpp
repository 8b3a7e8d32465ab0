/*
 * Packs serial frames into bytes and picks them out of a byte stream again. The encoder sums the
 * whole data through checkByte; the decoder keeps its own running sum in push and compares it when
 * the last byte arrives. All decoding state lives in the decoder's fields and feed only loops over
 * push, so a frame may be split between calls at any byte.
 */
#include "sim/sim_frame.h"

#include <stdexcept>

namespace ecusim {

std::uint8_t checkByte(std::uint8_t command, std::span<const std::uint8_t> data) {
    // Command 0x78 with the single data byte 1 gives 0x78 + 1 + 1 = 0x7A.
    unsigned sum = command + static_cast<unsigned>(data.size());
    for (std::uint8_t b : data)
        sum += b;
    return static_cast<std::uint8_t>(sum & 0xFF);
}

std::vector<std::uint8_t> encodeFrame(std::uint8_t command, std::span<const std::uint8_t> data) {
    if (data.size() > maxEncodedLength) throw std::length_error("frame data longer than 65535 bytes");
    std::vector<std::uint8_t> out;
    out.reserve(data.size() + 5);
    out.push_back(frameStart);
    out.push_back(command);
    out.push_back(static_cast<std::uint8_t>(data.size() >> 8));
    out.push_back(static_cast<std::uint8_t>(data.size() & 0xFF));
    out.insert(out.end(), data.begin(), data.end());
    out.push_back(checkByte(command, data));
    return out;
}

std::vector<std::uint8_t> encodeFrame(const Frame& frame) {
    return encodeFrame(frame.command, frame.data);
}

std::optional<Frame> FrameDecoder::push(std::uint8_t b) {
    switch (position_) {
    case 0:
        if (b == frameStart)
            position_ = 1;
        else
            ++dropped_;
        return std::nullopt;
    case 1:
        command_ = b;
        sum_ = b;
        position_ = 2;
        return std::nullopt;
    case 2:
        // A high byte of 7 still passes, so the longest length is 0x7FF = 2047. The refused byte
        // is used up, even if it is 0xBB.
        if (b > maxLengthHighByte) {
            ++abandoned_;
            position_ = 0;
            return std::nullopt;
        }
        length_ = static_cast<std::size_t>(b) << 8;
        position_ = 3;
        return std::nullopt;
    case 3:
        length_ += b;
        sum_ += static_cast<unsigned>(length_);
        data_.clear();
        data_.reserve(length_);
        position_ = 4;
        return std::nullopt;
    default:
        break;
    }
    // position_ - 4 counts the data bytes stored so far. With length 0 the first byte to get here
    // is already the check byte.
    if (position_ - 4 < length_) {
        data_.push_back(b);
        sum_ += b;
        ++position_;
        return std::nullopt;
    }
    // Check byte.
    position_ = 0;
    if ((sum_ & 0xFF) != b) {
        ++checkErrors_;
        return std::nullopt;
    }
    Frame frame;
    frame.command = command_;
    frame.data = std::move(data_);
    // A moved-from vector has no specified content, so it is made empty again.
    data_ = {};
    return frame;
}

std::vector<Frame> FrameDecoder::feed(std::span<const std::uint8_t> bytes) {
    std::vector<Frame> frames;
    for (std::uint8_t b : bytes)
        if (auto f = push(b)) frames.push_back(std::move(*f));
    return frames;
}

void FrameDecoder::reset() {
    position_ = 0;
    length_ = 0;
    sum_ = 0;
    data_.clear();
}

} // namespace ecusim
