// A window laid out at fixed places on screens narrower and wider than it: it scrolls sideways
// where it does not fit, its controls kept as they were, and up and down too where the screen is
// also too short for it, and is as laid out again where it fits.
#include "platform/screenfit.h"

#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QWidget>
#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace {

TEST(ScreenFit, AWindowScrollsWhereTheScreenIsNarrowerAndIsAsLaidOutWhereItFits) {
    QWidget window;
    auto* left = new QLabel(QStringLiteral("left"), &window);
    left->setGeometry(10, 10, 50, 20);
    auto* hidden = new QLabel(QStringLiteral("hidden"), &window);
    hidden->setGeometry(400, 10, 50, 20);
    hidden->hide();
    auto* right = new QLabel(QStringLiteral("right"), &window);
    right->setGeometry(900, 10, 90, 20);
    const QSize layout(1000, 200);
    window.show();

    fitWindowToScreenWidth(&window, layout, 1024);
    EXPECT_EQ(window.size(), layout);
    EXPECT_EQ(windowContent(&window), &window);

    // 600 pixels: the window takes what the screen leaves, its controls scroll inside it.
    fitWindowToScreenWidth(&window, layout, 600);
    auto* area = window.findChild<QScrollArea*>();
    ASSERT_NE(area, nullptr);
    QWidget* content = windowContent(&window);
    ASSERT_EQ(content, area->widget());
    EXPECT_EQ(window.width(), 600 - windowFramePixels);
    EXPECT_EQ(window.height(), layout.height() + area->horizontalScrollBar()->sizeHint().height());
    EXPECT_EQ(area->viewport()->height(), layout.height());
    EXPECT_EQ(content->size(), layout);
    EXPECT_EQ(content->children(), (QObjectList{left, hidden, right}));
    EXPECT_EQ(right->geometry(), QRect(900, 10, 90, 20));
    EXPECT_TRUE(left->isVisible());
    EXPECT_TRUE(right->isVisible());
    EXPECT_FALSE(hidden->isVisible());
    area->horizontalScrollBar()->setValue(area->horizontalScrollBar()->maximum());
    EXPECT_LE(right->mapTo(&window, QPoint(right->width(), 0)).x(), window.width());

    // Back on a wide screen: the controls on the window again, at their places.
    fitWindowToScreenWidth(&window, layout, 1366);
    EXPECT_EQ(window.findChild<QScrollArea*>(), nullptr);
    EXPECT_EQ(window.size(), layout);
    EXPECT_EQ(window.children(), (QObjectList{left, hidden, right}));
    EXPECT_EQ(right->pos(), QPoint(900, 10));
    EXPECT_TRUE(right->isVisible());
    EXPECT_FALSE(hidden->isVisible());
}

