// The picture buttons of both map editors: four pictures a user can tell apart, pressed pictures
// that differ from the normal ones, and a tool tip on each.
#include "maps/frmBaseMap.h"
#include "maps/frmBaseMap2.h"
#include "maps/mappictures.h"
#include "support/program_state.h"

#include <QImage>
#include <QPushButton>
#include <gtest/gtest.h>
#include <memory>
#include <set>
#include <vector>

namespace {

// Renders the icon at the button's own icon size, so the comparisons below work on pixels as
// scaled for that button. QImage equality also takes the dimensions into account.
QImage shownPicture(const QPushButton* button) {
    return button->icon().pixmap(button->iconSize()).toImage();
}

// The colours a picture holds.
std::set<QRgb> coloursOf(const QImage& image) {
    // A set keeps one entry per distinct pixel value, alpha included, so a null image with no rows
    // gives a size of 0.
    std::set<QRgb> colours;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            colours.insert(image.pixel(x, y));
    return colours;
}

void expectPictureButtons(const MapPictureButtons& b) {
    struct Expected {
        QPushButton* button;
        const char* toolTip;
    };
    // A pressed button carries the same tool tip as its normal one, so the text stays the same
    // whichever of the two is showing.
    const Expected expected[] = {
        {b.read, "Read the map from the ECU"},
        {b.readPressed, "Read the map from the ECU"},
        {b.send, "Send the map to the ECU (replaces the ECU's map)"},
        {b.sendPressed, "Send the map to the ECU (replaces the ECU's map)"},
        {b.load, "Hae arvot tiedostosta"},
        {b.save, "Tallenna arvot tiedostoon"},
    };
    for (const Expected& e : expected) {
        // Adds the button's object name to a failure inside this loop pass, since the checks are
        // shared by all six buttons.
        SCOPED_TRACE(e.button->objectName().toStdString());
        EXPECT_EQ(e.button->toolTip(), QString::fromUtf8(e.toolTip));
        EXPECT_FALSE(e.button->icon().isNull());
        // At least five distinct colours are needed to pass.
        EXPECT_GT(coloursOf(shownPicture(e.button)).size(), 4u) << "a drawing, not a plain face";
        // Stretched over the button inside its frame, but for the pressed read picture.
        const QSize size = e.button == b.readPressed ? QSize(48, 48) : e.button->size() - QSize(6, 6);
        // The frame takes 3 pixels on each side: a 60 by 40 button must have a 54 by 34 icon.
        EXPECT_EQ(e.button->iconSize(), size);
    }
    // Starting j at i + 1 compares each pair once, 3 + 2 + 1 = 6 in all, and never a picture with
    // itself.
    const std::vector<QPushButton*> normal = {b.read, b.send, b.load, b.save};
    for (size_t i = 0; i < normal.size(); ++i)
        for (size_t j = i + 1; j < normal.size(); ++j)
            EXPECT_NE(shownPicture(normal[i]), shownPicture(normal[j]))
                << normal[i]->objectName().toStdString() << " and " << normal[j]->objectName().toStdString();
    EXPECT_NE(shownPicture(b.readPressed), shownPicture(b.read));
    EXPECT_NE(shownPicture(b.sendPressed), shownPicture(b.send));
}

TEST(MapPictures, TheMapEditorsButtonsShowTheirOwnPicturesAndToolTips) {
    // Declared before the editor so that it is destroyed after it, and the guard still stands
    // while the editor's destructor runs.
    ProgramStateGuard programState;
    frmBaseMap2 e;
    e.setMapParameters("Fuel1 map", 0, 2, 32, 32, 0.001);
    expectPictureButtons({e.imgHae, e.imgHaepressed, e.imgVie, e.imgViepressed, e.imgLoad, e.imgSave});
}

TEST(MapPictures, TheOneMapEditorsButtonsShowTheSamePicturesAndToolTips) {
    ProgramStateGuard programState;
    frmBaseMap e;
    e.setMapParameters("Fuel1 map", 0, 2, 32, 32, 0.001);
    // The buttons are passed by position, so their order must follow the members of
    // MapPictureButtons.
    expectPictureButtons({e.imgHae, e.imgHaepressed, e.imgVie, e.imgViepressed, e.imgLoad, e.imgSave});
}

} // namespace
