// The one-map editor's exchanges with the ECU on an in-memory line: the exact frames and pauses
// of a map read and a map send, the acknowledgement wait, the refusals before the first packet,
// the realtime cell writes of a key release and the load-source change.
#include "basic/datetext.h"
#include "link/params.h"
#include "link/protocol.h"
#include "link/sequence.h"
#include "maps/mapfile.h"
#include "onemap_support.h"
#include "partial_reads.h"
#include "platform/pacer.h"
#include "platform/prompts.h"
#include "support/events.h"
#include "support/files.h"
#include "support/memory_line.h"
#include "support/user_input.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <string>

namespace {

using Rows = std::vector<std::string>;

// Builds the pacer table that a whole map send must begin with: three rows per cell, in index
// order from 0 to 1023. The values are taken from the editor at the time of the call, so call it
// after the last change to the cells and before comparing.
Rows cellRows(const frmBaseMap& e) {
    Rows rows;
    for (int i = 0; i < 1024; ++i) {
        // The payload is map number, bytes per cell, row and column, then the value. Cell 33 gives
        // row 33 / 32 = 1 and column 33 % 32 = 1.
        std::vector<uint8_t> data{uint8_t(e.mapNumber()), uint8_t(e.bytesPerCell()), uint8_t(i / 32),
                                  uint8_t(i % 32)};
        // A 2-byte value travels high byte first: 1000 becomes 3 and 232, as 3 * 256 + 232 = 1000.
        // The split is meant for values from 0 to 65535; the tests that put others in a cell do
        // not build their expectation here.
        const int32_t v = e.Data(int16_t(i));
        if (e.bytesPerCell() == 2)
            data.insert(data.end(), {uint8_t(v / 256), uint8_t(v % 256)});
        else
            data.push_back(uint8_t(v));
        // Frame, pause and pump make three rows a cell, so cell n starts at row n * 3 of the
        // table. The lookup at 33 * 3 further down relies on this.
        rows.insert(rows.end(), {frameRow(reqMapCellWrite, data), "sleep 4", "pump"});
    }
    return rows;
}

class OneMapTransferTest : public OneMapTest {
  protected:
    // The tests start with an open port. Those about a closed port close it themselves after
    // making their editor.
    OneMapTransferTest() { host.port.setPortOpen(true); }
};
INSTANTIATE_FOR_BOTH_SEPARATORS(OneMapTransferTest);

} // namespace

// The requests of a read of map number with bytes cells and its load source at offset, as the
// pacer table shows them; answered(k): whether the ECU answers request k (0..33), taken in at
// the pump after it.
Rows readTable(uint8_t number, uint8_t bytes, int loadSource, const std::function<bool(int)>& answered) {
    Rows rows;
    int k = 0;
    // Adds the rows of one request and counts it. An answered request has one pump more, between
    // the pump after the frame and the pause, so a missing answer changes the shape of the table
    // and not just the result of the read.
    auto request = [&](std::vector<uint8_t> data, int pause) {
        rows.insert(rows.end(), {frameRow(reqMapRead, data), "pump"});
        if (answered(k++)) rows.push_back("pump");
        rows.insert(rows.end(), {"sleep " + std::to_string(pause), "pump"});
    };
    // Requests 0 and 1 ask for the axis blocks 10 and 11 and are followed by the longer pause of
    // 50. Requests 2 to 33 ask for rows 0 to 31, with the bytes per cell in the place of the block
    // number. Together they are the 34 blocks that the captions and blocksArrived() count.
    request({number, 10, 0, 0}, 50);
    request({number, 11, 0, 0}, 50);
    for (uint8_t r = 0; r < 32; ++r)
        request({number, bytes, r, 100}, 15);
    // The offset goes low byte first, the reverse of the cell values: 14804 is sent as 212, 57,
    // since 57 * 256 + 212 = 14804. The table stops at the pause after this request; the callers
    // append the rows of the wait that follows, which depend on what the ECU answers.
    rows.push_back(frameRow(reqParamRead, {uint8_t(loadSource & 0xFF), uint8_t(loadSource >> 8), 1, 0}));
    rows.push_back("sleep 5");
    return rows;
}

