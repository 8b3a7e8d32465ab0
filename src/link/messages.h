#pragma once
// One handler per ECU message. Each raises what fails before its skip point, and the receiver
// reports that in the caption; steps after the skip point that fail are skipped.
#include <cstdint>
#include <vector>

void handleDeviceStarted(int32_t length, const std::vector<uint8_t>& data);
void handleLiveData(int32_t length, const std::vector<uint8_t>& data);
void handleIgnDebug(int32_t length, const std::vector<uint8_t>& data);
void handleWriteAck();
void handleMapBlock(int32_t length, const std::vector<uint8_t>& data);
void handlePidValues(int32_t length, const std::vector<uint8_t>& data);
void handleFaultEvent(int32_t length, const std::vector<uint8_t>& data);
void handleScopeSamples(int32_t length, const std::vector<uint8_t>& data);
void handleText(int32_t length, const std::vector<uint8_t>& data);
