// The axis editor opened from a map editor: its design on wide and narrower screens, the boxes
// filled from the editor's grid, "Read" asking for both axes and saying how many came, and
// "Write" putting 64 words into the EEPROM and restarting the ECU, or nothing at all when a box
// holds what a breakpoint cannot be or an axis shown did not come from the ECU.
#include "link/protocol.h"
#include "link/sequence.h"
#include "maps/frmBaseMap2.h"
#include "maps/frmMaps_V4.h"
#include "maps/frmSectorChange.h"
#include "maps/mapcoll.h"
#include "partial_reads.h"
#include "platform/flexgrid.h"
#include "platform/pacer.h"
#include "platform/prompts.h"
#include "platform/twips.h"
#include "sim/ecu_model.h"
#include "sim/map_store.h"
#include "support/fake_host.h"
#include "support/memory_line.h"
#include "support/program_state.h"
#include "support/separators.h"
#include "support/user_input.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

using Rows = std::vector<std::string>;

class SectorChangeTest : public SeparatorTest {
  protected:
    SectorChangeTest() {
        host.port.setPortOpen(true);
        fMaps = new frmMaps_V4;
        markMapsLoadedWhole();
    }
    ~SectorChangeTest() override {
        delete fMaps.data();
        mapColl.clear();
    }

    std::unique_ptr<frmSectorChange> open(frmBaseMap2& editor) {
        return std::unique_ptr<frmSectorChange>(editor.btnSectors_Click());
    }
    // Both axes of editor as they come from the ECU (or a map file): rpm(i) and load(i).
    template <class F, class G> static void axesCome(frmBaseMap2& editor, F rpm, G load) {
        for (int i = 0; i < 32; ++i) {
            editor.MapXItemValue(i, rpm(i));
            editor.MapYItemValue(i, load(i));
        }
    }
    static void axesCome(frmBaseMap2& editor) {
        axesCome(
            editor, [](int i) { return 500 + 250 * i; }, [](int i) { return 20 + 10 * i; });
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
    dialog->fitScreenWidth(1366);
    EXPECT_EQ(dialog->txtXSectors[0]->x(), twipsToPixels(240));
    EXPECT_EQ(dialog->txtXSectors[1]->x(), twipsToPixels(855));
    EXPECT_EQ(dialog->txtXSectors[31]->geometry().right() + 1, twipsToPixels(240 + 32 * 615));
    EXPECT_EQ(dialog->width(), twipsToPixels(240 + 32 * 615 + 240));
    EXPECT_EQ(dialog->txtYSectors[5]->y(), dialog->txtYSectors[0]->y());
    EXPECT_EQ(dialog->txtXSectors[7]->property("index"), 7);
    EXPECT_EQ(dialog->txtYSectors[7]->objectName(), "txtYSectors");
}

// Where the designed window (1344 pixels) and its frame do not fit the screen, the boxes are
// narrower and their bold a step smaller, so that a row of 32 fits a screen 1280 pixels wide.
TEST_P(SectorChangeTest, TheBoxesNarrowOnAScreenTheDesignedWindowDoesNotFit) {
    struct Case {
        int screen;
        int boxTwips;
        double points;
    };
    const Case cases[] = {{1920, 615, 8.25}, {1366, 615, 8.25}, {1360, 615, 8.25},
                          {1359, 570, 7.5},  {1280, 570, 7.5},  {1366, 615, 8.25}};
    const auto dialog = open(*fMaps->fIgnMap);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.screen);
        dialog->fitScreenWidth(c.screen);
        for (const auto* row : {&dialog->txtXSectors, &dialog->txtYSectors}) {
            EXPECT_EQ((*row)[0]->x(), twipsToPixels(240));
            EXPECT_EQ((*row)[1]->x(), twipsToPixels(240 + c.boxTwips));
            EXPECT_EQ((*row)[31]->geometry().right() + 1, twipsToPixels(240 + 32 * c.boxTwips));
            EXPECT_EQ((*row)[31]->font().pointSizeF(), c.points);
            EXPECT_TRUE((*row)[31]->font().bold());
            EXPECT_EQ((*row)[31]->height(), twipsToPixels(345));
        }
        EXPECT_EQ(dialog->txtYSectors[0]->y(), twipsToPixels(1080));
        EXPECT_EQ(dialog->width(), twipsToPixels(240 + 32 * c.boxTwips + 240));
        EXPECT_EQ(dialog->height(), twipsToPixels(2220));
    }
    EXPECT_LE(dialog->width() + 16, 1360);
    dialog->fitScreenWidth(1280);
    EXPECT_LE(dialog->width() + 16, 1280);
}