TEST_P(OneMapTransferTest, ReadingAsksForAxesRowsAndTheLoadSource) {
    struct Case {
        int16_t number, bytes;
        int loadSource;
    };
    // The load source offset depends on number and cell size together. The values here fit 12304 +
    // 2500 * number for 2-byte maps (map 4: 22304) and 26204 + 1250 * number for 1-byte maps (map
    // 2: 28704). Map 0 appears in both sizes to show that the number alone does not decide it.
    for (const Case& c : {Case{4, 2, 22304}, Case{2, 1, 28704}, Case{0, 2, 12304}, Case{0, 1, 26204}}) {
        SCOPED_TRACE(std::to_string(c.number) + "/" + std::to_string(c.bytes));
        frmBaseMap& e = make(QStringLiteral("Ignition2 map %1/%2").arg(c.number).arg(c.bytes), c.number,
                             c.bytes, 0.1, true);
        resetParams();
        captions.clear();
        // An ECU that answers every block and the load source: the read ends "DONE" once the
        // load source's answer is in, one pause after it was asked for.
        MemoryEcu ecu(host.port);
        // The remainder by 250 keeps the values below 256, so the same pattern serves 1-byte and
        // 2-byte maps. For map 4 the last cell is (7161 + 4) % 250 = 165.
        for (int i = 0; i < 1024; ++i)
            ecu.model.setMapCell(c.number, c.bytes, i / 32, i % 32, uint16_t((i * 7 + c.number) % 250));
        // The stored byte is the index of the entry in the load source list, so map 4 must end
        // with entry 7 chosen.
        ecu.model.setEeprom(c.loadSource, {uint8_t(c.number + 3)});
        Rows expected =
            readTable(uint8_t(c.number), uint8_t(c.bytes), c.loadSource, [](int) { return true; });
        for (const std::string& row : loadSourceWait())
            expected.push_back(row);

        // The pacer is not handed to the editor: having one alive is enough for the frames, pauses
        // and pumps to be recorded in the order they happen. It is created just before the read so
        // that the table holds nothing else.
        RecordingPacer pacer(&host.port);
        EXPECT_TRUE(e.readMapFromEcu());
        EXPECT_EQ(pacer.table(), expected);
        EXPECT_TRUE(e.readWhole());
        EXPECT_EQ(e.blocksArrived(), 34);
        EXPECT_EQ(e.Data(1023), (1023 * 7 + c.number) % 250);
        EXPECT_EQ(e.loadSourceOffset(), c.loadSource);
        EXPECT_TRUE(pendingEEReads.empty()) << "the load source's answer was waited for";
        EXPECT_EQ(e.ComboYSourceItem[0]->currentIndex(), c.number + 3);
        EXPECT_TRUE(host.pollSwitches.empty()) << "a read leaves the live poll running";
        // One opening caption, two for the axis blocks, 32 for the rows and the closing one. Row r
        // stands at index 3 + r, and its percentage fits r * 100 / 31: row 1 shows 3 and row 31
        // shows 100. The axis captions have a space before the percent sign, the row captions have
        // none.
        ASSERT_EQ(captions.size(), 3 + 32 + 1);
        EXPECT_EQ(captions[0], "Receiving FUEL data from Device...14:05:09");
        EXPECT_EQ(captions[1], "Downloading data: 0 %");
        EXPECT_EQ(captions[2], "Downloading data: 1 %");
        EXPECT_EQ(captions[4], "Downloading data: 3%");
        EXPECT_EQ(captions[34], "Downloading data: 100%");
        EXPECT_EQ(captions[35], "Downloading data: 100 % DONE" + nowText());
    }
}

TEST_P(OneMapTransferTest, AReadTheEcuAnswersOnlyInPartIsNotDoneAndItsMapIsNotSent) {
    const QString why = "map not read whole from the ECU; read it again (or load it from a map file) first";
    frmBaseMap& e = make("Test fuel map", 1, 2, 0.001, true);
    ScriptedPrompts prompts;
    for (const PartialRead& c : partialReads()) {
        SCOPED_TRACE(c.name);
        // The same editor goes through the cases one after another, so parameters, captions and
        // prompts are emptied each time. Otherwise the checks on the last caption and on the
        // number of prompts could be met by an earlier case.
        resetParams();
        captions.clear();
        prompts.seen.clear();
        MemoryEcu ecu(host.port);
        ecu.silenceAfter(reqMapRead, c.answered);
        if (c.alter) c.alter(ecu);
        // The same case drives both sides: it tells the ECU when to fall silent and tells
        // readTable which requests get the extra pump. The wait for the missing blocks is then
        // added in place of the load source wait of a complete read.
        Rows expected = readTable(1, 2, 14804, [&](int k) { return c.answers(k); });
        const Rows wait = missingBlocksWait(c);
        expected.insert(expected.end(), wait.begin(), wait.end());
        {
            // The pacer lives just for the read, so the click on the send button further down is
            // not part of its table.
            RecordingPacer pacer(&host.port);
            EXPECT_FALSE(e.readMapFromEcu());
            EXPECT_EQ(pacer.table(), expected);
        }
        EXPECT_EQ(e.blocksArrived(), c.blocks);
        EXPECT_FALSE(e.readWhole());
        ASSERT_FALSE(captions.empty());
        EXPECT_EQ(
            captions.last(),
            QStringLiteral("Downloading data: %1 of 34 blocks received, map not read whole").arg(c.blocks));
        for (const QString& shown : captions)
            EXPECT_FALSE(shown.contains("DONE")) << shown.toStdString();
        // A read that failed must also have ended its sequence, since the send is tried next on
        // the same editor.
        EXPECT_FALSE(SequenceRun::running());

        // The send button refuses the map: a message naming it, nothing on the line.
        host.port.takeWritten();
        e.imgVie->click();
        EXPECT_TRUE(host.port.takeWritten().isEmpty());
        EXPECT_TRUE(runQueuedPrompts()); // what the event loop shows once the send has returned
        ASSERT_EQ(prompts.seen.size(), 1u);
        EXPECT_EQ(prompts.seen[0].text, "Test fuel map not sent: " + why);
        ASSERT_FALSE(captions.empty());
        EXPECT_EQ(captions.last(), why);
        EXPECT_TRUE(host.pollSwitches.empty()) << "the poll is left alone";
    }

    // A complete read makes the map whole again (late answers of an earlier read do not count),
    // and the send goes out.
    {
        MemoryEcu ecu(host.port);
        RecordingPacer pacer(&host.port);
        EXPECT_TRUE(e.readMapFromEcu());
        Rows expected = readTable(1, 2, 14804, [](int) { return true; });
        for (const std::string& row : loadSourceWait())
            expected.push_back(row);
        EXPECT_EQ(pacer.table(), expected) << "everything came: no wait but for the load source";
    }
    EXPECT_TRUE(e.readWhole());
    ASSERT_FALSE(captions.empty());
    EXPECT_TRUE(captions.last().startsWith("Downloading data: 100 % DONE"));
    // Setting a single cell outside a read leaves the whole mark as it is. The send below then
    // goes out with 77 in cell 5, which cellRows picks up because it reads the cells afterwards.
    e.MapItemValue(5, 77); // not during a read
    EXPECT_TRUE(e.readWhole());
    prompts.seen.clear();
    // The arguments are the length of the pause to act on, which of those pauses it is (counted
    // from 0) and how many acknowledgements to deliver there. Here 1024 of them arrive in the
    // first pause of 500, one for each cell.
    AckingPacer acking(&host.port, 500, 0, 1024);
    EXPECT_TRUE(e.sendMapToEcu());
    EXPECT_TRUE(prompts.seen.empty());
    const Rows table = acking.table();
    const Rows cells = cellRows(e);
    // The size is asserted first because the slice below would run past the end of a shorter
    // table. Just the cell rows are compared here; the rows that store the map have their own
    // test.
    ASSERT_GE(table.size(), cells.size());
    EXPECT_EQ(Rows(table.begin(), table.begin() + std::ptrdiff_t(cells.size())), cells);
}

