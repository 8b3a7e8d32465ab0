// Values typed while the ECU does not answer, against the simulator on a real pseudo-terminal, the
// live poll at its fastest (10 ms) and "Realtime changes" ticked: the ECU falls silent for half a
// second or for five, the user types values down a column of "Fuel1 map" meanwhile (each Down
// sending the next cell unchanged), and types one more once the ECU answers again. The values the
// ECU never got are then said by their cells, marked in the grid and named in a notice, until
// they are sent again and acknowledged; only values changed are counted; no value the ECU
// acknowledged is ever said missing.
#include "e2e/live_window.h"
#include "link/cellwrites.h"
#include "link/notices.h"
#include "link/protocol.h"
#include "maps/frmBaseMap2.h"
#include "maps/frmMaps_V4.h"
#include "maps/mapeditorparts.h"
#include "platform/comports.h"
#include "platform/flexgrid.h"
#include "platform/prompts.h"
#include "platform/twips.h"
#include "sim/ecu_simulator.h"
#include "sim/map_store.h"
#include "support/events.h"
#include "support/program_state.h"
#include "support/windows.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <set>

namespace {

namespace mapKind = ecusim::mapKind;

const QString silentSaid = QStringLiteral("the ECU has not answered since ");

// Grid cell (row, col) of "Fuel1 map": map cell (row - 1) x 32 + col - 1.
struct GridCell {
    int row, col;
    int index() const { return (row - 1) * 32 + col - 1; }
};

class UnacknowledgedOnPty : public LiveWindowOnPty {
  protected:
    void SetUp() override {
        openWindow();
        setPacketTap([this](uint8_t command, int32_t, const std::vector<uint8_t>&) {
            if (command == msgLiveData) ++records;
        });
        ASSERT_NO_FATAL_FAILURE(connectWindow());
        ASSERT_TRUE(recordsCome());
        // The map read from the ECU: every cell's value is known to be the ECU's. A read whose
        // blocks did not all come in its wait (a busy machine) is read again.
        for (int k = 0; k < 5 && !fuel().readWhole(); ++k)
            fuel().readMapFromEcu();
        ASSERT_TRUE(fuel().readWhole());
        fuel().chkOnlineChanges->setChecked(true);
        // Whenever the cells said change: every cell newly said is one whose value the ECU does
        // not hold.
        QObject::connect(&cellWriteWatch(), &CellWriteWatch::changed, fMaps.data(), [this] {
            for (int i : fuel().cellsNotAcknowledged()) {
                if (everSaid.insert(i).second && ecuCell(i) == fuel().Data(int16_t(i)))
                    ADD_FAILURE() << "cell " << i << " said, but the ECU holds its value";
            }
        });
    }
    frmBaseMap2& fuel() { return *fMaps->fInjMap; }
    FlexGrid& grid() { return *fMaps->fInjMap->fg; }
    int ecuCell(int i) { return sim.model().mapCell(0, mapKind::wordCells, i / 32, i % 32); }
    bool recordsCome(int count = 3) {
        const int before = records;
        return pumpUntil([&] { return records >= before + count; });
    }
    // Once the simulator is silent: the records already on their way have come in, none for a
    // while (a busy machine takes them in late, and each one ends the silence it came in).
    bool recordsStop() {
        int seen = records;
        QElapsedTimer quiet;
        quiet.start();
        return pumpUntil([&] {
            if (records != seen) {
                seen = records;
                quiet.restart();
            }
            return quiet.elapsed() >= 300;
        });
    }
    void wait(int ms) {
        QElapsedTimer t;
        t.start();
        waitForEvents([&] { return t.elapsed() >= ms; }, ms + 1000);
    }

    // A value typed into the current cell, taken as its editor's Return takes it; Down after it
    // goes to the cell below, whose release sends that cell as it is.
    void typeAndGoDown(const QString& value) {
        QString typed = value;
        typed.replace('.', QLocale::system().decimalPoint().at(0));
        grid().model()->setData(grid().model()->index(grid().Row() - 1, grid().Col() - 1), typed,
                                Qt::EditRole);
        key(Qt::Key_Down);
    }
    void key(int k) {
        QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier);
        QKeyEvent release(QEvent::KeyRelease, k, Qt::NoModifier);
        QApplication::sendEvent(&grid(), &press);
        QApplication::sendEvent(&grid(), &release);
    }

    // Grid cell c less its grid lines, in the pixels of the grid's own picture.
    QRect cellPixels(GridCell c) {
        const FlexGrid& fg = grid();
        const QPoint corner = fg.viewport()->geometry().topLeft() -
                              QPoint(fg.verticalHeader()->width(), fg.horizontalHeader()->height());
        return QRect(
            corner + (QPointF(fg.cellLeft(c.row, c.col), fg.cellTop(c.row, c.col)) / twipsPerPixel).toPoint(),
            (QSizeF(fg.cellWidth(c.row, c.col), fg.cellHeight(c.row, c.col)) / twipsPerPixel).toSize() -
                QSize(1, 1));
    }
    // Whether the grid as painted marks cell c as one the ECU may not hold.
    bool marked(GridCell c) {
        QCoreApplication::processEvents();
        const QImage shot = grid().grab().toImage();
        const QRect cell = cellPixels(c);
        return shot.pixelColor(cell.right() - 1, cell.top() + 1) == frmBaseMap2::notAcknowledgedMark();
    }
    std::vector<int> said() { return fuel().cellsNotAcknowledged(); }
    QString notice() const { return fMaps->lblNotice->text(); }

