#include "screenfit.h"

#include <QGuiApplication>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QWidget>
#include <algorithm>
#include <limits>
#include <utility>

namespace {

const QString areaName = QStringLiteral("screenFitArea");

QScrollArea* scrollAreaOf(QWidget* window) {
    return window->findChild<QScrollArea*>(areaName, Qt::FindDirectChildrenOnly);
}

// Moves the controls `from` holds to `to`, at the same places and in the same stacking order,
// each shown or hidden as it was.
void moveControls(QWidget* from, QWidget* to, const QWidget* except = nullptr) {
    // A copy, because setParent below takes each control out of the list being walked.
    const QObjectList children = from->children();
    for (QObject* child : children) {
        auto* w = qobject_cast<QWidget*>(child);
        // Windows of their own, such as dialogs, stay with their parent.
        if (!w || w == except || w->isWindow()) continue;
        // A control not shown yet because its window is not also counts as hidden; only an
        // explicit hide is carried over. Read before setParent, which hides the control and loses
        // its place.
        const bool hidden = w->isHidden() && w->testAttribute(Qt::WA_WState_ExplicitShowHide);
        const QPoint at = w->pos();
        w->setParent(to);
        w->move(at);
        w->setVisible(!hidden);
    }
}

} // namespace

void fitWindowToScreen(QWidget* window, QSize layout, QSize screen) {
    QScrollArea* area = scrollAreaOf(window);
    if (layout.width() + windowFramePixels <= screen.width()) {
        if (area) {
            // The controls leave first: deleting the area deletes whatever its content still
            // holds.
            moveControls(area->widget(), window);
            delete area;
        }
        window->setFixedSize(layout);
        return;
    }
    if (!area) {
        area = new QScrollArea(window);
        area->setObjectName(areaName);
        area->setFrameShape(QFrame::NoFrame);
        area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        auto* content = new QWidget;
        content->setObjectName(QStringLiteral("screenFitContent"));
        // The area is already a child of the window and must not be moved into its own content.
        moveControls(window, content, area);
        area->setWidget(content);
        area->show();
    }
    area->widget()->setFixedSize(layout);
    const int width = std::max(screen.width() - windowFramePixels, 1);
    // Where the layout and the horizontal bar leave no room for the title bar, the window is
    // cut to what the screen leaves: otherwise its bottom, the horizontal bar with it, would be
    // off the screen, and with it the only way to what lies right of the screen's edge.
    const int whole = layout.height() + area->horizontalScrollBar()->sizeHint().height();
    // A 1000x700 layout on an 800x600 screen gets width 784 and room 560, so it scrolls both ways
    // at 784x560.
    const int room = std::max(screen.height() - windowTitlePixels, 1);
    area->setVerticalScrollBarPolicy(whole > room ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    const QSize size(width, std::min(whole, room));
    area->setGeometry(QRect(QPoint(0, 0), size));
    window->setFixedSize(size);
}

void fitWindowToScreenWidth(QWidget* window, QSize layout, int screenPixels) {
    fitWindowToScreen(window, layout, QSize(screenPixels, availableScreenSize(window).height()));
}

QWidget* windowContent(QWidget* window) {
    QScrollArea* area = scrollAreaOf(window);
    return area ? area->widget() : window;
}

int windowShownWidth(QWidget* window) {
    const QScrollArea* area = scrollAreaOf(window);
    if (!area) return window->width();
    // The policy is asked, not the bar's visibility, so the answer also holds before the window is
    // shown.
    const bool bar = area->verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOn;
    return area->width() - (bar ? area->verticalScrollBar()->sizeHint().width() : 0);
}

namespace {
std::optional<QSize>& screenStandIn() {
    static std::optional<QSize> size;
    return size;
}
} // namespace

// Passing the returned value back in restores what was set before; an empty one brings back the
// real screen.
std::optional<QSize> setAvailableScreenSize(std::optional<QSize> size) {
    return std::exchange(screenStandIn(), size);
}

QRect availableScreenGeometry(const QWidget* window) {
    if (screenStandIn()) return QRect(QPoint(0, 0), *screenStandIn());
    const QScreen* screen = window && window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    // Half the range, so that adding frame sizes to it cannot overflow.
    constexpr int unlimited = std::numeric_limits<int>::max() / 2;
    return screen ? screen->availableGeometry() : QRect(0, 0, unlimited, unlimited);
}

QSize availableScreenSize(const QWidget* window) {
    return availableScreenGeometry(window).size();
}

void placeWindowOnScreen(QWidget* window, QRect screen, QSize least) {
    const QSize room(std::max(screen.width() - windowFramePixels, 1),
                     std::max(screen.height() - windowTitlePixels, 1));
    // The least size is applied last and wins, even where the window then exceeds the screen.
    const QSize size = window->size().boundedTo(room).expandedTo(least);
    if (size != window->size()) window->resize(size);
    // The frame's size on the screen, at most.
    const QSize outer = size + QSize(windowFramePixels, windowTitlePixels);
    // With low 0, span 800 and length 616, a position of 300 becomes 184. Something longer than
    // the span starts at low, which keeps the title bar's corner on the screen.
    const auto within = [](int at, int low, int span, int length) {
        return std::max(low, std::min(at, low + span - length));
    };
    const bool placed = window->testAttribute(Qt::WA_Moved) || window->isVisible();
    const QPoint at = placed ? window->pos()
                             : QPoint(screen.left() + (screen.width() - outer.width()) / 2,
                                      screen.top() + (screen.height() - outer.height()) / 2);
    const QPoint onScreen(within(at.x(), screen.left(), screen.width(), outer.width()),
                          within(at.y(), screen.top(), screen.height(), outer.height()));
    // A window not placed yet is moved even to the position it has: the move marks it as placed
    // for the next call.
    if (!placed || onScreen != window->pos()) window->move(onScreen);
}

int availableScreenWidth(const QWidget* window) {
    return availableScreenSize(window).width();
}
