#pragma once
// Crank and cam scope samples streamed by the ECU, gathered and written to "scope_hh_mm.csv".
#include <array>
#include <cstdint>
#include <vector>

struct scopeRecord {
    int32_t sampleNumber = 0; // running number since the last file write
    int16_t value = 0;        // 0 .. 155
    int16_t level = 0;        // 1 or 0
    int32_t timeDelta = 0;    // ticks since the previous sample
};

struct ScopeLog {
    std::array<scopeRecord, 2001> records{}; // positions 1 .. count; 0 is never written
    int32_t count = 0;
    uint16_t nextSampleNumber = 0;
    int32_t previousStamp = 0;
};
extern ScopeLog scopeLog;

// Adds the 4-byte samples of one message; once more than 1000 records have gathered they are
// appended to the scope file of this minute and the log starts again. A trailing group of 2 or
// 3 bytes is an error (records before it stay); a single trailing byte is ignored.
void decodeScopeSamples(const std::vector<uint8_t>& data, int32_t length);
// Appends the records still held to the scope file and empties the log (program end).
void flushScopeLog();
void resetScopeLog();
