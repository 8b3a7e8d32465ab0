// The simulated ECU's maps: cell writes acknowledged and stored, rows and axes read back.
#include "sim/ecu_model.h"
#include "sim/map_store.h"

#include <gtest/gtest.h>

using namespace ecusim;
using Bytes = std::vector<std::uint8_t>;

namespace {

// Packs the four arguments into a map read request. Each cast keeps the low eight bits, so only 0
// to 255 travels unchanged. The fourth byte selects nothing in these tests: the reply is expected
// to carry it back as sent.
Frame mapRead(int map, int kind, int block, int fourth) {
    return Frame{req::reqMapRead,
                 {std::uint8_t(map), std::uint8_t(kind), std::uint8_t(block), std::uint8_t(fourth)}};
}

// Joins bytes into 16-bit values, high byte first, starting at from: 1, 44 gives 300. Testing i +
// 1 against the size keeps the pair inside the data, so an odd last byte is left out and empty
// data gives an empty list.
std::vector<int> words(const Bytes& d, std::size_t from) {
    std::vector<int> out;
    for (std::size_t i = from; i + 1 < d.size(); i += 2)
        out.push_back(d[i] * 256 + d[i + 1]);
    return out;
}

// Puts the offset low byte first but the value high byte first. Offset 22048 (0x5620) goes out as
// 20 56 and the value 450 (0x01C2) as 01 C2. The offset has two bytes here, so it must stay below
// 65536.
Frame paramWriteWord(std::size_t offset, std::uint16_t value) {
    return Frame{req::reqParamWrite,
                 {std::uint8_t(offset & 0xFF), std::uint8_t(offset >> 8), 2, 0, std::uint8_t(value >> 8),
                  std::uint8_t(value & 0xFF)}};
}

} // namespace

TEST(MapStore, DefaultsArePlausible) {
    MapStore store;
    for (int map = 0; map < mapNumberCount; ++map) {
        // Kind 1 holds 8-bit cells and kind 2 holds 16-bit cells.
        for (int kind : {1, 2}) {
            for (int r = 0; r < mapRows; ++r)
                for (int c = 0; c < mapColumns; ++c)
                    ASSERT_EQ(store.cell(map, kind, r, c), MapStore::defaultCell(map, kind, r, c));
            // Comparing with a value-initialised Row catches defaults that leave the last row
            // blank, which the cell-by-cell comparison above would accept.
            EXPECT_NE(store.row(map, kind, 31), MapStore::Row{}) << map << "/" << kind;
        }
    }
    // Fuel grows with load and speed; advance grows with speed and falls with load.
    EXPECT_LT(store.cell(0, 2, 0, 0), store.cell(0, 2, 31, 31));
    // The arguments are map, kind, row, column. Speed runs along the columns and load down the
    // rows, so this line raises speed alone, while the last advance check raises load alone.
    EXPECT_LT(store.cell(0, 2, 0, 0), store.cell(0, 2, 0, 31));
    EXPECT_LT(store.cell(1, 2, 0, 0), store.cell(1, 2, 0, 31));
    EXPECT_GT(store.cell(1, 2, 0, 0), store.cell(1, 2, 31, 0));
    // The 8-bit defaults fit their byte (nothing was cut).
    for (int map = 0; map < mapNumberCount; ++map)
        EXPECT_LE(MapStore::defaultCell(map, 1, 31, 31), 255);
}

TEST(MapStore, CellsOutsideTheMapsThrow) {
    MapStore store;
    // Each entry puts one index out of range and keeps the others valid, so a missing check on any
    // of them shows. Kind 10 is an axis in read requests, but the store has no cells for it. Only
    // the first entry spells out std::tuple, because the list's element type is deduced from it.
    for (auto [map, kind, row, column] : {std::tuple{8, 2, 0, 0},
                                          {-1, 2, 0, 0},
                                          {0, 3, 0, 0},
                                          {0, 10, 0, 0},
                                          {0, 2, 32, 0},
                                          {0, 2, 0, 32},
                                          {0, 1, -1, 0}})
        EXPECT_THROW(store.cell(map, kind, row, column), std::out_of_range) << map << kind << row << column;
    EXPECT_THROW(store.setCell(0, 0, 0, 0, 1), std::out_of_range);
    store.setCell(0, 1, 2, 3, 0x1234); // an 8-bit cell keeps the low byte
    EXPECT_EQ(store.cell(0, 1, 2, 3), 0x34);
}

