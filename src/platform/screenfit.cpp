#include "screenfit.h"

#include <QGuiApplication>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QWidget>
#include <algorithm>
#include <limits>

namespace {

const QString areaName = QStringLiteral("screenFitArea");

QScrollArea* scrollAreaOf(QWidget* window) {
    return window->findChild<QScrollArea*>(areaName, Qt::FindDirectChildrenOnly);
}

// Moves the controls `from` holds to `to`, at the same places and in the same stacking order,
// each shown or hidden as it was.
void moveControls(QWidget* from, QWidget* to, const QWidget* except = nullptr) {
    const QObjectList children = from->children();
    for (QObject* child : children) {
        auto* w = qobject_cast<QWidget*>(child);
        if (!w || w == except || w->isWindow()) continue;
        const bool hidden = w->isHidden() && w->testAttribute(Qt::WA_WState_ExplicitShowHide);
        const QPoint at = w->pos();
        w->setParent(to);
        w->move(at);
        w->setVisible(!hidden);
    }
}

} // namespace

void fitWindowToScreenWidth(QWidget* window, QSize layout, int screenPixels) {
    QScrollArea* area = scrollAreaOf(window);
    if (layout.width() + windowFramePixels <= screenPixels) {
        if (area) {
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
        area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        auto* content = new QWidget;
        content->setObjectName(QStringLiteral("screenFitContent"));
        moveControls(window, content, area);
        area->setWidget(content);
        area->show();
    }
    area->widget()->setFixedSize(layout);
    const int width = std::max(screenPixels - windowFramePixels, 1);
    const QSize size(width, layout.height() + area->horizontalScrollBar()->sizeHint().height());
    area->setGeometry(QRect(QPoint(0, 0), size));
    window->setFixedSize(size);
}

QWidget* windowContent(QWidget* window) {
    QScrollArea* area = scrollAreaOf(window);
    return area ? area->widget() : window;
}

int availableScreenWidth(const QWidget* window) {
    const QScreen* screen = window && window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry().width() : std::numeric_limits<int>::max();
}
