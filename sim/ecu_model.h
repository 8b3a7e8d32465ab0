#pragma once
// What the simulated ECU knows and how it answers a request. The transport (EcuSimulator) hands
// every good request frame to answer() on its serving thread; tests may read and change the
// model from their own thread at the same time, so every member takes the model's lock.
#include "sim/eeprom_model.h"
#include "sim/sim_frame.h"

#include <array>
#include <cstdint>
#include <mutex>
#include <vector>

namespace ecusim {

// Channel indices of the live record's second multiplexed field.
namespace channelB {
constexpr int kTypeTemperature = 0;
constexpr int accelPumpCell = 1;
constexpr int supplyVoltage = 2; // hundredths of a volt
constexpr int item18 = 6;
constexpr int batteryVoltage = 7; // hundredths of a volt
constexpr int item13 = 8;
constexpr int analogInput25 = 9;
constexpr int analogInput26 = 11;
constexpr int item12 = 13;
constexpr int waterTemperature = 14;
constexpr int airTemperature = 15;
} // namespace channelB

// The engine state one live record carries, in the record's own units.
struct LiveValues {
    std::uint16_t rpm = 900;
    std::uint16_t manifoldMbar = 350;     // shown as bar (raw / 1000)
    std::uint8_t throttleHalfPercent = 0; // 0.5 % steps, 0..200
    std::uint16_t lambdaHundredths = 100;
    std::uint8_t cellRow = 0; // map cell of the operating point
    std::uint8_t cellColumn = 0;
    std::uint16_t statusBits = 0;
    std::uint8_t idlePid = 0;
    std::uint8_t boostPid = 0;
    std::uint16_t warningBits = 0;
    std::uint16_t item16 = 0;
    std::uint16_t injectorDuty = 0; // shown / 1000
    std::int16_t item14 = 0;
    std::int16_t advanceTenths = 100; // ignition advance, tenths of a degree
    std::int16_t item15 = 0;
    // 12-bit values of the two multiplexed fields by channel index. Field A uses indices 3..15;
    // field B the indices named in channelB.
    std::array<std::uint16_t, 16> channelA{};
    std::array<std::uint16_t, 16> channelB{};

    bool operator==(const LiveValues&) const = default;
};

LiveValues defaultLiveValues();

// The 31-byte live record for the given values, carrying channel indexA in the first
// multiplexed field and indexB in the second (indices 0..15; values are cut to 12 bits).
std::vector<std::uint8_t> encodeLiveRecord(const LiveValues& values, int indexA, int indexB);

constexpr std::size_t liveRecordLength = 31;

class EcuModel {
  public:
    EcuModel();
    virtual ~EcuModel() = default;
    EcuModel(const EcuModel&) = delete;
    EcuModel& operator=(const EcuModel&) = delete;

    // The answer to one good request frame; empty for a request the ECU does not answer.
    virtual std::vector<Frame> answer(const Frame& request);

    // The values the next live record will carry.
    LiveValues liveValues() const;
    void setLiveValues(const LiveValues& values);
    // While moving (the default), each live record sent steps the engine along a fixed cycle.
    void setLiveMoving(bool moving);
    bool liveMoving() const;
    // How many live records have been sent.
    int liveRecordsSent() const;

    // The next live record as answer() would send it (advances the model like a request does).
    std::vector<std::uint8_t> nextLiveRecord();

    // The parameter EEPROM: reqParamRead is answered from it, reqParamWrite goes into it.
    std::vector<std::uint8_t> eeprom(std::size_t offset, std::size_t count) const;
    void setEeprom(std::size_t offset, const std::vector<std::uint8_t>& bytes);
    // Every byte to value (tests that want a known image).
    void fillEeprom(std::uint8_t value);
    // How many reqParamWrite frames went into the image.
    int eepromWrites() const;

  protected:
    mutable std::mutex mutex_;

  private:
    std::vector<std::uint8_t> nextLiveRecordLocked();
    void stepEngineLocked();

    EepromImage eeprom_;
    int eepromWrites_ = 0;
    LiveValues live_;
    bool moving_ = true;
    int recordsSent_ = 0;
    int tick_ = 0;
    int indexA_ = 3;
    std::size_t indexBPosition_ = 0;
};

} // namespace ecusim