// The acknowledgement is the same for stored and refused writes, so the reply cannot tell them
// apart. The test therefore follows the model's write counter and reads the cells back.
TEST(EcuModel, EveryCellWriteIsAcknowledgedAndValidOnesAreStored) {
    const struct {
        Bytes data;
        bool stored = false;
        // Looked at only when stored is true; the refused cases leave them at zero.
        int map = 0, kind = 0, row = 0, column = 0, value = 0;
    } cases[] = {
        {{0, 2, 0, 0, 253, 232}, true, 0, 2, 0, 0, 65000},
        {{5, 2, 31, 31, 0x01, 0x02}, true, 5, 2, 31, 31, 0x0102},
        {{3, 1, 5, 7, 200}, true, 3, 1, 5, 7, 200},
        {{0, 1, 1, 1, 9, 99}, true, 0, 1, 1, 1, 9}, // an 8-bit cell takes one value byte
        {{8, 2, 0, 0, 1, 2}, false},                // no map 8
        {{0, 3, 0, 0, 1, 2}, false},                // no such cell width
        {{0, 2, 32, 0, 1, 2}, false},               // rows and columns 0..31
        {{0, 2, 0, 32, 1, 2}, false},
        {{0, 2, 0, 0, 1}, false}, // a 16-bit cell needs two value bytes
        {{0, 1, 0, 0}, false},
        {{}, false},
    };
    EcuModel model;
    int stored = 0;
    for (const auto& c : cases) {
        const auto reply = model.answer(Frame{req::reqMapCellWrite, c.data});
        // An assertion that ends the test, because the next line indexes the reply.
        ASSERT_EQ(reply.size(), 1u);
        EXPECT_EQ(reply[0], writeAckMessage());
        if (c.stored) {
            ++stored;
            EXPECT_EQ(model.mapCell(c.map, c.kind, c.row, c.column), c.value);
        }
        // Checked after refused writes too, so one that was wrongly counted shows at the case that
        // caused it.
        EXPECT_EQ(model.mapCellWrites(), stored);
    }
    // The 16-bit and the 8-bit map of one number are different maps.
    EXPECT_EQ(model.mapCell(0, 1, 0, 0), MapStore::defaultCell(0, 1, 0, 0));
    // Cell 0 of the 16-bit map still holds the 65000 from the first case, so the default read
    // below can only come from the reset.
    model.resetMaps();
    EXPECT_EQ(model.mapCell(0, 2, 0, 0), MapStore::defaultCell(0, 2, 0, 0));
}

TEST(EcuModel, RowReadsEchoTheRequestAndCarryTheRow) {
    EcuModel model;
    // One value arrives as a request and the other through the direct setter. They sit in columns
    // 0 and 31, so the front and back checks below cover both ways in and both ends of the row.
    model.answer(Frame{req::reqMapCellWrite, {5, 2, 7, 0, 0x12, 0x34}});
    model.setMapCell(5, 2, 7, 31, 0xFFFF);
    auto reply = model.answer(mapRead(5, 2, 7, 100));
    ASSERT_EQ(reply.size(), 1u);
    EXPECT_EQ(reply[0].command, msg::msgMapBlock);
    const Bytes& d = reply[0].data;
    // Four echoed request bytes, then 32 columns of two bytes each.
    ASSERT_EQ(d.size(), 4u + 64u);
    EXPECT_EQ(Bytes(d.begin(), d.begin() + 4), (Bytes{5, 2, 7, 100}));
    std::vector<int> expected;
    for (std::uint16_t v : model.mapRow(5, 2, 7))
        expected.push_back(v);
    EXPECT_EQ(words(d, 4), expected);
    EXPECT_EQ(expected.front(), 0x1234);
    EXPECT_EQ(expected.back(), 0xFFFF);

    model.setMapCell(3, 1, 31, 0, 77);
    // This assignment replaces the frame that d refers into, so d must not be used from here on.
    reply = model.answer(mapRead(3, 1, 31, 0x55));
    ASSERT_EQ(reply.size(), 1u);
    ASSERT_EQ(reply[0].data.size(), 4u + 32u);
    // An 8-bit row has one byte per column, so the fifth byte is already column 0, the 77 set
    // above.
    EXPECT_EQ(Bytes(reply[0].data.begin(), reply[0].data.begin() + 5), (Bytes{3, 1, 31, 0x55, 77}));
}

