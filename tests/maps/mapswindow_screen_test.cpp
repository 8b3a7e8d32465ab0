// The maps window on a screen 1024 x 768 pixels with a 40-pixel panel: the window and its title
// bar fit the height the screen leaves, every tab's name is in view as it opens, and its scroll
// bars bring the grid's own scroll bar, the last tab and the status bar into view. On screens 1280 and 1366
// pixels wide, as short, it is as laid out.
#include "maps/frmBaseMap2.h"
#include "maps/frmMaps_V4.h"
#include "maps/mapcoll.h"
#include "platform/flexgrid.h"
#include "platform/screenfit.h"
#include "support/program_state.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QStyle>
#include <QTabBar>
#include <QToolButton>
#include <gtest/gtest.h>
#include <optional>

namespace {

// The screen windows are fitted to while it lives.
class ScreenStandIn {
  public:
    explicit ScreenStandIn(QSize size) : before_(setAvailableScreenSize(size)) {}
    ~ScreenStandIn() { setAvailableScreenSize(before_); }
    ScreenStandIn(const ScreenStandIn&) = delete;
    ScreenStandIn& operator=(const ScreenStandIn&) = delete;

  private:
    std::optional<QSize> before_;
};

// Where `part` of `target` lies in the scroll area's viewport once the area is scrolled, as the
// user moves its bars, just far enough to bring that part in.
QRect scrolledIntoView(QScrollArea* area, const QWidget* target, QRect part) {
    const QRect at = part.translated(target->mapTo(area->widget(), QPoint(0, 0)));
    area->ensureVisible(at.center().x(), at.center().y(), at.width() / 2 + 1, at.height() / 2 + 1);
    return part.translated(target->mapTo(area->viewport(), QPoint(0, 0)));
}

class MapsWindowOnAShortScreen : public ::testing::Test {
  protected:
    ~MapsWindowOnAShortScreen() override {
        delete fMaps.data();
        mapColl.clear();
    }
    ProgramStateGuard programState;
};

TEST_F(MapsWindowOnAShortScreen, FitsItsHeightAndScrollsToTheGridsScrollBarTheLastTabAndTheStatusBar) {
    constexpr int panel = 40;
    const QSize screen(1024, 768 - panel);
    std::optional<ScreenStandIn> standIn(std::in_place, screen);
    fMaps = new frmMaps_V4; // laid out for its screen as it is made
    fMaps->show();

    auto* area = fMaps->findChild<QScrollArea*>();
    ASSERT_NE(area, nullptr);
    EXPECT_LE(fMaps->width() + windowFramePixels, screen.width());
    EXPECT_LE(fMaps->height() + windowTitlePixels, screen.height()) << "the window's bottom is on the screen";
    EXPECT_TRUE(area->horizontalScrollBar()->isVisible());
    EXPECT_TRUE(area->verticalScrollBar()->isVisible());
    EXPECT_LE(area->horizontalScrollBar()->mapTo(fMaps, QPoint(0, area->horizontalScrollBar()->height())).y(),
              fMaps->height());

    // Every tab and its whole name in view as the window opens, without scrolling: the tab
    // strip is as wide as the window shows, no scroll button of its own hides a tab.
    const QTabBar* tabs = fMaps->TabStrip1;
    EXPECT_EQ(area->horizontalScrollBar()->value(), 0);
    for (const QToolButton* button : tabs->findChildren<QToolButton*>())
        EXPECT_FALSE(button->isVisible()) << "the tab strip scrolls its tabs";
    for (int i = 0; i < tabs->count(); ++i) {
        SCOPED_TRACE(tabs->tabText(i).toStdString());
        const QRect tab = tabs->tabRect(i);
        const QRect shown = tab.translated(tabs->mapTo(area->viewport(), QPoint(0, 0)));
        EXPECT_TRUE(area->viewport()->rect().contains(shown))
            << shown.left() << " .. " << shown.right() << " of " << area->viewport()->width();
        // As the style lays a tab out: the name with the padding on both its sides.
        const int whole = tabs->fontMetrics().horizontalAdvance(tabs->tabText(i)) +
                          tabs->style()->pixelMetric(QStyle::PM_TabBarTabHSpace, nullptr, tabs);
        EXPECT_GE(tab.width(), whole) << "the name is cut";
    }

    QScrollBar* rows = fMaps->fInjMap->fg->verticalScrollBar();
    ASSERT_TRUE(rows->isVisible());
    struct Target {
        const char* name;
        const QWidget* widget;
        QRect part;
    };
    const Target targets[] = {
        {"the grid's scroll bar", rows, rows->rect()},
        {"the last tab", tabs, tabs->tabRect(tabs->count() - 1)},
        // As wide as the layout: its left end, as far as the window shows at once.
        {"the status bar", fMaps->StatusBar1, QRect(0, 0, 300, fMaps->StatusBar1->height())},
    };
    for (const Target& t : targets) {
        SCOPED_TRACE(t.name);
        const QRect shown = scrolledIntoView(area, t.widget, t.part);
        EXPECT_TRUE(area->viewport()->rect().contains(shown))
            << shown.left() << "," << shown.top() << " " << shown.width() << " x " << shown.height();
    }

    // Screens wide enough: as laid out, however short.
    const QSize laidOut(fMaps->fInjMap->width() + 7, fMaps->fInjMap->height() + 100);
    for (const int width : {1280, 1366}) {
        SCOPED_TRACE(width);
        standIn.emplace(QSize(width, 768 - panel));
        fMaps->fitScreenWidth(availableScreenWidth(fMaps));
        EXPECT_EQ(fMaps->size(), laidOut);
        EXPECT_EQ(fMaps->findChild<QScrollArea*>(), nullptr);
        EXPECT_EQ(fMaps->StatusBar1->y(), fMaps->height() - 50);
        EXPECT_EQ(fMaps->TabStrip1->width(), fMaps->fInjMap->width());
    }
}

} // namespace