// An ECU on the memory line that answers the axis requests of the kinds given, at each event
// pump.
struct AxisAnswers {
    AxisAnswers(MemorySerialPort& port, std::vector<uint8_t> kinds) : port(port), kinds(std::move(kinds)) {
        QObject::connect(&timer, &QTimer::timeout, [this] { answer(); });
        timer.start(0);
    }
    void answer() {
        for (const ecusim::Frame& request : takeSentFrames(port))
            if (request.command == reqMapRead &&
                std::find(kinds.begin(), kinds.end(), request.data.at(1)) != kinds.end())
                for (const ecusim::Frame& a : ecu.answer(request))
                    receiveFrame(port, a.command, a.data);
    }
    MemorySerialPort& port;
    std::vector<uint8_t> kinds;
    ecusim::EcuModel ecu;
    QTimer timer;
};

TEST_P(SectorChangeTest, ReadAsksForBothAxesWaitsForThemAndSaysHowManyCame) {
    frmBaseMap2& ignition = *fMaps->fIgnMap;
    const auto dialog = open(ignition);
    QStringList captions;
    QObject::connect(dialog.get(), &QWidget::windowTitleChanged, [&](const QString& t) { captions << t; });
    const Rows requests{frameRow(reqMapRead, {1, 10, 0, 0}), "pump", "sleep 50", "pump",
                        frameRow(reqMapRead, {1, 11, 0, 0}), "pump", "sleep 50", "pump"};
    {
        // No answer: it waits 500 ms for the axes, letting events run.
        RecordingPacer pacer(&host.port);
        axesCome(ignition);
        ignition.MapXItemValue(3, 777);
        dialog->btnRead->click();
        Rows expected = requests;
        for (const std::string& row : answerWaitRows(500))
            expected.push_back(row);
        EXPECT_EQ(pacer.table(), expected);
        EXPECT_EQ(captions, (QStringList{"Downloading data: 0 %", "Downloading data: 50 %",
                                         "Downloading data: 0 of 2 axes received, RPM sectors and Load "
                                         "sectors not read whole"}));
        EXPECT_EQ(dialog->txtXSectors[3]->text(), "777") << "the boxes show what the editor holds";
    }
    struct Case {
        std::vector<uint8_t> answered;
        const char* caption;
    };
    const Case cases[] = {
        {{10, 11}, "Downloading data: 2 of 2 axes received"},
        {{10}, "Downloading data: 1 of 2 axes received, RPM sectors not read whole"},
        {{11}, "Downloading data: 1 of 2 axes received, Load sectors not read whole"},
    };
    int shown = 8500; // the grid's last RPM breakpoint
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        RecordingPacer pacer(&host.port);
        AxisAnswers ecu(host.port, c.answered);
        const uint16_t last = uint16_t(shown + 1);
        ecu.ecu.setMapAxis(1, ecusim::mapKind::rpmAxis, std::vector<uint16_t>(32, last));
        dialog->btnRead->click();
        const Rows table = pacer.table();
        if (c.answered.size() == 2)
            EXPECT_EQ(std::count(table.begin(), table.end(), "sleep 50"), 2) << "the answers end the wait";
        EXPECT_EQ(dialog->windowTitle(), c.caption);
        if (c.answered.back() == ecusim::mapKind::rpmAxis) shown = last;
        EXPECT_EQ(dialog->txtXSectors[31]->text(), QString::number(shown));
    }

    // With the port closed it only waits and refreshes.
    host.port.setPortOpen(false);
    RecordingPacer pacer(&host.port);
    ignition.MapYItemValue(4, 888);
    dialog->btnRead->click();
    EXPECT_EQ(pacer.table(), (Rows{"sleep 500"}));
    EXPECT_EQ(dialog->txtYSectors[4]->text(), "888");
    EXPECT_EQ(dialog->windowTitle(), "Not connected");
}

