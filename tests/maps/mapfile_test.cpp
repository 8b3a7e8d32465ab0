// The map file: the exact bytes the writer produces, a save and load that brings back every
// editor's cells, the axes, eeImage and the controls the descriptors name, the stage the reader
// stops at, its tolerance of blanks, commas and case, and a save that fails without harming
// the earlier file.
#include "data/globals.h"
#include "link/binding.h"
#include "maps/frmBaseMap2.h"
#include "maps/frmMaps_V4.h"
#include "maps/frmSectorChange.h"
#include "maps/mapcoll.h"
#include "maps/mapfile.h"
#include "partial_reads.h"
#include "platform/flexgrid.h"
#include "platform/prompts.h"
#include "support/events.h"
#include "support/fake_host.h"
#include "support/files.h"
#include "support/memory_line.h"
#include "support/program_state.h"
#include "support/separators.h"

#include <QComboBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <memory>

namespace {

const QString crlf = QStringLiteral("\r\n");

// A 1024-cell block whose cell i holds value(i), written with single blanks; the row cutRow, if
// any, cut to its first 20 values.
QString block(const QString& header, const std::function<int(int)>& value, int cutRow = -1) {
    QString text = header + crlf;
    for (int r = 0; r < 32; ++r) {
        for (int j = 0; j < (r == cutRow ? 20 : 32); ++j)
            text += QString::number(value(32 * r + j)) + ' ';
        text += crlf;
    }
    return text;
}

// Rows of `count` values 1, 2, 3, ... in lines of `perRow`.
QString oldRows(int count, int perRow) {
    QString text;
    for (int i = 0; i < count; ++i)
        text += QString::number(i + 1) + ((i + 1) % perRow == 0 ? crlf : QStringLiteral(" "));
    return text;
}

class MapFileTest : public SeparatorTest {
  protected:
    MapFileTest() {
        saveFileName = openFileName = dir.filePath("EcuMap.txt");
        setMapFileWindowsLoader([this] {
            ++loads;
            if (page) return;
            page = std::make_unique<QWidget>();
            page->setObjectName("frmVlk4GenPar");
            txtGen = new QLineEdit(page.get());
            txtGen->setObjectName("txtGen");
            txtGen->setProperty("index", 0);
            txtGen->setProperty("tag", "0.001");
            combo = new QComboBox(page.get());
            combo->setObjectName("ComboSerial2Mode");
            combo->addItems({"a", "b", "c"});
            registerBindingWindow(page.get());
        });
    }
    ~MapFileTest() override {
        setMapFileWindowsLoader({});
        delete fMaps.data();
        mapColl.clear();
    }

    void openMapsWindow() {
        delete fMaps.data();
        mapColl.clear();
        fMaps = new frmMaps_V4;
        markMapsLoadedWhole();
    }
    int16_t load(const QString& text) {
        writeBytes(openFileName, text.toLatin1());
        return loadMapFile();
    }

