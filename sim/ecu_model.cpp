/*
 * Plays the ECU's running program: answer() takes one request frame, changes the model where the
 * request asks for it and returns the frames to send back, possibly none. Live records come from
 * live_, and each one built moves the channel cycles on and, if wanted, the simulated engine. Maps
 * and EEPROM are kept in their own stores, while the map axes are read out of the EEPROM. Public
 * methods that touch this state take mutex_, and the helpers ending in Locked rely on their caller
 * holding it.
 */
#include "sim/ecu_model.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace ecusim {

namespace {

// Field B indices that name an item, in the order the model cycles through them.
constexpr std::array<int, 11> channelBCycle{0, 1, 2, 6, 7, 8, 9, 11, 13, 14, 15};

// Overwrites two bytes in place and does not grow the vector, so at + 1 must already lie inside
// it.
void putWord(std::vector<std::uint8_t>& out, std::size_t at, std::uint16_t value) {
    out[at] = static_cast<std::uint8_t>(value >> 8);
    out[at + 1] = static_cast<std::uint8_t>(value & 0xFF);
}

// Packs a four-bit index and a twelve-bit value into two bytes: index 6 with 1380 (0x564) becomes
// 65 64. Values above 4095 lose their upper bits, so 4096 would arrive as 0.
void putChannel(std::vector<std::uint8_t>& out, std::size_t at, int index, std::uint16_t value) {
    out[at] = static_cast<std::uint8_t>(((index & 0x0F) << 4) | ((value >> 8) & 0x0F));
    out[at + 1] = static_cast<std::uint8_t>(value & 0xFF);
}

} // namespace

// Channel A entries 3 to 15 get 100 times their index, so a displayed number tells which channel
// it came from: 700 can only be entry 7.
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
    // Starting from zeros gives the unused bytes a fixed value and lets the fields below be
    // written at their own offsets in any order.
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
    // Negative values travel as two's complement: -50 becomes FF CE.
    putWord(d, 21, static_cast<std::uint16_t>(v.item14));
    putWord(d, 23, static_cast<std::uint16_t>(v.advanceTenths));
    putWord(d, 25, static_cast<std::uint16_t>(v.item15));
    // The mask keeps the lookup within 0..15 and selects the same four bits that putChannel sends,
    // so index and value cannot disagree.
    putChannel(d, 27, indexA, v.channelA[static_cast<std::size_t>(indexA & 0x0F)]);
    putChannel(d, 29, indexB, v.channelB[static_cast<std::size_t>(indexB & 0x0F)]);
    return d;
}

EcuModel::EcuModel() : live_(defaultLiveValues()), ignDebugValues_(defaultIgnDebugValues()) {}

// The lock is held for the whole request, so a test's setter cannot change the state halfway
// through an answer. Unknown commands and requests whose data do not fit get an empty list, not an
// error.
std::vector<Frame> EcuModel::answer(const Frame& request) {
    std::lock_guard lock(mutex_);
    const auto& d = request.data;
    switch (request.command) {
    case req::reqLiveData: {
        std::vector<Frame> out{Frame{msg::msgLiveData, nextLiveRecordLocked()}};
        // nextLiveRecordLocked has already counted the record just built, so with faultEvery_ at 3
        // the event follows records 3, 6, 9 and so on. Testing for > 0 first also keeps the
        // remainder from dividing by zero.
        if (faultEvery_ > 0 && recordsSent_ % faultEvery_ == 0) {
            out.push_back(faultEventMessage(faultEvent_));
            ++faultEventsSent_;
        }
        return out;
    }
    case req::reqParamRead:
        if (auto value = eeprom_.answerRead(request)) return {*value};
        return {};
    case req::reqParamWrite:
        // A write gets no reply either way; only the counter shows whether the store accepted it.
        if (eeprom_.applyWrite(request)) ++eepromWrites_;
        return {};
    case req::reqApplyGroup:
        // Only 255 as the first byte restarts the ECU. The start message is then the reply, with
        // the cause last given to setRestartCause.
        if (!d.empty() && d[0] == 255) return {restartLocked(restartCause_)};
        return {};
    case req::reqScopeStart:
        // The data must be exactly these two bytes. This only sets the flag; the samples
        // themselves come from nextScopeMessage.
        if (d == std::vector<std::uint8_t>{1, 1}) scopeStreaming_ = true;
        return {};
    case req::reqPidValues:
        if (d.empty()) return {};
        return {pidValuesMessage(d[0], pidValuesLocked(d[0]))};
    case req::reqIgnDebug:
        if (d != std::vector<std::uint8_t>{1}) return {};
        return {ignDebugMessage(ignDebugValues_)};
    case req::reqBluetooth:
        applyBluetoothLocked(d);
        return {};
    case req::reqMapCellWrite:
        // Acknowledged whatever it carries: the program counts acknowledgements, not cells.
        if (maps_.applyCellWrite(request)) ++mapCellWrites_;
        return {writeAckMessage()};
    case req::reqMapRead:
        return answerMapReadLocked(request);
    default:
        return {};
    }
}