TEST_P(OneMapTransferTest, AReadWhoseLoadSourceAnswerIsLostSaysSoInsteadOfDone) {
    frmBaseMap& e = make("Test fuel map", 1, 2, 0.001, true);
    MemoryEcu ecu(host.port);
    // Map 1 with 2-byte cells has its load source at 14804. The ECU still answers the 34 block
    // requests, so the table matches a complete read up to the load source request and differs
    // only in the wait after it.
    paramReadUnanswered(14804)(ecu);
    Rows expected = readTable(1, 2, 14804, [](int) { return true; });
    for (const std::string& row : lostLoadSourceWait())
        expected.push_back(row);
    RecordingPacer pacer(&host.port);
    // The result of the read and the whole mark are separate: the read reports failure because the
    // load source is missing, while the cells count as complete and the map remains sendable.
    EXPECT_FALSE(e.readMapFromEcu());
    EXPECT_EQ(pacer.table(), expected);
    EXPECT_TRUE(e.readWhole()) << "every block came";
    ASSERT_FALSE(captions.empty());
    EXPECT_EQ(captions.last(), "Downloading data: 34 of 34 blocks received, the load source did not arrive");
    for (const QString& shown : captions)
        EXPECT_FALSE(shown.contains("DONE")) << shown.toStdString();
}

TEST_P(OneMapTransferTest, AWholeMapFileMakesAMapNotReadWholeSendableAgain) {
    QTemporaryDir dir;
    ScriptedPrompts prompts; // the load of a block that lacks a cell says so
    frmBaseMap& e = make("Test fuel map", 1, 2, 0.001, true);
    // Leaves the editor marked as not read whole: the ECU falls silent after 20 of the 34 map
    // requests. The frames written meanwhile are dropped from the line.
    auto readInPart = [&] {
        FastPacer pacer;
        MemoryEcu ecu(host.port);
        ecu.silenceAfter(reqMapRead, 20);
        EXPECT_FALSE(e.readMapFromEcu());
        host.port.takeWritten();
    };
    // Writes a map file whose cells count up from 1, so cell (31, 31) holds 31 * 32 + 31 + 1 =
    // 1024. With 31 cells in the last row, that one position holds an "x" instead of a number. The
    // heading carries the name of the editor made above.
    auto loadFile = [&](int cellsInLastRow) {
        QByteArray text = "#MAP;Test fuel map;1024\r\n";
        for (int r = 0; r < 32; ++r) {
            QStringList row;
            for (int c = 0; c < 32; ++c)
                row << (r < 31 || c < cellsInLastRow ? QString::number(r * 32 + c + 1) : QStringLiteral("x"));
            text += row.join(',').toLatin1() + "\r\n";
        }
        text += "PARAMS\r\n";
        // loadMapFile() takes no argument; the path reaches it through the global openFileName,
        // which must therefore be set first.
        openFileName = dir.filePath("EcuMap.txt");
        writeBytes(openFileName, text);
        loadMapFile();
    };
    // The order matters: the partial read clears the whole mark, the file with a gap must leave it
    // cleared, and then the full file must set it. Swapping the two loads would leave the first
    // check nothing to prove.
    readInPart();
    loadFile(31);
    EXPECT_FALSE(e.readWhole()) << "a block that lacks a cell";
    loadFile(32);
    EXPECT_TRUE(e.readWhole());
    EXPECT_EQ(e.Data(1023), 1024);
}

