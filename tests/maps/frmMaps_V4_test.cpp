// The maps window: its eight editors registered in mapColl in table order, the tab strip, the
// status bar and its timer, hiding on close, unloading, the map blocks reaching the editors
// through the real dispatcher, and the live operating point read from the live value captions.
#include "basic/numbers.h"
#include "data/globals.h"
#include "link/messages.h"
#include "link/messagewindows.h"
#include "maps/frmBaseMap2.h"
#include "maps/frmMaps_V4.h"
#include "maps/mapcoll.h"
#include "partial_reads.h"
#include "platform/flexgrid.h"
#include "support/fake_host.h"
#include "support/program_state.h"
#include "support/separators.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTabBar>
#include <QTimer>
#include <gtest/gtest.h>
#include <map>
#include <vector>

namespace {

const QStringList tableOrder = {"Fuel1 map", "Ignition1 map", "Fuel2 map", "Ignition2 map",
                                "xMap0",     "xMap1",         "pwm map3",  "pwm map4"};

// A host whose live value captions the test sets.
struct CaptionHost : FakeHost {
    QString liveValueText(int i) const override {
        const auto at = captions.find(i);
        return at == captions.end() ? QString() : at->second;
    }
    std::map<int, QString> captions;
};

class MapsWindowTest : public SeparatorTest {
  protected:
    MapsWindowTest() {
        fMaps = new frmMaps_V4;
        markMapsLoadedWhole();
    }
    ~MapsWindowTest() override {
        delete fMaps.data();
        mapColl.clear();
    }

    std::vector<frmBaseMap2*> visibleEditors() const {
        std::vector<frmBaseMap2*> shown;
        for (frmBaseMap2* e : fMaps->parColl)
            if (e && e->isVisible()) shown.push_back(e);
        return shown;
    }