TEST(EcuModel, AxesComeFromTheEepromAndRise) {
    EcuModel model;
    for (int map = 0; map < mapNumberCount; ++map) {
        // Kind 10 reads the load axis and kind 11 the engine speed axis, both as 16-bit values
        // whatever the cell width of the map.
        for (int kind : {10, 11}) {
            const auto reply = model.answer(mapRead(map, kind, 0, 0));
            ASSERT_EQ(reply.size(), 1u);
            const Bytes& d = reply[0].data;
            EXPECT_EQ(Bytes(d.begin(), d.begin() + 4), (Bytes{std::uint8_t(map), std::uint8_t(kind), 0, 0}));
            const std::vector<int> axis = words(d, 4);
            ASSERT_EQ(axis.size(), 32u);
            // Strictly rising: two equal neighbours fail as well.
            for (std::size_t i = 1; i < axis.size(); ++i)
                EXPECT_LT(axis[i - 1], axis[i]) << map << "/" << kind << " at " << i;
        }
    }
    EXPECT_EQ(model.mapAxis(0, mapKind::rpmAxis).front(), defaultRpmBreakpoint(0));
    EXPECT_EQ(model.mapAxis(0, mapKind::loadAxis).back(), defaultLoadBreakpoint(31));

    // The axis editor writes the breakpoints as parameter words; the next axis read shows them.
    model.answer(paramWriteWord(rpmAxisOffset(4, 0), 450));
    // Index 31 is the last breakpoint, 62 bytes after the first. With 22174 for it, map 4's load
    // axis starts at 22112, which is 64 bytes after its engine speed axis.
    model.answer(paramWriteWord(loadAxisOffset(4, 31), 2500));
    EXPECT_EQ(rpmAxisOffset(4, 0), 22048u);
    EXPECT_EQ(loadAxisOffset(4, 31), 22174u);
    EXPECT_EQ(words(model.answer(mapRead(4, 11, 0, 0)).at(0).data, 4).front(), 450);
    EXPECT_EQ(words(model.answer(mapRead(4, 10, 0, 0)).at(0).data, 4).back(), 2500);

    const std::vector<std::uint16_t> axis{100, 200, 300};
    // A list shorter than the axis replaces only the leading breakpoints: three values take six
    // bytes, 300 being stored as 1, 44, and breakpoint 3 keeps its default.
    model.setMapAxis(1, mapKind::loadAxis, axis);
    EXPECT_EQ(model.eeprom(loadAxisOffset(1, 0), 6), (Bytes{0, 100, 0, 200, 1, 44}));
    EXPECT_EQ(model.mapAxis(1, mapKind::loadAxis)[3], defaultLoadBreakpoint(3));
    EXPECT_THROW(model.mapAxis(8, mapKind::loadAxis), std::out_of_range);
    // Kind 2 names a cell map, not an axis, so it is refused here although it is valid for cells.
    EXPECT_THROW(model.setMapAxis(0, 2, axis), std::out_of_range);
}

// Unlike a cell write, which is acknowledged even when refused, a read of a map, row or kind that
// does not exist gets an empty reply list. The last two requests are too short to hold the four
// bytes a read needs.
TEST(EcuModel, MapReadsThatNameNothingGetNoAnswer) {
    EcuModel model;
    for (const Frame& request : {mapRead(8, 2, 0, 100), mapRead(0, 2, 32, 100), mapRead(0, 3, 0, 100),
                                 mapRead(0, 0, 0, 100), mapRead(8, 10, 0, 0), mapRead(255, 11, 0, 0),
                                 Frame{req::reqMapRead, {0, 2, 0}}, Frame{req::reqMapRead, {}}})
        EXPECT_TRUE(model.answer(request).empty()) << ::testing::PrintToString(request.data);
}
