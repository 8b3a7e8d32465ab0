/*
 * Keeps a picture in an off-screen image that the drawing methods change and paintEvent copies to
 * the widget. Coordinates arrive in the caller's units and become pixels through unitsPerPixel_.
 * One painter stays open on the image across calls, and joined lines wait in pendingLines_ to be
 * drawn as one polyline. Whatever reads or replaces the image must therefore call endPainting
 * first, which draws the waiting lines. ImageBox is a separate label that shows a ready-made
 * picture.
 */
#include "picturebox.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPixmap>
#include <algorithm>
#include <cmath>

PictureBox::PictureBox(QWidget* parent) : QWidget(parent) {
    // Qt no longer clears the widget before painting, so the image must cover all of it; fitImage
    // sees to that.
    setAttribute(Qt::WA_OpaquePaintEvent);
    image_ = QImage(1, 1, QImage::Format_RGB32);
    image_.fill(backColor_);
}

PictureBox::~PictureBox() {
    // The painter has to end while the image it draws on still exists.
    endPainting();
}

void PictureBox::setUnitsPerPixel(double units) {
    // Zero and negative values are ignored because toPixels divides by this.
    if (units > 0) unitsPerPixel_ = units;
}

double PictureBox::scaleWidth() const {
    return width() * unitsPerPixel_;
}
double PictureBox::scaleHeight() const {
    return height() * unitsPerPixel_;
}

void PictureBox::setBackColor(const QColor& colour) {
    if (colour == backColor_) return;
    backColor_ = colour;
    cls();
}

const QImage& PictureBox::image() const {
    endPainting();
    fitImage();
    return image_;
}

void PictureBox::changed() {
    // A hidden box is painted when it is shown.
    if (repaintAsked_ || !isVisible()) return;
    // Stays set until paintEvent, so a thousand lines in a row ask for one repaint.
    repaintAsked_ = true;
    update();
}

void PictureBox::setRecording(bool on) {
    recording_ = on;
    if (!on) operations_.clear();
}

void PictureBox::cls() {
    // Dropped before endPainting, which would otherwise draw them just to have them erased.
    pendingLines_.clear();
    endPainting();
    fitImage();
    image_.fill(backColor_);
    currentX_ = currentY_ = 0;
    ++clearCount_;
    if (recording_) {
        operations_.clear();
        operations_.push_back({Operation::Kind::Clear, {}, {}, backColor_, {}, false});
    }
    changed();
}

QPoint PictureBox::toPixels(double x, double y) const {
    // Whole pixels, rounded down, so that a coordinate and its pixel are easy to tell apart.
    auto px = [this](double v) {
        // At 15 units per pixel, 44 gives 2 and -1 gives -1, where truncation would give 0. The
        // clamp keeps the conversion to int in range.
        const double p = std::floor(v / unitsPerPixel_);
        return static_cast<int>(std::clamp(p, -1e6, 1e6));
    };
    return {px(x), px(y)};
}

QPainter& PictureBox::painter() {
    // Comes first because a size change ends the open painter and replaces the image.
    fitImage();
    if (!painter_) {
        painter_ = std::make_unique<QPainter>(&image_);
        painter_->setRenderHint(QPainter::Antialiasing, false);
        penColour_ = QColor();
        painterFont_ = -1;
    }
    return *painter_;
}

void PictureBox::setPen(const QColor& colour) const {
    if (colour == penColour_) return;
    painter_->setPen(QPen(colour, 0));
    penColour_ = colour;
}

void PictureBox::flushLines() const {
    if (pendingLines_.isEmpty()) return;
    setPen(QColor::fromRgba(pendingColour_));
    // A line that starts and ends on the same pixel is drawn as a point.
    if (pendingLines_.size() == 2 && pendingLines_[0] == pendingLines_[1])
        painter_->drawPoint(pendingLines_[0]);
    else
        painter_->drawPolyline(pendingLines_);
    pendingLines_.clear();
}

void PictureBox::endPainting() const {
    if (painter_) {
        flushLines();
        painter_->end();
        painter_.reset();
    }
}