    ProgramStateGuard programState;
    CaptionHost host;
};
INSTANTIATE_FOR_BOTH_SEPARATORS(MapsWindowTest);

TEST_P(MapsWindowTest, LoadRegistersTheEightEditorsInTableOrder) {
    QStringList keys;
    for (MapEditor* e : mapColl.editors())
        keys << e->MapName();
    EXPECT_EQ(keys, tableOrder);
    EXPECT_EQ(mapColl.Item(QStringLiteral("XMAP0")), fMaps->f8bitMap1.data());
    ASSERT_EQ(mapBlockTargets().size(), 8u);
    for (size_t k = 0; k < 8; ++k)
        EXPECT_EQ(mapBlockTargets()[k], static_cast<MapBlockTarget*>(mapColl.editors()[k]));
    const std::vector<frmBaseMap2*> members = {fMaps->fInjMap,   fMaps->fIgnMap,   fMaps->fInjMap2,
                                               fMaps->fIgnMap2,  fMaps->f8bitMap1, fMaps->f8bitMap2,
                                               fMaps->f8bitMap3, fMaps->f8bitMap4};
    EXPECT_EQ(std::vector<frmBaseMap2*>(fMaps->parColl.begin(), fMaps->parColl.end()), members);
    EXPECT_EQ(fMaps->windowTitle(), QStringLiteral("Maps"));
    const QStringList tabs = {"Injection", "Ignition", "Injection2", "Ignition2",
                              "xMap0",     "xMap1",    "map_8bit_2", "map_8bit_3"};
    ASSERT_EQ(fMaps->TabStrip1->count(), 8);
    for (int k = 0; k < 8; ++k)
        EXPECT_EQ(fMaps->TabStrip1->tabText(k), tabs[k]);
    // Every editor lists all eight maps to copy from, the first chosen.
    for (frmBaseMap2* e : fMaps->parColl) {
        QStringList names;
        for (int k = 0; k < e->ComboCopyFrom->count(); ++k)
            names << e->ComboCopyFrom->itemText(k);
        EXPECT_EQ(names, tableOrder);
        EXPECT_EQ(e->ComboCopyFrom->currentText(), QStringLiteral("Fuel1 map"));
    }
}

TEST_P(MapsWindowTest, EditorsTakeTheirIdentityAndStep) {
    struct Case {
        frmBaseMap2* editor;
        int32_t maxRaw;
        float step;
        bool fuelControls;
    };
    for (const Case& c : {Case{fMaps->fInjMap, 65000, 0.01f, true}, Case{fMaps->fIgnMap, 65000, 0.1f, false},
                          Case{fMaps->fInjMap2, 65000, 0.01f, true}, Case{fMaps->f8bitMap1, 255, 1.0f, false},
                          Case{fMaps->f8bitMap4, 255, 0.1f, false}}) {
        SCOPED_TRACE(c.editor->MapName().toStdString());
        EXPECT_EQ(c.editor->mapData().maxRawValue, c.maxRaw);
        EXPECT_EQ(c.editor->mapData().editStep, c.step);
        for (QWidget* w :
             {static_cast<QWidget*>(c.editor->btnInjScale), static_cast<QWidget*>(c.editor->chkVEInfo),
              static_cast<QWidget*>(c.editor->txtInjSize), static_cast<QWidget*>(c.editor->txtEngSize)})
            EXPECT_EQ(!w->isHidden(), c.fuelControls) << w->objectName().toStdString();
    }
    EXPECT_EQ(fMaps->f8bitMap3->mapData().mapNumber, 2);
    EXPECT_EQ(fMaps->fIgnMap2->mapData().mapNumber, 5);
}

TEST_P(MapsWindowTest, OneEditorShownAtATimeAndClosingOnlyHides) {
    fMaps->show();
    EXPECT_EQ(visibleEditors(), std::vector<frmBaseMap2*>{fMaps->fInjMap});
    fMaps->TabStrip1->setCurrentIndex(4);
    EXPECT_EQ(visibleEditors(), std::vector<frmBaseMap2*>{fMaps->f8bitMap1});

    fMaps->fInjMap->setData(33, 1500);
    fMaps->close();
    ASSERT_FALSE(fMaps.isNull());
    EXPECT_FALSE(fMaps->isVisible());
    fMaps->show();
    EXPECT_EQ(fMaps->fInjMap->Data(33), 1500);
    EXPECT_EQ(mapColl.Count(), 8);
}

TEST_P(MapsWindowTest, SizeAndStatusBar) {
    // On a screen that holds it whole (the offscreen one is narrower, and it scrolls there).
    fMaps->fitScreenWidth(1280);
    const frmBaseMap2* fuel = fMaps->fInjMap;
    EXPECT_EQ(fMaps->width(), fuel->width() + 7);
    EXPECT_EQ(fMaps->height(), fuel->height() + 100);
    EXPECT_EQ(fuel->width(), 1034); // the maps window's design width
    EXPECT_EQ(fMaps->TabStrip1->width(), fuel->width());
    // The inner size in twips, whole numbers here.
    const QString size = QStringLiteral(" size %1 %2").arg(fMaps->width() * 15).arg(fMaps->height() * 15);
    EXPECT_EQ(fMaps->simpleText(), size);
    // The bar shows its panels, not the simple-mode text over them.
    EXPECT_TRUE(fMaps->StatusBar1->currentMessage().isEmpty());
    EXPECT_EQ(fMaps->StatusBar1->y(), fMaps->height() - 50);

    EXPECT_EQ(fMaps->Timer1->interval(), 1000);
    EXPECT_TRUE(fMaps->Timer1->isActive());
    fMaps->Timer1->setInterval(1);
    QElapsedTimer waited;
    waited.start();
    while (fMaps->panelText(2).isEmpty() && waited.elapsed() < 5000)
        QCoreApplication::processEvents();
    EXPECT_EQ(fMaps->panelText(2), QStringLiteral("mor"));
    EXPECT_TRUE(fMaps->panelText(1).endsWith(size));
}

TEST_P(MapsWindowTest, UnloadEmptiesMapCollAndTheBlockTargets) {
    delete fMaps.data();
    EXPECT_EQ(mapColl.Count(), 0);
    EXPECT_TRUE(mapBlockTargets().empty());
}

TEST_P(MapsWindowTest, MapBlocksReachTheEditorsOfTheirMapAndWidth) {
    auto receive = [](std::vector<uint8_t> data) { handleMapBlock(int32_t(data.size()), data); };
    // The RPM axis of map 0: both editors of map 0.
    receive({0, 11, 0, 0, 0x03, 0xE8, 0x07, 0xD0});
    for (frmBaseMap2* e : {fMaps->fInjMap, fMaps->f8bitMap1}) {
        EXPECT_TRUE(e->SectorXDataRead()) << e->MapName().toStdString();
        EXPECT_EQ(e->fg->TextMatrix(0, 1), QStringLiteral("1000"));
        EXPECT_EQ(e->fg->TextMatrix(0, 2), QStringLiteral("2000"));
    }
    EXPECT_FALSE(fMaps->fIgnMap->SectorXDataRead());
    EXPECT_EQ(fMaps->fIgnMap->fg->TextMatrix(0, 1), QStringLiteral("100"));

    // A 16-bit row of map 0: only the 16-bit editor.
    receive({0, 2, 1, 100, 0x05, 0xDC});
    EXPECT_EQ(fMaps->fInjMap->Data(32), 1500);
    EXPECT_EQ(fMaps->fInjMap->fg->TextMatrix(2, 1), local("1.5"));
    EXPECT_TRUE(fMaps->f8bitMap1->mapData().mapValues.at(0, 1).isEmpty());
    EXPECT_TRUE(fMaps->fIgnMap->mapData().mapValues.at(0, 1).isEmpty());

    // A destroyed editor has left both lists and is not called.
    delete fMaps->f8bitMap1;
    EXPECT_EQ(mapColl.Count(), 7);
    EXPECT_EQ(mapBlockTargets().size(), 7u);
    receive({0, 11, 0, 0, 0x0B, 0xB8});
    EXPECT_EQ(fMaps->fInjMap->fg->TextMatrix(0, 1), QStringLiteral("3000"));
    // The window goes on without it.
    EXPECT_TRUE(fMaps->f8bitMap1.isNull());
    EXPECT_NO_THROW(fMaps->updateMapPlace());
    fMaps->TabStrip1->setCurrentIndex(4);
    fMaps->TabStrip1->setCurrentIndex(5);
    EXPECT_EQ(visibleEditors(), std::vector<frmBaseMap2*>{});
    fMaps->show();
    EXPECT_EQ(visibleEditors(), std::vector<frmBaseMap2*>{fMaps->f8bitMap2});
}

TEST_P(MapsWindowTest, TheLivePointComesFromTheCaptionsKeepingWhatDoesNotConvert) {
    struct Case {
        const char *rpm, *load, *throttle;
        LivePoint previous, expected;
    };
    const Case cases[] = {
        {"3000", "0.85", "12.5", {}, {3000.f, 850.0, 12.5f}},
        {"", "abc", "", {1.f, 2.0, 3.f}, {1.f, 2.0, 3.f}},
        {"2500.5", "", "7", {1.f, 2.0, 3.f}, {2500.5f, 2.0, 7.f}},
    };
    for (const Case& c : cases) {
        host.captions = {{0, local(c.rpm)}, {4, local(c.load)}, {5, local(c.throttle)}};
        const LivePoint p = readLivePoint(c.previous);
        EXPECT_EQ(p.rpm, c.expected.rpm) << c.rpm;
        EXPECT_DOUBLE_EQ(p.load, c.expected.load) << c.load;
        EXPECT_EQ(p.throttle, c.expected.throttle) << c.throttle;
    }
    // Captions that convert and captions that do not: every editor still gets its live cell
    // and its marker. RPM 3000 lies on the breakpoint of grid column 30, load 850 four tenths
    // of the way from 750 (grid row 3) to 1000.
    const QColor red(255, 0, 0);
    auto markerCentre = [](const frmBaseMap2& e) {
        return QPointF(e.markerLeft(), e.markerTop()) + QPointF(67.5, 67.5);
    };
    host.captions = {{0, local("3000")}, {4, local("0.85")}, {5, local("12.5")}};
    mapPlace = 5;
    fMaps->updateMapPlace();
    for (frmBaseMap2* e : fMaps->parColl) {
        SCOPED_TRACE(e->MapName().toStdString());
        EXPECT_EQ(e->fg->cellBackColor(1, 6), red);
        EXPECT_EQ(markerCentre(*e),
                  QPointF(e->fg->cellLeft(0, 30),
                          e->fg->cellTop(3, 0) + roundHalfEven(e->fg->cellHeight(3, 0) * 0.4)));
    }
    // Nothing converts: the point starts from zero, below the first breakpoints, at the grid's
    // inner corner.
    host.captions.clear();
    mapPlace = 6;
    fMaps->updateMapPlace();
    for (frmBaseMap2* e : fMaps->parColl) {
        SCOPED_TRACE(e->MapName().toStdString());
        EXPECT_EQ(e->fg->cellBackColor(1, 6), QColor(255, 255, 255));
        EXPECT_EQ(e->fg->cellBackColor(1, 7), red);
        EXPECT_EQ(markerCentre(*e), QPointF(0, 0));
    }
}

} // namespace