TEST_P(OneMapTransferTest, ReadingWithThePortClosedOnlyQueuesTheLoadSource) {
    frmBaseMap& e = make("xMap0", 0, 1, 1.0);
    host.port.setPortOpen(false);
    // Empties the queue of pending parameter reads, so that the single entry counted below is the
    // one this read added.
    resetParams();
    RecordingPacer pacer(&host.port);
    EXPECT_FALSE(e.readMapFromEcu());
    // Pauses and pumps are allowed here. What must not appear is a row that starts with "write",
    // which is how a frame shows in the table.
    const Rows table = pacer.table();
    EXPECT_TRUE(std::none_of(table.begin(), table.end(),
                             [](const std::string& row) { return row.rfind("write", 0) == 0; }));
    EXPECT_EQ(pendingEEReads.size(), 1u);
    ASSERT_FALSE(captions.empty());
    EXPECT_EQ(captions.last(), "Not connected") << "nothing of the map was read";
    EXPECT_TRUE(e.readWhole()) << "the map is left as it was";
}

TEST_P(OneMapTransferTest, RowsArrivingFromTheEcuFillTheMap) {
    frmBaseMap& e = make("Test fuel map", 4, 2, 0.001, true);
    frmBaseMap& bytes = make("Byte map", 4, 1, 1.0, true);
    // A block starts with map number, bytes per cell, row and a zero, followed by 32 values with
    // the high byte first. Row 1 fills cells 32 to 63, so k = 31 lands in cell 63 as 40031. Values
    // above 32767 also show that the two bytes are joined without a sign.
    std::vector<uint8_t> row{4, 2, 1, 0};
    for (int k = 0; k < 32; ++k)
        row.insert(row.end(), {uint8_t((40000 + k) >> 8), uint8_t((40000 + k) & 0xFF)});
    receiveFrame(host.port, msgMapBlock, row);
    EXPECT_EQ(e.getMapItemValue(32), 40000);
    EXPECT_EQ(e.receivedValue(63), 40031);
    EXPECT_EQ(e.txtFuel->text(32), "40");
    EXPECT_EQ(bytes.Data(32), 0) << "the 1-byte map of the same number takes only its own blocks";
    // The second byte tells the kind of block. With 10 it is an axis block, which matches the cell
    // size of neither editor, so the value 1 must not end up in cell 0.
    receiveFrame(host.port, msgMapBlock, {4, 10, 0, 0, 0, 1});
    EXPECT_EQ(e.Data(0), 0) << "axis blocks are not taken";
}

TEST_P(OneMapTransferTest, SendingWritesEveryCellThenStoresOnTheAcknowledgement) {
    frmBaseMap& e = make("Fuel1 map", 3, 2, 0.001);
    // The largest value is 1023 * 61 = 62403, within the 65535 a 2-byte cell holds, so no cell
    // gets the send refused. Cell 33 is then set to 1000 to have one frame whose bytes can be
    // written out by hand below.
    for (int i = 0; i < 1024; ++i)
        e.setData(int16_t(i), (i * 61) % 65001);
    e.setData(33, 1000);
    captions.clear();
    Rows expected = cellRows(e);
    // What follows the last cell: the wait of 500 in which the acknowledgements come in, a pause
    // of 100, the store request and a last pause. The second byte of the store request follows the
    // bytes per cell (2 here, 1 for the 1-byte maps below), while the first is 1 for this map 3 as
    // well.
    expected.insert(expected.end(), {"pump", "sleep 500", "pump", "pump", "sleep 100", "pump",
                                     frameRow(reqApplyGroup, {1, 2}), "sleep 100"});

    AckingPacer pacer(&host.port, 500, 0, 1024);
    EXPECT_TRUE(e.sendMapToEcu());
    const Rows table = pacer.table();
    EXPECT_EQ(table[33 * 3], frameRow(reqMapCellWrite, {3, 2, 1, 1, 3, 232}));
    EXPECT_EQ(table, expected);
    EXPECT_EQ(host.pollSwitches, (std::vector<bool>{false, true}));
    // The opening caption, one for each cell and two closing ones. The figure shown for a cell is
    // its index divided by 10, so cell 1 at position 2 reads 0.1 and cell 1023 at position 1024
    // reads 102.3.
    ASSERT_EQ(captions.size(), 1 + 1024 + 2);
    EXPECT_EQ(captions[0], "Sending  data");
    EXPECT_EQ(captions[2], local("Sending MAP: 0.1 %"));
    EXPECT_EQ(captions[1024], local("Sending MAP: 102.3 %"));
    EXPECT_EQ(captions[1025], "Sending .. 11  0");
    EXPECT_EQ(captions[1026], QString::fromUtf8("kartta lähetetty ja talletettu autoon"));
}

