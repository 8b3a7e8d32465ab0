// The axis editor: laid out on screens 1366, 1280 and 1024 pixels wide, its boxes holding the
// widest breakpoints, and as it opens with the focus in its first box.
#include "layout_support.h"

#include "basic/numbers.h"
#include "maps/frmBaseMap2.h"

#include <QPainter>

namespace {

using namespace layouttest;

class AxisEditorLayout : public Layout {};

// The axis editor as designed on a screen 1366 pixels wide, and on one 1280 pixels wide with
// its narrower boxes: there a screenshot of the screen, the window at its left edge in a frame of
// 8 pixels a side, shows the 32nd breakpoint box whole.
TEST_F(AxisEditorLayout, AxisEditorOnScreens1366And1280PixelsWide) {
    fMaps = new frmMaps_V4;
    const std::unique_ptr<frmSectorChange> axes = axisEditorAtItsWidest();
    constexpr int frame = 8;
    for (const int screenWidth : {1366, 1280}) {
        SCOPED_TRACE(screenWidth);
        axes->fitScreenWidth(screenWidth);
        expectFits(axes.get(), QStringLiteral("axis editor"));
        const QImage window = axes->grab().toImage();
        QImage screen(screenWidth, window.height(), QImage::Format_RGB32);
        screen.fill(Qt::black);
        QPainter(&screen).drawImage(frame, 0, window);
        const QRect last = axes->txtXSectors[31]->geometry().translated(frame, 0);
        ASSERT_TRUE(screen.rect().contains(last)) << "box 32 ends at " << last.right();
        EXPECT_LE(frame + axes->width() + frame, screenWidth);
        // On the screen: the box's frame at its right edge, and the five digits' ink inside it.
        const int middle = last.center().y();
        EXPECT_LT(QColor(screen.pixel(last.right(), middle)).lightness(), 240);
        int inkColumns = 0;
        for (int x = last.left() + 2; x < last.right() - 1; ++x)
            for (int y = last.top() + 2; y < last.bottom() - 1; ++y)
                if (QColor(screen.pixel(x, y)).lightness() < 128) {
                    ++inkColumns;
                    break;
                }
        EXPECT_GE(inkColumns, 5 * 4) << "five digits";
    }
}

// sideways, and every box that "Write" sends can be brought into view whole.
TEST_F(AxisEditorLayout, AxisEditorOnAScreen1024PixelsWideScrollsToEveryBox) {
    fMaps = new frmMaps_V4;
    const std::unique_ptr<frmSectorChange> axes = axisEditorAtItsWidest();
    constexpr int screenWidth = 1024;
    axes->fitScreenWidth(screenWidth);
    axes->show();
    EXPECT_LE(screenFrame + axes->width() + screenFrame, screenWidth);
    expectFits(axes.get(), QStringLiteral("axis editor"));
    for (const auto* row : {&axes->txtXSectors, &axes->txtYSectors})
        for (int i = 0; i < 32; ++i) {
            SCOPED_TRACE(i + 1);
            const OnScreen shown = showOnScreen(*axes, screenWidth, (*row)[size_t(i)], QString());
            EXPECT_TRUE(shown.visible.contains(shown.target))
                << "box " << i + 1 << " at " << shown.target.left() << ".." << shown.target.right()
                << ", the window shows " << shown.visible.left() << ".." << shown.visible.right();
        }
    // Box 32 of the RPM row, on the screen: its frame at its right edge and the five digits' ink.
    const OnScreen shown =
        showOnScreen(*axes, screenWidth, axes->txtXSectors[31], QStringLiteral("axis_editor_1024"));
    const QRect last = shown.target;
    EXPECT_LT(QColor(shown.screen.pixel(last.right(), last.center().y())).lightness(), 240);
    const Ink digits = inkOf(shown.screen.copy(last.adjusted(2, 2, -2, -2)));
    int inkColumns = 0;
    for (int x = 0; x < digits.width; ++x)
        for (int y = 0; y < digits.height; ++y)
            if (digits.bits[size_t(y * digits.width + x)]) {
                ++inkColumns;
                break;
            }
    EXPECT_GE(inkColumns, 5 * 4) << "five digits";
}

TEST_F(AxisEditorLayout, TheAxisEditorsBoxesShowWholeNumbersAsNoOtherNumber) {
    fMaps = new frmMaps_V4;
    const std::unique_ptr<frmSectorChange> axes = axisEditorAtItsWidest();
    for (const auto* row : {&axes->txtXSectors, &axes->txtYSectors})
        for (QLineEdit* box : *row)
            box->setText(numberText(qint64(INT32_MIN)));
    Misreadings misread;
    for (const int screenWidth : {1366, 1280, 1024}) {
        axes->fitScreenWidth(screenWidth);
        axes->show();
        for (const auto* row : {&axes->txtXSectors, &axes->txtYSectors})
            for (QLineEdit* box : *row)
                misread.judgeOne(box, QStringLiteral("axis editor at %1 px").arg(screenWidth));
    }
    misread.expectNone();
}

// The axis editor as "Sectors" opens it over a map whose axes came from a map file at the widest a
// file holds (-2147483648), on screens 1366 and 1280 pixels wide (laid out for them before it is
// activated, as for an owner on such a screen): it opens with the focus in its first box, and
// every box, that one too, shows its value as no other number.
TEST_F(AxisEditorLayout, OpensWithItsFirstBoxFocusedShowingNoOtherNumber) {
    fMaps = new frmMaps_V4;
    fMaps->show();
    frmBaseMap2& fuel = *fMaps->fInjMap;
    for (int k = 0; k < 32; ++k) {
        fuel.MapXItemValue(k, INT32_MIN);
        fuel.MapYItemValue(k, INT32_MIN);
    }
    Misreadings misread;
    for (const int screenWidth : {1366, 1280}) {
        SCOPED_TRACE(screenWidth);
        const QString where = QStringLiteral("axis editor as it opens at %1 px").arg(screenWidth);
        const std::unique_ptr<frmSectorChange> axes(fuel.btnSectors_Click());
        axes->fitScreenWidth(screenWidth);
        axes->activateWindow();
        QApplication::processEvents();
        ASSERT_TRUE(QApplication::focusWidget()) << "a control has the focus";
        ASSERT_EQ(QApplication::focusWidget(), axes->txtXSectors[0])
            << "the first box has the focus, not " << describe(QApplication::focusWidget()).toStdString();
        misread.judgeFocused(where);
        for (const auto* row : {&axes->txtXSectors, &axes->txtYSectors})
            for (QLineEdit* box : *row) {
                ASSERT_EQ(box->text(), numberText(qint64(INT32_MIN)));
                misread.judgeOne(box, where);
            }
        keepScreenshot(*axes, QStringLiteral("axis_editor_opened_%1").arg(screenWidth));
    }
    misread.expectNone();
}

} // namespace
