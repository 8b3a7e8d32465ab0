// A window laid out at fixed places on screens narrower and wider than it: it scrolls sideways
// where it does not fit, its controls kept as they were, and is as laid out again where it fits.
#include "platform/screenfit.h"

#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QWidget>
#include <gtest/gtest.h>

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

} // namespace