TEST_P(OneMapTransferTest, SendingWithoutAcknowledgementGivesUpAfter151Tries) {
    frmBaseMap& e = make("xMap1", 1, 1, 1.0);
    e.setData(0, 200);
    captions.clear();
    RecordingPacer pacer(&host.port);
    EXPECT_FALSE(e.sendMapToEcu());
    Rows expected = cellRows(e);
    EXPECT_EQ(expected[0], frameRow(reqMapCellWrite, {1, 1, 0, 0, 200}));
    // The tries are numbered 0 to 150, which makes 151, each a pump and a pause of 500. No store
    // request follows, only the closing pause of 100.
    for (int k = 0; k < 151; ++k)
        expected.insert(expected.end(), {"pump", "sleep 500"});
    expected.push_back("sleep 100");
    EXPECT_EQ(pacer.table(), expected);
    ASSERT_EQ(captions.size(), 1 + 1024 + 151 + 1);
    // The number at the end of the caption is the try. The first stands at 1 + 1024 = 1025 and the
    // last, number 150, at 1175, with the failure text after it.
    EXPECT_EQ(captions[1025], "Sending .. 32  0");
    EXPECT_EQ(captions[1175], "Sending .. 32  150");
    EXPECT_EQ(captions.last(), QString::fromUtf8("Fuel kartta lähetys ei onnistunut"));
    // The poll has to come back on after a failed send too, or the live values would stay stopped.
    EXPECT_EQ(host.pollSwitches, (std::vector<bool>{false, true}));
    EXPECT_TRUE(host.poll);
}