    ProgramStateGuard programState;
    FakeHost host;
    ScriptedPrompts prompts;
    QTemporaryDir dir;
    std::unique_ptr<QWidget> page;
    QLineEdit* txtGen = nullptr;
    QComboBox* combo = nullptr;
    int loads = 0;
};
INSTANTIATE_FOR_BOTH_SEPARATORS(MapFileTest);

TEST_P(MapFileTest, TheWriterProducesTheseBytes) {
    frmBaseMap2 fuel;
    fuel.setMapParameters("Fuel1 map", 0, 2, 32, 32, 0.001);
    mapColl.Add(&fuel, fuel.MapName());
    for (int j = 0; j < 32; ++j) {
        fuel.setData(int16_t(j), 10000 + j);
        fuel.setData(int16_t(32 + j), j == 0 ? -5 : j == 1 ? 65000 : 7);
    }
    for (int k = 0; k < 32; ++k) {
        fuel.MapXItemValue(k, 1000 + 100 * k);
        fuel.MapYItemValue(k, 100 + 10 * k);
    }
    ecuVersion = 4.056f;
    swType = 0;
    eeImage[30] = {Value("MyCar"), "frmZorv2;TextBox;txtName;0", 30, false};
    eeImage[50] = {Value("a#b"), "frmZorv2;TextBox;txtInfo;0", 50, false};
    eeImage[200] = {Value(7000), "frmVlk4GenPar;TextBox;txtGen;0", 200, false};
    eeImage[300] = {Value(1.5), "", 300, false};
    eeImage[400] = {Value(""), "", 400, false}; // nothing to keep: no line

    const QString row0 =
        " 10000  10001  10002  10003  10004  10005  10006  10007  10008  10009  10010  10011  10012"
        "  10013  10014  10015  10016  10017  10018  10019  10020  10021  10022  10023             "
        "   10024  10025  10026  10027  10028  10029  10030  10031 ";
    const QString row1 =
        "-5  65000  7  7  7  7  7  7  7  7  7  7  7  7  7  7  7  7  7  7  7  7  7  7          7  7 "
        " 7  7  7  7  7  7 ";
    const QString zeroRow =
        " 0  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0              0  0 "
        " 0  0  0  0  0  0 ";
    const QString rpmAxis =
        "#SECTORX; 1000  1100  1200  1300  1400  1500  1600  1700  1800  1900  2000  2100  2200  23"
        "00  2400  2500  2600  2700  2800  2900  3000  3100  3200  3300   3400  3500  3600  3700  3"
        "800  3900  4000  4100 ";
    const QString loadAxis =
        "#SECTORY; 100  110  120  130  140  150  160  170  180  190  200  210  220  230  240  250  "
        "260  270  280  290  300  310  320  330             340  350  360  370  380  390  400  410 ";
    QStringList lines = {"#MAP;Fuel1 map;1024", row0, row1};
    for (int r = 2; r < 32; ++r)
        lines << zeroRow;
    // The axes came to this editor (known), its cells did not come whole: lines the format's
    // reader passes over say so.
    lines << local("#HWrev;4.056") << "#SWtype;0" << rpmAxis << "#SECTORXMAP;Fuel1 map" << loadAxis
          << "#SECTORYMAP;Fuel1 map"
          << "#NOTREADWHOLE;Fuel1 map"
          << "PARAMS"
          << "30#30#MyCar#frmZorv2;TextBox;txtName;0"
          << "50#50#a#b#frmZorv2;TextBox;txtInfo;0"
          << "200#200#7000#frmVlk4GenPar;TextBox;txtGen;0" << local("300#300#1.5#") << "39999#0#0#SW_TYPE"
          << "40000#0#0#HW_TYPE";

    saveMapFile();
    ASSERT_EQ(prompts.seen.size(), 1u);
    EXPECT_EQ(prompts.seen[0].text, savedNotWholeText(saveFileName, {"Fuel1 map"}));
    EXPECT_EQ(fileBytes(saveFileName), (lines.join(crlf) + crlf).toLatin1());
    mapColl.clear();
}

TEST_P(MapFileTest, SaveClearLoadBringsEverythingBack) {
    openMapsWindow();
    const std::vector<MapEditor*> editors = mapColl.editors();
    auto cell = [](size_t k, int i) { return (i * 7 + int(k) * 11) % (k < 4 ? 65001 : 256); };
    for (size_t k = 0; k < editors.size(); ++k)
        for (int i = 0; i < 1024; ++i)
            editors[k]->setData(int16_t(i), cell(k, i));
    for (int k = 0; k < 32; ++k) {
        fMaps->fIgnMap->MapXItemValue(k, 600 + 200 * k);
        fMaps->fInjMap2->MapYItemValue(k, 20 + 40 * k);
    }
    ecuVersion = 4.056f;
    eeImage[30] = {Value("MyCar"), "frmZorv2;TextBox;txtName;0", 30, false};
    eeImage[50] = {Value("a#b#c"), "frmZorv2;TextBox;txtInfo;0", 50, false};
    eeImage[200] = {Value(1500), "frmVlk4GenPar;TextBox;txtGen;0", 200, false};
    eeImage[216] = {Value(2), "frmVlk4GenPar;ComboBox;ComboSerial2Mode;null", 216, false};
    saveMapFile();
    ASSERT_TRUE(prompts.seen.empty());
    const QByteArray saved = fileBytes(saveFileName);

    openMapsWindow();
    for (int i : {30, 50, 200, 216})
        eeImage[size_t(i)] = eeImageEntry();
    EXPECT_EQ(loads, 0);
    EXPECT_EQ(loadMapFile(), 0);
    EXPECT_TRUE(prompts.seen.empty());
    EXPECT_EQ(loads, 1);

    const std::vector<MapEditor*> loaded = mapColl.editors();
    for (size_t k = 0; k < loaded.size(); ++k) {
        SCOPED_TRACE(loaded[k]->MapName().toStdString());
        for (int i = 0; i < 1024; ++i)
            ASSERT_EQ(loaded[k]->Data(int16_t(i)), cell(k, i)) << i;
        EXPECT_TRUE(loaded[k]->SectorXDataRead());
        for (int16_t a = 0; a < 32; ++a)
            EXPECT_EQ(loaded[k]->getSectorXItemValue(a), 600 + 200 * a);
        // The load axis goes into the first fuel map only.
        EXPECT_EQ(loaded[k]->SectorYDataRead(), k == 0);
        EXPECT_EQ(loaded[k]->getSectorYItemValue(31), k == 0 ? 20 + 40 * 31 : 8000);
    }
    EXPECT_EQ(eeImage[30].value, Value("MyCar"));
    EXPECT_EQ(eeImage[50].value, Value("a#b#c"));
    EXPECT_EQ(eeImage[50].descriptor, "frmZorv2;TextBox;txtInfo;0");
    EXPECT_EQ(eeImage[200].value, Value("1500")) << "values come back as text";
    EXPECT_EQ(eeImage[200].descriptor, "frmVlk4GenPar;TextBox;txtGen;0");
    EXPECT_EQ(eeImage[200].offset, 0) << "the offset field is not taken from the file";
    EXPECT_EQ(eeImage[39999].descriptor, "SW_TYPE");
    EXPECT_TRUE(eeImage[0].descriptor.isEmpty());
    ASSERT_TRUE(txtGen);
    EXPECT_EQ(txtGen->text(), local("1.5"));
    EXPECT_EQ(combo->currentIndex(), 2);
    EXPECT_TRUE(controlKnown(txtGen));

    // The file's axes are known only on the maps they were saved from.
    EXPECT_TRUE(fMaps->fIgnMap->axisKnown(rpmAxisKind));
    EXPECT_FALSE(fMaps->fInjMap->axisKnown(rpmAxisKind));
    EXPECT_FALSE(fMaps->fInjMap->axisKnown(loadAxisKind));

    // What was loaded saves the same again; the axis lines now both come from the first fuel
    // map, with the same values, which the file did not give it as its own.
    for (int i : {200, 216, 30, 50})
        eeImage[size_t(i)].offset = i;
    saveMapFile();
    QByteArray again = saved;
    ASSERT_TRUE(again.contains("\r\n#SECTORXMAP;Ignition1 map\r\n"));
    ASSERT_TRUE(again.contains("\r\n#SECTORYMAP;Fuel2 map\r\n"));
    again.replace("#SECTORXMAP;Ignition1 map\r\n", "").replace("#SECTORYMAP;Fuel2 map\r\n", "");
    EXPECT_EQ(fileBytes(saveFileName), again);
}

TEST_P(MapFileTest, TheReaderStopsAtTheStageItReachedAndSaysSo) {
    openMapsWindow();
    const QString fuelBlock = block("#MAP;Fuel1 map;1024", [](int i) { return i + 1; });
    // A stop's message, %1 standing for the file.
    const QString stopped = "The map file was not loaded completely: %1\nStage ";
    const QString noList =
        stopped + "%2: the file ends without a \"PARAMS\" line.\nNot loaded: the parameter list.";
    const QString badAxis = stopped +
                            "1: the axis line \"%2;\" could not be read.\nNot loaded: that axis, the lines "
                            "after it and the parameter list.";
    const QString badFirstRow = stopped +
                                "11: the first row of \"Fuel1 map\" holds a number that is missing or no "
                                "number.\nNot loaded: \"Fuel1 map\", the maps and axes after it and the "
                                "parameter list.";
    // An unknown header shows the reader's own words over the stop, %2 standing for the header.
    const QString unknownHeader = "Tuntematon kartta\n" + stopped +
                                  "%3: the map header \"%2\" names no map the program reads.\nNot loaded: "
                                  "that map, the maps and axes after it and the parameter list.";
    // A file with no map block is no map file, whatever else it lacks.
    const QString noMap = stopped +
                          "1: no map was found in the file (no \"#MAP;\" line), and it ends without a "
                          "\"PARAMS\" line.\nNot loaded: %2.";
    const QString badOldBlock =
        stopped + "11: a row of \"old\" holds a number that is missing, no number or not "
                  "whole.\nNot loaded: \"old\", the maps and axes after it and the parameter list.";
    // A stop that leaves maps of the file not loaded names them before its stage.
    auto notLoaded = [](const QString& message, const QString& maps) {
        return QString(message).replace("%1\nStage ", "%1\nMaps the file holds that were not loaded, so left "
                                                      "not read whole: " +
                                                          maps + ".\nStage ");
    };
    const QString ignitionBlock = block("#MAP;Ignition1 map;1024", [](int i) { return i + 1; });
    const QString badCount =
        "\"Fuel1 map\" not loaded: its header on line 1 of the file, \"#MAP;Fuel1 map;999\", has "
        "the cell count \"999\", not 1024, 320 or 160; its block was passed over.";
    auto repeated = [](int line) {
        return QString("its header repeats on line %1 of the file, and the block after it was passed over")
            .arg(line);
    };
    struct Case {
        const char* name;
        QString text;
        int16_t stage;
        QString prompt; // "" none
        bool fuelRead;
    };
    const Case cases[] = {
        {"an empty file", "", 1, noMap.arg("%1", "the maps, the axes and the parameter list"), false},
        {"a data log", "12:00:01  3000      0.85      " + crlf + "12:00:02  3050      0.86      " + crlf, 1,
         noMap.arg("%1", "the maps, the axes and the parameter list"), false},
        {"axes but no map and no list", "#SECTORX; 1  2  3" + crlf, 1,
         noMap.arg("%1", "the maps and the parameter list"), false},
        // A map header with a count the reader does not know is named, its block passed over: the
        // load goes on (a header that names the same map again is passed over too).
        {"a bad first header", "#MAP;Fuel1 map;999" + crlf + fuelBlock, 11,
         "Tuntematon kartta\n" +
             QString(noList)
                 .replace("%1\nStage ", "%1\n" + badCount + " I" + repeated(2).mid(1) + ".\nStage ")
                 .arg("%1", "11"),
         false},
        {"a bad header after a block", fuelBlock + "#MAP;Fuel1 map;999" + crlf, 11,
         QString(noList)
             .replace("%1\nStage ", "%1\n\"Fuel1 map\" not read whole: " + repeated(34) + ".\nStage ")
             .arg("%1", "11"),
         true},
        {"a header of three parts that is no map", "a;b;c" + crlf, 1, unknownHeader.arg("%1", "a;b;c", "1"),
         false},
        {"a bad number in the first row", "#MAP;Fuel1 map;1024" + crlf + " 1  x  3" + crlf, 11,
         notLoaded(badFirstRow, "\"Fuel1 map\""), false},
        {"a first row cut short", "#MAP;Fuel1 map;1024" + crlf + " 1  2  3" + crlf, 11,
         notLoaded(badFirstRow, "\"Fuel1 map\""), false},
        {"a bad number in the first row, then another map",
         "#MAP;Fuel1 map;1024" + crlf + " 1  x  3" + crlf + ignitionBlock + "PARAMS" + crlf, 11,
         notLoaded(badFirstRow, "\"Fuel1 map\", \"Ignition1 map\""), false},
        {"a bad header before another map", "#MAP;Fuel1 map;999" + crlf + ignitionBlock + "PARAMS" + crlf, 0,
         "Tuntematon kartta\nThe map file was not loaded completely: %1\n" + badCount, false},
        {"a bad number in an older block", "#MAP;old;320" + crlf + oldRows(300, 20) + "x" + crlf, 11,
         badOldBlock, false},
        // Never rounded into the map: the older block stops there like a number that is none.
        {"a fraction in an older block", "#MAP;old;320" + crlf + oldRows(300, 20) + "12.7" + crlf, 11,
         badOldBlock, false},
        {"no parameter list after a block", fuelBlock + "#HWrev;4.056" + crlf, 11, noList.arg("%1", "11"),
         true},
        {"no parameter list and no block", "#HWrev;4,056" + crlf + "#SWtype;0" + crlf, 1,
         noMap.arg("%1", "the maps, the axes and the parameter list"), false},
        {"no parameter list after an older block", "#MAP;old;320" + crlf + oldRows(320, 20), 11,
         noList.arg("%1", "11"), false},
        {"an axis value that is no number", "#SECTORX; 1  2  zz" + crlf + "PARAMS" + crlf, 1,
         badAxis.arg("%1", "#SECTORX"), false},
        {"an axis line without values", "#SECTORY;" + crlf + "PARAMS" + crlf, 1,
         badAxis.arg("%1", "#SECTORY"), false},
        {"a file that begins with the list", "PARAMS" + crlf + "30#30#Abc#frmZorv2;TextBox;txtName;0" + crlf,
         0, "", false},
        {"a whole file", fuelBlock + "PARAMS" + crlf, 0, "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prompts.seen.clear();
        for (int i = 0; i < 1024; ++i)
            fMaps->fInjMap->setData(int16_t(i), 0);
        markMapsLoadedWhole();
        EXPECT_EQ(load(c.text), c.stage);
        // A map the file holds but did not load keeps no mark that would send its earlier cells.
        for (frmBaseMap2* editor : {fMaps->fInjMap.data(), fMaps->fIgnMap.data()})
            EXPECT_EQ(editor->readWhole(), !c.prompt.contains("\"" + editor->MapName() + "\""))
                << editor->MapName().toStdString();
        if (!c.prompt.isEmpty()) {
            ASSERT_EQ(prompts.seen.size(), 1u);
            EXPECT_EQ(prompts.seen[0].text, QString(c.prompt).replace("%1", openFileName));
            EXPECT_EQ(prompts.seen[0].buttons, MsgButtons::OK);
        } else {
            EXPECT_TRUE(prompts.seen.empty());
        }
        EXPECT_EQ(fMaps->fInjMap->Data(1023), c.fuelRead ? 1024 : 0);
    }
    EXPECT_EQ(eeImage[30].value, Value("Abc"));

    // A file that cannot be opened loads nothing and says why.
    prompts.seen.clear();
    openFileName = dir.filePath("missing.txt");
    EXPECT_EQ(loadMapFile(), 0);
    ASSERT_EQ(prompts.seen.size(), 1u);
    EXPECT_EQ(prompts.seen[0].text, "The map file was not loaded completely: " + openFileName +
                                        "\nStage 0: the file could not be opened (File not found).\n"
                                        "Not loaded: the maps, the axes and the parameter list.");
    EXPECT_EQ(prompts.seen[0].buttons, MsgButtons::OK);
}

TEST_P(MapFileTest, TheReaderTakesBlanksCommasCaseAndOlderBlocks) {
    openMapsWindow();
    for (int i = 0; i < 1024; ++i)
        fMaps->fIgnMap->setData(int16_t(i), 5);
    // Numbers split over lines and commas, a header in another case, a block for a map the
    // window lacks, older blocks, odd runs of blanks in the axis lines and a version with a
    // comma, which reads as two fields.
    QString rows;
    for (int i = 0; i < 1024; ++i)
        rows += QString::number(i % 300) + (i % 5 == 4 ? "," : i % 7 == 6 ? crlf : QStringLiteral("   "));
    QString axis;
    for (int k = 0; k < 32; ++k)
        axis += QString(k % 3 + 1, ' ') + QString::number(100 + k);
    const QString text = "#MAP;IGNITION1 MAP;1024" + crlf + rows + crlf +
                         block("#MAP;no such map;1024", [](int) { return 9; }) + "#MAP;old;320" + crlf +
                         oldRows(320, 20) + "#MAP;older;160" + crlf + oldRows(160, 16) + "#HWrev;4,056" +
                         crlf + "#SECTORX;" + axis + crlf + "#SECTORY;" + axis + "      " + crlf + "PARAMS" +
                         crlf;
    EXPECT_EQ(load(text), 0);
    // The block of a map the program does not have is named and passed over; it may be any map no
    // other block loaded, so none of those keeps its mark.
    const int unknownLine = int(text.split(crlf).indexOf("#MAP;no such map;1024")) + 1;
    ASSERT_EQ(prompts.seen.size(), 1u);
    EXPECT_EQ(
        prompts.seen[0].text,
        "Tuntematon kartta\nThe map file was not loaded completely: " + openFileName +
            QString("\nThe map header on line %1 of the file, \"#MAP;no such map;1024\", names a map the "
                    "program does not have; its block was passed over.\n")
                .arg(unknownLine) +
            "Maps no block of the file loaded, left not read whole, as a header that names no map may "
            "stand for them: \"Fuel1 map\", \"Fuel2 map\", \"Ignition2 map\", \"xMap0\", \"xMap1\", "
            "\"pwm map3\", \"pwm map4\".");
    for (MapEditor* editor : mapColl.editors())
        EXPECT_EQ(editor->readWhole(), editor == fMaps->fIgnMap) << editor->MapName().toStdString();
    for (int i = 0; i < 1024; ++i)
        ASSERT_EQ(fMaps->fIgnMap->Data(int16_t(i)), i % 300) << i;
    EXPECT_EQ(fuelMapIn[0], 1);
    EXPECT_EQ(fuelMapIn[159], 160) << "the 160-cell block came last";
    EXPECT_EQ(fuelMapIn[160], 161);
    EXPECT_EQ(fuelMapIn[319], 320);
    for (MapEditor* editor : mapColl.editors()) {
        EXPECT_EQ(editor->getSectorXItemValue(31), 131);
        EXPECT_EQ(editor->getSectorYItemValue(0), editor == fMaps->fInjMap ? 100 : 250);
    }
}

TEST_P(MapFileTest, CellsThatDoNotReadAfterTheFirstRowKeepTheirValues) {
    openMapsWindow();
    for (int i = 0; i < 1024; ++i)
        fMaps->fInjMap->setData(int16_t(i), 3);
    QString text = "#MAP;Fuel1 map;1024" + crlf;
    for (int i = 0; i < 20 * 32; ++i)
        text += (i == 100 ? QStringLiteral("x") : QString::number(i + 10)) + ' ';
    EXPECT_EQ(load(text), 11) << "the file ends inside the block";
    ASSERT_EQ(prompts.seen.size(), 1u);
    EXPECT_TRUE(prompts.seen[0].text.endsWith("Stage 11: the file ends without a \"PARAMS\" line.\n"
                                              "Not loaded: the parameter list."))
        << prompts.seen[0].text;
    EXPECT_EQ(fMaps->fInjMap->Data(99), 109);
    EXPECT_EQ(fMaps->fInjMap->Data(100), 3);
    EXPECT_EQ(fMaps->fInjMap->Data(101), 111);
    EXPECT_EQ(fMaps->fInjMap->Data(639), 649);
    EXPECT_EQ(fMaps->fInjMap->Data(640), 3);
}

// A block that does not give every cell (the file ends inside it, a cell that is no number) or
// an axis line short of its 32 values leaves the maps it reaches not read whole, so that no
// write sends them, and the load names each with how much of it came; a file that ends inside
// a block also names the maps after it that it did not load at all.
TEST_P(MapFileTest, AMapTheFileGivesInPartIsLeftNotReadWholeAndNamed) {
    openMapsWindow();
    auto cells = [](int i) { return i + 1; };
    const QString fuelBlock = block("#MAP;Fuel1 map;1024", cells);
    const QString ignitionBlock = block("#MAP;Ignition1 map;1024", cells);
    // The header and the first ten rows of Ignition1 map.
    const QString cutIgnition = ignitionBlock.split(crlf).mid(0, 11).join(crlf) + crlf;
    QString garbledFuel = fuelBlock;
    garbledFuel.replace(" 101 ", " 28x0 ");
    const QString list = "PARAMS" + crlf;
    const QString head = "The map file was not loaded completely: %1\n";
    const QString noNumber = "not taken, as it is no number: row 4, column 5 (line 5 of the file) \"28x0\".";
    struct Case {
        const char* name;
        QString text;
        int16_t stage;
        bool fuelWhole, ignitionWhole;
        QString prompt; // "" none
    };
    const Case cases[] = {
        {"the file ends inside a block", fuelBlock + cutIgnition, 11, true, false,
         head + "\"Ignition1 map\" not read whole: 320 of 1024 cells came from the file.\n"
                "Maps not loaded at all: \"Fuel2 map\", \"Ignition2 map\", \"xMap0\", \"xMap1\", "
                "\"pwm map3\", \"pwm map4\".\n"
                "Stage 11: the file ends without a \"PARAMS\" line.\nNot loaded: the parameter list."},
        {"a cell that is no number", garbledFuel + ignitionBlock + list, 0, false, true,
         head + "\"Fuel1 map\" not read whole: 1023 of 1024 cells came from the file; " + noNumber},
        {"a cell that is no number, then the file ends inside a block", garbledFuel + cutIgnition, 11, false,
         false,
         head + "\"Fuel1 map\" not read whole: 1023 of 1024 cells came from the file; " + noNumber +
             "\n"
             "\"Ignition1 map\" not read whole: 320 of 1024 cells came from the file.\n"
             "Maps not loaded at all: \"Fuel2 map\", \"Ignition2 map\", \"xMap0\", \"xMap1\", "
             "\"pwm map3\", \"pwm map4\".\n"
             "Stage 11: the file ends without a \"PARAMS\" line.\nNot loaded: the parameter list."},
        {"an RPM axis line short", fuelBlock + ignitionBlock + "#SECTORX; 1  2  3" + crlf + list, 0, false,
         false,
         head + "\"Fuel1 map\" not read whole: 3 of 32 RPM axis values came from the file.\n"
                "\"Ignition1 map\" not read whole: 3 of 32 RPM axis values came from the file."},
        {"a load axis line short", fuelBlock + ignitionBlock + "#SECTORY; 1  2" + crlf + list, 0, false, true,
         head + "\"Fuel1 map\" not read whole: 2 of 32 load axis values came from the file."},
        {"a whole file", fuelBlock + ignitionBlock + list, 0, true, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prompts.seen.clear();
        // The load decides, whatever the maps were.
        fMaps->fInjMap->setReadWhole(!c.fuelWhole);
        fMaps->fIgnMap->setReadWhole(!c.ignitionWhole);
        EXPECT_EQ(load(c.text), c.stage);
        EXPECT_EQ(fMaps->fInjMap->readWhole(), c.fuelWhole);
        EXPECT_EQ(fMaps->fIgnMap->readWhole(), c.ignitionWhole);
        if (c.prompt.isEmpty()) {
            EXPECT_TRUE(prompts.seen.empty());
            continue;
        }
        ASSERT_EQ(prompts.seen.size(), 1u);
        EXPECT_EQ(prompts.seen[0].text, QString(c.prompt).arg(openFileName));
        EXPECT_EQ(prompts.seen[0].buttons, MsgButtons::OK);
    }
    EXPECT_TRUE(fMaps->fInjMap2->readWhole()) << "a map the file does not hold keeps its mark";
}

// A damaged block (a row with values too many or too few, a row left out, a row split over two
// lines or two rows on one, a cell that is no number, a block cut short before a header with
// blanks before it, values run on over lines with some too many) keeps its damage to itself: each
// line of a block laid out in rows is its own row, so the other rows stand where the file puts
// them; values after the block's last cell are passed over, so the line after it is read for what
// it is and every later map loads. The damaged map is never marked read whole, so its send takes
// nothing, and the message names the map and the row. A note line, in a block or between blocks,
// and blanks around a header's fields harm no map; a header cut before its cell count leaves its
// own map not loaded and named, and every later map loads.
TEST_P(MapFileTest, ADamagedBlockKeepsItsDamageToItselfAndIsNeverSent) {
    openMapsWindow();
    host.port.setPortOpen(true);
    fMaps->show();
    const std::vector<MapEditor*> editors = mapColl.editors();
    ASSERT_EQ(editors.size(), 8u);
    // Each map's numbers apart from every other's: Fuel1 1000.., the other 16-bit maps 10000 k..,
    // the 8-bit maps below 200.
    auto cell = [](size_t k, int i) {
        return k == 0 ? 1000 + i : k < 4 ? 10000 * int(k) + i : (i + int(k)) % 200;
    };
    // The lines of a map's block, each the values it holds.
    using Lines = std::vector<std::vector<int>>;
    auto wholeLines = [&](size_t k) {
        Lines lines(32);
        for (int i = 0; i < 1024; ++i)
            lines[size_t(i / 32)].push_back(cell(k, i));
        return lines;
    };
    QString axis;
    for (int k = 0; k < 32; ++k)
        axis += " " + QString::number(700 + k) + " ";
    // "row 6 (line 7 of the file) holds ..." of Fuel1's block, which comes first.
    auto fuelRow = [](int row, const QString& holds) {
        return QString("row %1 (line %2 of the file) holds %3").arg(row).arg(row + 1).arg(holds);
    };
    const QString fuel = "\"Fuel1 map\" not read whole: ";
    struct Case {
        const char* name;
        std::function<void(std::vector<Lines>&)> damage; // changes the lines of the eight blocks
        QStringList said;                                // the message's lines after its first
        size_t blocks = 8;                               // the file holds the blocks of the first maps
        bool runOn = false;                              // Fuel1's values run on over lines of 7
        std::map<size_t, QString> indent{};              // blanks before a block's header
        QString before{};                                // text before the blocks
        QString heading{};                               // the message's line before its first
        bool axis = false;                               // an RPM axis line follows the blocks
        // Changes the file's lines (from 0; map k's header is line 33 k) after they are written.
        std::function<void(QStringList&)> edit{};
        std::map<size_t, std::vector<int>> keep{}; // cells (all of a map: none given) that keep theirs
    };
    // A map's row (from 1) as the file writes it.
    auto rowText = [&](size_t k, int row, int from = 0, int to = 32) {
        QString text;
        for (int j = from; j < to; ++j)
            text += " " + QString::number(cell(k, 32 * (row - 1) + j)) + " ";
        return text;
    };
    auto header = [&](size_t k) { return 33 * int(k); };
    auto extra = [](size_t k, size_t row, std::vector<int> values) {
        return
            [=](std::vector<Lines>& b) { b[k][row].insert(b[k][row].end(), values.begin(), values.end()); };
    };
    auto cut = [](size_t k, size_t row) { return [=](std::vector<Lines>& b) { b[k][row].resize(20); }; };
    const Case cases[] = {
        {.name = "a middle row with a value too many",
         .damage = extra(0, 5, {900}),
         .said = {fuel + fuelRow(6, "33 values, not 32: 1 value after its 32nd not taken.")}},
        {.name = "a middle row with three values too many",
         .damage = extra(0, 5, {900, 901, 902}),
         .said = {fuel + fuelRow(6, "35 values, not 32: 3 values after its 32nd not taken.")}},
        {.name = "the last row with a value too many",
         .damage = extra(0, 31, {900}),
         .said = {fuel + fuelRow(32, "33 values, not 32: 1 value after its 32nd not taken.")}},
        {.name = "the last row with three values too many",
         .damage = extra(0, 31, {900, 901, 902}),
         .said = {fuel + fuelRow(32, "35 values, not 32: 3 values after its 32nd not taken.")}},
        {.name = "a middle row cut short",
         .damage = cut(0, 5),
         .said = {fuel + "1012 of 1024 cells came from the file; " +
                  fuelRow(6, "20 values, not 32: its last 12 cells keep their values.")}},
        {.name = "a row left out",
         .damage = [](std::vector<Lines>& b) { b[0].erase(b[0].begin() + 10); },
         .said = {fuel +
                  "992 of 1024 cells came from the file; the block holds 31 of its 32 rows: row 32 keeps "
                  "its values, and the rows after a row left out stand a row too high."}},
        {.name = "a short block before a header with blanks before it",
         .damage = [](std::vector<Lines>& b) { b[0].resize(20); },
         .said = {fuel +
                  "640 of 1024 cells came from the file; the block holds 20 of its 32 rows: rows 21 to 32 "
                  "keep their values, and the rows after a row left out stand a row too high."},
         .indent = {{1, "  "}}},
        {.name = "a short block before a header with a tab before it",
         .damage = [](std::vector<Lines>& b) { b[0].resize(20); },
         .said = {fuel +
                  "640 of 1024 cells came from the file; the block holds 20 of its 32 rows: rows 21 to 32 "
                  "keep their values, and the rows after a row left out stand a row too high."},
         .indent = {{1, "\t"}}},
        {.name = "Fuel1 and the last row of Fuel2 cut short",
         .damage =
             [&](std::vector<Lines>& b) {
                 cut(0, 5)(b);
                 cut(2, 31)(b);
             },
         .said =
             {fuel + "1012 of 1024 cells came from the file; " +
                  fuelRow(6, "20 values, not 32: its last 12 cells keep their values."),
              "\"Fuel2 map\" not read whole: 1012 of 1024 cells came from the file; row 32 (line 99 of the "
              "file) holds 20 values, not 32: its last 12 cells keep their values."}},
        {.name = "the last block's last row cut short before the list",
         .damage = cut(1, 31),
         .said =
             {"\"Ignition1 map\" not read whole: 1012 of 1024 cells came from the file; row 32 (line 66 of "
              "the file) holds 20 values, not 32: its last 12 cells keep their values."},
         .blocks = 2},
        {.name = "the last block's last row cut short before an axis line",
         .damage = cut(0, 31),
         .said = {fuel + "1012 of 1024 cells came from the file; " +
                  fuelRow(32, "20 values, not 32: its last 12 cells keep their values.")},
         .blocks = 1,
         .axis = true},
        {.name = "values run on over lines, three too many",
         .damage = extra(0, 31, {900, 901, 902}),
         .said = {fuel + "3 values after its last cell not taken."},
         .runOn = true},
        {.name = "an older block with two values too many before the maps",
         .damage = [](std::vector<Lines>&) {},
         .said = {"\"old\" (a block of 320 cells): 2 values after its last cell not taken."},
         .before = "#MAP;old;320" + crlf + oldRows(320, 20).chopped(2) + " 7 8" + crlf},
        {.name = "a note line inside a block",
         .damage = [](std::vector<Lines>&) {},
         .said = {},
         .edit = [](QStringList& l) { l.insert(11, "# richer at 2400 rpm, 17.12."); }},
        {.name = "a note line between blocks",
         .damage = [](std::vector<Lines>&) {},
         .said = {},
         .edit = [&](QStringList& l) { l.insert(header(1), "  # Ignition1 from the dyno; 3.1."); }},
        {.name = "a note line before the first block",
         .damage = [](std::vector<Lines>&) {},
         .said = {},
         .edit = [](QStringList& l) { l.insert(0, "# car 7, E85"); }},
        {.name = "a note line inside a block with a row cut short",
         .damage = cut(0, 5),
         .said = {fuel + "1012 of 1024 cells came from the file; " +
                  fuelRow(6, "20 values, not 32: its last 12 cells keep their values") +
                  "; line 12 of the file passed over, as no row of numbers."},
         .edit = [](QStringList& l) { l.insert(11, "# richer at 2400 rpm, 17.12."); }},
        {.name = "a header cut before its size",
         .damage = [](std::vector<Lines>&) {},
         .said = {"\"Fuel2 map\" not loaded: its header on line 67 of the file, \"#MAP;Fuel2 map\", has no "
                  "cell count; its block was passed over."},
         .edit = [&](QStringList& l) { l[header(2)] = "#MAP;Fuel2 map"; },
         .keep = {{2, {}}}},
        {.name = "a header with a blank after its size",
         .damage = [](std::vector<Lines>&) {},
         .said = {},
         .edit = [&](QStringList& l) { l[header(1)] = "#MAP;Ignition1 map;1024 "; }},
        {.name = "a header with blanks and tabs around its fields",
         .damage = [](std::vector<Lines>&) {},
         .said = {},
         .edit = [&](QStringList& l) { l[header(3)] = " #MAP ;\tIgnition2 map  ; 1024\t"; }},
        {.name = "a row split over two lines",
         .damage = [](std::vector<Lines>&) {},
         .said = {fuel + "row 6 is split over lines 7 and 8 of the file."},
         .edit =
             [&](QStringList& l) {
                 l[6] = rowText(0, 6, 0, 20);
                 l.insert(7, rowText(0, 6, 20, 32));
             }},
        {.name = "two rows on one line",
         .damage = [](std::vector<Lines>&) {},
         .said = {fuel + "rows 6 and 7 stand on one line (line 7 of the file)."},
         .edit =
             [&](QStringList& l) {
                 l[6] += l[7];
                 l.removeAt(7);
             }},
        {.name = "a cell that is no number",
         .damage = [](std::vector<Lines>&) {},
         .said = {fuel +
                  "1023 of 1024 cells came from the file; not taken, as it is no number: row 4, column 5 "
                  "(line 5 of the file) \"12x\"."},
         .edit = [&](QStringList& l) { l[4].replace(" " + QString::number(cell(0, 100)) + " ", " 12x "); },
         .keep = {{0, {100}}}},
        // A map header in any case and with blanks in its label is a header, the first block's too.
        {.name = "a first header in small letters",
         .damage = [](std::vector<Lines>&) {},
         .said = {},
         .edit = [&](QStringList& l) { l[header(0)] = "#map;Fuel1 map;1024"; }},
        {.name = "a header with a blank inside its label",
         .damage = [](std::vector<Lines>&) {},
         .said = {},
         .edit = [&](QStringList& l) { l[header(2)] = "# MAP;Fuel2 map;1024"; }},
        // A header that names no map: its block may be any map's that no block loaded.
        {.name = "a header that lost its name",
         .damage = [](std::vector<Lines>&) {},
         .said =
             {"The map header on line 100 of the file, \"#MAP;;1024\", names no map; its block was passed "
              "over.",
              "Maps no block of the file loaded, left not read whole, as a header that names no map may "
              "stand for them: \"Ignition2 map\"."},
         .heading = "Tuntematon kartta",
         .edit = [&](QStringList& l) { l[header(3)] = "#MAP;;1024"; },
         .keep = {{3, {}}}},
        {.name = "a header whose count is cut short",
         .damage = [](std::vector<Lines>&) {},
         .said =
             {"\"Fuel2 map\" not loaded: its header on line 67 of the file, \"#MAP;Fuel2 map;10\", has the "
              "cell count \"10\", not 1024, 320 or 160; its block was passed over."},
         .heading = "Tuntematon kartta",
         .edit = [&](QStringList& l) { l[header(2)] = "#MAP;Fuel2 map;10"; },
         .keep = {{2, {}}}},
        // Which of two blocks of one map the file means cannot be known: the later is passed over
        // and the map is left not read whole.
        {.name = "a header line repeated",
         .damage = [](std::vector<Lines>&) {},
         .said =
             {"\"Ignition1 map\" not read whole: 0 of 1024 cells came from the file; its header repeats on "
              "line 35 of the file, and the block after it was passed over."},
         .edit = [&](QStringList& l) { l.insert(header(1), l[header(1)]); },
         .keep = {{1, {}}}},
        {.name = "a note holding PARAM before the first block",
         .damage = [](std::vector<Lines>&) {},
         .said = {},
         .edit = [](QStringList& l) { l.insert(0, "# PARAMS as tuned for E85, PARAM 7; see below"); }},
        // Two short rows are the rows they stand for, not one row split over their lines.
        {.name = "two neighbouring short rows whose values add up to 32",
         .damage =
             [](std::vector<Lines>& b) {
                 b[0][5].resize(20);
                 b[0][6].resize(12);
             },
         .said = {fuel + "992 of 1024 cells came from the file; " +
                  fuelRow(6, "20 values, not 32: its last 12 cells keep their values") + "; " +
                  fuelRow(7, "12 values, not 32: its last 20 cells keep their values.")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Lines> lines;
        for (size_t k = 0; k < c.blocks; ++k)
            lines.push_back(wholeLines(k));
        c.damage(lines);
        QString text = c.before;
        for (size_t k = 0; k < c.blocks; ++k) {
            const auto indent = c.indent.find(k);
            text += (indent == c.indent.end() ? QString() : indent->second) + "#MAP;" +
                    editors[k]->MapName() + ";1024" + crlf;
            std::vector<int> values;
            for (const std::vector<int>& line : lines[k])
                values.insert(values.end(), line.begin(), line.end());
            if (k == 0 && c.runOn) {
                for (size_t i = 0; i < values.size(); ++i)
                    text += QString::number(values[i]) + (i % 7 == 6 ? crlf : QStringLiteral(" "));
                text += crlf;
                continue;
            }
            for (const std::vector<int>& line : lines[k]) {
                for (int value : line)
                    text += " " + QString::number(value) + " ";
                text += crlf;
            }
        }
        if (c.axis) text += "#SECTORX;" + axis + crlf;
        text += "PARAMS" + crlf + "30#30#Abc#frmZorv2;TextBox;txtName;0" + crlf;
        if (c.edit) {
            QStringList fileLines = text.split(crlf);
            c.edit(fileLines);
            text = fileLines.join(crlf);
        }

        prompts.seen.clear();
        markMapsLoadedWhole();
        eeImage[30] = eeImageEntry();
        fuelMapIn[319] = 0;
        for (MapEditor* editor : editors) {
            for (int i = 0; i < 1024; ++i)
                editor->setData(int16_t(i), 3);
            for (int k = 0; k < 32; ++k)
                editor->MapXItemValue(k, 500);
        }
        EXPECT_EQ(load(text), 0);
        if (c.said.isEmpty()) {
            EXPECT_TRUE(prompts.seen.empty()) << prompts.seen[0].text;
        } else {
            ASSERT_EQ(prompts.seen.size(), 1u);
            EXPECT_EQ(prompts.seen[0].text,
                      QStringList((c.heading.isEmpty() ? QStringList() : QStringList{c.heading}) +
                                  QStringList{"The map file was not loaded completely: " + openFileName} +
                                  c.said)
                          .join('\n'));
        }
        EXPECT_EQ(eeImage[30].value, Value("Abc")) << "the parameter list is read";
        EXPECT_EQ(editors[0]->getSectorXItemValue(31), c.axis ? 731 : 500);
        if (!c.before.isEmpty()) {
            EXPECT_EQ(fuelMapIn[319], 320);
        }
        for (size_t k = 0; k < 8; ++k) {
            SCOPED_TRACE(editors[k]->MapName().toStdString());
            // Where the file puts each cell's value: a line to a row, or one run over the lines.
            std::vector<int> want(1024, 3);
            if (k < c.blocks && k == 0 && c.runOn) {
                std::vector<int> values;
                for (const std::vector<int>& line : lines[k])
                    values.insert(values.end(), line.begin(), line.end());
                for (size_t i = 0; i < 1024 && i < values.size(); ++i)
                    want[i] = values[i];
            } else if (k < c.blocks) {
                for (size_t r = 0; r < 32 && r < lines[k].size(); ++r)
                    for (size_t j = 0; j < 32 && j < lines[k][r].size(); ++j)
                        want[32 * r + j] = lines[k][r][j];
            }
            if (const auto kept = c.keep.find(k); kept != c.keep.end()) {
                if (kept->second.empty()) want.assign(1024, 3);
                for (int i : kept->second)
                    want[size_t(i)] = 3;
            }
            // The first cell that differs, if any, with what it holds: the other cases still run.
            size_t i = 0;
            while (i < 1024 && editors[k]->Data(int16_t(i)) == want[i])
                ++i;
            if (i < 1024)
                ADD_FAILURE() << "cell " << i << " holds " << editors[k]->Data(int16_t(i)) << ", not "
                              << want[i];
            const bool damaged =
                k < c.blocks && (c.said.join('\n').contains("\"" + editors[k]->MapName() + "\""));
            EXPECT_EQ(editors[k]->readWhole(), !damaged);
        }
        // The damaged map's send refuses it: no cell goes out.
        const auto damaged = std::find_if(fMaps->parColl.begin(), fMaps->parColl.end(),
                                          [](frmBaseMap2* editor) { return !editor->readWhole(); });
        if (damaged == fMaps->parColl.end()) continue;
        prompts.seen.clear();
        takeSentFrames(host.port);
        (*damaged)->imgVie->click();
        for (const ecusim::Frame& f : takeSentFrames(host.port))
            EXPECT_NE(f.command, reqMapCellWrite);
        ASSERT_TRUE(runQueuedPrompts());
        EXPECT_EQ(prompts.takeMessages(),
                  QStringList{(*damaged)->MapName() + " not sent: " + mapNotReadWholeText});
    }
}

// A number a cell cannot hold, one its map's send would refuse (outside 0..65535 on the 16-bit
// maps, 0..255 on the 8-bit ones, whatever their scaling) or a fraction (raw values are whole:
// rounded, the cell would hold what the file does not), is not taken: the cell keeps its value,
// the map is left not read whole (a save then says so), and the load's message names the cell
// by its breakpoints and the number.
TEST_P(MapFileTest, NumbersACellCannotHoldAreNotTakenAndNamed) {
    openMapsWindow();
    struct Case {
        QPointer<frmBaseMap2> frmMaps_V4::*map;
        QStringList bad;        // row 2 from column 0 on
        std::vector<int> edges; // the cells after them: what the map can hold at its ends
    };
    // In the collection's order, as the message names the maps.
    const Case cases[] = {
        {&frmMaps_V4::fInjMap, {"99999999", "-5", "70000", "65536", "-1", "65535.5", "12.7"}, {0, 65535}},
        {&frmMaps_V4::fIgnMap, {"4294967296", "-32768", "65536", "2.5", "0.1"}, {65535, 0}},
        {&frmMaps_V4::f8bitMap1, {"256", "-1", "65535", "255.5", "2.5", "1e-3"}, {255, 0}},
        // More than a message names: the first ten and a count.
        {&frmMaps_V4::f8bitMap2, QStringList(12, "300"), {255}},
        {&frmMaps_V4::f8bitMap3, {"256", "1000", "-5"}, {0, 255}},
    };
    // Every map's row 2 holds its bad numbers and edges, every other cell 1; maps without a
    // case have no bad number.
    QString text;
    for (frmBaseMap2* editor : fMaps->parColl) {
        QStringList row2;
        for (const Case& c : cases)
            if (fMaps->*c.map == editor) {
                row2 = c.bad;
                for (int v : c.edges)
                    row2 << QString::number(v);
            }
        text += "#MAP;" + editor->MapName() + ";1024" + crlf;
        for (int r = 0; r < 32; ++r) {
            for (int j = 0; j < 32; ++j)
                text += (r == 2 && j < row2.size() ? row2[j] : QStringLiteral("1")) + ' ';
            text += crlf;
        }
    }
    text += "PARAMS" + crlf;
    std::map<frmBaseMap2*, QStringList> shown;
    for (frmBaseMap2* editor : fMaps->parColl) {
        for (int i = 0; i < 1024; ++i)
            editor->setData(int16_t(i), 7);
        editor->populateFuelOUT();
        for (int j = 0; j < 32; ++j)
            shown[editor] << editor->fg->TextMatrix(3, j + 1);
    }

    EXPECT_EQ(load(text), 0);
    QString message = "The map file was not loaded completely: " + openFileName;
    QStringList notWhole;
    for (const Case& c : cases) {
        frmBaseMap2& editor = *(fMaps->*c.map);
        SCOPED_TRACE(editor.MapName().toStdString());
        QStringList named;
        for (int j = 0; j < c.bad.size(); ++j) {
            EXPECT_EQ(editor.Data(int16_t(64 + j)), 7) << j;
            EXPECT_EQ(editor.fg->TextMatrix(3, j + 1), shown[&editor][j]) << "the grid keeps what it showed";
            if (j < 10)
                named << QString("the cell at load 750, %1 rpm \"%2\"").arg(100 * (j + 1)).arg(c.bad[j]);
        }
        for (size_t e = 0; e < c.edges.size(); ++e)
            EXPECT_EQ(editor.Data(int16_t(64 + c.bad.size() + e)), c.edges[e]);
        EXPECT_FALSE(editor.readWhole());
        message += QString("\n\"%1\" not read whole: %2 of 1024 cells came from the file; not taken, as the "
                           "map cannot hold them: %3%4.")
                       .arg(editor.MapName())
                       .arg(1024 - c.bad.size())
                       .arg(named.join(", "))
                       .arg(c.bad.size() > 10 ? QString(", and %1 more").arg(c.bad.size() - 10) : QString());
        notWhole << editor.MapName();
    }
    ASSERT_EQ(prompts.seen.size(), 1u);
    EXPECT_EQ(prompts.seen[0].text.toStdString(), message.toStdString());
    for (frmBaseMap2* editor : fMaps->parColl) {
        SCOPED_TRACE(editor->MapName().toStdString());
        EXPECT_EQ(editor->readWhole(), !notWhole.contains(editor->MapName()));
        // No cell holds what its map cannot send.
        for (int i = 0; i < 1024; ++i)
            EXPECT_NO_THROW(editor->mapData().cellWriteRaw(i)) << i;
    }

    // A save knows: the file marks them, and the save says so.
    prompts.seen.clear();
    saveMapFile();
    ASSERT_EQ(prompts.seen.size(), 1u);
    EXPECT_EQ(prompts.seen[0].text, savedNotWholeText(saveFileName, notWhole));
}

// An axis value the axis editor would not write (not a whole number 0..65535) is not taken:
// the breakpoint keeps what it showed on every map the line goes to, the maps the axis reaches
// are left not read whole with the axis not known, and the message names the value. Saved
// again, the axis holds what was shown, not 0.
TEST_P(MapFileTest, AxisValuesNoMapCanHoldAreNotTakenAndNamed) {
    openMapsWindow();
    auto axisLine = [](const QString& label, int first, int step, const std::map<int, QString>& bad) {
        QString line = label;
        for (int k = 0; k < 32; ++k)
            line += "  " + (bad.count(k) ? bad.at(k) : QString::number(first + step * k));
        return line + crlf;
    };
    const QString text = block("#MAP;Fuel1 map;1024", [](int) { return 1; }) +
                         block("#MAP;xMap0;1024", [](int) { return 1; }) +
                         axisLine("#SECTORX;", 1000, 100, {{5, "70000"}, {7, "-1"}, {9, "4294967296"}}) +
                         "#SECTORXMAP;Fuel1 map" + crlf + axisLine("#SECTORY;", 100, 10, {{1, "65536"}}) +
                         "#SECTORYMAP;Fuel1 map" + crlf + "PARAMS" + crlf;
    EXPECT_EQ(load(text), 0);
    const QString refused = " is not a whole number 0..65535";
    ASSERT_EQ(prompts.seen.size(), 1u);
    EXPECT_EQ(prompts.seen[0].text,
              "The map file was not loaded completely: " + openFileName +
                  "\n\"Fuel1 map\" not read whole: 29 of 32 RPM axis values, 31 of 32 load axis values came "
                  "from the file.\n\"xMap0\" not read whole: 29 of 32 RPM axis values came from the file.\n"
                  "Axis values no map can hold, not taken: RPM axis value 6: \"70000\"" +
                  refused + ", RPM axis value 8: \"-1\"" + refused + ", RPM axis value 10: \"4294967296\"" +
                  refused + ", load axis value 2: \"65536\"" + refused + ".");
    for (frmBaseMap2* editor : fMaps->parColl) {
        SCOPED_TRACE(editor->MapName().toStdString());
        for (int k : {5, 7, 9}) {
            EXPECT_EQ(editor->fg->TextMatrix(0, k + 1), QString::number(100 * k + 100));
            EXPECT_EQ(editor->getSectorXItemValue(int16_t(k)), 100 * k + 100);
        }
        EXPECT_EQ(editor->getSectorXItemValue(6), 1600);
        EXPECT_FALSE(editor->axisKnown(rpmAxisKind));
    }
    frmBaseMap2& fuel = *fMaps->fInjMap;
    EXPECT_EQ(fuel.fg->TextMatrix(2, 0), "500");
    EXPECT_EQ(fuel.getSectorYItemValue(1), 500);
    EXPECT_EQ(fuel.getSectorYItemValue(2), 120);
    EXPECT_FALSE(fuel.axisKnown(loadAxisKind));
    EXPECT_FALSE(fuel.readWhole());
    EXPECT_FALSE(fMaps->f8bitMap1->readWhole());
    EXPECT_TRUE(fMaps->fIgnMap->readWhole()) << "no block of it in the file";
}

// A fraction in an axis line is never rounded into a breakpoint. Where "." is the decimal
// separator it is a number no axis can hold, not taken and named; where it is "," the text is no
// number, and the load stops at the line and says so.
TEST_P(MapFileTest, AnAxisValueWithAFractionIsNotRoundedIntoTheAxis) {
    openMapsWindow();
    QString axis = "#SECTORX;";
    for (int k = 0; k < 32; ++k)
        axis += "  " + (k == 15 ? QStringLiteral("2500.5") : QString::number(1000 + 100 * k));
    const QString text = block("#MAP;Fuel1 map;1024", [](int) { return 1; }) + axis + crlf +
                         "#SECTORXMAP;Fuel1 map" + crlf + "PARAMS" + crlf;
    const QString head = "The map file was not loaded completely: " + openFileName + "\n";
    const bool dot = systemDecimalPoint() == '.';
    EXPECT_EQ(load(text), dot ? 0 : 11);
    ASSERT_EQ(prompts.seen.size(), 1u);
    EXPECT_EQ(prompts.seen[0].text,
              dot ? head + "\"Fuel1 map\" not read whole: 31 of 32 RPM axis values came from the file.\n"
                           "Axis values no map can hold, not taken: RPM axis value 16: \"2500.5\" is not a "
                           "whole number 0..65535."
                  : head + "\"Fuel1 map\" not read whole: 0 of 32 RPM axis values came from the file.\n"
                           "Stage 11: the axis line \"#SECTORX;\" could not be read.\nNot loaded: that axis, "
                           "the lines after it and the parameter list.");
    for (frmBaseMap2* editor : fMaps->parColl) {
        SCOPED_TRACE(editor->MapName().toStdString());
        EXPECT_EQ(editor->fg->TextMatrix(0, 16), "1600") << "the breakpoint keeps what it showed";
        EXPECT_EQ(editor->getSectorXItemValue(15), 1600);
        EXPECT_EQ(editor->getSectorXItemValue(16), dot ? 2600 : 1700);
        EXPECT_FALSE(editor->axisKnown(rpmAxisKind));
    }
    EXPECT_FALSE(fMaps->fInjMap->readWhole());
}

// The ECU's breakpoints are unsigned words: one above 32767 is saved as it is, loaded back as it
// was, and known to be the ECU's on the map it was saved from, so the axis editor writes it
// back unchanged.
TEST_P(MapFileTest, BreakpointsAboveASignedWordComeBackAsTheyWere) {
    openMapsWindow();
    const std::vector<int> high = {32767, 32768, 40000, 65535, 0, 1};
    auto rpm = [&](int k) { return k < int(high.size()) ? high[size_t(k)] : 1000 * k; };
    auto load = [&](int k) { return k >= 26 ? high[size_t(31 - k)] : 30000 + 100 * k; };
    // As the ECU's answers give them, to the first fuel map and (the RPM axis) its 8-bit twin.
    for (int k = 0; k < 32; ++k) {
        for (frmBaseMap2* editor : {fMaps->fInjMap.data(), fMaps->f8bitMap1.data()})
            editor->MapXItemValue(k, rpm(k));
        fMaps->fInjMap->MapYItemValue(k, load(k));
    }
    ASSERT_TRUE(fMaps->fInjMap->axisKnown(rpmAxisKind) && fMaps->fInjMap->axisKnown(loadAxisKind));
    saveMapFile();
    ASSERT_TRUE(prompts.seen.empty());
    const QStringList lines = QString::fromLatin1(fileBytes(saveFileName)).split(crlf);
    auto line = [&](const QString& label) {
        const auto at =
            std::find_if(lines.begin(), lines.end(), [&](const QString& l) { return l.startsWith(label); });
        return at == lines.end() ? QString() : *at;
    };
    EXPECT_TRUE(line("#SECTORX;").startsWith("#SECTORX; 32767  32768  40000  65535  0  1  6000 "))
        << line("#SECTORX;");
    EXPECT_TRUE(line("#SECTORY;").endsWith(" 1  0  65535  40000  32768  32767 ")) << line("#SECTORY;");
    EXPECT_EQ(line("#SECTORXMAP;"), "#SECTORXMAP;Fuel1 map");
    EXPECT_EQ(line("#SECTORYMAP;"), "#SECTORYMAP;Fuel1 map");

    openMapsWindow();
    EXPECT_EQ(loadMapFile(), 0);
    EXPECT_TRUE(prompts.seen.empty()) << prompts.seen[0].text;
    frmBaseMap2& fuel = *fMaps->fInjMap;
    for (int k = 0; k < 32; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(fuel.getSectorXItemValue(int16_t(k)), rpm(k));
        EXPECT_EQ(fuel.getSectorYItemValue(int16_t(k)), load(k));
        EXPECT_EQ(fuel.fg->TextMatrix(0, k + 1), QString::number(rpm(k)));
        EXPECT_EQ(fuel.fg->TextMatrix(k + 1, 0), QString::number(load(k)));
    }
    EXPECT_TRUE(fuel.axisKnown(rpmAxisKind));
    EXPECT_TRUE(fuel.axisKnown(loadAxisKind));

    // What the axis editor opened on it would write: the ECU's words, high first.
    const std::unique_ptr<frmSectorChange> dialog(fuel.btnSectors_Click());
    host.port.setPortOpen(true);
    RecordingPacer pacer(&host.port);
    takeSentFrames(host.port);
    EXPECT_TRUE(dialog->btnWrite_Click());
    std::vector<std::pair<int, int>> words; // offset, value
    for (const ecusim::Frame& f : takeSentFrames(host.port))
        if (f.command == reqParamWrite && f.data.size() == 6)
            words.push_back({f.data[0] | f.data[1] << 8, f.data[4] << 8 | f.data[5]});
    ASSERT_EQ(words.size(), 64u);
    for (int k = 0; k < 32; ++k) {
        EXPECT_EQ(words[size_t(k)], std::make_pair(12048 + 2 * k, rpm(k)));
        EXPECT_EQ(words[size_t(32 + k)], std::make_pair(12112 + 2 * k, load(k)));
    }
}

// As the user loads a damaged file through a map tab's load picture: a Fuel1 row
// "99999999 -5 70000" leaves those cells showing what they showed, one message names them, the
// rest of the map comes, and the map is not sent afterwards.
TEST_P(MapFileTest, TheMapsWindowsLoadKeepsWhatTheGridShowedWhereTheFileHoldsTooMuch) {
    openMapsWindow();
    host.port.setPortOpen(true);
    fMaps->show();
    frmBaseMap2& fuel = *fMaps->fInjMap;
    for (int i = 0; i < 1024; ++i)
        fuel.setData(int16_t(i), 3000);
    fuel.populateFuelOUT();
    QString text = block("#MAP;Fuel1 map;1024", [](int) { return 1500; }) + "PARAMS" + crlf;
    text.replace(QRegularExpression("^(#MAP;Fuel1 map;1024\r\n)1500 1500 1500 "), "\\1 99999999 -5 70000 ");
    ASSERT_TRUE(text.contains(" 99999999 -5 70000 1500 "));
    const QString path = dir.filePath("damaged.txt");
    writeBytes(path, text.toLatin1());

    prompts.pushText(path);
    fuel.imgLoad->click();
    ASSERT_FALSE(prompts.seen.empty());
    EXPECT_EQ(prompts.seen[0].kind, PromptKind::OpenFile);
    EXPECT_EQ(prompts.takeMessages(),
              QStringList{"The map file was not loaded completely: " + path +
                          "\n\"Fuel1 map\" not read whole: 1021 of 1024 cells came from the file; not taken, "
                          "as the map cannot hold them: the cell at load 250, 100 rpm \"99999999\", the cell "
                          "at load 250, 200 rpm \"-5\", the cell at load 250, 300 rpm \"70000\"."});
    for (int col : {1, 2, 3})
        EXPECT_EQ(fuel.fg->TextMatrix(1, col), local("3")) << col;
    EXPECT_EQ(fuel.fg->TextMatrix(1, 4), local("1.5"));
    EXPECT_EQ(fuel.fg->TextMatrix(32, 32), local("1.5"));

    // The map's send refuses it rather than sending the file's cells with the old ones.
    fuel.imgVie->click();
    for (const ecusim::Frame& f : takeSentFrames(host.port))
        EXPECT_NE(f.command, reqMapCellWrite);
    ASSERT_TRUE(runQueuedPrompts());
    EXPECT_EQ(prompts.takeMessages(), QStringList{"Fuel1 map not sent: " + mapNotReadWholeText});
}

// After a "Read ALL", which reads every map but "pwm map4", a save and a load keep that map
// marked not read whole and say in their messages where it is read.
TEST_P(MapFileTest, TheMessagesOfAMapReadAllDoesNotReadSayWhereItIsRead) {
    openMapsWindow();
    fMaps->f8bitMap4->setReadWhole(false);
    const QString note = "\"Read ALL\" does not read \"pwm map4\"; the read button of its tab "
                         "\"map_8bit_3\" does.";
    saveMapFile();
    ASSERT_EQ(prompts.seen.size(), 1u);
    EXPECT_EQ(prompts.seen[0].text,
              "Saved " + saveFileName +
                  ", but not read whole from the ECU: \"pwm map4\". The file says so: "
                  "loaded from it, they stay not read whole and are not sent until read "
                  "again. " +
                  note);
    prompts.seen.clear();
    EXPECT_EQ(loadMapFile(), 0);
    ASSERT_EQ(prompts.seen.size(), 1u);
    EXPECT_EQ(prompts.seen[0].text, "The map file was not loaded completely: " + openFileName +
                                        "\n\"pwm map4\" not read whole: it was saved not read whole from the "
                                        "ECU. " +
                                        note);
    EXPECT_FALSE(fMaps->f8bitMap4->readWhole()) << "the mark stays";
    EXPECT_TRUE(fMaps->f8bitMap3->readWhole());
    // A map "Read ALL" reads gets no such note.
    EXPECT_EQ(frmMaps_V4::notReadByReadAllText({"Fuel1 map", "pwm map3"}), "");
}

TEST_P(MapFileTest, ParameterLinesAreFiledUnderTheirIndex) {
    eeImage[7] = {Value("old"), "keep", 7, false};
    const QString text = QStringList{"PARAMS",
                                     "39999#0#3#SW_TYPE",
                                     "",
                                     "8#8#only value",
                                     "abc#1#2#d",
                                     "40001#0#5#x",
                                     "12#12#2500#frmVlk4GenPar;TextBox;txtGen;0",
                                     "13#13###two#hashes#frmX;Label;lbl;null",
                                     ""}
                             .join(crlf);
    EXPECT_EQ(load(text), 0);
    EXPECT_EQ(eeImage[39999].value, Value("3"));
    EXPECT_EQ(eeImage[39999].descriptor, "SW_TYPE");
    EXPECT_EQ(eeImage[0].value, Value());
    EXPECT_EQ(eeImage[7].value, Value("old"));
    EXPECT_EQ(eeImage[8].value, Value("only value"));
    EXPECT_TRUE(eeImage[8].descriptor.isEmpty());
    EXPECT_EQ(eeImage[1].value, Value());
    EXPECT_EQ(eeImage[12].value, Value("2500"));
    ASSERT_TRUE(txtGen);
    EXPECT_EQ(txtGen->text(), local("2.5"));
    EXPECT_EQ(eeImage[13].value, Value("##two#hashes"));
    EXPECT_EQ(eeImage[13].descriptor, "frmX;Label;lbl;null");
}

TEST_P(MapFileTest, AFailedSaveLeavesTheEarlierFileWhole) {
    openMapsWindow();
    for (int i = 0; i < 1024; ++i)
        fMaps->fInjMap->setData(int16_t(i), 1000 + i);
    saveMapFile();
    const QByteArray before = fileBytes(saveFileName);
    ASSERT_GT(before.size(), 10000);
    for (int i = 0; i < 1024; ++i)
        fMaps->fInjMap->setData(int16_t(i), 2000);
    {
        FileSizeLimit disk(4096);
        saveMapFile();
    }
    ASSERT_EQ(prompts.seen.size(), 1u);
    EXPECT_TRUE(isFileErrorText(prompts.seen[0].text, "save")) << prompts.seen[0].text;
    EXPECT_EQ(fileBytes(saveFileName), before);

    saveFileName = dir.filePath("no/such/folder/EcuMap.txt");
    saveMapFile();
    ASSERT_EQ(prompts.seen.size(), 2u);
    EXPECT_TRUE(isFileErrorText(prompts.seen[1].text, "save")) << prompts.seen[1].text;
}

// "Save map file" writes what the user typed as it is or not at all: a text holding a character
// Windows-1252 lacks (a car name "λ-auto" from a UTF-8 map file) is refused before anything is
// written, naming the characters and the parameters that hold them, and the file stays byte for
// byte; one Windows-1252 holds ("Äpp °C €") is written as its bytes and loads back as typed.
TEST_P(MapFileTest, SaveMapFileRefusesTextsWindows1252CannotHold) {
    openMapsWindow();
    fMaps->show();
    const QString name = "frmZorv2;TextBox;txtName;0", info = "frmZorv2;TextBox;txtInfo;0";
    auto save = [&] {
        prompts.seen.clear();
        prompts.pushText(saveFileName);
        fMaps->fInjMap->imgSave->click();
        runQueuedPrompts();
        QStringList messages;
        for (const PromptRequest& r : prompts.seen)
            if (r.kind == PromptKind::Message) messages << r.text;
        return messages;
    };
    eeImage[30] = {Value(QString::fromUtf8("Äpp °C €")), name, 30, false};
    EXPECT_EQ(save(), QStringList());
    const QByteArray kept = fileBytes(saveFileName);
    EXPECT_TRUE(kept.contains("\r\n30#30#\xC4pp \xB0"
                              "C \x80#frmZorv2;TextBox;txtName;0\r\n"));
    eeImage[30] = eeImageEntry();
    EXPECT_EQ(loadMapFile(), 0);
    EXPECT_EQ(eeImage[30].value, Value(QString::fromUtf8("Äpp °C €")));

    struct Case {
        const char* name;
        std::function<void()> give; // puts the text into what the file is saved from
        QString said;
    };
    const Case cases[] = {
        {"a car name loaded from a UTF-8 map file",
         [&] {
             openFileName = dir.filePath("utf8.txt");
             writeBytes(openFileName,
                        "\xEF\xBB\xBFPARAMS\r\n" +
                            QString("30#30#" + QString::fromUtf8("λ-auto") + "#" + name).toUtf8());
             ASSERT_EQ(loadMapFile(), 0);
             ASSERT_EQ(eeImage[30].value, Value(QString::fromUtf8("λ-auto")));
         },
         QString::fromUtf8(
             "Not saved: %1 is written as Windows-1252 text, which has no \"λ\" (U+03BB), held by "
             "parameter 30 (frmZorv2;TextBox;txtName;0). Nothing was written.")},
        {"three characters in two parameters",
         [&] {
             eeImage[30] = {Value(QString::fromUtf8("λ-auto")), name, 30, false};
             eeImage[50] = {Value(QString::fromUtf8("Δp 0.2, Ω 4.7")), info, 50, false};
         },
         QString::fromUtf8(
             "Not saved: %1 is written as Windows-1252 text, which has no \"λ\" (U+03BB), \"Δ\" "
             "(U+0394), \"Ω\" (U+03A9), held by parameter 30 (frmZorv2;TextBox;txtName;0), "
             "parameter 50 (frmZorv2;TextBox;txtInfo;0). Nothing was written.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        eeImage[30] = eeImage[50] = eeImageEntry();
        c.give();
        EXPECT_EQ(save(), QStringList{QString(c.said).arg(saveFileName)});
        EXPECT_EQ(fileBytes(saveFileName), kept) << "the earlier file stays byte for byte";
    }
    // Nor is a file created that was not there.
    saveFileName = dir.filePath("new.txt");
    EXPECT_EQ(save().size(), 1);
    EXPECT_FALSE(QFileInfo::exists(saveFileName));
}

TEST(MapFileText, DescriptorsPassUnchanged) {
    for (const QString& text : {QString(), QString("frmZorv2;TextBox;txtName;0"), QString("ä;#")}) {
        EXPECT_EQ(encodeText(text), text);
        EXPECT_EQ(decodeText(text), text);
    }
}

} // namespace