// The reply repeats the request's first four bytes unchanged, so the receiver can tell which block
// it got. Requests for anything that does not exist are dropped silently.
std::vector<Frame> EcuModel::answerMapReadLocked(const Frame& request) const {
    const auto& d = request.data;
    if (d.size() < 4) return {};
    const int map = d[0], kind = d[1], block = d[2];
    if (kind == mapKind::loadAxis || kind == mapKind::rpmAxis) {
        // This test has to come before mapAxisLocked, which throws for a map number out of range.
        // The number comes from an unsigned byte, so only the upper end needs checking.
        if (map >= mapNumberCount) return {};
        return {mapBlockMessage(d[0], d[1], d[2], d[3], mapAxisLocked(map, kind))};
    }
    if (!MapStore::isMap(map, kind) || block >= mapRows) return {};
    const MapStore::Row row = maps_.row(map, kind, block);
    return {mapBlockMessage(d[0], d[1], d[2], d[3], row)};
}

void EcuModel::applyBluetoothLocked(const std::vector<std::uint8_t>& data) {
    // Recorded before any check, so empty and unknown commands show up in the list too.
    bluetooth_.commands.push_back(data);
    if (data.empty()) return;
    // The text is everything after the command byte. The empty check above must come first, since
    // begin() + 1 would otherwise run past the end.
    const std::string text(data.begin() + 1, data.end());
    switch (data[0]) {
    case 0:
        ++bluetooth_.versionTests;
        break;
    case 1:
        bluetooth_.name = text;
        break;
    case 2:
        bluetooth_.pin = text;
        break;
    case 3:
        bluetooth_.baud115200 = true;
        break;
    default:
        break;
    }
}

BluetoothModule EcuModel::bluetooth() const {
    std::lock_guard lock(mutex_);
    return bluetooth_;
}

DeviceIdentity EcuModel::deviceIdentity() const {
    std::lock_guard lock(mutex_);
    return identity_;
}

void EcuModel::setDeviceIdentity(const DeviceIdentity& identity) {
    std::lock_guard lock(mutex_);
    identity_ = identity;
}

std::uint8_t EcuModel::restartCause() const {
    std::lock_guard lock(mutex_);
    return restartCause_;
}

void EcuModel::setRestartCause(std::uint8_t cause) {
    std::lock_guard lock(mutex_);
    restartCause_ = cause;
}

Frame EcuModel::restart(std::uint8_t cause) {
    std::lock_guard lock(mutex_);
    return restartLocked(cause);
}

int EcuModel::restarts() const {
    std::lock_guard lock(mutex_);
    return restarts_;
}

// Only the scope flag is reset: live values, maps, EEPROM and the other counters carry on across a
// restart.
Frame EcuModel::restartLocked(std::uint8_t cause) {
    ++restarts_;
    // A restarted ECU has forgotten that the program asked for the scope stream.
    scopeStreaming_ = false;
    return deviceStartedMessage(cause, identity_);
}

void EcuModel::setFaultEventEvery(int everyLiveRecords, const FaultEvent& event) {
    std::lock_guard lock(mutex_);
    // Zero or a negative number turns the events off, because answer() sends them only for an
    // interval above 0.
    faultEvery_ = std::max(everyLiveRecords, 0);
    faultEvent_ = event;
}

int EcuModel::faultEventsSent() const {
    std::lock_guard lock(mutex_);
    return faultEventsSent_;
}

bool EcuModel::scopeStreaming() const {
    std::lock_guard lock(mutex_);
    return scopeStreaming_;
}

void EcuModel::setScopeStreaming(bool on) {
    std::lock_guard lock(mutex_);
    scopeStreaming_ = on;
}