TEST_P(OneMapTransferTest, OnlyAnAcknowledgementAfterTheLastCellPacketOfEveryCellCounts) {
    struct Case {
        const char* name;
        int ackAtCellPause; // the pause after this cell
        int acks;
        bool stored;
        int waits;
        QString caption;
    };
    const QString notSent = QString::fromUtf8("Fuel kartta lähetys ei onnistunut");
    // The acknowledgements count from the pause after cell 1023 on. Sent one cell earlier, even
    // 1024 of them are ignored and the send waits through its 151 tries. If some do arrive in time
    // but too few, it stops after a single wait and reports how many came.
    const Case cases[] = {
        {"after the last cell", 1023, 1024, true, 1,
         QString::fromUtf8("kartta lähetetty ja talletettu autoon")},
        {"after the cell before it", 1022, 1024, false, 151, notSent},
        {"one for the whole map", 1023, 1, false, 1, "ECU confirmed 1 of 1024 cells, map not stored"},
        {"all but three", 1023, 1021, false, 1, "ECU confirmed 1021 of 1024 cells, map not stored"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        frmBaseMap& e = make("xMap1", 1, 1, 1.0);
        // Acts on the pauses of 4, one of which follows each cell, so the index of the pause is
        // the index of the cell.
        AckingPacer pacer(&host.port, 4, c.ackAtCellPause, c.acks);
        EXPECT_EQ(e.sendMapToEcu(), c.stored);
        const Rows table = pacer.table();
        EXPECT_EQ(std::count(table.begin(), table.end(), "sleep 500"), c.waits);
        EXPECT_EQ(std::count(table.begin(), table.end(), frameRow(reqApplyGroup, {1, 1})), c.stored ? 1 : 0);
        ASSERT_FALSE(table.empty());
        // The closing pause of 100 is expected on success and on failure alike, and so is the poll
        // switched on again below.
        EXPECT_EQ(table.back(), "sleep 100");
        ASSERT_FALSE(captions.empty());
        EXPECT_EQ(captions.last(), c.caption);
        ASSERT_FALSE(host.pollSwitches.empty());
        EXPECT_EQ(host.pollSwitches.back(), true);
    }
}

// A realtime edit of another editor during the send: its acknowledgement is no proof of a cell
// of this map.
TEST_P(OneMapTransferTest, AnotherEditorsRealtimeCellDuringTheSendIsNoAcknowledgementOfTheMap) {
    struct Case {
        const char* name;
        int acks; // sent back after the last cell, the realtime cell's included
        bool stored;
        QString caption;
    };
    // The realtime cell takes one acknowledgement for itself. Of 1025, 1024 remain and the map is
    // stored; of 1024, 1023 remain, one short, even though the raw count equals the number of
    // cells.
    const Case cases[] = {
        {"every cell acknowledged", 1025, true, QString::fromUtf8("kartta lähetetty ja talletettu autoon")},
        {"one of the map's lost", 1024, false, "ECU confirmed 1023 of 1024 cells, map not stored"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        frmBaseMap& e = make("xMap1", 1, 1, 1.0);
        frmBaseMap& other = make("Ignition1 map", 1, 2, 0.1);
        other.chkOnlineChanges->setChecked(true);
        // A timer of 0 fires when the send first pumps events, so the edit falls in the middle of
        // the send without a second thread. The key raises cell 5 of the other editor from 0 to 1,
        // hence the 0, 1 that ends its expected frame.
        QTimer::singleShot(0, &other, [&other] { press(other, 5, 187); });
        AckingPacer pacer(&host.port, 4, 1023, c.acks);
        EXPECT_EQ(e.sendMapToEcu(), c.stored);
        const Rows table = pacer.table();
        EXPECT_EQ(std::count(table.begin(), table.end(), frameRow(reqMapCellWrite, {1, 2, 0, 5, 0, 1})), 1)
            << "the realtime cell went out during the send";
        EXPECT_EQ(std::count(table.begin(), table.end(), frameRow(reqApplyGroup, {1, 1})), c.stored ? 1 : 0);
        ASSERT_FALSE(captions.empty());
        EXPECT_EQ(captions.last(), c.caption);
    }
}

TEST_P(OneMapTransferTest, ASendWhoseLineGoesPartWayStopsThereAndSaysWhy) {
    for (const LineEnding& ending : lineEndings()) {
        SCOPED_TRACE(ending.name);
        // The ending of the case before may have closed the port, and a send on a closed port
        // would be refused before its first cell.
        if (!host.port.portOpen()) host.port.setPortOpen(true);
        frmBaseMap& e = make("xMap1", 1, 1, 1.0);
        captions.clear();
        LineEndingPacer pacer(host.port, 300, ending.end); // at the pause after the 300th cell
        EXPECT_FALSE(e.sendMapToEcu());
        const Rows table = pacer.table();
        // Exactly 300 frames: the cell after which the line ended is the last one written. Neither
        // the wait for acknowledgements nor a store request may follow.
        EXPECT_EQ(std::count_if(table.begin(), table.end(),
                                [](const std::string& row) { return row.rfind("write", 0) == 0; }),
                  300);
        EXPECT_EQ(table.back(), "pump") << "nothing after the line went";
        ASSERT_FALSE(captions.empty());
        EXPECT_EQ(captions.last(), ending.why);
    }
}

TEST_P(OneMapTransferTest, SendingIsRefusedBeforeTheFirstPacket) {
    struct Case {
        const char* name;
        int16_t bytes;
        int cell;
        int32_t value;
        bool portOpen;
        const char* caption; // the last caption
    };
    // The cells by the load and RPM labels beside and above them.
    const Case cases[] = {
        {"300 in a 1-byte map", 1, 700, 300, true,
         "xMap0 not sent, no cell of it: the cell at load 2200, 7250 rpm (300 is above 255, the most the "
         "cell holds)"},
        {"-1 in a 2-byte map", 2, 5, -1, true,
         "xMap0 not sent, no cell of it: the cell at load 100, 1500 rpm (-1 is below 0, the least the cell "
         "holds)"},
        {"70000 in a 2-byte map", 2, 1023, 70000, true,
         "xMap0 not sent, no cell of it: the cell at load 3200, 8000 rpm (70000 is above 65535, the most the "
         "cell holds)"},
        {"the port closed", 2, 0, 1, false, "Not connected"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        frmBaseMap& e = make("xMap0", 0, c.bytes, 1.0);
        e.setData(int16_t(c.cell), c.value);
        if (host.port.portOpen() != c.portOpen) host.port.setPortOpen(c.portOpen);
        // 5 is a marker set before the call. Finding it unchanged shows that the refusal comes
        // before the send touches the acknowledgement state.
        writeAckState = 5;
        RecordingPacer pacer(&host.port);
        EXPECT_FALSE(e.sendMapToEcu());
        EXPECT_TRUE(pacer.table().empty());
        EXPECT_TRUE(host.pollSwitches.empty()) << "the poll is left alone";
        EXPECT_EQ(writeAckState, 5);
        ASSERT_FALSE(captions.empty());
        EXPECT_EQ(captions.last(), c.caption);
    }
}

TEST_P(OneMapTransferTest, RealtimeChangesSendTheEditedCellsOnRelease) {
    frmBaseMap& e = make("Ignition1 map", 1, 2, 0.1);
    for (int i = 0; i < 1024; ++i)
        e.MapItemValue(i, 100);
    e.chkOnlineChanges->setChecked(true);
    takeSentFrames(host.port);

    // A 2 x 3 rectangle: six packets, row by row, back to back.
    markRange(e, 34, 68);
    RecordingPacer pacer(&host.port);
    press(e, 68, 187);
    Rows expected;
    for (int row : {1, 2})
        for (int col : {2, 3, 4})
            expected.push_back(frameRow(reqMapCellWrite, {1, 2, uint8_t(row), uint8_t(col), 0, 101}));
    EXPECT_EQ(pacer.table(), expected);

    // One cell; then Ctrl still held when the arrow is released: nothing until the next edit.
    pacer.clear();
    // The click replaces the rectangle by cell 5 alone, which was outside it and still holds 100.
    // The key lowers it to 99.
    emit e.txtFuel->MouseDown(5, 1, 0, 0, 0);
    press(e, 5, 189);
    EXPECT_EQ(pacer.table(), (Rows{frameRow(reqMapCellWrite, {1, 2, 0, 5, 0, 99})}));
    pacer.clear();
    // With Ctrl held, the arrow changes the value, from 99 to 100, but its release still carries
    // the Ctrl state 2, and the release of Ctrl itself (17) does not send either.
    emit e.txtFuel->KeyDown(5, 38, 2);
    emit e.txtFuel->KeyUp(5, 38, 2);
    emit e.txtFuel->KeyUp(5, 17, 0);
    EXPECT_EQ(e.Data(5), 100);
    EXPECT_TRUE(pacer.table().empty());

    // Unticked, or with the port closed: nothing.
    e.chkOnlineChanges->setChecked(false);
    press(e, 5, 187);
    e.chkOnlineChanges->setChecked(true);
    host.port.setPortOpen(false);
    press(e, 5, 187);
    EXPECT_TRUE(pacer.table().empty());
    // Cell 5 went from 100 to 101 unticked and to 102 with the port closed: the edits are kept
    // although neither was sent.
    EXPECT_EQ(e.Data(5), 102);
}

// "Realtime changes" on a map not read whole: no key release sends, an arrow key's neither; the
// caption says why, never a box (the user types on), and the edits stay in their cells. A copy
// of a half-read map is refused and changes nothing; a copy of a whole one makes the map whole,
// and it sends again.
TEST_P(OneMapTransferTest, RealtimeChangesOfAMapNotReadWholeAreNotSentAndSaidInTheCaption) {
    const QString why = "Test ign map realtime changes not sent: map not read whole from the ECU; read it "
                        "again (or load it from a map file) first";
    ScriptedPrompts prompts;
    frmBaseMap& half = make("Half map", 1, 2, 0.1, true);
    frmBaseMap& whole = make("Whole map", 5, 2, 0.1, true);
    frmBaseMap& e = make("Test ign map", 1, 2, 0.1, true);
    for (int i = 0; i < 1024; ++i)
        e.MapItemValue(i, 100);
    e.setReadWhole(false); // as a map file that gave it in part leaves it
    half.setReadWhole(false);
    e.initCopyFrom();
    e.ComboCopyFrom->setCurrentText("Half map");
    e.btnCopyFrom->click();
    ASSERT_EQ(prompts.seen.size(), 1u);
    EXPECT_EQ(prompts.seen[0].text, "Half map not copied into Test ign map: map not read whole from the ECU; "
                                    "read it again (or load it from a map file) first");
    prompts.seen.clear();
    EXPECT_EQ(e.Data(5), 100) << "nothing copied";
    EXPECT_FALSE(e.readWhole());
    e.chkOnlineChanges->setChecked(true);
    takeSentFrames(host.port);

    RecordingPacer pacer(&host.port);
    emit e.txtFuel->MouseDown(5, 1, 0, 0, 0);
    press(e, 5, 187);
    // Moves from cell 5 to the one a row below, 5 + 32 = 37, which the next key press raises. The
    // release of this arrow key must not send anything either.
    press(e, 5, 40); // Down
    press(e, 37, 187);
    EXPECT_TRUE(pacer.table().empty());
    // Runs whatever was queued for the event loop, so that a box put off until later would show up
    // in prompts.seen as well.
    EXPECT_TRUE(runQueuedPrompts());
    EXPECT_TRUE(prompts.seen.empty()) << "a box said it";
    ASSERT_FALSE(captions.empty());
    EXPECT_EQ(captions.last(), why);
    EXPECT_EQ(e.Data(5), 101) << "the edits stay in their cells";
    EXPECT_EQ(e.Data(37), 101);

    e.ComboCopyFrom->setCurrentText("Whole map");
    e.btnCopyFrom->click();
    EXPECT_TRUE(e.readWhole());
    emit e.txtFuel->MouseDown(5, 1, 0, 0, 0);
    press(e, 5, 187);
    // The copy replaced the edited cells with the zeros of the whole map, so the key takes cell 5
    // from 0 to 1. A value of 102 here would mean that the copy had not taken place.
    EXPECT_EQ(pacer.table(), (Rows{frameRow(reqMapCellWrite, {1, 2, 0, 5, 0, 1})}));
    EXPECT_TRUE(prompts.seen.empty());
}

TEST_P(OneMapTransferTest, ARealtimeValueThatDoesNotFitIsClampedAndSaidSo) {
    frmBaseMap& e = make("xMap0", 0, 1, 1.0);
    e.chkOnlineChanges->setChecked(true);
    // setData accepts the 300 unchecked. A full send refuses such a value, as tested above; a
    // realtime change limits it to 255 instead, both in the frame and in the cell, so editor and
    // ECU agree.
    e.setData(0, 300);
    markRange(e, 0, 1);
    RecordingPacer pacer(&host.port);
    press(e, 1, 65); // A: both cells take 300
    EXPECT_EQ(pacer.table(), (Rows{frameRow(reqMapCellWrite, {0, 1, 0, 0, 255}),
                                   frameRow(reqMapCellWrite, {0, 1, 0, 1, 255})}));
    EXPECT_EQ(e.Data(0), 255);
    EXPECT_EQ(e.Data(1), 255);
    ASSERT_FALSE(captions.empty());
    EXPECT_EQ(captions.last(), "Cell 1: 300 does not fit, sent as 255");
}

TEST_P(OneMapTransferTest, ChangeWritesTheChosenLoadSource) {
    frmBaseMap& e = make("xMap1", 1, 1, 1.0);
    takeSentFrames(host.port);
    e.btnYItemSave->click();
    EXPECT_TRUE(takeSentFrameTexts(host.port).empty()) << "nothing while the list reads \"not read\"";
    e.ComboYSourceItem[0]->setCurrentIndex(3);
    e.btnYItemSave->click();
    // The offset is low byte first again: 3E 6B is 0x6B3E = 27454, the load source of the 1-byte
    // map 1. The last byte is the index chosen in the list.
    EXPECT_EQ(takeSentFrameTexts(host.port), (Rows{"W 3E 6B 01 00 03"}));

    // Text typed over it writes the entry it spells, or nothing and says so.
    ScriptedPrompts prompts;
    typeOver(e.ComboYSourceItem[0], "Throttle");
    e.btnYItemSave->click();
    EXPECT_EQ(takeSentFrameTexts(host.port), (Rows{"W 3E 6B 01 00 05"}));
    EXPECT_TRUE(prompts.seen.empty());
    typeOver(e.ComboYSourceItem[0], "MAPX");
    e.btnYItemSave->click();
    EXPECT_TRUE(takeSentFrameTexts(host.port).empty());
    ASSERT_EQ(prompts.seen.size(), 1u);
    EXPECT_EQ(prompts.seen[0].text,
              "Nothing was written. xMap1: the load source \"MAPX\" is none of the sources in its list.");
    // Emptied text is refused like an unknown name. It does not fall back to the entry chosen
    // before, and the prompt count shows that it is reported again.
    typeOver(e.ComboYSourceItem[0], "");
    e.btnYItemSave->click();
    EXPECT_TRUE(takeSentFrameTexts(host.port).empty());
    ASSERT_EQ(prompts.seen.size(), 2u);
    EXPECT_EQ(prompts.seen[1].text,
              "Nothing was written. xMap1: the load source \"\" is none of the sources in its list.");
}

TEST_P(OneMapTransferTest, FileButtonsSaveAndLoadEveryEditorWithThisOne) {
    ScriptedPrompts prompts;
    QTemporaryDir dir;
    frmBaseMap& e = make("Test map", 9, 2, 0.001, true);
    for (int i = 0; i < 1024; ++i)
        e.setData(int16_t(i), 40000 + i);
    // A cell in a second editor shows that the buttons work on more than the editor they belong
    // to.
    fMaps->fIgnMap->setData(3, 77);
    const QString path = dir.filePath("tune.txt");
    prompts.pushText(path);
    e.imgSave->click();
    ASSERT_EQ(prompts.seen.size(), 1u);
    EXPECT_EQ(prompts.seen[0].kind, PromptKind::SaveFile);
    EXPECT_EQ(prompts.seen[0].filter, "TXT Files (*.txt)");
    EXPECT_TRUE(prompts.seen[0].defaultText.endsWith("EcuMap.txt")) << prompts.seen[0].defaultText;
    EXPECT_EQ(saveFileName, path);

    // Overwrites what was saved, so the checks after the load can pass only if the values came
    // back from the file.
    for (int i = 0; i < 1024; ++i)
        e.setData(int16_t(i), 1);
    fMaps->fIgnMap->setData(3, 1);
    prompts.pushText(path);
    e.imgLoad->click();
    ASSERT_EQ(prompts.seen.size(), 2u);
    EXPECT_EQ(prompts.seen[1].kind, PromptKind::OpenFile);
    EXPECT_EQ(prompts.seen[1].filter, "Text Files (*.TXT)");
    EXPECT_EQ(e.Data(0), 40000);
    EXPECT_EQ(e.Data(1023), 41023);
    EXPECT_EQ(e.txtFuel->text(1023), local("41.023")) << "the loaded map is shown";
    EXPECT_EQ(fMaps->fIgnMap->Data(3), 77);

    // Cancelled: the name is emptied and nothing is read.
    e.setData(0, 1);
    e.imgLoad->click();
    EXPECT_EQ(openFileName, "");
    EXPECT_EQ(e.Data(0), 1);
}

TEST_P(OneMapTransferTest, ReadAndSendPicturesShowPressedUntilTheirTimerTicks) {
    frmBaseMap& e = make("xMap0", 0, 1, 1.0);
    // Qt draws later siblings over earlier ones, and raising a widget moves it to the end of its
    // parent's child list. The positions in that list therefore tell which of two overlapping
    // pictures is visible.
    auto onTop = [&](QWidget* w, QWidget* under) {
        const QObjectList& order = e.children();
        return order.indexOf(w) > order.indexOf(under);
    };
    EXPECT_TRUE(onTop(e.imgVie, e.imgViepressed));
    RecordingPacer pacer(&host.port);
    // An hour is long enough that the timer cannot fire by itself while the click pumps events.
    // The tick is then played by calling its handler directly, which must swap the pictures back
    // and stop the timer.
    e.TimerVie->setInterval(3600 * 1000);
    e.imgVie->click();
    EXPECT_TRUE(onTop(e.imgViepressed, e.imgVie));
    EXPECT_TRUE(e.TimerVie->isActive());
    EXPECT_FALSE(pacer.table().empty());
    e.TimerVie_Timer();
    EXPECT_TRUE(onTop(e.imgVie, e.imgViepressed));
    EXPECT_FALSE(e.TimerVie->isActive());

    e.TimerHae->setInterval(3600 * 1000);
    e.imgHae->click();
    EXPECT_TRUE(onTop(e.imgHaepressed, e.imgHae));
    e.TimerHae_Timer();
    EXPECT_TRUE(onTop(e.imgHae, e.imgHaepressed));
    EXPECT_FALSE(e.TimerHae->isActive());
}
