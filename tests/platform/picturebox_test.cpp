// The retained drawing surface: what is drawn stays in the picture, in the box's scale, and
// can be read back as pixels or as the list of operations.
#include "platform/picturebox.h"

#include <QImage>
#include <gtest/gtest.h>

namespace {

using Kind = PictureBox::Operation::Kind;

// Each test starts with a fresh 200 x 100 pixel black box in its default scale of 15 units to the
// pixel (3000 / 200). Drawing calls take box units while at() takes pixels, so an expected pixel
// is the drawn coordinate divided by 15.
class PictureBoxTest : public ::testing::Test {
  protected:
    void SetUp() override {
        box.resize(200, 100); // 3000 x 1500 twips
        // This counts as the one clear of the set-up, so clearCount() already stands at 1 when a
        // test body begins.
        box.setBackColor(Qt::black);
    }
    QColor at(int x, int y) const { return box.image().pixelColor(x, y); }
    PictureBox box;
};

TEST_F(PictureBoxTest, InnerSizeIsInTheBoxScale) {
    EXPECT_EQ(box.scaleWidth(), 3000);
    EXPECT_EQ(box.scaleHeight(), 1500);
    box.setUnitsPerPixel(1);
    EXPECT_EQ(box.scaleWidth(), 200);
    box.setUnitsPerPixel(0);
    EXPECT_EQ(box.unitsPerPixel(), 1) << "a scale of nothing is refused";
}

TEST_F(PictureBoxTest, LinesAndRectanglesLandOnThePixelsOfTheirCoordinates) {
    box.line(150, 300, 1500, 300, Qt::red); // row 20, columns 10..100
    EXPECT_EQ(at(10, 20), QColor(Qt::red));
    EXPECT_EQ(at(100, 20), QColor(Qt::red)) << "both ends drawn";
    EXPECT_EQ(at(101, 20), QColor(Qt::black));
    EXPECT_EQ(at(50, 21), QColor(Qt::black));

    // The arguments are two opposite corners, not a corner and a size, and the lower one may come
    // first: (300, 900) is pixel (20, 60) and (600, 600) is pixel (40, 40).
    box.rectangle(300, 900, 600, 600, Qt::green); // columns 20..40, rows 40..60, outline only
    for (const auto& [x, y] : {std::pair{20, 40}, {40, 40}, {20, 60}, {40, 60}, {30, 40}, {20, 50}})
        EXPECT_EQ(at(x, y), QColor(Qt::green)) << x << "," << y;
    EXPECT_EQ(at(30, 50), QColor(Qt::black)) << "not filled";
}

TEST_F(PictureBoxTest, WhatIsDrawnStaysUntilClearedAndSurvivesGrowing) {
    box.line(0, 0, 150, 0, Qt::white);
    // Growing keeps the picture and adds nothing to clearCount(), which the total of 3 below
    // relies on.
    box.resize(300, 150);
    EXPECT_EQ(at(5, 0), QColor(Qt::white)) << "kept";
    EXPECT_EQ(at(250, 120), QColor(Qt::black)) << "new area takes the back colour";
    box.setBackColor(Qt::blue);
    EXPECT_EQ(at(5, 0), QColor(Qt::blue)) << "a new back colour clears";
    box.cls();
    EXPECT_EQ(box.clearCount(), 3) << "set-up, a colour change and one clear";
}

TEST_F(PictureBoxTest, RecordsOperationsWithTheCallersCoordinatesWhileRecording) {
    box.line(1, 2, 3, 4, Qt::red);
    EXPECT_TRUE(box.operations().empty()) << "off at creation";
    box.setRecording(true);
    box.cls();
    box.line(10, 20, 30, 40, Qt::red);
    box.rectangle(500, 700, 900, 100, Qt::gray);
    box.setForeColor(Qt::yellow);
    box.setFontBold(true);
    box.printAt(50, 60, "Map");
    // The four entries are the clear, line, rectangle and text. The line drawn before recording
    // began is not added later, and setting the colour or the bold font makes no entry of its own
    // but shows up in the text's entry.
    ASSERT_EQ(box.operations().size(), 4u);
    const auto& ops = box.operations();
    EXPECT_EQ(ops[0].kind, Kind::Clear);
    EXPECT_EQ(ops[0].colour, QColor(Qt::black));
    EXPECT_EQ(ops[1].kind, Kind::Line);
    EXPECT_EQ(ops[1].from, QPointF(10, 20));
    EXPECT_EQ(ops[1].to, QPointF(30, 40));
    EXPECT_EQ(ops[2].kind, Kind::Rectangle);
    // The second corner is kept as the caller gave it, although its y of 100 lies above the first
    // corner's 700.
    EXPECT_EQ(ops[2].to, QPointF(900, 100));
    EXPECT_EQ(ops[3].kind, Kind::Text);
    EXPECT_EQ(ops[3].from, QPointF(50, 60));
    EXPECT_EQ(ops[3].text, "Map");
    EXPECT_EQ(ops[3].colour, QColor(Qt::yellow));
    EXPECT_TRUE(ops[3].bold);
    box.cls();
    EXPECT_EQ(box.operations().size(), 1u) << "a clear starts the list again";
}

TEST_F(PictureBoxTest, PrintedTextStartsAtThePrintPositionInTheForeColour) {
    box.setForeColor(Qt::white);
    // At 15 units to the pixel the text starts at pixel (20, 20), hence the limits of 20 in the
    // counts below.
    box.printAt(300, 300, "8888");
    EXPECT_GT(box.currentY(), 300) << "the next line starts below";
    EXPECT_EQ(box.currentX(), 300);
    int white = 0, leftOf = 0, above = 0;
    const QImage& img = box.image();
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (img.pixelColor(x, y).lightness() > 128) {
                ++white;
                if (x < 20) ++leftOf;
                if (y < 20) ++above;
            }
    EXPECT_GT(white, 10);
    EXPECT_EQ(leftOf, 0);
    EXPECT_EQ(above, 0);
}

TEST(ImageBoxTest, ShowsItsPictureAndIgnoresTheSameOneAgain) {
    ImageBox led;
    QImage green(8, 8, QImage::Format_RGB32);
    green.fill(Qt::green);
    led.setPicture(green);
    EXPECT_EQ(led.picture(), green);
    const qint64 shown = led.pixmap().cacheKey();
    led.setPicture(green);
    EXPECT_EQ(led.pixmap().cacheKey(), shown) << "not converted again";
    // The two images share their data until fill() detaches this one, so the green image stays as
    // it was.
    QImage grey = green;
    grey.fill(Qt::gray);
    led.setPicture(grey);
    EXPECT_EQ(led.picture(), grey);
}

} // namespace
