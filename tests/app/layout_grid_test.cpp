// The maps window on a narrow screen, and what the map grids paint: every cell holds the widest
// values of its map's format whole, and typed values and the VE and analyser views read, from
// the painted pixels, as their whole value or as their start and an ellipsis.
#include "layout_support.h"

#include "basic/numbers.h"
#include "maps/frmBaseMap2.h"
#include "platform/flexgrid.h"
#include "support/user_input.h"

#include <QCheckBox>
#include <QFontInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>

namespace {

using namespace layouttest;

class MapGridLayout : public Layout {};
// The views are judged apart: their cells take as long as all the others.
class MapGridViewLayout : public Layout {};

// The maps window on a screen 1024 pixels wide scrolls sideways to the grid's vertical scroll
// bar and the last tab; on screens 1280 and 1366 pixels wide it is as laid out, not scrolling.
TEST_F(MapGridLayout, MapsWindowOnAScreen1024PixelsWideScrollsToTheGridsScrollBarAndLastTab) {
    fMaps = new frmMaps_V4;
    const QSize laidOut(fMaps->fInjMap->width() + 7, fMaps->fInjMap->height() + 100);
    for (const int screenWidth : {1366, 1280}) {
        fMaps->fitScreenWidth(screenWidth);
        EXPECT_EQ(fMaps->size(), laidOut);
        EXPECT_EQ(fMaps->findChild<QScrollArea*>(), nullptr);
        EXPECT_EQ(fMaps->TabStrip1->parentWidget(), fMaps.data());
    }
    constexpr int screenWidth = 1024;
    fMaps->fitScreenWidth(screenWidth);
    fMaps->show();
    tickStatusBar(*fMaps);
    EXPECT_LE(screenFrame + fMaps->width() + screenFrame, screenWidth);
    expectEveryPageFits(*fMaps, fMaps->TabStrip1, QStringLiteral("maps window"));
    fMaps->TabStrip1->setCurrentIndex(0);
    QScrollBar* rows = fMaps->fInjMap->fg->verticalScrollBar();
    const OnScreen bar = showOnScreen(*fMaps, screenWidth, rows, QStringLiteral("maps_window_1024"));
    EXPECT_TRUE(bar.visible.contains(bar.target))
        << "the grid's scroll bar at " << bar.target.left() << ".." << bar.target.right()
        << ", the window shows " << bar.visible.left() << ".." << bar.visible.right();
    const QRect lastTab =
        fMaps->TabStrip1->tabRect(fMaps->TabStrip1->count() - 1)
            .translated(fMaps->TabStrip1->mapTo(fMaps, QPoint(0, 0)) + QPoint(screenFrame, 0));
    EXPECT_TRUE(bar.visible.contains(lastTab))
        << "the last tab at " << lastTab.left() << ".." << lastTab.right();
    // Back on a wide screen the window is as laid out again, its controls on it.
    fMaps->fitScreenWidth(1366);
    EXPECT_EQ(fMaps->size(), laidOut);
    EXPECT_EQ(fMaps->findChild<QScrollArea*>(), nullptr);
    EXPECT_TRUE(fMaps->TabStrip1->isVisible());
    EXPECT_EQ(fMaps->StatusBar1->y(), fMaps->height() - 50);
}

// ---- Map grids -------------------------------------------------------------------------------

// Cells of the map grids that their design lets cut, each named by its window, grid, the grid
// cell (row, column) and the text; none so far.
struct DesignedGridException {
    const char* window;
    const char* grid;
    int row, col;
    const char* text;
    const char* reason;
};
const std::vector<DesignedGridException> designedGridExceptions = {};

bool gridCellExcused(const QString& window, const QString& grid, int row, int col, const QString& text) {
    return std::any_of(designedGridExceptions.begin(), designedGridExceptions.end(), [&](const auto& e) {
        return window == QLatin1String(e.window) && grid == QLatin1String(e.grid) && row == e.row &&
               col == e.col && text == QLatin1String(e.text);
    });
}

// The value of 0..last whose text, as `show` gives it, is the widest.
int widestValue(const QFontMetrics& fm, int last, const std::function<QString(int)>& show) {
    int widest = 0, width = -1;
    for (int v = 0; v <= last; ++v)
        if (const int w = fm.horizontalAdvance(show(v)); w > width) {
            widest = v;
            width = w;
        }
    return widest;
}

// Every cell of a map grid, the fixed row and column included, against the room its text gets.
QStringList cutGridCells(const QString& window, FlexGrid& fg) {
    QStringList cut;
    const QFontMetrics fm(fg.font());
    for (int row = 0; row < fg.Rows(); ++row)
        for (int col = 0; col < fg.Cols(); ++col) {
            if (row == 0 && col == 0) continue;
            // A cell less its grid lines, as the grid draws it.
            const QRect cell(0, 0, int(fg.cellWidth(row, col) / 15) - 1,
                             int(fg.cellHeight(row, col) / 15) - 1);
            const QRect room = FlexGrid::textRoom(cell);
            const QString text = fg.TextMatrix(row, col);
            const QSize needed(fm.horizontalAdvance(text), fm.tightBoundingRect(text).height());
            if (needed.width() <= room.width() && needed.height() <= room.height()) continue;
            if (gridCellExcused(window, fg.objectName(), row, col, text)) continue;
            cut << QStringLiteral(
                       "%1: %2(%3, %4) \"%5\" is cut: it needs %6 x %7 pixels, its cell gives %8 x %9")
                       .arg(window, fg.objectName())
                       .arg(row)
                       .arg(col)
                       .arg(text)
                       .arg(needed.width())
                       .arg(needed.height())
                       .arg(room.width())
                       .arg(room.height());
        }
    return cut;
}

TEST_F(MapGridLayout, EveryMapGridShowsTheWidestValuesOfItsFormatWhole) {
    fMaps = new frmMaps_V4;
    fMaps->show();
    for (frmBaseMap2* editor : fMaps->parColl) {
        ASSERT_NE(editor, nullptr);
        FlexGrid& fg = *editor->fg;
        const QFontMetrics fm(fg.font());
        const MapData& map = editor->mapData();
        // Every raw value the map's cells can hold, as the grid shows it; breakpoints of 16 bits.
        const int cell = widestValue(fm, map.maxRawValue, [&](int raw) {
            editor->setData(0, raw);
            return fg.TextMatrix(1, 1);
        });
        const int breakpoint = widestValue(fm, 65535, [](int v) { return numberText(v); });
        for (int k = 0; k < 32; ++k) {
            editor->MapXItemValue(k, breakpoint);
            editor->MapYItemValue(k, breakpoint);
        }
        for (int16_t i = 0; i < 1024; ++i)
            editor->setData(i, cell);
        ASSERT_EQ(fg.TextMatrix(32, 32), fg.TextMatrix(1, 1));
        const QStringList cut = cutGridCells(QStringLiteral("maps window, ") + editor->MapName(), fg);
        EXPECT_TRUE(cut.isEmpty()) << cut.mid(0, 5).join(QLatin1Char('\n')).toStdString() << "\n... "
                                   << cut.size() << " cells";
    }
}

// ---- What the map grids paint -------------------------------------------------------------------

// Two inks are the same glyphs when they differ in a few edge pixels at most.
bool sameGlyphs(const Ink& a, const Ink& b) {
    if (a.width != b.width || a.height != b.height) return false;
    size_t differ = 0, set = 0;
    for (size_t i = 0; i < a.bits.size(); ++i) {
        differ += a.bits[i] != b.bits[i];
        set += a.bits[i];
    }
    return differ <= std::max<size_t>(2, set / 20);
}

// A cell's picture less the pixel along its sides, where a focus frame may lie.
QImage insideOf(const QImage& cell) {
    return cell.copy(cell.rect().adjusted(1, 1, -1, -1));
}

// The ink of text drawn alone in a cell of `size`, in font at pixel size `pixels`, against the
// cell's right side less `margin` pixels and in the middle of its height, as a right-aligned
// cell text is drawn; nothing (an ink no cell matches) when the text reaches past the cell's
// left side. Glyphs stand at fractions of a pixel: the text is placed by the same arithmetic as
// the grid's, so its ink can be compared pixel by pixel.
Ink inkOfText(QSize size, const QFont& font, int pixels, int margin, const QString& text) {
    QFont f = font;
    f.setPixelSize(pixels);
    const int overflow = QFontMetrics(f).horizontalAdvance(text) + 2;
    QImage image(size + QSize(overflow, 0), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setFont(f);
    painter.setPen(Qt::black);
    painter.drawText(QRect(overflow, 0, size.width() - margin, size.height()),
                     Qt::AlignRight | Qt::AlignVCenter | Qt::TextDontClip, text);
    painter.end();
    const Ink whole = inkOf(image);
    for (int y = 0; y < whole.height; ++y)
        for (int x = 0; x <= overflow; ++x)
            if (whole.bits[size_t(y * whole.width + x)]) return {};
    return inkOf(insideOf(image.copy(QRect(QPoint(overflow, 0), size))));
}

// The room a cell leaves between its text and its right side, in pixels, at most.
constexpr int widestMargin = 4;

QString reading(QSize size, const QFont& font, const QString& text, const Ink& painted) {
    static QHash<QString, QList<std::pair<QString, Ink>>> readings;
    const QString key = QStringLiteral("%1x%2|").arg(size.width()).arg(size.height()) + font.toString() +
                        QLatin1Char('|') + text;
    if (!readings.contains(key)) {
        QList<std::pair<QString, Ink>> list;
        for (int pixels = QFontInfo(font).pixelSize(); pixels >= smallestLegiblePixels; --pixels)
            for (int margin = 0; margin <= widestMargin; ++margin) {
                list.append({text, inkOfText(size, font, pixels, margin, text)});
                for (int kept = 1; kept < text.size(); ++kept) {
                    const QString cut = text.left(kept) + ellipsis();
                    list.append({cut, inkOfText(size, font, pixels, margin, cut)});
                }
            }
        readings.insert(key, list);
    }
    for (const auto& [shown, ink] : readings[key])
        if (sameGlyphs(ink, painted)) return shown;
    return {};
}

// What a cell of text reads as when it is neither the text nor its marked start: the end of the
// text it shows in the cell's font, if that is what it shows.
QString readsAsItsEnd(QSize size, const QFont& font, const QString& text, const Ink& painted) {
    for (int from = 1; from < text.size(); ++from)
        for (int margin = 0; margin <= widestMargin; ++margin)
            if (sameGlyphs(inkOfText(size, font, QFontInfo(font).pixelSize(), margin, text.mid(from)),
                           painted))
                return text.mid(from);
    return {};
}

// Where cell (row, col) lies in the grid's own picture (grab), less its grid lines.
QRect cellInPicture(const FlexGrid& fg, int row, int col) {
    const QPoint corner = fg.viewport()->geometry().topLeft() -
                          QPoint(fg.verticalHeader()->width(), fg.horizontalHeader()->height());
    return QRect(corner.x() + int(std::lround(fg.cellLeft(row, col) / 15)),
                 corner.y() + int(std::lround(fg.cellTop(row, col) / 15)),
                 int(std::lround(fg.cellWidth(row, col) / 15)) - 1,
                 int(std::lround(fg.cellHeight(row, col) / 15)) - 1);
}

// Every cell of the grid in view, the fixed row and column included, as painted: each that does
// not read as its text or as its marked start, with what it reads as.
QStringList misreadGridCells(const QString& where, FlexGrid& fg) {
    QApplication::processEvents();
    const QImage picture = fg.grab().toImage();
    const QRect cells = fg.viewport()->geometry();
    QStringList misread;
    for (int row = 0; row < fg.Rows(); ++row)
        for (int col = 0; col < fg.Cols(); ++col) {
            if ((row == 0 && col == 0) || !fg.rowInView(row) || !fg.colInView(col)) continue;
            const QRect place = cellInPicture(fg, row, col);
            // Only cells shown whole: the fixed ones always, the others inside the viewport.
            if (row > 0 && place.bottom() >= cells.bottom()) continue;
            if (col > 0 && place.right() >= cells.right()) continue;
            const QString text = fg.TextMatrix(row, col);
            if (text.isEmpty()) continue;
            const Ink painted = inkOf(insideOf(picture.copy(place)));
            if (!reading(place.size(), fg.font(), text, painted).isEmpty()) continue;
            const QString end = readsAsItsEnd(place.size(), fg.font(), text, painted);
            misread << QStringLiteral("%1: %2(%3, %4) \"%5\" reads as %6")
                           .arg(where, fg.objectName())
                           .arg(row)
                           .arg(col)
                           .arg(text, end.isEmpty()
                                          ? QStringLiteral("neither itself nor its start and a mark")
                                          : QLatin1Char('"') + end + QLatin1Char('"'));
        }
    return misread;
}

void expectGridReadsRight(const QString& where, FlexGrid& fg) {
    const QStringList misread = misreadGridCells(where, fg);
    EXPECT_TRUE(misread.isEmpty()) << misread.mid(0, 8).join(QLatin1Char('\n')).toStdString() << "\n... "
                                   << misread.size() << " cells";
}

// Types text into the grid's cell editor at (row, col) and ends it with Return, as the user does.
void typeIntoCell(FlexGrid& fg, int row, int col, const QString& text) {
    fg.setCurrentCell(row, col);
    fg.setFocus();
    QKeyEvent first(QEvent::KeyPress, 0, Qt::NoModifier, text.left(1));
    QApplication::sendEvent(&fg, &first);
    QLineEdit* editor = nullptr;
    for (QLineEdit* open : fg.viewport()->findChildren<QLineEdit*>())
        if (open->isVisible()) editor = open;
    ASSERT_NE(editor, nullptr) << "no cell editor opened";
    typeInto(editor, text.mid(1));
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(editor, &enter);
    QApplication::processEvents();
    ASSERT_EQ(fg.TextMatrix(row, col), text);
}

TEST_F(MapGridLayout, TheGridPaintsTypedValuesWiderThanTheirCellsAsNoOtherNumber) {
    fMaps = new frmMaps_V4;
    fMaps->show();
    frmBaseMap2& fuel = *fMaps->fInjMap;
    FlexGrid& fg = *fuel.fg;
    for (int16_t i = 0; i < 1024; ++i)
        fuel.setData(i, 12345);
    // Typed values the map cells take in, from one digit more than a fuel cell shows to a raw
    // value with decimals to spare, a negative one and one no cell could hold.
    const QStringList typed = {QStringLiteral("12.3456"), QStringLiteral("-12.3456"),
                               QStringLiteral("0.0001234"), QStringLiteral("65000.001"),
                               QStringLiteral("123456789012")};
    for (int k = 0; k < typed.size(); ++k)
        typeIntoCell(fg, 2, 2 + 2 * k, local(typed[k]));
    // Breakpoints at their widest, and wider than any the ECU sends.
    fuel.MapXItemValue(0, 65535);
    fuel.MapXItemValue(1, -2147483647);
    fuel.MapYItemValue(0, 65535);
    fuel.MapYItemValue(1, -2147483647);
    fg.setCurrentCell(20, 20);
    keepScreenshot(fg, QStringLiteral("grid_typed_values"));
    expectGridReadsRight(QStringLiteral("maps window, typed values"), fg);
}

// What cell (row, col) paints, read against text: empty when it reads as text (whole or its
// marked start), else what it reads as instead.
QString paintedOtherThan(FlexGrid& fg, int row, int col, const QString& text) {
    QApplication::processEvents();
    const QImage picture = fg.grab().toImage();
    const QRect place = cellInPicture(fg, row, col);
    const Ink painted = inkOf(insideOf(picture.copy(place)));
    if (!reading(place.size(), fg.font(), text, painted).isEmpty()) return {};
    for (const QString& other :
         {fg.TextMatrix(row, col), QStringLiteral("+"), QStringLiteral("-"), QStringLiteral("abc")})
        if (!reading(place.size(), fg.font(), other, painted).isEmpty()) return other;
    return QStringLiteral("something else");
}

// Text that is no number, typed into a cell as the user types it (the keypad's plus opens the
// cell's editor with "+") and ended with Return, is refused in the maps window's caption: the cell
// paints the number it holds.
TEST_F(MapGridLayout, ACellTypedWithTextThatIsNoNumberPaintsTheNumberItHolds) {
    fMaps = new frmMaps_V4;
    fMaps->show();
    frmBaseMap2& fuel = *fMaps->fInjMap;
    FlexGrid& fg = *fuel.fg;
    for (int16_t i = 0; i < 1024; ++i)
        fuel.setData(i, 1170);
    struct Typed {
        int key;
        Qt::KeyboardModifiers modifiers;
        QString text;
    };
    const Typed typed[] = {{Qt::Key_Plus, Qt::KeypadModifier, "+"},
                           {Qt::Key_Minus, Qt::KeypadModifier, "-"},
                           {0, Qt::NoModifier, "abc"},
                           {0, Qt::NoModifier, local("1.1.7")}};
    int col = 2;
    for (const Typed& t : typed) {
        SCOPED_TRACE(t.text.toStdString());
        fg.setCurrentCell(3, col);
        fg.setFocus();
        QKeyEvent first(QEvent::KeyPress, t.key, t.modifiers, t.text.left(1));
        QApplication::sendEvent(&fg, &first);
        QLineEdit* editor = nullptr;
        for (QLineEdit* open : fg.viewport()->findChildren<QLineEdit*>())
            if (open->isVisible()) editor = open;
        ASSERT_TRUE(editor && fg.isEditing()) << "no cell editor opened";
        typeInto(editor, t.text.mid(1));
        ASSERT_EQ(editor->text(), t.text);
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(editor, &enter);
        QApplication::processEvents();
        EXPECT_FALSE(fg.isEditing());
        EXPECT_TRUE(fMaps->windowTitle().startsWith("Fuel1 map not changed at load ") &&
                    fMaps->windowTitle().contains("\"" + t.text + "\""))
            << fMaps->windowTitle().toStdString();
        EXPECT_EQ(fg.TextMatrix(3, col), local("1.17"));
        fg.setCurrentCell(20, 20);
        EXPECT_EQ(paintedOtherThan(fg, 3, col, local("1.17")), QString()) << "the cell paints another text";
        col += 2;
    }
    EXPECT_TRUE(prompts.takeMessages().isEmpty()) << "a box said a refusal";
    expectGridReadsRight(QStringLiteral("maps window, refused texts"), fg);
}

TEST_F(MapGridViewLayout, TheGridPaintsTheVeAndAnalyserViewsWidestValuesAsNoOtherNumber) {
    fMaps = new frmMaps_V4;
    fMaps->show();
    frmBaseMap2& fuel = *fMaps->fInjMap;
    FlexGrid& fg = *fuel.fg;
    // Injectors of 550 and an engine of 2000; the first load breakpoint 0, where the air mass is
    // taken as its smallest and the VE is at its largest.
    fuel.txtInjSize->setText(QStringLiteral("550"));
    fuel.txtEngSize->setText(QStringLiteral("2000"));
    fuel.MapYItemValue(0, 0);
    // Every raw value tried at that breakpoint: the one of the widest VE text goes into the first
    // column of every row.
    const QFontMetrics fm(fg.font());
    const int widest = widestValue(fm, 65000, [&](int raw) {
        fuel.setData(0, raw);
        return fuel.CalculateVEfromMS(0);
    });
    for (int16_t i = 0; i < 1024; ++i)
        fuel.setData(i, i % 32 == 0 ? widest : int32_t(i) * 63);
    // 5 ms at breakpoint 0, seven characters.
    fuel.setData(1, 5000);
    fuel.chkVEInfo->click();
    ASSERT_EQ(fg.TextMatrix(1, 2), local("19362.2"));
    fg.setCurrentCell(20, 20);
    keepScreenshot(fg, QStringLiteral("grid_ve_view"));
    expectGridReadsRight(QStringLiteral("maps window, VE view"), fg);

    // The analyser's means: a lambda mean cut to two decimals, at its widest.
    const auto statisticsGo = qScopeGuard([] { resetInjAnalyser(); });
    fuel.chkInjAnalyzer->click();
    const float means[] = {0.99f, 14.7f, -327.68f, 655.35f, 1023.99f, -99999.99f};
    for (int k = 0; k < 1024; ++k)
        injAnalyser().addValuesNew(means[k % std::size(means)], float(k), 1000, 0, 32);
    fuel.Timer1_Timer();
    keepScreenshot(fg, QStringLiteral("grid_analyser_view"));
    expectGridReadsRight(QStringLiteral("maps window, analyser view"), fg);
}

} // namespace
