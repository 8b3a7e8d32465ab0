// The axis editor opened from a map editor: its design, the boxes filled from the editor's grid,
// "Read" asking for both axes, and "Write" putting 64 words into the EEPROM and restarting the
// ECU, or nothing at all when a box holds what a breakpoint cannot be.
#include "link/protocol.h"
#include "link/sequence.h"
#include "maps/frmBaseMap2.h"
#include "maps/frmMaps_V4.h"
#include "maps/frmSectorChange.h"
#include "maps/mapcoll.h"
#include "platform/flexgrid.h"
#include "platform/pacer.h"
#include "platform/prompts.h"
#include "platform/twips.h"
#include "support/fake_host.h"
#include "support/memory_line.h"
#include "support/program_state.h"
#include "support/separators.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>
#include <gtest/gtest.h>
#include <memory>

namespace {

using Rows = std::vector<std::string>;

class SectorChangeTest : public SeparatorTest {
  protected:
    SectorChangeTest() {
        host.port.setPortOpen(true);
        fMaps = new frmMaps_V4;
    }
    ~SectorChangeTest() override {
        delete fMaps.data();
        mapColl.clear();
    }

    std::unique_ptr<frmSectorChange> open(frmBaseMap2& editor) {
        return std::unique_ptr<frmSectorChange>(editor.btnSectors_Click());
    }
    // Box i of both rows gets rpm(i) and load(i).
    template <class F, class G> static void fillBoxes(frmSectorChange& dialog, F rpm, G load) {
        for (int i = 0; i < 32; ++i) {
            dialog.txtXSectors[size_t(i)]->setText(rpm(i));
            dialog.txtYSectors[size_t(i)]->setText(load(i));
        }
    }