    int records = 0;
    std::set<int> everSaid;
};

TEST_F(UnacknowledgedOnPty, ValuesTheEcuNeverGotAreSaidByCellUntilSentAgainAndAcknowledged) {
    struct Case {
        const char* name;
        int outageMs;
        int column;
        std::vector<QString> typed; // down the column from row 4, each followed by Down
    };
    const Case cases[] = {
        {"half a second", 500, 6, {"6.1", "6.11"}},
        {"five seconds", 5000, 9, {"6.12", "6.13", "6.14"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const GridCell first{4, c.column};
        const int n = int(c.typed.size());
        std::vector<int> typedCells, downCells;
        for (int k = 0; k < n; ++k) {
            typedCells.push_back(GridCell{first.row + k, c.column}.index());
            // Each Down sends the cell below as it is; the last one a cell never typed into.
            downCells.push_back(GridCell{first.row + k + 1, c.column}.index());
        }
        for (int k = 0; k < n; ++k)
            ASSERT_NE(ecuCell(typedCells[size_t(k)]), int(std::lround(c.typed[size_t(k)].toDouble() * 1000)));
        std::vector<int> ecuBefore;
        for (int i : typedCells)
            ecuBefore.push_back(ecuCell(i));
        const std::vector<int> downBefore = {ecuCell(downCells.back())};

        QElapsedTimer outage;
        sim.setSilent(true);
        ASSERT_TRUE(recordsStop());
        outage.start();
        grid().setCurrentCell(first.row, first.col);
        for (const QString& value : c.typed) {
            typeAndGoDown(value);
            wait(c.outageMs / (2 * n));
        }
        if (c.outageMs > 1000) {
            // Said silent, with the values typed since: the unchanged ones Down sent are none.
            const QString count = QStringLiteral("; %1 value(s) typed since then not acknowledged").arg(n);
            ASSERT_TRUE(pumpUntil([&] {
                return window->windowTitle().contains(silentSaid) && window->windowTitle().contains(count);
            })) << window->windowTitle().toStdString();
            EXPECT_TRUE(notice().contains(count)) << notice().toStdString();
        }
        waitForEvents([&] { return outage.elapsed() >= c.outageMs; }, c.outageMs + 1000);
        sim.setSilent(false);
        ASSERT_TRUE(recordsCome());

        // One more value typed once the ECU answers: it takes it.
        const GridCell after{first.row + n + 2, c.column};
        grid().setCurrentCell(after.row, after.col);
        typeAndGoDown("7.5");
        ASSERT_TRUE(pumpUntil([&] { return ecuCell(after.index()) == 7500; }));

        // The values the silence swallowed are said by their cells, the silence is not.
        ASSERT_TRUE(pumpUntil([&] { return said() == typedCells; }))
            << testing::PrintToString(said()) << " said, not " << testing::PrintToString(typedCells);
        QStringList places;
        for (int i : typedCells)
            places << fuel().cellPlace(i);
        const QString named = cellsNotAcknowledgedText("Fuel1 map", places, n);
        EXPECT_TRUE(notice().contains(named)) << notice().toStdString();
        EXPECT_TRUE(window->windowTitle().contains(named)) << window->windowTitle().toStdString();
        EXPECT_FALSE(window->windowTitle().contains(silentSaid));
        for (int k = 0; k < n; ++k) {
            EXPECT_EQ(ecuCell(typedCells[size_t(k)]), ecuBefore[size_t(k)])
                << "the ECU took a value said missing";
            EXPECT_TRUE(marked({first.row + k, c.column})) << "row " << first.row + k << " not marked";
        }
        EXPECT_FALSE(marked(after)) << "a value the ECU took is marked";
        EXPECT_FALSE(marked({first.row + n, c.column})) << "a cell sent unchanged is marked";
        EXPECT_EQ(ecuCell(downCells.back()), downBefore.front());

        // Sent again (up to each cell and down onto it again), and acknowledged: said no more.
        for (int k = 0; k < n; ++k) {
            grid().setCurrentCell(first.row + k - 1, c.column);
            key(Qt::Key_Down);
        }
        EXPECT_EQ(said(), typedCells) << "said no more before the ECU acknowledged it";
        ASSERT_TRUE(pumpUntil([&] { return said().empty(); })) << testing::PrintToString(said());
        for (int k = 0; k < n; ++k)
            EXPECT_TRUE(pumpUntil([&] {
                return ecuCell(typedCells[size_t(k)]) == fuel().Data(int16_t(typedCells[size_t(k)]));
            }));
        EXPECT_FALSE(notice().contains("not acknowledged")) << notice().toStdString();
        EXPECT_FALSE(window->windowTitle().contains("not acknowledged"));
        EXPECT_FALSE(marked(first));

        // Never said: the value typed after the silence, the cells Down sent as they were.
        EXPECT_EQ(everSaid.count(after.index()), 0u);
        for (int i : downCells)
            if (std::find(typedCells.begin(), typedCells.end(), i) == typedCells.end())
                EXPECT_EQ(everSaid.count(i), 0u) << "cell " << i << ", sent unchanged, was said";
    }
}

} // namespace