// "Write" sends nothing while an axis the boxes show is not the ECU's: never read (the grid's
// defaults), or left unanswered, whole or in part, by the latest read of the map or of the
// dialog. A map file's axis lines reach the editors as the ECU's blocks do.
TEST_P(SectorChangeTest, AWriteOfAxesNotReadWholeIsRefused) {
    struct Case {
        const char* name;
        std::function<void(frmBaseMap2&)> before;
        const char* unknown;
    };
    auto rpm = [](frmBaseMap2& e, int from) {
        for (int i = from; i < 32; ++i)
            e.MapXItemValue(i, 900 + i);
    };
    auto load = [](frmBaseMap2& e, int from) {
        for (int i = from; i < 32; ++i)
            e.MapYItemValue(i, 30 + i);
    };
    const Case cases[] = {
        {"never read", [](frmBaseMap2&) {}, "RPM sectors and Load sectors"},
        {"the RPM axis without its first breakpoint", [&](frmBaseMap2& e) { rpm(e, 1), load(e, 0); },
         "RPM sectors"},
        {"a later read left the RPM axis out",
         [&](frmBaseMap2& e) {
             axesCome(e);
             e.axesReadStarts();
             load(e, 0);
         },
         "RPM sectors"},
        {"a later read left the load axis out",
         [&](frmBaseMap2& e) {
             axesCome(e);
             e.axesReadStarts();
             rpm(e, 0);
         },
         "Load sectors"},
        {"a later read brought nothing",
         [&](frmBaseMap2& e) {
             axesCome(e);
             e.axesReadStarts();
         },
         "RPM sectors and Load sectors"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        frmBaseMap2 fuel;
        fuel.setMapParameters("Fuel2 map", 4, 2, 32, 32, 0.001);
        c.before(fuel);
        const auto dialog = open(fuel);
        prompts.seen.clear();
        RecordingPacer pacer(&host.port);
        EXPECT_FALSE(dialog->btnWrite_Click());
        EXPECT_TRUE(pacer.table().empty());
        const QString why =
            c.unknown + QStringLiteral(" not read whole from the ECU: press \"Read\" first; nothing written");
        EXPECT_EQ(dialog->windowTitle(), why);
        EXPECT_EQ(prompts.seen.size(), 1u);
        EXPECT_EQ(prompts.seen.empty() ? QString() : prompts.seen[0].text, "Fuel2 map: " + why);
    }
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
        axesCome(*(fMaps->*c.editor));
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
        EXPECT_EQ(dialog->windowTitle(), "63 of 64 breakpoints written, ECU restarting");
    }
}

// Return typed in a breakpoint box, as the user ends a value with it, presses no button: the
// dialog has no default button, so "Read" does not put the ECU's values over the typing, and
// nothing goes on the line. The boxes keep taking keys after it.
TEST_P(SectorChangeTest, ReturnInABoxKeepsTheTypingAndPressesNoButton) {
    frmBaseMap2& fuel = *fMaps->fInjMap;
    axesCome(fuel);
    const auto dialog = open(fuel);
    ASSERT_TRUE(dialog->isVisible());
    int clicks = 0;
    for (QPushButton* button : dialog->findChildren<QPushButton*>())
        QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });
    RecordingPacer pacer(&host.port);
    for (const auto* row : {&dialog->txtXSectors, &dialog->txtYSectors})
        for (size_t i : {size_t(0), size_t(3), size_t(31)}) {
            SCOPED_TRACE(i);
            QLineEdit* box = (*row)[i];
            box->setFocus();
            box->selectAll();
            typeKeysInto(box, QStringLiteral("40000"));
            for (int key : {Qt::Key_Return, Qt::Key_Enter})
                pressKey(box, key);
            QCoreApplication::processEvents();
            EXPECT_EQ(box->text(), "40000");
        }
    typeKeysInto(dialog->txtXSectors[3], QStringLiteral("1"));
    EXPECT_EQ(dialog->txtXSectors[3]->text(), "400001");
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(pacer.table(), Rows{}) << "nothing sent, nothing waited for";
    EXPECT_EQ(dialog->windowTitle(), "Form1");
    EXPECT_TRUE(dialog->isVisible());
}

// A write refused and then made: the caption tells the write, not the refusal before it.
TEST_P(SectorChangeTest, TheCaptionTellsTheOutcomeOfTheLastAction) {
    axesCome(*fMaps->fIgnMap);
    const auto dialog = open(*fMaps->fIgnMap);
    dialog->txtYSectors[2]->setText(QStringLiteral("x"));
    FastPacer pacer;
    EXPECT_FALSE(dialog->btnWrite_Click());
    EXPECT_EQ(dialog->windowTitle(), "Load sectors 3: \"x\" is not a whole number 0..65535; nothing written");
    dialog->txtYSectors[2]->setText(QStringLiteral("40"));
    EXPECT_TRUE(dialog->btnWrite_Click());
    EXPECT_EQ(dialog->windowTitle(), "64 of 64 breakpoints written, ECU restarting");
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
    axesCome(*fMaps->fInjMap2);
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
    axesCome(*fMaps->fInjMap);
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
