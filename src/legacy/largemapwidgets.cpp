/*
 * Builds and restyles the parts of a large map window from a few prototypes. A grid and an axis
 * each start with one designed element, the fonts for the screen are put on that element, and the
 * axis copies then take over whatever it holds at that moment. Fonts therefore have to be applied
 * before the labels are copied. The tab strip only reports a selection through a callback; moving
 * the pages is a separate step for the caller.
 */
#include "legacy/largemapwidgets.h"

#include "data/globals.h"
#include "legacy/largemaplayout.h"
#include "platform/controls.h"
#include "platform/textboxgrid.h"

#include <QFont>
#include <QLabel>
#include <QTabBar>

using namespace controls;

// The style hint lets Qt fall back to another serif face where the named font is not installed.
QFont largeMapFont(double points, bool bold) {
    QFont f(QStringLiteral("MS Serif"));
    f.setStyleHint(QFont::Serif);
    f.setPointSizeF(points);
    f.setBold(bold);
    return f;
}

bool ecuFeatureBit(int bit) {
    return (ecuFeatures & int32_t(bitMask[size_t(bit)])) != 0;
}

void placeRectTwips(QWidget* w, const QRectF& r) {
    place(w, r.left(), r.top(), r.width(), r.height());
}

// The cell sits at the frame's origin with a provisional font; its final place and font are set
// later.
TextBoxGrid* designedCellGrid(QWidget* frame, const char* name, const QSizeF& size) {
    auto* grid = named(new TextBoxGrid(frame), name);
    grid->setCellFont(largeMapFont(8.25));
    TextBoxCell cell;
    cell.text = QStringLiteral("0");
    cell.rect = QRectF(QPointF(0, 0), size);
    grid->addCell(cell);
    return grid;
}

// Returned as a one-element vector, so that copyAxisLabels can use its front as the prototype and
// append to it.
std::vector<QLabel*> designedAxisLabels(QWidget* frame, const char* name, const char* caption) {
    QLabel* l = element(label(frame, name, QString::fromUtf8(caption)), name, 0);
    l->setFrameShape(QFrame::Box);
    l->setFont(largeMapFont(8.25));
    return {l};
}

// Each axis must already hold its element 0. Counting starts at 1 whatever the vector holds, so a
// second call would append a second set. Position is not copied: the new labels still have to be
// placed.
void copyAxisLabels(std::initializer_list<std::vector<QLabel*>*> axes, int count) {
    for (std::vector<QLabel*>* axis : axes) {
        QLabel* first = axis->front();
        for (int i = 1; i < count; ++i) {
            auto* l = new QLabel(first->text(), first->parentWidget());
            element(l, first->objectName().toLatin1().constData(), i);
            l->setFrameShape(first->frameShape());
            l->setFont(first->font());
            l->resize(first->size());
            l->show();
            axis->push_back(l);
        }
    }
}

// Only the front label of an axis is changed, so this has to run before copyAxisLabels for the
// copies to get the font. A null analyser matches no grid, and then all of them follow the
// layout's bold flag.
void applyLargeMapFonts(const LargeMapLayout& l, const std::vector<TextBoxGrid*>& grids,
                        const TextBoxGrid* analyser, std::initializer_list<std::vector<QLabel*>*> axes) {
    for (TextBoxGrid* grid : grids)
        grid->setCellFont(largeMapFont(l.cellFontSize, l.bold && grid != analyser));
    for (const std::vector<QLabel*>* axis : axes)
        axis->front()->setFont(largeMapFont(l.labelFontSize, l.bold));
}

QTabBar* buildLargeMapTabs(QWidget* window, std::vector<QWidget*>& pages, std::function<void()> onClick) {
    auto* tabs = named(new QTabBar(window), "TabStrip1");
    // Adding the first tab already selects it. That happens before currentChanged is connected, so
    // onClick does not run for it and the caller has to show the first page.
    for (const char* tab : {"Injection MAP", "Ignition MAP", "PWM Map", "Injection analyzer"})
        tabs->addTab(QString::fromLatin1(tab));
    for (int i = 0; i < 4; ++i)
        pages.push_back(element(new QWidget(window), "picOptions", i));
    // The page follows the tab however it changed: a click, the arrow keys, the mouse wheel or
    // the program. A click on the tab already selected changes nothing but is still a click.
    QObject::connect(tabs, &QTabBar::tabBarClicked, window, [tabs, onClick](int tab) {
        if (tab == tabs->currentIndex())
            onClick();
        else
            tabs->setCurrentIndex(tab);
    });
    // The first connection holds its own copy of onClick, so this later one may take the original
    // by move; swapping the two would leave the click handler with an emptied function.
    QObject::connect(tabs, &QTabBar::currentChanged, window,
                     [onClick = std::move(onClick)](int) { onClick(); });
    return tabs;
}

// Pages are moved out of sight, not hidden, and disabling them keeps the keyboard focus from
// reaching their controls. Sizes are kept, and an index outside the list parks all the pages.
void showLargeMapPage(const std::vector<QWidget*>& pages, int selected) {
    for (int i = 0; i < int(pages.size()); ++i) {
        QWidget* page = pages[size_t(i)];
        const bool shown = i == selected;
        place(page, shown ? 50 : -20000, shown ? 350 : 50, widthOf(page), heightOf(page));
        page->setEnabled(shown);
    }
}

// Sets the left edges only; tops and sizes stay as they are, so those must be set beforehand.
void placePwmPage(QWidget* frame, QWidget* readButton, QWidget* saveButton) {
    place(frame, 0, topOf(frame), widthOf(frame), heightOf(frame));
    place(readButton, 4000, topOf(readButton), widthOf(readButton), heightOf(readButton));
    place(saveButton, 6000, topOf(saveButton), widthOf(saveButton), heightOf(saveButton));
}
