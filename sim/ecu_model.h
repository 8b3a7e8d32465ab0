#pragma once
// What the simulated ECU knows and how it answers a request. The transport (EcuSimulator) hands
// every good request frame to answer() on its serving thread; tests may read and change the
// model from their own thread at the same time, so every member takes the model's lock.
#include "sim/ecu_messages.h"
#include "sim/eeprom_model.h"
#include "sim/map_store.h"
#include "sim/scope_signal.h"
#include "sim/sim_frame.h"

#include <array>
#include <cstdint>
#include <map>
#include <mutex>
#include <span>
#include <string>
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

// The Bluetooth module on the ECU's serial port, as the reqBluetooth commands the ECU relayed
// left it (sub-code 0 tests its version, 1 sets its name, 2 its PIN, 3 its speed to 115200).
struct BluetoothModule {
    std::string name;
    std::string pin;
    bool baud115200 = false;
    int versionTests = 0;
    // The data of every reqBluetooth, as received.
    std::vector<std::vector<std::uint8_t>> commands;
};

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

    // Start-up. A reqApplyGroup with code 255 restarts the ECU: it answers with msgDeviceStarted
    // carrying restartCause() (resetCause::external unless set) and forgets the scope request.
    // Other apply codes are taken silently.
    DeviceIdentity deviceIdentity() const;
    void setDeviceIdentity(const DeviceIdentity& identity);
    std::uint8_t restartCause() const;
    void setRestartCause(std::uint8_t cause);
    // Restarts now for this cause (a watchdog, a power cycle ...); returns the message the ECU
    // sends as it comes up.
    Frame restart(std::uint8_t cause);
    // How many restarts there were, asked for or not.
    int restarts() const;

    // With everyLiveRecords > 0, every that-many-th answered live request is followed by a
    // msgFaultEvent carrying event; 0 (the default) stops it.
    void setFaultEventEvery(int everyLiveRecords, const FaultEvent& event = {});
    int faultEventsSent() const;

    // The scope stream. reqScopeStart with data 1, 1 switches it on; the protocol has no request
    // that stops it, only a restart does (or the test). The transport asks for the messages.
    bool scopeStreaming() const;
    void setScopeStreaming(bool on);
    // Samples in one message, 1..maxScopeSamplesPerMessage (32 unless set; cut to that range).
    int scopeSamplesPerMessage() const;
    void setScopeSamplesPerMessage(int count);
    // The next msgScopeSamples of the crank signal at the live engine speed.
    Frame nextScopeMessage();
    // The time stamp the next sample counts on from (0 at start).
    void setScopeStamp(std::uint16_t stamp);

    // reqPidValues (PID number, 0) is answered with that PID's values: defaultPidValues() until
    // set. Four values are what the program shows; six fill its two extra labels.
    static std::vector<float> defaultPidValues(std::uint8_t pidNumber);
    std::vector<float> pidValues(std::uint8_t pidNumber) const;
    void setPidValues(std::uint8_t pidNumber, std::vector<float> values);

    // reqBluetooth changes the module and is not answered.
    BluetoothModule bluetooth() const;

    // reqIgnDebug (data 1) is answered with these values (defaultIgnDebugValues(): 15 of them).
    static std::vector<std::uint16_t> defaultIgnDebugValues();
    std::vector<std::uint16_t> ignDebugValues() const;
    void setIgnDebugValues(std::vector<std::uint16_t> values);

    // The maps. Every reqMapCellWrite is acknowledged with msgWriteAck; a valid one goes into
    // the map store. reqMapRead (map, kind, block, fourth byte) is answered with msgMapBlock
    // echoing the four bytes: for kind 1 or 2, row `block` of that map; for kind 10 and 11, the
    // load and RPM axis of the map number from the EEPROM. A request for a map, row or kind that
    // does not exist gets no answer. Cell access throws std::out_of_range as MapStore does.
    std::uint16_t mapCell(int mapNumber, int kind, int row, int column) const;
    void setMapCell(int mapNumber, int kind, int row, int column, std::uint16_t value);
    std::vector<std::uint16_t> mapRow(int mapNumber, int kind, int row) const;
    void resetMaps();
    // Cell writes taken into the store (acknowledged but invalid ones are not counted).
    int mapCellWrites() const;
    // An axis (kind mapKind::loadAxis or mapKind::rpmAxis) of map numbers 0..7, as stored in the
    // EEPROM; std::out_of_range for another map or kind. setMapAxis takes up to 32 values.
    std::vector<std::uint16_t> mapAxis(int mapNumber, int kind) const;
    void setMapAxis(int mapNumber, int kind, std::span<const std::uint16_t> values);

  protected:
    mutable std::mutex mutex_;

  private:
    std::vector<std::uint8_t> nextLiveRecordLocked();
    void stepEngineLocked();
    Frame restartLocked(std::uint8_t cause);
    std::vector<Frame> answerMapReadLocked(const Frame& request) const;
    std::vector<std::uint16_t> mapAxisLocked(int mapNumber, int kind) const;
    std::vector<float> pidValuesLocked(std::uint8_t pidNumber) const;
    void applyBluetoothLocked(const std::vector<std::uint8_t>& data);

    EepromImage eeprom_;
    int eepromWrites_ = 0;
    LiveValues live_;
    bool moving_ = true;
    int recordsSent_ = 0;
    int tick_ = 0;
    int indexA_ = 3;
    std::size_t indexBPosition_ = 0;

    DeviceIdentity identity_;
    std::uint8_t restartCause_ = resetCause::external;
    int restarts_ = 0;

    int faultEvery_ = 0;
    FaultEvent faultEvent_;
    int faultEventsSent_ = 0;

    bool scopeStreaming_ = false;
    int scopeSamplesPerMessage_ = 32;
    ScopeSignal scope_;

    std::map<std::uint8_t, std::vector<float>> pidValues_;
    std::vector<std::uint16_t> ignDebugValues_;
    BluetoothModule bluetooth_;

    MapStore maps_;
    int mapCellWrites_ = 0;
};

} // namespace ecusim