int EcuModel::scopeSamplesPerMessage() const {
    std::lock_guard lock(mutex_);
    return scopeSamplesPerMessage_;
}

void EcuModel::setScopeSamplesPerMessage(int count) {
    std::lock_guard lock(mutex_);
    // At least one sample keeps a scope message from being empty; the upper limit is what the
    // program's receiver takes in one message.
    scopeSamplesPerMessage_ = std::clamp(count, 1, static_cast<int>(maxScopeSamplesPerMessage));
}

// Does not look at scopeStreaming_, so the caller decides whether a message is due. The samples
// are drawn from the one generator in scope_, at the engine speed the live values hold now.
Frame EcuModel::nextScopeMessage() {
    std::lock_guard lock(mutex_);
    std::vector<ScopeSample> samples(static_cast<std::size_t>(scopeSamplesPerMessage_));
    for (ScopeSample& s : samples)
        s = scope_.next(live_.rpm);
    return scopeSamplesMessage(samples);
}

void EcuModel::setScopeStamp(std::uint16_t stamp) {
    std::lock_guard lock(mutex_);
    scope_.setStamp(stamp);
}

std::vector<float> EcuModel::defaultPidValues(std::uint8_t pidNumber) {
    // Exact in single precision, so the program's texts are predictable.
    return {1.5f + static_cast<float>(pidNumber), 0.25f, -0.75f, 42.5f};
}

std::vector<float> EcuModel::pidValues(std::uint8_t pidNumber) const {
    std::lock_guard lock(mutex_);
    return pidValuesLocked(pidNumber);
}

std::vector<float> EcuModel::pidValuesLocked(std::uint8_t pidNumber) const {
    // Values that were set take precedence over the defaults. An empty vector counts as set, and
    // answer() then sends a message with the four leading bytes only.
    if (auto it = pidValues_.find(pidNumber); it != pidValues_.end()) return it->second;
    return defaultPidValues(pidNumber);
}

void EcuModel::setPidValues(std::uint8_t pidNumber, std::vector<float> values) {
    std::lock_guard lock(mutex_);
    pidValues_[pidNumber] = std::move(values);
}

std::vector<std::uint16_t> EcuModel::defaultIgnDebugValues() {
    std::vector<std::uint16_t> values;
    for (int k = 1; k <= 15; ++k)
        values.push_back(static_cast<std::uint16_t>(100 * k));
    return values;
}

std::vector<std::uint16_t> EcuModel::ignDebugValues() const {
    std::lock_guard lock(mutex_);
    return ignDebugValues_;
}

void EcuModel::setIgnDebugValues(std::vector<std::uint16_t> values) {
    std::lock_guard lock(mutex_);
    ignDebugValues_ = std::move(values);
}

std::uint16_t EcuModel::mapCell(int mapNumber, int kind, int row, int column) const {
    std::lock_guard lock(mutex_);
    return maps_.cell(mapNumber, kind, row, column);
}

void EcuModel::setMapCell(int mapNumber, int kind, int row, int column, std::uint16_t value) {
    std::lock_guard lock(mutex_);
    maps_.setCell(mapNumber, kind, row, column, value);
}

std::vector<std::uint16_t> EcuModel::mapRow(int mapNumber, int kind, int row) const {
    std::lock_guard lock(mutex_);
    const MapStore::Row r = maps_.row(mapNumber, kind, row);
    return {r.begin(), r.end()};
}

// The axes live in eeprom_ and are not reset here, nor is the count of cell writes.
void EcuModel::resetMaps() {
    std::lock_guard lock(mutex_);
    maps_.resetToDefaults();
}

int EcuModel::mapCellWrites() const {
    std::lock_guard lock(mutex_);
    return mapCellWrites_;
}

std::vector<std::uint16_t> EcuModel::mapAxis(int mapNumber, int kind) const {
    std::lock_guard lock(mutex_);
    return mapAxisLocked(mapNumber, kind);
}

