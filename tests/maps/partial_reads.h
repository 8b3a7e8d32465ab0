// The ways an ECU answers a map read only in part, shared by the tests of both map editors'
// reads: each case says what the ECU leaves out and how many of the map's 34 blocks come whole.
#pragma once

#include "maps/mapcoll.h"
#include "maps/mapeditor.h"
#include "maps/mapeditorparts.h"
#include "support/memory_line.h"

#include <functional>
#include <string>
#include <vector>

struct PartialRead {
    const char* name;
    int answered;                                    // reqMapRead answered before silence
    std::function<void(MemoryEcu&)> alter = nullptr; // other damage to the answers
    int blocks;                                      // blocks that came whole
    int unanswered = -1; // a request of the first `answered` left without an answer

    // Whether the k-th map request gets its answer.
    bool answers(int k) const { return k < answered && k != unanswered; }
};

// An answer of kind 10 (load axis) or 11 (RPM axis) never comes.
inline std::function<void(MemoryEcu&)> axisUnanswered(uint8_t kind) {
    return [kind](MemoryEcu& ecu) {
        ecu.alterAnswers = [kind](const ecusim::Frame& request, std::vector<ecusim::Frame>& answers) {
            if (request.data.at(1) == kind) answers.clear();
        };
    };
}

inline std::vector<PartialRead> partialReads() {
    return {
        {"nothing answered", 0, nullptr, 0},
        {"the load axis only", 1, nullptr, 1},
        {"both axes", 2, nullptr, 2},
        {"the axes and 18 rows", 20, nullptr, 20},
        {"all but the last row", 33, nullptr, 33},
        {"one row a value short", 34,
         [](MemoryEcu& ecu) {
             ecu.alterAnswers = [](const ecusim::Frame& request, std::vector<ecusim::Frame>& answers) {
                 if (request.data.at(1) == 2 && request.data.at(2) == 7)
                     answers.at(0).data.resize(4 + 31 * 2);
             };
         },
         33},
        {"the load axis not answered", 34, axisUnanswered(10), 33, 0},
        {"the RPM axis not answered", 34, axisUnanswered(11), 33, 1},
    };
}

// The recorded wait after a read's requests for the blocks still missing: the whole bounded
// wait (answerWaitRows). An ECU that has not fallen silent answers the load-source read in the
// first pause, taken in at the pump after it (taking it in lets events run).
inline std::vector<std::string> missingBlocksWait(const PartialRead& read) {
    std::vector<std::string> rows = answerWaitRows(mapAnswerWaitMs);
    if (read.answered >= 34) rows.insert(rows.begin() + 2, "pump");
    return rows;
}

// The recorded wait of a read whose 34 blocks all came: one pause of 5 ms for the load source's
// answer, taken in at the pump after it (taking it in lets events run), and no more: the read
// does not sit out a longer pause for an answer that is already there.
inline std::vector<std::string> loadSourceWait() {
    return {"sleep 5", "pump", "pump"};
}

// The ECU answers every request but the read of the EEPROM byte at offset (a map's load source).
inline std::function<void(MemoryEcu&)> paramReadUnanswered(int offset) {
    return [offset](MemoryEcu& ecu) {
        ecu.alterAnswers = [offset](const ecusim::Frame& request, std::vector<ecusim::Frame>& answers) {
            if (request.command == reqParamRead && (request.data.at(0) | request.data.at(1) << 8) == offset)
                answers.clear();
        };
    };
}

// The recorded wait of a read whose load-source answer never comes: the whole bounded wait.
inline std::vector<std::string> lostLoadSourceWait() {
    return answerWaitRows(mapAnswerWaitMs);
}

// Every editor of mapColl as a map file that gave each its whole map leaves it: sendable, as a map
// read or loaded whole is (a fresh editor's defaults are not the ECU's map and are not sent).
inline void markMapsLoadedWhole() {
    for (MapEditor* editor : mapColl.editors())
        editor->setReadWhole(true);
}