// A window of the maps window's size on screens 768 pixels high with a 40-pixel panel: 1024 wide,
// it scrolls sideways and, as the horizontal bar would lie below the screen's edge, up and down
// too, and both bars bring every corner of it into view; on a screen as wide but high enough it
// scrolls sideways only; on screens 1280 and 1366 wide it is as laid out, however short.
TEST(ScreenFit, AWindowScrollsUpAndDownTooWhereTheScreenIsAlsoTooShort) {
    QWidget window;
    auto* topLeft = new QLabel(QStringLiteral("top left"), &window);
    topLeft->setGeometry(0, 0, 60, 20);
    auto* bottomRight = new QLabel(QStringLiteral("bottom right"), &window);
    bottomRight->setGeometry(960, 690, 81, 20);
    const QSize layout(1041, 710);
    window.show();
    constexpr int panel = 40;

    enum class Scrolls { no, sideways, bothWays };
    struct Case {
        QSize screen; // what the screen leaves to windows
        Scrolls scrolls;
    };
    const Case cases[] = {
        {{1366, 768 - panel}, Scrolls::no},       {{1280, 768 - panel}, Scrolls::no},
        {{1024, 768 - panel}, Scrolls::bothWays}, {{1024, 1280 - panel}, Scrolls::sideways},
        {{1024, 768 - panel}, Scrolls::bothWays}, {{1366, 768 - panel}, Scrolls::no},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.screen.width()) + " x " + std::to_string(c.screen.height()));
        fitWindowToScreen(&window, layout, c.screen);
        auto* area = window.findChild<QScrollArea*>();
        if (c.scrolls == Scrolls::no) {
            EXPECT_EQ(area, nullptr);
            EXPECT_EQ(window.size(), layout);
            EXPECT_EQ(bottomRight->parentWidget(), &window);
            EXPECT_EQ(bottomRight->pos(), QPoint(960, 690));
            continue;
        }
        ASSERT_NE(area, nullptr);
        QScrollBar* across = area->horizontalScrollBar();
        QScrollBar* down = area->verticalScrollBar();
        EXPECT_EQ(window.width(), c.screen.width() - windowFramePixels);
        EXPECT_LE(window.height() + windowTitlePixels, c.screen.height())
            << "the title bar on the screen too";
        EXPECT_TRUE(across->isVisible());
        EXPECT_EQ(down->isVisible(), c.scrolls == Scrolls::bothWays);
        if (c.scrolls == Scrolls::sideways)
            EXPECT_EQ(window.height(), layout.height() + across->sizeHint().height());
        // The horizontal bar lies in the window, so on the screen.
        EXPECT_LE(across->mapTo(&window, QPoint(0, across->height())).y(), window.height());
        across->setValue(across->maximum());
        down->setValue(down->maximum());
        const QRect viewport = area->viewport()->rect();
        EXPECT_TRUE(viewport.contains(
            QRect(bottomRight->mapTo(area->viewport(), QPoint(0, 0)), bottomRight->size())));
        across->setValue(0);
        down->setValue(0);
        EXPECT_TRUE(
            viewport.contains(QRect(topLeft->mapTo(area->viewport(), QPoint(0, 0)), topLeft->size())));
    }
}

} // namespace

namespace {

// A sizable window placed on screens of several sizes, some with a panel at their top: as large
// as it is where it fits, else as the screen leaves but never below its least size, and its
// frame and title bar on the screen; centred when not placed yet, moved no further than it must
// when it was.
TEST(ScreenFit, ASizableWindowIsPlacedWholeOnItsScreen) {
    const QSize least(700, 260);
    const struct {
        QRect screen;
        QSize asked;
        std::optional<QPoint> placedAt; // none: not placed yet
        QSize size;
        QPoint at;
    } cases[] = {
        {{0, 0, 1024, 728}, {700, 494}, {}, {700, 494}, {154, 97}},
        {{0, 40, 1366, 728}, {700, 494}, {}, {700, 494}, {325, 137}},
        {{0, 0, 800, 440}, {700, 494}, {}, {700, 400}, {42, 0}},
        {{0, 0, 640, 440}, {700, 494}, {}, {700, 400}, {0, 0}},
        {{0, 0, 1024, 200}, {700, 494}, {}, {700, 260}, {154, 0}},
        {{0, 0, 1024, 728}, {700, 494}, QPoint(500, 300), {700, 494}, {308, 194}},
        {{0, 40, 1024, 728}, {700, 494}, QPoint(-20, 10), {700, 494}, {0, 40}},
        {{0, 0, 1024, 728}, {700, 494}, QPoint(100, 50), {700, 494}, {100, 50}},
        {{0, 0, 1024, 728}, {1200, 900}, QPoint(100, 50), {1008, 688}, {0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.screen.x() << "," << c.screen.y() << " " << c.screen.width()
                                        << "x" << c.screen.height() << (c.placedAt ? " placed" : ""));
        QWidget window;
        window.resize(c.asked);
        if (c.placedAt) window.move(*c.placedAt);
        placeWindowOnScreen(&window, c.screen, least);
        EXPECT_EQ(window.size(), c.size);
        EXPECT_EQ(window.pos(), c.at);
    }
}

} // namespace