// Reads the axis from the EEPROM on every call, so bytes changed through setEeprom, fillEeprom or
// a parameter write show up in the next map read. Entries are expected one after another, starting
// at the offset of entry 0.
std::vector<std::uint16_t> EcuModel::mapAxisLocked(int mapNumber, int kind) const {
    if (mapNumber < 0 || mapNumber >= mapNumberCount ||
        (kind != mapKind::loadAxis && kind != mapKind::rpmAxis))
        throw std::out_of_range("no axis " + std::to_string(kind) + " of map " + std::to_string(mapNumber));
    const std::size_t first =
        kind == mapKind::loadAxis ? loadAxisOffset(mapNumber, 0) : rpmAxisOffset(mapNumber, 0);
    const std::vector<std::uint8_t> bytes = eeprom_.read(first, 2 * axisLength);
    std::vector<std::uint16_t> values;
    // Each pair is joined high byte first: 03 E8 gives 1000.
    for (std::size_t i = 0; i < bytes.size(); i += 2)
        values.push_back(static_cast<std::uint16_t>(bytes[i] << 8 | bytes[i + 1]));
    return values;
}

// The check runs before the first write, so a wrong map or kind throws and leaves the EEPROM as it
// was. Surplus values are ignored, and a shorter list leaves the remaining entries unchanged.
void EcuModel::setMapAxis(int mapNumber, int kind, std::span<const std::uint16_t> values) {
    std::lock_guard lock(mutex_);
    mapAxisLocked(mapNumber, kind); // checks the map and kind
    const std::size_t n = std::min<std::size_t>(values.size(), axisLength);
    for (std::size_t i = 0; i < n; ++i) {
        const int index = static_cast<int>(i);
        eeprom_.writeWord(kind == mapKind::loadAxis ? loadAxisOffset(mapNumber, index)
                                                    : rpmAxisOffset(mapNumber, index),
                          values[i]);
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

// While the engine is moving, the next record still carries these values; after it
// stepEngineLocked overwrites the fields it drives, such as rpm and load.
void EcuModel::setLiveValues(const LiveValues& values) {
    std::lock_guard lock(mutex_);
    live_ = values;
}

// The tick count is kept, so a drive that is switched off and on again resumes at the phase where
// it stopped.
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

// Counts as a sent record and moves the channel cycles on, just as a request would. It therefore
// also shifts which later answer carries the fault event.
std::vector<std::uint8_t> EcuModel::nextLiveRecord() {
    std::lock_guard lock(mutex_);
    return nextLiveRecordLocked();
}

std::vector<std::uint8_t> EcuModel::nextLiveRecordLocked() {
    // The record is built before anything advances, so it shows the state as it was set, and the
    // engine step affects only the next one.
    std::vector<std::uint8_t> record = encodeLiveRecord(live_, indexA_, channelBCycle[indexBPosition_]);
    ++recordsSent_;
    // After 15 comes 3, so channel A repeats every 13 records while channel B repeats every 11.
    // The two cycles drift against each other, and the same pair returns only after 143 records.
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
    // Folds the phase into a triangle: phases 10 and 70 both give 10, and the peak of 40 comes at
    // phase 40. The speed therefore runs from 850 to 6450, the manifold pressure from 300 to 980
    // and the throttle from 0 to 200 half percent.
    const int up = phase < 40 ? phase : 80 - phase; // 0..40
    live_.rpm = static_cast<std::uint16_t>(850 + up * 140);
    live_.manifoldMbar = static_cast<std::uint16_t>(300 + up * 17);
    live_.throttleHalfPercent = static_cast<std::uint8_t>(up * 5);
    live_.lambdaHundredths = static_cast<std::uint16_t>(94 + tick_ % 11);
    live_.advanceTenths = static_cast<std::int16_t>(100 + up * 6);
    live_.injectorDuty = static_cast<std::uint16_t>(1500 + up * 150);
    // Needs the speed and pressure set above, so it must stay below them. At 850 rpm the column is
    // 350 / 200 = 1, and at 6450 it is 29; the row runs from 3 to 26. The subtraction is done in
    // int, so a speed below 500 would clamp to 0 and not wrap around.
    live_.cellColumn = static_cast<std::uint8_t>(std::clamp((live_.rpm - 500) / 200, 0, 31));
    live_.cellRow = static_cast<std::uint8_t>(std::clamp((live_.manifoldMbar - 200) / 30, 0, 31));
    live_.idlePid = static_cast<std::uint8_t>(up == 0 ? 40 + tick_ % 5 : 0);
    auto& water = live_.channelB[channelB::waterTemperature];
    // One degree every five ticks: from the default 20 it takes 340 ticks to reach 88. A test that
    // sets a higher temperature keeps it, since nothing here cools the engine.
    if (tick_ % 5 == 0 && water < 88) ++water;
}

} // namespace ecusim