    ProgramStateGuard programState;
    FakeHost host;
    ScriptedPrompts prompts;
};
INSTANTIATE_FOR_BOTH_SEPARATORS(SectorChangeTest);

TEST_P(SectorChangeTest, SectorsOpensTheDialogModalOnTheEditorsAxes) {
    frmBaseMap2& ignition = *fMaps->fIgnMap;
    ignition.MapXItemValue(0, 650);
    ignition.MapYItemValue(31, 1300);
    const auto dialog = open(ignition);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(dialog->isModal());
    EXPECT_EQ(dialog->windowTitle(), "Form1");
    EXPECT_EQ(dialog->MapName, "Ignition1 map");
    EXPECT_EQ(dialog->MapId, 1);
    EXPECT_EQ(dialog->parent, &ignition);
    EXPECT_EQ(dialog->txtXSectors[0]->text(), "650");
    EXPECT_EQ(dialog->txtXSectors[31]->text(), "3200");
    EXPECT_EQ(dialog->txtYSectors[0]->text(), "250");
    EXPECT_EQ(dialog->txtYSectors[31]->text(), "1300");
    EXPECT_EQ(dialog->lblRpm->text(), "RPM sectors");
    EXPECT_EQ(dialog->lblLoad->text(), "Load sectors");
    EXPECT_EQ(dialog->btnRead->text(), "Read");
    EXPECT_EQ(dialog->btnWrite->text(), "Write");
    // The boxes stand side by side, each 615 twips wide (five digits in bold), in a window
    // that holds the row of 32 with 240 twips on either side.
    EXPECT_EQ(dialog->txtXSectors[0]->x(), twipsToPixels(240));
    EXPECT_EQ(dialog->txtXSectors[1]->x(), twipsToPixels(855));
    EXPECT_EQ(dialog->txtXSectors[31]->geometry().right() + 1, twipsToPixels(240 + 32 * 615));
    EXPECT_EQ(dialog->width(), twipsToPixels(240 + 32 * 615 + 240));
    EXPECT_EQ(dialog->txtYSectors[5]->y(), dialog->txtYSectors[0]->y());
    EXPECT_EQ(dialog->txtXSectors[7]->property("index"), 7);
    EXPECT_EQ(dialog->txtYSectors[7]->objectName(), "txtYSectors");
}

TEST_P(SectorChangeTest, ReadAsksForBothAxesThenShowsWhatTheEditorHolds) {
    frmBaseMap2& ignition = *fMaps->fIgnMap;
    const auto dialog = open(ignition);
    QStringList captions;
    QObject::connect(dialog.get(), &QWidget::windowTitleChanged, [&](const QString& t) { captions << t; });
    RecordingPacer pacer(&host.port);
    ignition.MapXItemValue(3, 777);
    dialog->btnRead->click();
    EXPECT_EQ(pacer.table(),
              (Rows{frameRow(reqMapRead, {1, 10, 0, 0}), "pump", "sleep 50", "pump",
                    frameRow(reqMapRead, {1, 11, 0, 0}), "pump", "sleep 50", "pump", "sleep 500"}));
    EXPECT_EQ(captions, (QStringList{"Downloading data: 0 %", "Downloading data: 50 %"}));
    EXPECT_EQ(dialog->txtXSectors[3]->text(), "777");

    // With the port closed it only waits and refreshes.
    host.port.setPortOpen(false);
    pacer.clear();
    ignition.MapYItemValue(4, 888);
    dialog->btnRead->click();
    EXPECT_EQ(pacer.table(), (Rows{"sleep 500"}));
    EXPECT_EQ(dialog->txtYSectors[4]->text(), "888");
}

TEST_P(SectorChangeTest, WriteSendsBothAxesAsWordsThenRestartsTheEcu) {
    struct Case {
        QPointer<frmBaseMap2> frmMaps_V4::*editor;
        int rpmFirst, loadFirst;
    };
    const Case cases[] = {
        {&frmMaps_V4::fInjMap2, 22048, 22112},
        {&frmMaps_V4::f8bitMap2, 14548, 14612},
        {&frmMaps_V4::fIgnMap, 14548, 14612},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((fMaps->*c.editor)->MapName().toStdString());
        const auto dialog = open(*(fMaps->*c.editor));
        fillBoxes(
            *dialog, [](int i) { return QString::number(500 + 200 * i); },
            [](int i) { return QString::number(20 + 300 * i); });
        dialog->txtYSectors[6]->clear(); // an empty box is left out
        RecordingPacer pacer(&host.port);
        EXPECT_TRUE(dialog->btnWrite_Click());
        Rows expected;
        auto word = [&](int offset, int value) {
            expected.insert(expected.end(),
                            {frameRow(reqParamWrite, {uint8_t(offset), uint8_t(offset >> 8), 2, 0,
                                                      uint8_t(value >> 8), uint8_t(value)}),
                             "sleep 15", "pump"});
        };
        for (int i = 0; i < 32; ++i)
            word(c.rpmFirst + 2 * i, 500 + 200 * i);
        for (int i = 0; i < 32; ++i) {
            if (i == 6)
                expected.insert(expected.end(), {"sleep 15", "pump"});
            else
                word(c.loadFirst + 2 * i, 20 + 300 * i);
        }
        expected.push_back(frameRow(reqApplyGroup, {255, 0}));
        EXPECT_EQ(pacer.table(), expected);
    }
}

TEST_P(SectorChangeTest, AWriteThatCannotBeWholeSendsNothing) {
    struct Case {
        bool rpm;
        int box;
        const char* text;
        const char* named; // the box as the caption names it
    };
    const Case cases[] = {
        {true, 3, "abc", "RPM sectors 4: "},
        {false, 31, "70000", "Load sectors 32: "},
        {false, 0, "-1", "Load sectors 1: "},
        {true, 10, "1.5", "RPM sectors 11: "},
    };
    const auto dialog = open(*fMaps->fInjMap2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        fillBoxes(
            *dialog, [](int i) { return QString::number(i); }, [](int i) { return QString::number(i); });
        (c.rpm ? dialog->txtXSectors : dialog->txtYSectors)[size_t(c.box)]->setText(local(c.text));
        RecordingPacer pacer(&host.port);
        EXPECT_FALSE(dialog->btnWrite_Click());
        EXPECT_TRUE(pacer.table().empty());
        EXPECT_EQ(dialog->windowTitle(),
                  c.named + ("\"" + local(c.text)) + "\" is not a whole number 0..65535; nothing written");
    }

    // The port closed: not connected, nothing sent.
    fillBoxes(
        *dialog, [](int i) { return QString::number(i); }, [](int i) { return QString::number(i); });
    host.port.setPortOpen(false);
    RecordingPacer pacer(&host.port);
    EXPECT_FALSE(dialog->btnWrite_Click());
    EXPECT_TRUE(pacer.table().empty());
    EXPECT_EQ(dialog->windowTitle(), "Not connected");
}

TEST_P(SectorChangeTest, AWriteWhoseLineGoesPartWayStopsWithoutTheRestart) {
    const auto dialog = open(*fMaps->fInjMap);
    for (const LineEnding& ending : lineEndings()) {
        SCOPED_TRACE(ending.name);
        if (!host.port.portOpen()) host.port.setPortOpen(true);
        fillBoxes(
            *dialog, [](int i) { return QString::number(100 + i); },
            [](int i) { return QString::number(i); });
        LineEndingPacer pacer(host.port, 10, ending.end); // at the pause after the tenth word
        EXPECT_FALSE(dialog->btnWrite_Click());
        const Rows table = pacer.table();
        EXPECT_EQ(std::count_if(table.begin(), table.end(),
                                [](const std::string& row) { return row.rfind("write", 0) == 0; }),
                  10);
        for (size_t i = pacer.closedAt; i < table.size(); ++i)
            EXPECT_NE(table[i].rfind("write", 0), 0u) << table[i];
        EXPECT_EQ(dialog->windowTitle(), ending.why);
        EXPECT_FALSE(SequenceRun::running());
    }
}

} // namespace