void PictureBox::line(double x1, double y1, double x2, double y2, const QColor& colour) {
    // Called for its effect: flushLines uses painter_ unchecked, so lines may wait only while a
    // painter is open.
    painter();
    const QPoint a = toPixels(x1, y1), b = toPixels(x2, y2);
    const QRgb rgb = colour.rgba();
    // (0,0)-(10,0) followed by (10,0)-(10,5) in the same colour becomes one polyline of three
    // points.
    if (!pendingLines_.isEmpty() && rgb == pendingColour_ && pendingLines_.last() == a) {
        pendingLines_ << b;
    } else {
        flushLines();
        pendingLines_ << a << b;
        pendingColour_ = rgb;
    }
    if (recording_) operations_.push_back({Operation::Kind::Line, {x1, y1}, {x2, y2}, colour, {}, false});
    changed();
}

void PictureBox::rectangle(double x1, double y1, double x2, double y2, const QColor& colour) {
    QPainter& p = painter();
    // Lines drawn earlier must reach the image first, or they would end up on top of the
    // rectangle.
    flushLines();
    setPen(colour);
    const QPoint a = toPixels(x1, y1), b = toPixels(x2, y2);
    const QPoint corners[] = {a, {b.x(), a.y()}, b, {a.x(), b.y()}, a};
    p.drawPolyline(corners, 5);
    if (recording_)
        operations_.push_back({Operation::Kind::Rectangle, {x1, y1}, {x2, y2}, colour, {}, false});
    changed();
}

double PictureBox::textHeight() const {
    QFont f = font();
    f.setBold(bold_);
    return QFontMetricsF(f).height() * unitsPerPixel_;
}

void PictureBox::print(const QString& text) {
    QPainter& p = painter();
    flushLines();
    if (painterFont_ != int(bold_)) {
        QFont f = font();
        f.setBold(bold_);
        p.setFont(f);
        painterFont_ = int(bold_);
    }
    setPen(foreColor_);
    const QPoint at = toPixels(currentX_, currentY_);
    const QFontMetrics metrics = p.fontMetrics();
    // drawText wants the baseline, while currentY_ is the top of the text, hence the ascent.
    p.drawText(at.x(), at.y() + metrics.ascent(), text);
    if (recording_)
        operations_.push_back({Operation::Kind::Text, {currentX_, currentY_}, {}, foreColor_, text, bold_});
    // Moves down one line in the caller's units; currentX_ stays, so the next print starts in the
    // same column.
    currentY_ += metrics.height() * unitsPerPixel_;
    changed();
}

void PictureBox::printAt(double x, double y, const QString& text) {
    currentX_ = x;
    currentY_ = y;
    print(text);
}

void PictureBox::paintEvent(QPaintEvent*) {
    repaintAsked_ = false;
    const QImage& picture = image();
    QPainter p(this);
    p.drawImage(0, 0, picture);
}

void PictureBox::resizeEvent(QResizeEvent*) {
    endPainting();
    fitImage();
    emit resized();
}

void PictureBox::fitImage() const {
    const QSize size = this->size().expandedTo(QSize(1, 1));
    if (size == image_.size()) return;
    // Puts waiting lines into the old image before it is copied. Shrinking cuts off what lies
    // outside for good.
    endPainting();
    // Growing keeps what was drawn; the new area takes the back colour.
    QImage grown(size, QImage::Format_RGB32);
    grown.fill(backColor_);
    QPainter p(&grown);
    p.drawImage(0, 0, image_);
    p.end();
    image_ = grown;
}

ImageBox::ImageBox(QWidget* parent) : QLabel(parent) {
    setScaledContents(true);
    // Filled with the background it stands on, so that a new picture repaints the box alone.
    setAutoFillBackground(true);
}

// Copies of one image share a cache key, so no pixels are compared; an equal picture built
// separately counts as new.
void ImageBox::setPicture(const QImage& picture) {
    // The LEDs are set after every live record; most of the time nothing changes.
    if (picture.cacheKey() == picture_.cacheKey() && !picture_.isNull()) return;
    picture_ = picture;
    setPixmap(QPixmap::fromImage(picture));
}
