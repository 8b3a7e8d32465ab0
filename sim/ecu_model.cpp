#include "sim/ecu_model.h"

#include <algorithm>

namespace ecusim {

namespace {

// Field B indices that name an item, in the order the model cycles through them.
constexpr std::array<int, 11> channelBCycle{0, 1, 2, 6, 7, 8, 9, 11, 13, 14, 15};

void putWord(std::vector<std::uint8_t>& out, std::size_t at, std::uint16_t value) {
    out[at] = static_cast<std::uint8_t>(value >> 8);
    out[at + 1] = static_cast<std::uint8_t>(value & 0xFF);
}

void putChannel(std::vector<std::uint8_t>& out, std::size_t at, int index, std::uint16_t value) {
    out[at] = static_cast<std::uint8_t>(((index & 0x0F) << 4) | ((value >> 8) & 0x0F));
    out[at + 1] = static_cast<std::uint8_t>(value & 0xFF);
}

} // namespace

LiveValues defaultLiveValues() {
    LiveValues v;
    v.channelB[channelB::kTypeTemperature] = 420;
    v.channelB[channelB::supplyVoltage] = 500;   // 5.00 V
    v.channelB[channelB::batteryVoltage] = 1380; // 13.80 V
    v.channelB[channelB::waterTemperature] = 20;
    v.channelB[channelB::airTemperature] = 22;
    for (int i = 3; i < 16; ++i)
        v.channelA[static_cast<std::size_t>(i)] = static_cast<std::uint16_t>(100 * i);
    return v;
}

std::vector<std::uint8_t> encodeLiveRecord(const LiveValues& v, int indexA, int indexB) {
    std::vector<std::uint8_t> d(liveRecordLength, 0);
    putWord(d, 0, v.rpm);
    putWord(d, 2, v.manifoldMbar);
    // bytes 4..5 are not used by the program
    d[6] = v.throttleHalfPercent;
    putWord(d, 7, v.lambdaHundredths);
    d[9] = v.cellRow;
    d[10] = v.cellColumn;
    putWord(d, 11, v.statusBits);
    d[13] = v.idlePid;
    d[14] = v.boostPid;
    putWord(d, 15, v.warningBits);
    putWord(d, 17, v.item16);
    putWord(d, 19, v.injectorDuty);
    putWord(d, 21, static_cast<std::uint16_t>(v.item14));
    putWord(d, 23, static_cast<std::uint16_t>(v.advanceTenths));
    putWord(d, 25, static_cast<std::uint16_t>(v.item15));
    putChannel(d, 27, indexA, v.channelA[static_cast<std::size_t>(indexA & 0x0F)]);
    putChannel(d, 29, indexB, v.channelB[static_cast<std::size_t>(indexB & 0x0F)]);
    return d;
}

EcuModel::EcuModel() : live_(defaultLiveValues()) {}

std::vector<Frame> EcuModel::answer(const Frame& request) {
    std::lock_guard lock(mutex_);
    switch (request.command) {
    case req::reqLiveData:
        return {Frame{msg::msgLiveData, nextLiveRecordLocked()}};
    case req::reqParamRead:
        if (auto value = eeprom_.answerRead(request)) return {*value};
        return {};
    case req::reqParamWrite:
        if (eeprom_.applyWrite(request)) ++eepromWrites_;
        return {};
    default:
        return {};
    }
}

std::vector<std::uint8_t> EcuModel::eeprom(std::size_t offset, std::size_t count) const {
    std::lock_guard lock(mutex_);
    return eeprom_.read(offset, count);
}

void EcuModel::setEeprom(std::size_t offset, const std::vector<std::uint8_t>& bytes) {
    std::lock_guard lock(mutex_);
    eeprom_.write(offset, bytes);
}

void EcuModel::fillEeprom(std::uint8_t value) {
    std::lock_guard lock(mutex_);
    eeprom_.fill(value);
}

int EcuModel::eepromWrites() const {
    std::lock_guard lock(mutex_);
    return eepromWrites_;
}

LiveValues EcuModel::liveValues() const {
    std::lock_guard lock(mutex_);
    return live_;
}

void EcuModel::setLiveValues(const LiveValues& values) {
    std::lock_guard lock(mutex_);
    live_ = values;
}

void EcuModel::setLiveMoving(bool moving) {
    std::lock_guard lock(mutex_);
    moving_ = moving;
}

bool EcuModel::liveMoving() const {
    std::lock_guard lock(mutex_);
    return moving_;
}

int EcuModel::liveRecordsSent() const {
    std::lock_guard lock(mutex_);
    return recordsSent_;
}

std::vector<std::uint8_t> EcuModel::nextLiveRecord() {
    std::lock_guard lock(mutex_);
    return nextLiveRecordLocked();
}

std::vector<std::uint8_t> EcuModel::nextLiveRecordLocked() {
    std::vector<std::uint8_t> record = encodeLiveRecord(live_, indexA_, channelBCycle[indexBPosition_]);
    ++recordsSent_;
    indexA_ = indexA_ >= 15 ? 3 : indexA_ + 1;
    indexBPosition_ = (indexBPosition_ + 1) % channelBCycle.size();
    if (moving_) stepEngineLocked();
    return record;
}

// A slow, repeating drive: 40 records of acceleration from idle, 40 of deceleration. Load,
// throttle, advance and injector duty follow the engine speed; lambda wobbles around 1; the
// engine warms up from cold.
void EcuModel::stepEngineLocked() {
    ++tick_;
    const int phase = tick_ % 80;
    const int up = phase < 40 ? phase : 80 - phase; // 0..40
    live_.rpm = static_cast<std::uint16_t>(850 + up * 140);
    live_.manifoldMbar = static_cast<std::uint16_t>(300 + up * 17);
    live_.throttleHalfPercent = static_cast<std::uint8_t>(up * 5);
    live_.lambdaHundredths = static_cast<std::uint16_t>(94 + tick_ % 11);
    live_.advanceTenths = static_cast<std::int16_t>(100 + up * 6);
    live_.injectorDuty = static_cast<std::uint16_t>(1500 + up * 150);
    live_.cellColumn = static_cast<std::uint8_t>(std::clamp((live_.rpm - 500) / 200, 0, 31));
    live_.cellRow = static_cast<std::uint8_t>(std::clamp((live_.manifoldMbar - 200) / 30, 0, 31));
    live_.idlePid = static_cast<std::uint8_t>(up == 0 ? 40 + tick_ % 5 : 0);
    auto& water = live_.channelB[channelB::waterTemperature];
    if (tick_ % 5 == 0 && water < 88) ++water;
}

} // namespace ecusim
